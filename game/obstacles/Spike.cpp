/*
 * Launches a pooled spike from a point, sized by that point's distance from the origin, and
 * retires it by deactivating its object. The enable and disable hooks keep a shared count of
 * active spikes.
 */
#include "game/obstacles/Spike.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "game/core/View.h"
#include "game/obstacles/Obstacle.h"

void Spike::init(engine::Vec3 position, engine::Vec2 direction, float /*degrees*/) {
    float m = std::clamp(position.xy().length(), 10.0f, 50.0f);
    // Scale runs from 0.75 at distance 10 or less to 1.2 at 50 or more; at 30 it is 0.75 * 1.3 =
    // 0.975.
    float s = 0.75f * (1.0f + (m - 10.0f) / 40.0f * 0.6f);
    transform().setLocalScale({s, s, 1.0f});
    transform().setPosition(position);
    engine::Vec2 dir = direction.normalized();
    transform().setRotation(std::atan2(-dir.x, dir.y) * engine::kRadToDeg);  // up along the flight
    if (auto* rb = getComponent<engine::Rigidbody2D>()) {
        rb->setBodyType(engine::physics::BodyType::Dynamic);
        // A reused body may still carry its last flight's motion, and the impulse below adds to
        // whatever is there.
        rb->setVelocity({0.0f, 0.0f});
        rb->setAngularVelocity(0.0f);
        rb->addImpulse(direction * SPEED);
    }
    timeSinceSpawned = 0.0f;
}

void Spike::onEnable() { ++spikesInScene; }

void Spike::onDisable() { spikesInScene = std::max(0, spikesInScene - 1); }

void Spike::update() {
    timeSinceSpawned += time().deltaTime;
    // The screen test waits 0.1 s, so a spike launched just outside the view has time to enter it.
    if (timeSinceSpawned > 5.0f || (timeSinceSpawned > 0.1f && !isOnScreen(engine(), transform().position().xy(), 1.0f)))
        gameObject().setActive(false);
}

void Spike::onTriggerEnter(engine::Collider& other) {
    if (other.gameObject().tag() != "Obstacle") return;
    Obstacle* o = other.getComponent<Obstacle>();
    if (o == nullptr || !o->isSuperBlack) return;
    o->Explode(true);
    gameObject().setActive(false);
}
