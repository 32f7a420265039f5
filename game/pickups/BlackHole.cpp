/*
 * Runs the black hole pickup as two phases on real-time clocks. ApplyEffect() slows the game,
 * moves the field object to the pickup's position and switches it on; update() first waits out the
 * slow motion, then counts down the hole's own life. The swallowing is done by BlackHoleEffect on
 * the field object, which reports back through the static timer in BlackHolePointsLogic. Expiry
 * and starvation both end in RemoveEffect(), which undoes the shared state: the slow motion, the
 * Player flag and the points total.
 */
#include "game/pickups/BlackHole.h"

#include "engine/components/Physics2D.h"
#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "game/core/Player.h"
#include "game/core/TimeControl.h"
#include "game/obstacles/PoolManager.h"
#include "game/pickups/BlackHoleEffect.h"
#include "game/pickups/BlackHolePointsLogic.h"
#include "game/presentation/CameraLogic.h"
#include "game/presentation/LightExplosion.h"

namespace {
constexpr std::string_view kTag = "BlackHole";
}

void BlackHole::awake() {
    engine::Engine& e = engine();
    // Searched among inactive objects too, so the field is found even if the scene starts with it
    // switched off.
    boundingBlackHole = e.findIncludingInactive("BlackHoleBoundingCircle");
    if (engine::GameObject* c = e.find("Main Camera")) cameraObj = c->getComponent<CameraLogic>();
    if (engine::GameObject* o = e.findIncludingInactive("BlackHoleParticles"))
        blackHoleParticles = o->getComponent<engine::ParticleSystem>();
}

void BlackHole::switchField(bool on) {
    if (boundingBlackHole == nullptr) return;
    // Only the components are toggled, not the object, so its transform can be moved while the
    // field is off.
    if (auto* c = boundingBlackHole->getComponent<engine::CircleCollider2D>()) c->setEnabled(on);
    if (auto* look = boundingBlackHole->getComponent<engine::SpriteRenderer>()) look->setEnabled(on);
    if (auto* fx = boundingBlackHole->getComponent<BlackHoleEffect>()) fx->setEnabled(on);
}

void BlackHole::ApplyEffect() {
    timeSinceEnabled = 0.0f;
    timeSinceBlackHole = 0.0f;
    TimeControl::requestSlowMotion(TimeControl::Source::BlackHole, SLOW_MOTION_SPEED);
    slowMotion_ = true;
    Player::blackHole = true;
    setEnabled(true);
    engine::Vec3 at = transform().position();
    // Moved before the field is switched on, so the trigger does not act at the previous hole's
    // place.
    if (boundingBlackHole != nullptr) boundingBlackHole->transform().setPosition(at);
    switchField(true);
    if (engine::GameObject* light = PoolManager::take(PoolManager::lightPool, at))
        if (auto* l = light->getComponent<LightExplosion>()) l->setAsBlackHole();
    if (blackHoleParticles != nullptr) {
        blackHoleParticles->transform().setPosition(at);
        blackHoleParticles->play();
    }
    if (cameraObj != nullptr) cameraObj->shakeCamera(3.5f, 0.965f, true);
}

void BlackHole::update() {
    // Its clocks count real time, but a paused game holds them: the hole resumes where it was.
    if (TimeControl::paused()) return;
    const engine::Time& t = time();
    if (boundingBlackHole != nullptr) {
        engine::Transform& swirl = boundingBlackHole->transform();
        // Real time keeps the swirl at 240 degrees a second even while the game runs at a tenth of
        // its speed.
        swirl.setLocalRotation(swirl.localRotation() - 240.0f * t.unscaledDeltaTime);
    }
    // This clock is needed only until it crosses SLOW_MOTION_TIME; past 1 s it stops counting.
    if (timeSinceEnabled < 1.0f) {
        timeSinceEnabled += t.unscaledDeltaTime;
        if (slowMotion_ && timeSinceEnabled >= SLOW_MOTION_TIME) {
            slowMotion_ = false;
            TimeControl::releaseSlowMotion(TimeControl::Source::BlackHole);
        }
    }
    // The hole's life starts only after the slow motion, so the two phases add up: 0.33 + 0.75 =
    // 1.08 s at the longest, give or take a frame.
    if (slowMotion_) return;
    if (timeSinceBlackHole < HOLE_TIME) {
        timeSinceBlackHole += t.unscaledDeltaTime;
        // Emission ends a quarter of a second into the second phase, while the field goes on
        // pulling.
        if (timeSinceBlackHole > 0.25f && blackHoleParticles != nullptr && blackHoleParticles->isPlaying())
            blackHoleParticles->stop();
        if (timeSinceBlackHole >= HOLE_TIME) {
            engine::log::info(kTag, "-----------------------------------------------timer for black hole expired, removing blackole");
            RemoveEffect();
            // Without this return the starvation test below could remove the effect a second time
            // in the same frame.
            return;
        }
    }
    // Game time here, unlike the clocks above. obstacleSucked() sets the timer back to zero at
    // each swallow.
    BlackHolePointsLogic::timeSinceLastObstacleSucked += t.deltaTime;
    if (BlackHolePointsLogic::timeSinceLastObstacleSucked > 0.35f) RemoveEffect();
}

void BlackHole::RemoveEffect() {
    setEnabled(false);
    Player::blackHole = false;
    if (blackHoleParticles != nullptr) blackHoleParticles->stop();
    // The next hole's label must count from zero again.
    BlackHolePointsLogic::totalPoints = 0;
    slowMotion_ = false;
    TimeControl::releaseSlowMotion(TimeControl::Source::BlackHole);
    switchField(false);
    engine::log::info(kTag, "-----------------------------------------------black hole RemoveEffect()");
}

void BlackHole::onDisable() {
    // However the component goes (removed, or its scene unloaded), it never leaves the game slowed.
    slowMotion_ = false;
    TimeControl::releaseSlowMotion(TimeControl::Source::BlackHole);
}
