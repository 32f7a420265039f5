#pragma once

#include "engine/components/Rendering.h"
#include "game/core/GameEvents.h"
#include "game/core/PickupBehavior.h"

class Player;

// The player's height above the ring: integrates it under constant gravity, gives the upward kicks, counts
// chained kicks as combos, and ends the run when the ball falls back onto the ring.
class JumpPickup : public PickupBehavior {
public:
    static constexpr float NORMAL_GRAVITY = 0.0078f;

    Player* player = nullptr;
    engine::TrailRenderer* trail = nullptr;
    float delay = 0.0f;
    float timeAtLastJump = 0.0f;

    void ApplyEffect() override;
    void ProcessExtraJump(bool jumpedFromPickup, bool special);

    void onEnable() override;
    void start() override;
    void update() override;
    void lateUpdate() override;

    void OnHitObstacle(const GameEventType::HitObstacleEvent&);
    void OnPowerupCollected(const GameEventType::PowerupCollectedEvent&);

private:
    void bind();
    bool subscribed_ = false;
};
