/*
 * Switches the magnet's field, particles and player flag on together and off together. The effect
 * ends by whichever comes first: the six-second timer in update, enough obstacle hits, or the
 * player's death. All three go through RemoveEffect, which can run repeatedly without harm.
 */
#include "game/pickups/MagnetPowerup.h"

#include "engine/components/Physics2D.h"
#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "game/core/Player.h"
#include "game/pickups/GravityEffect.h"

using namespace GameEventType;

void MagnetPowerup::awake() {
    engine::Engine& e = engine();
    boundingGravityCircle = e.findIncludingInactive("GravityBoundingCircle");
    if (engine::GameObject* o = e.findIncludingInactive("MagnetParticles"))
        magnetParticles = o->getComponent<engine::ParticleSystem>();
    start();  // subscribed at once: the effect waits on the player, switched off, from the scene's build
}

void MagnetPowerup::start() {
    // awake has already called this, so the guard keeps a later start from subscribing twice and
    // counting each hit double.
    if (subscribed_) return;
    subscribed_ = true;
    auto life = weakLife();
    bus().subscribe<PlayerDiedEvent>([this](const auto& e) { OnPlayerDied(e); }, life);
    bus().subscribe<HitObstacleEvent>([this](const auto& e) { OnHitObstacle(e); }, life);
}

void MagnetPowerup::switchField(bool on) {
    if (boundingGravityCircle == nullptr) return;
    if (auto* c = boundingGravityCircle->getComponent<engine::CircleCollider2D>()) c->setEnabled(on);
    if (auto* look = boundingGravityCircle->getComponent<engine::SpriteRenderer>()) look->setEnabled(on);
    if (auto* g = boundingGravityCircle->getComponent<GravityEffect>()) g->setEnabled(on);
}

void MagnetPowerup::ApplyEffect() {
    setEnabled(true);
    numWhitesHit = 0;
    Player::magnetEnabled = true;
    engine::log::info("MagnetPowerup", "magnet effect enabled");
    // Applying the effect again while it runs restores the full time and the hit count rather than
    // adding to them.
    timeLeft = 6.0f;
    if (magnetParticles != nullptr) magnetParticles->play();
    switchField(true);
}

void MagnetPowerup::update() {
    if (magnetParticles != nullptr) magnetParticles->transform().setPosition(transform().position());
    timeLeft -= time().deltaTime;
    if (timeLeft < 0.0f) RemoveEffect();
}

void MagnetPowerup::OnHitObstacle(const HitObstacleEvent&) {
    // The subscription stays in place while the component is disabled, so hits outside the effect
    // must be dropped here.
    if (!enabled()) return;
    numWhitesHit += 1;
    // Ends on the hit that brings the count to MAX_CIRCLES_ATTRACTED.
    if (numWhitesHit > MAX_CIRCLES_ATTRACTED - 1) RemoveEffect();
}

void MagnetPowerup::OnPlayerDied(const PlayerDiedEvent&) { RemoveEffect(); }

void MagnetPowerup::RemoveEffect() {
    // Disabling stops the countdown in update until the next ApplyEffect.
    setEnabled(false);
    if (magnetParticles != nullptr) magnetParticles->stop();
    Player::magnetEnabled = false;
    numWhitesHit = 0;
    switchField(false);
}
