#pragma once

// In-game flourishes: the loop fireworks, the vignette that darkens while a second chance is offered, a
// caption that falls onto the screen, the trail ball, and particle effects that put themselves away.

#include <functional>

#include "engine/components/Rendering.h"
#include "engine/core/Component.h"
#include "game/core/GameEvents.h"

namespace engine::ui {
class Image;
class Label;
}  // namespace engine::ui
class AudioManager;

// Hides the menu's fireworks when a run starts and sets off the game's fireworks at every completed loop.
class FireworksManager : public engine::Component {
public:
    engine::GameObject* FireworksMainMenu = nullptr;
    engine::GameObject* FireworksGame = nullptr;

    void start() override;
    void OnGameStarted(const GameEventType::GameStartedEvent&);
    void OnCompletedLoop(const GameEventType::CompletedLoopEvent&);
};

// A caption that appears huge, shrinks onto the screen on real time and, after a moment, fades; it plays
// the landing sound as it starts to fade.
class FallEffect : public engine::Component {
public:
    float startingScale = 5.0f;
    float normalScale = 1.0f;
    float fadeDelay = 0.5f;
    float alpha = 1.0f;
    float fallSpeed = 0.1f;
    float fadeSpeed = 0.01f;
    // Plays the landing sound; unless the scene gives another, the audio manager's landing clip.
    std::function<void()> landedSoundEffect;
    AudioManager* audioManager = nullptr;

    void start() override;
    void update() override;

private:
    engine::ui::Label* label_ = nullptr;
    engine::TextMesh* mesh_ = nullptr;
};

// A ball that runs once around the ring with a fading trail, smashing the obstacles it touches.
class TrailBall : public engine::Component {
public:
    float angle = 0.0f;
    float timeLeft = 1.75f;
    float alpha = 1.0f;
    bool clockwise = true;
    engine::TrailRenderer* trail = nullptr;
    engine::SpriteRenderer* sprite = nullptr;

    void start() override;
    void update() override;
    void onTriggerEnter(engine::Collider& other) override;
};

// The screen's dark edges: at rest at 0.57 opacity, darker while a death may still be revived.
class vignetteAlphaLogic : public engine::Component {
public:
    static constexpr float NORMAL_ALPHA = 0.57f;
    engine::ui::Image* image = nullptr;
    float targetAlpha = NORMAL_ALPHA;
    float currentAlpha = NORMAL_ALPHA;

    void awake() override;
    void start() override;
    void update() override;
    void OnPlayerDied(const GameEventType::PlayerDiedEvent&);
    void OnEarnedExtraLife(const GameEventType::EarnedExtraLife&);
};

// Hides its object once its particle system has finished (a pooled effect goes back to its pool).
class AutoDisableParticleSystem : public engine::Component {
public:
    engine::ParticleSystem* ps = nullptr;

    void update() override;
};
