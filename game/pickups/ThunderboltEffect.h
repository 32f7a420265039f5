#pragma once

#include "game/core/PickupBehavior.h"

class Player;

// The speed boost: the ball runs 1.75 times as fast for 6 seconds of game time, and survives the first
// deadly black contact in that time (which uses the boost up).
class ThunderboltEffect : public PickupBehavior {
public:
    Player* player = nullptr;
    float timeLeft = 0.0f;

    void ApplyEffect() override;
    void RemoveEffect() override;
    void onEnable() override;
    void update() override;
};
