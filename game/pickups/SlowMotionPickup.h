#pragma once

#include "game/core/PickupBehavior.h"

// Four seconds of real time at 0.175 of normal speed, with the ball running fast to make up for it. No
// pickup kind starts it.
class SlowMotionPickup : public PickupBehavior {
public:
    static constexpr float SLOW_MOTION_SPEED = 0.175f;
    static constexpr float EFFECT_TIME = 4.0f;

    float timeElapsed = 0.0f;
    float slowMotionSpeed = SLOW_MOTION_SPEED;

    void ApplyEffect() override;
    void RemoveEffect() override;
    void update() override;
    void onDisable() override;
};
