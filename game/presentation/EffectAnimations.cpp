/*
 * Runs short visual flourishes, most of them by counting a timer or an opacity down in update().
 * Fireworks and the vignette react to game events: the first switch objects on and off, the second
 * only picks a target opacity that update() then approaches. The caption shrinks, sounds and fades
 * on real time, while the trail ball circles on game time, blows up obstacles it touches and
 * destroys itself. Finished particle effects merely deactivate their object.
 */
#include "game/presentation/EffectAnimations.h"

#include <algorithm>
#include <cmath>

#include "engine/components/Physics2D.h"
#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/Label.h"
#include "game/obstacles/Obstacle.h"
#include "game/services/AudioManager.h"

using namespace GameEventType;

// Fireworks ----------------------------------------------------------------------------------------------------

void FireworksManager::start() {
    auto life = weakLife();
    bus().subscribe<GameStartedEvent>([this](const auto& e) { OnGameStarted(e); }, life);
    bus().subscribe<CompletedLoopEvent>([this](const auto& e) { OnCompletedLoop(e); }, life);
}

void FireworksManager::OnGameStarted(const GameStartedEvent&) {
    if (FireworksMainMenu != nullptr) FireworksMainMenu->setActive(false);
}

void FireworksManager::OnCompletedLoop(const CompletedLoopEvent&) {
    if (FireworksGame == nullptr) return;
    FireworksGame->setActive(true);
    // A later loop may find the object still active, so activating it is not enough to set off the
    // burst again.
    if (auto* ps = FireworksGame->getComponent<engine::ParticleSystem>()) ps->play();
}

// Falling caption ----------------------------------------------------------------------------------------------

void FallEffect::start() {
    audioManager = AudioManager::instanceRef;
    // A sound set before start() is kept; only an empty one gets the default.
    if (!landedSoundEffect)
        landedSoundEffect = [] {
            // The app's one manager as it is when the caption lands (it outlives scenes, not the app).
            if (AudioManager* audio = AudioManager::instanceRef) audio->playSound(audio->landedSound);
        };
    label_ = getComponent<engine::ui::Label>();
    mesh_ = getComponent<engine::TextMesh>();
    engine::Vec3 s = transform().localScale();
    transform().setLocalScale({startingScale, startingScale, s.z});
}

void FallEffect::update() {
    const float real = time().unscaledDeltaTime;
    // Counts from the first update, not from the landing. With the defaults the fall from 5 to 1
    // takes 0.67 seconds, longer than the delay of 0.5, so the fade follows the landing at once.
    fadeDelay -= real;
    engine::Vec3 s = transform().localScale();
    if (s.x > normalScale) {
        // The lower bound stops a long frame from shrinking the caption past its normal size.
        const float next = std::max(normalScale, s.x - fallSpeed * 60.0f * real);
        transform().setLocalScale({next, next, s.z});
    } else if (fadeDelay <= 0.0f) {
        // Full opacity marks the first fade step; the subtraction below then lowers it, so the
        // sound does not repeat.
        if (alpha >= 1.0f && landedSoundEffect) landedSoundEffect();
        alpha = std::max(0.0f, alpha - fadeSpeed * 60.0f * real);
        const engine::Color c = engine::Color::white().withAlpha(alpha);
        if (label_ != nullptr) label_->color = c;
        if (mesh_ != nullptr) mesh_->color = c;
    }
}

// Trail ball ---------------------------------------------------------------------------------------------------

void TrailBall::start() {
    gameObject().setTag("TrailBall");
    if (trail == nullptr) trail = getComponent<engine::TrailRenderer>();
    if (sprite == nullptr) sprite = getComponent<engine::SpriteRenderer>();
    // Replaces whatever was set before start(); the angle is left alone, so the ball can be given
    // its starting place.
    timeLeft = 0.75f;
    alpha = 1.0f;
}

void TrailBall::update() {
    const float dt = time().deltaTime;
    if (trail != nullptr) {
        // The trail shortens with the time left, from 0.375 seconds to nothing, and then stops
        // emitting.
        trail->time = timeLeft / 2.0f;
        trail->emitting = trail->time > 0.0f;
    }
    if (sprite != nullptr) sprite->color = engine::Color::white().withAlpha(alpha);
    timeLeft -= dt;
    const float r = angle * engine::kDegToRad;
    // Angle 0 is the top of a circle of radius 2.25, and growing angles run clockwise.
    transform().setPosition({std::sin(r) * 2.25f, std::cos(r) * 2.25f, 0.0f});
    angle += (clockwise ? 390.0f : -390.0f) * dt;
    // Keeps the ball's up direction along the clockwise tangent: at the top, -90 degrees points it
    // right.
    transform().setLocalRotation(-90.0f - angle);
    if (timeLeft <= 0.1f) {
        // The ball keeps moving while it fades by frames. At 60 frames a second, 0.65 seconds plus
        // about 20 frames carries it some 385 degrees, just over one turn.
        alpha -= 0.05f;
        if (alpha <= 0.0f) engine().destroy(gameObject());
    }
}

void TrailBall::onTriggerEnter(engine::Collider& other) {
    if (other.gameObject().tag() != "Obstacle") return;
    engine::log::info("TrailBall", "trail ball collided in TrailBall function");
    if (auto* o = other.gameObject().getComponent<Obstacle>()) o->Explode(true);
}

// Vignette -----------------------------------------------------------------------------------------------------

void vignetteAlphaLogic::awake() {
    auto life = weakLife();
    bus().subscribe<PlayerDiedEvent>([this](const auto& e) { OnPlayerDied(e); }, life);
    bus().subscribe<EarnedExtraLife>([this](const auto& e) { OnEarnedExtraLife(e); }, life);
}

void vignetteAlphaLogic::start() {
    if (image == nullptr) image = getComponent<engine::ui::Image>();
    currentAlpha = NORMAL_ALPHA;
    if (image != nullptr) image->color = engine::Color::white().withAlpha(currentAlpha);
}

void vignetteAlphaLogic::OnPlayerDied(const PlayerDiedEvent& e) {
    // A death that cannot be revived leaves the target as it is.
    if (e.possibleRevival) targetAlpha = 1.0f;
}

void vignetteAlphaLogic::OnEarnedExtraLife(const EarnedExtraLife&) { targetAlpha = NORMAL_ALPHA; }

void vignetteAlphaLogic::update() {
    // The approach slows as the gap closes, so it ends within 0.025 of the target: from 0.57
    // toward 1 it takes about 283 frames and rests near 0.975.
    if (std::fabs(currentAlpha - targetAlpha) <= 0.025f) return;
    currentAlpha += (targetAlpha - currentAlpha) * 0.01f;
    if (image != nullptr) image->color = engine::Color::white().withAlpha(currentAlpha);
}

// Particle effects ---------------------------------------------------------------------------------------------

void AutoDisableParticleSystem::update() {
    // Looked up on first need; an object without a particle system simply stays active.
    if (ps == nullptr) ps = getComponent<engine::ParticleSystem>();
    if (ps != nullptr && !ps->isAlive()) gameObject().setActive(false);
}
