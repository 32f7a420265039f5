#pragma once

#include "game/core/PickupBehavior.h"

class Player;

// The mushroom: the player grows to nearly three times its size with spikes, is protected for six seconds
// of real time (blinking for the last one and a half), then shrinks back.
class MarioMushroom : public PickupBehavior {
public:
    static constexpr float TIME_BEFORE_SHRINK = 6.0f;
    static constexpr float LARGE_SCALE = 2.85f;

    Player* player = nullptr;
    float scale = 0.0f;
    float s = 0.0f;
    float pauseTime = 6.0f;
    float swapTime = 0.0f;
    float alpha = 1.0f;
    bool willExpireSoon = false;

    void ApplyEffect() override;
    void RemoveEffect() override;
    void onEnable() override;
    void update() override;
};
