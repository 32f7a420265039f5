/*
 * Steers white obstacles inside a trigger that is kept on the player's position. The enter and
 * exit callbacks maintain a count and flags on the obstacles, while the stay callback changes
 * their velocity and adds force. All three filter the contact through whiteObstacle first, so
 * super-black obstacles and other objects are unaffected.
 */
#include "game/pickups/GravityEffect.h"

#include <algorithm>

#include "engine/components/Physics2D.h"
#include "engine/core/Engine.h"
#include "game/core/ExtensionMethods.h"
#include "game/core/Player.h"
#include "game/obstacles/Obstacle.h"

namespace {
// The white obstacle behind a contact, or nullptr.
Obstacle* whiteObstacle(engine::Collider& c) {
    if (c.gameObject().tag() != "Obstacle") return nullptr;
    Obstacle* o = c.getComponent<Obstacle>();
    return o != nullptr && !o->isSuperBlack ? o : nullptr;
}
}  // namespace

void GravityEffect::start() {
    if (engine::GameObject* p = engine().find("Player")) player = p->getComponent<Player>();
}

void GravityEffect::onEnable() {
    numEntered = 0;
    follow();
}

void GravityEffect::follow() {
    if (player != nullptr) transform().setPosition(player->transform().position());
}

void GravityEffect::update() { follow(); }

void GravityEffect::onTriggerEnter(engine::Collider& other) {
    Obstacle* o = whiteObstacle(other);
    if (o == nullptr) return;
    numEntered += 1;
    // Obstacles past the second are counted but stay unflagged, even after an earlier one leaves.
    if (numEntered <= 2) o->gravityEffected = true;
}

void GravityEffect::onTriggerExit(engine::Collider& other) {
    Obstacle* o = whiteObstacle(other);
    if (o == nullptr) return;
    o->leftGravityField = true;
    o->gravityEffected = false;
    numEntered -= 1;
}

void GravityEffect::onTriggerStay(engine::Collider& other) {
    Obstacle* o = whiteObstacle(other);
    if (o == nullptr || o->rb == nullptr || player == nullptr) return;
    engine::Vec2 d = player->transform().position().xy() - o->transform().position().xy();
    float r = d.length();
    // Keeps a zero distance away from the division below.
    if (!(r > 0.0f)) return;
    engine::Vec2 u = d * (1.0f / r);
    engine::Vec2 v = o->rb->velocity();
    // The direction stays and the speed is scaled by the cosine of the angle to the player: 60
    // degrees off halves it, 90 or more stops it.
    o->rb->setVelocity(v * std::clamp(engine::dot(u, v.normalized()), 0.0f, 1.0f));
    if (r < PULL_RANGE) {
        float f = ExtensionMethods::convertToRange(r, 0.0f, PULL_RANGE, 0.00001f, 1.0f);
        // The force grows as the gap closes, from about 50 at r = 9 to about 100 at 4.5. The
        // 0.00001 floor keeps the divisor above zero.
        o->rb->addForce(u * (50.0f / f));
        o->velocityEffectedByGravity = true;
        o->leftGravityField = false;
    } else if (o->rb->velocity().lengthSquared() > 4.0f) {
        o->rb->setVelocity(o->rb->velocity() * 0.975f);
    }
}
