#pragma once

#include <random>
#include <vector>

#include "engine/components/Rendering.h"
#include "engine/core/Component.h"
#include "game/core/GameEvents.h"

class Player;

// The circle at the centre of the ring: turns slowly and shows the multiplier.
class InnerCircleLogic : public engine::Component {
public:
    engine::TextMesh* multiplierText = nullptr;
    Player* player = nullptr;

    void start() override;
    void update() override;
    void OnCollectedCoin(const GameEventType::CollectedCoin&);
    void OnGameStarted(const GameEventType::GameStartedEvent&);
    void OnCompletedLoop(const GameEventType::CompletedLoopEvent&);
};

// The red overlay that pulses on the inner circle before a spike wave.
class InnerCircleRedLogic : public engine::Component {
public:
    engine::GameObject* InnerCircle = nullptr;
    engine::SpriteRenderer* sprite = nullptr;
    float timeLeft = 0.0f;
    float alpha = 0.0f;
    float a = 0.0f;

    void start() override;
    void update() override;
    void OnSpawnSpikesAlert(const GameEventType::SpawnSpikesAlert&);
};

// The coloured pattern that covers the background while the player is invincible.
class PatternLogic : public engine::Component {
public:
    static constexpr float normal_alpha = 0.15f;

    std::vector<engine::Color> patterns;  // one tint per pattern look
    int patternIndex = 0;
    engine::Color MainMenuPattern = engine::Color::white();
    engine::SpriteRenderer* meshRenderer = nullptr;
    bool playerInvincible = false;
    float alpha = 0.0f;

    void start() override;
    void update() override;
    void OnGameStarted(const GameEventType::GameStartedEvent&);
    void OnInvincibilityChanged(const GameEventType::InvincibilityChanged&);

private:
    void use(engine::Color pattern);
    engine::Color current_ = engine::Color::white();
};
