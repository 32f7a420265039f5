#pragma once

#include "game/core/PickupBehavior.h"

class Player;
class MotionBlur;

// The explosion pickup: a damaging explosion at the ball and a ring of 16 spikes thrown out from it. It
// has nothing to undo; only its motion-blur timer runs afterwards.
class ExplosionPowerup : public PickupBehavior {
public:
    static constexpr int NUM_SPIKES = 16;
    static constexpr float BLUR_TIME = 0.6f;

    Player* player = nullptr;
    MotionBlur* blur = nullptr;
    float timeSinceExplosion = 0.0f;

    void ApplyEffect() override;
    void RemoveEffect() override {}
    void spawnSpikes();
    void onEnable() override;
    void update() override;

private:
    void bind();
};
