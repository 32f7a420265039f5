#pragma once

#include "engine/components/Rendering.h"
#include "engine/core/Component.h"
#include "game/core/GameEvents.h"

class Player;

// A pooled segment showing the track of a daily obstacle; it goes when its obstacle goes.
class LineObject : public engine::Component {
public:
    engine::GameObject* obstacle = nullptr;
    void update() override;
};

// Fades a drawn line in (again after each coin).
class LinePathLogic : public engine::Component {
public:
    engine::LineRenderer* lr = nullptr;
    float alpha = 0.0f;

    void start() override;
    void update() override;

private:
    bool stopped_ = false;
};

// The line from the centre to the ball, which flashes on every loop.
class LineToPlayerLogic : public engine::Component {
public:
    engine::GameObject* player = nullptr;
    engine::LineRenderer* line = nullptr;
    float alpha = 0.2f;
    bool playerDied = false;

    void start() override;
    void update() override;
    void OnCompletedLoop(const GameEventType::CompletedLoopEvent&);
    void OnPlayerDied(const GameEventType::PlayerDiedEvent&);
    void OnEarnedExtraLife(const GameEventType::EarnedExtraLife&);

private:
    void tint(float a);
    bool stopped_ = false;
};

// Marks where the next loop completes: a dotted line that pulses from half a loop on, and flashes when the
// loop is completed.
class MultiplierLine : public engine::Component {
public:
    static constexpr float start_value = -1.570795f;

    Player* player = nullptr;
    engine::LineRenderer* line = nullptr;
    float a = start_value;
    float alpha = 0.0f;
    bool solid = false;
    bool achievedHighest = false;
    float highestAngle = 0.0f;
    int angleToEnable = 180;

    static engine::Vec3 getPosFromAngle(float angle);

    void awake() override;
    void start() override;
    void update() override;
    void OnGameStarted(const GameEventType::GameStartedEvent&);
    void OnCompletedLoop(const GameEventType::CompletedLoopEvent&);

private:
    void setDotted();
    void startFlash();
    void tint(float a);
};
