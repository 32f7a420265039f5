#pragma once

#include "engine/components/Rendering.h"
#include "game/core/PickupBehavior.h"

class Player;

// A stronger jump for a moment: every extra jump is multiplied by 1.375 until the ball stops rising after
// a third of a second of real time. The component stays enabled and idle between pickups.
class MegaJump : public PickupBehavior {
public:
    static constexpr float JUMP_MULTIPLIER = 1.375f;

    Player* player = nullptr;
    float timeLeft = 0.33f;
    engine::ParticleSystem* particles = nullptr;

    void ApplyEffect() override;
    void RemoveEffect() override;
    void onEnable() override;
    void update() override;

private:
    void bind();
};
