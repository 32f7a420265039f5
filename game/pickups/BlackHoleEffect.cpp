/*
 * Pulls black obstacles into the hole for as long as they overlap its trigger. Each contact step
 * turns, stretches and fades the obstacle by its distance, then either swallows it or steers it
 * closer. A swallowed obstacle is scored through the label and the player, then handed to
 * ObstacleManager, or simply deactivated if there is none.
 */
#include "game/pickups/BlackHoleEffect.h"

#include <algorithm>
#include <cmath>

#include "engine/components/Physics2D.h"
#include "engine/core/Engine.h"
#include "game/core/ExtensionMethods.h"
#include "game/core/Player.h"
#include "game/obstacles/Obstacle.h"
#include "game/obstacles/ObstacleManager.h"
#include "game/pickups/BlackHolePointsLogic.h"

using engine::physics::BodyType;

void BlackHoleEffect::start() {
    if (engine::GameObject* p = engine().find("Player")) player = p->getComponent<Player>();
    if (engine::GameObject* m = engine().find("Main")) obstacleManager = m->getComponent<ObstacleManager>();
}

void BlackHoleEffect::onEnable() { numObstaclesEffected = 1; }

void BlackHoleEffect::onTriggerStay(engine::Collider& other) {
    if (other.gameObject().tag() != "Obstacle") return;
    Obstacle* o = other.getComponent<Obstacle>();
    if (o == nullptr || !o->isSuperBlack || o->rb == nullptr || !o->active) return;
    engine::Rigidbody2D& rb = *o->rb;
    // The pull works by impulses, which move only a dynamic body.
    rb.setBodyType(BodyType::Dynamic);
    o->suckedIn = true;

    engine::Vec2 hole = transform().position().xy();
    engine::Vec2 v = hole - o->transform().position().xy();
    float r = v.length();
    // The added 90 degrees lay the obstacle's local y axis along the line to the hole, so the y
    // stretch below points at it.
    o->transform().setRotation(std::atan2(v.y, v.x) * engine::kRadToDeg + 90.0f);

    // Clamped so that the ranges below hold: at 25 units or more the obstacle keeps its normal
    // shape and full opacity, at 1 or less it is 3.5 times as long and 5% opaque.
    float c = std::clamp(r, 1.0f, FIELD_RADIUS);
    float stretch = ExtensionMethods::convertToRange(c, 1.0f, FIELD_RADIUS, 3.5f, 1.0f);
    float opacity = ExtensionMethods::convertToRange(c, 1.0f, FIELD_RADIUS, 0.05f, 1.0f);
    if (o->sprite != nullptr) o->sprite->color = engine::Color::white().withAlpha(opacity);
    o->transform().setLocalScale({o->actualScale, stretch * o->actualScale, 1.0f});

    // Excessive speed counts as arrival too, since a very fast body could jump across the one-unit
    // core between steps.
    if ((r < 1.0f || rb.velocity().length() > 200.0f) && other.isActiveAndEnabled()) {
        rb.setVelocity({0.0f, 0.0f});
        rb.setAngularVelocity(0.0f);
        rb.angularDrag = 0.0f;
        // The body is stilled and made kinematic before the object is given up, so its next use
        // does not inherit the pull.
        rb.setBodyType(BodyType::Kinematic);
        int points = player != nullptr ? player->getScoreMultiplier() : 1;
        if (blackHolePoints != nullptr) blackHolePoints->obstacleSucked({hole.x, hole.y, 0.0f}, points);
        if (player != nullptr) player->increaseScore(points);
        if (obstacleManager != nullptr) obstacleManager->SetObstacleInactive(o->gameObject());
        else o->gameObject().setActive(false);
        return;
    }
    // Exactly at the centre there is no direction, and 1 / r would divide by zero.
    if (!(r > 0.0f)) return;
    engine::Vec2 u = v * (1.0f / r);
    engine::Vec2 vel = rb.velocity();
    // Damps motion that does not head for the hole: at 45 degrees off about 0.71 of the speed
    // stays, and moving sideways or away none does. This keeps obstacles from orbiting.
    rb.setVelocity(vel * std::clamp(engine::dot(u, vel.normalized()), 0.0f, 1.0f));
    float m = std::clamp(r, 0.0f, FIELD_RADIUS);
    // The divisor shrinks from 1 at the rim to 0.1 at the centre, so the impulse grows from 5 to
    // 50.
    rb.addImpulse(u * (5.0f / ExtensionMethods::convertToRange(m, 0.0f, FIELD_RADIUS, 0.1f, 1.0f)));
}
