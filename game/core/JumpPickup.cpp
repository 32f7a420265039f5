/*
 * Moves the ball up and down: update() adds the velocity to the Player's height and takes gravity
 * off the velocity, then lateUpdate() looks for a landing and reports the death. A jump enters
 * either as a fresh one through ApplyEffect(), which enables the component, or as a kick from a
 * bus event through ProcessExtraJump(), which works only while it is enabled. Height, velocity and
 * combo counts live in Player, which also overwrites them.
 */
#include "game/core/JumpPickup.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "game/core/ExtensionMethods.h"
#include "game/core/GameManager.h"
#include "game/core/Player.h"

using namespace GameEventType;

void JumpPickup::bind() {
    if (player == nullptr) player = getComponent<Player>();
    if (trail == nullptr) trail = getComponent<engine::TrailRenderer>();
}

void JumpPickup::onEnable() { bind(); }

void JumpPickup::start() {
    // A second start() would otherwise register the handlers twice, and one hit would kick and
    // count twice.
    if (subscribed_) return;
    subscribed_ = true;
    auto life = weakLife();
    bus().subscribe<HitObstacleEvent>([this](const auto& e) { OnHitObstacle(e); }, life);
    bus().subscribe<PowerupCollectedEvent>([this](const auto& e) { OnPowerupCollected(e); }, life);
}

void JumpPickup::ApplyEffect() {
    bind();
    if (player == nullptr) return;
    bool chained = false;
    if (enabled() && player->jumpVel < 0.0f) {
        chained = true;
        player->comboMultiplier += 1;
        triggerEvent(AddedComboEvent{player->comboMultiplier, player->transform().position(), 0});
        player->jumpVel = 0.33f;
    } else {
        player->jumpVel = 0.2f;
    }
    // The 0.2 kick survives only for a jump from an obstacle that does not catch a falling ball.
    // Other jumps leave at 0.33, which rises about 0.33 * 0.33 / (2 * 0.0078), or 7 units.
    if (!player->jumpStartedFromObstacle) player->jumpVel = 0.33f;
    setEnabled(true);
    player->jumpModifier = 0.0f;
    if (trail != nullptr) trail->setEnabled(true);
    triggerEvent(JumpStarted{chained, player->jumpStartedFromObstacle});
    player->jumpStartedFromObstacle = false;
    delay = 0.0f;
}

void JumpPickup::update() {
    if (GameManager::inMainMenu() || player == nullptr) return;
    if (!GameManager::playingDaily && player->isBlasting) return;
    float dt = time().deltaTime;
    player->jumpModifier += player->jumpVel * dt * 60.0f;
    // Gravity is applied over the same frame time as the height, so a fall is the same at any frame rate.
    player->jumpVel -= NORMAL_GRAVITY * 60.0f * dt;
}

void JumpPickup::lateUpdate() {
    if (GameManager::inMainMenu() || player == nullptr) return;
    float floor = GameManager::playingDaily ? 14.35f : 0.0f;
    if (!GameManager::playingDaily && player->isBlasting) return;
    if (player->jumpModifier >= floor) return;
    delay += time().unscaledDeltaTime;
    // The ball may stay below the floor for 0.075 seconds of real time, about five frames at 60
    // fps, so a late hit can still save it. Rising above the floor does not clear delay; the two
    // jump methods do.
    if (delay > 0.075f) {
        player->jumpModifier = floor;
        setEnabled(false);
        if (trail != nullptr) trail->setEnabled(false);
        player->comboMultiplier = 0;
        player->setPlayerDead(true);
    }
}

void JumpPickup::ProcessExtraJump(bool jumpedFromPickup, bool /*special*/) {
    delay = 0.0f;
    bind();
    if (player == nullptr) return;
    float k = player->megaJumping ? player->jumpVel : 0.0f;
    if (!enabled()) return;
    if (!jumpedFromPickup) player->comboMultiplier += 1;
    float threshold = GameManager::playingDaily ? 0.0f : -0.1f;
    float now = time().time;
    if (player->jumpVel > threshold) {
        // Hits within 0.05 seconds of each other count as one step of the combo.
        if (now - timeAtLastJump > 0.05f) player->jumpCombo += 1;
    } else {
        player->jumpCombo = 1;
    }
    timeAtLastJump = now;
    // The kick shrinks as h grows: 0.225 / 0.575 is 0.391, but 0.225 / 0.925 is only 0.243.
    float h = ExtensionMethods::convertToRange(std::clamp(player->jumpModifier, 1.0f, 50.0f), 1.0f, 50.0f, 0.575f, 0.925f);
    if (player->jumpVel < 0.0f) player->jumpVel = 0.0f;
    if (GameManager::playingDaily) player->jumpVel += 0.37499997f;
    else if (jumpedFromPickup) player->jumpVel += 0.45f;
    else player->jumpVel += 0.225f / h;
    // The cap comes before the multiplier, so 0.45 with a multiplier of 1.375 leaves at 0.61875.
    player->jumpVel = std::min(player->jumpVel, 0.45f) * player->jumpMultiplier;
    // A mega jump faster than the cap keeps its speed: with a multiplier of 1, 0.6 on entry is cut
    // to 0.45 and put back here.
    if (player->megaJumping && player->jumpVel < k) player->jumpVel = k;
    if (!jumpedFromPickup)
        triggerEvent(AddedComboEvent{player->comboMultiplier, player->transform().position(), player->jumpCombo});
}

void JumpPickup::OnHitObstacle(const HitObstacleEvent& e) {
    if (!e.hitSuperBlack) ProcessExtraJump(false, false);
}

void JumpPickup::OnPowerupCollected(const PowerupCollectedEvent& e) {
    if (!e.jumpOnPickup) return;
    bind();
    if (e.type == Pickup::EffectType::MegaJump && player != nullptr) player->jumpMultiplier = 1.375f;
    ProcessExtraJump(true, false);
}
