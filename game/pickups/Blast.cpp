/*
 * Flings the player round the ring at a speed that decays until it falls below an end speed. Both
 * entry points compute a starting speed from the player's distance and pass it to begin(), which
 * sets the player's flags and enables the component. update() then feeds the speed to the player
 * and calls RemoveEffect() when the blast is spent.
 */
#include "game/pickups/Blast.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "game/core/ExtensionMethods.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/core/Player.h"
#include "game/presentation/MotionBlur.h"

namespace {
float convertToRange(float f, float a, float b, float c, float d) { return ExtensionMethods::convertToRange(f, a, b, c, d); }
}  // namespace

void Blast::bind() {
    // Fills only what is still null, so it can be repeated. The entry points call it themselves
    // because they may run before onEnable().
    if (player == nullptr) player = getComponent<Player>();
    if (trail == nullptr) trail = getComponent<engine::TrailRenderer>();
    if (blur == nullptr)
        if (engine::GameObject* c = engine().find("Main Camera")) blur = c->getComponent<MotionBlur>();
}

void Blast::onEnable() { bind(); }

// Needs a non-null player; both callers check that first.
void Blast::begin(float speed) {
    player->yScaleTest = 0.0f;
    player->xScaleTest = 0.5f;
    if (blur != nullptr && GameManager::useMotionBlur()) blur->setEnabled(true);
    player->isBlasting = true;
    vel = speed;
    player->droppedFromBlast = false;
    setEnabled(true);
    shrinkShield = false;
    if (trail != nullptr) {
        trail->endWidth = 0.0f;
        trail->time = 0.5f;
    }
}

void Blast::ApplyEffect() {
    bind();
    if (player == nullptr) return;
    player->jumpVel = -0.4f;
    float d = std::clamp(player->playerDistance, 10.0f, 70.0f);
    // Gives 30 * 1.5 = 45 at distance 10 or less and 30 * 2.5 = 75 at 70 or more.
    begin(30.0f * convertToRange(d, 10.0f, 70.0f, 1.5f, 2.5f));
    player->blastedNoCollision = true;
}

void Blast::ApplySmallBlast() {
    bind();
    if (player == nullptr) return;
    float d = std::clamp(player->playerDistance, 18.0f, 70.0f);
    // The same scheme gives 30 at distance 18 or less and 50 at 70 or more.
    begin(20.0f * convertToRange(d, 18.0f, 70.0f, 1.5f, 2.5f));
    triggerEvent(GameEventType::SmallBlastEvent{});
}

void Blast::update() {
    if (player == nullptr) return;
    const float dt = time().deltaTime;
    if (!shrinkShield) {
        player->playerAngleVel = vel;
        // Raising to dt * 60 makes the decay independent of frame rate. About 12% of the speed is
        // left after a second, so a start of 45 reaches the end speed of 4 in roughly 1.1 s.
        vel *= std::pow(0.965f, dt * 60.0f);
        if (trail != nullptr) {
            trail->startWidth = std::max(1.0f, convertToRange(vel, 4.0f, 13.0f, 1.0f, 1.25f));
            // The trail shortens from 0.5 s to 0.25 s as the speed drops from 7 to 4.
            if (vel < 7.0f) trail->time = std::max(0.25f, convertToRange(vel, 4.0f, 7.0f, 0.25f, 0.5f));
        }
    }
    float endSpeed = GameManager::playingDaily ? DAILY_END_SPEED : CLASSIC_END_SPEED;
    if (vel < endSpeed) {
        shrinkShield = true;
        player->isBlasting = false;
        if (!GameManager::playingDaily) player->jumpVel = 0.0f;
    }
    // The flag set just above makes the removal happen in the same update.
    if (shrinkShield) RemoveEffect();
}

void Blast::RemoveEffect() {
    bind();
    if (blur != nullptr && blur->enabled()) blur->setEnabled(false);
    if (player != nullptr) {
        player->droppedFromBlast = false;
        player->isBlasting = false;
    }
    setEnabled(false);
    if (trail != nullptr) trail->startWidth = 1.0f;
}
