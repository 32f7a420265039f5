#pragma once

#include "engine/components/Rendering.h"
#include "game/core/PickupBehavior.h"

class Player;
class MotionBlur;

// The star's blast: the ball is flung round the ring at 45 to 75 (faster the higher it is), protected,
// while the speed decays; it neither falls nor lands meanwhile. The daily tournament's tiny blast is a
// weaker form of it.
class Blast : public PickupBehavior {
public:
    static constexpr float CLASSIC_END_SPEED = 4.0f;
    static constexpr float DAILY_END_SPEED = 5.0f;

    Player* player = nullptr;
    engine::TrailRenderer* trail = nullptr;
    MotionBlur* blur = nullptr;
    float vel = 20.0f;
    bool shrinkShield = false;

    void ApplyEffect() override;
    void ApplySmallBlast();
    void RemoveEffect() override;
    void onEnable() override;
    void update() override;

private:
    void bind();
    void begin(float speed);
};
