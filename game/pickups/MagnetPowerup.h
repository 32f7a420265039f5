#pragma once

#include "engine/components/Rendering.h"
#include "game/core/GameEvents.h"
#include "game/core/PickupBehavior.h"

class GravityEffect;

// The magnet: for 6 seconds of game time, 7 hits or until death, white obstacles near the ball are pulled
// towards it by the field on "GravityBoundingCircle".
class MagnetPowerup : public PickupBehavior {
public:
    static constexpr int MAX_CIRCLES_ATTRACTED = 7;

    float timeLeft = 6.0f;
    int numWhitesHit = 0;
    engine::GameObject* boundingGravityCircle = nullptr;
    engine::ParticleSystem* magnetParticles = nullptr;

    void ApplyEffect() override;
    void RemoveEffect() override;
    void awake() override;
    void start() override;
    void update() override;

    void OnHitObstacle(const GameEventType::HitObstacleEvent&);
    void OnPlayerDied(const GameEventType::PlayerDiedEvent&);

private:
    void switchField(bool on);
    bool subscribed_ = false;
};
