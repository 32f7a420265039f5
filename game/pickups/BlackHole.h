#pragma once

#include "engine/components/Rendering.h"
#include "game/core/PickupBehavior.h"

class CameraLogic;

// The black hole: time slows to a tenth for a third of a second of real time while a hole opened where the
// ball was swallows the black obstacles around it for points; the hole closes 0.75 s of real time later,
// or as soon as it has swallowed nothing for 0.35 s of game time.
class BlackHole : public PickupBehavior {
public:
    static constexpr float SLOW_MOTION_SPEED = 0.1f;
    static constexpr float SLOW_MOTION_TIME = 0.33f;
    static constexpr float HOLE_TIME = 0.75f;

    float timeSinceEnabled = 0.0f;
    float timeSinceBlackHole = 0.0f;
    engine::GameObject* boundingBlackHole = nullptr;
    CameraLogic* cameraObj = nullptr;
    engine::ParticleSystem* blackHoleParticles = nullptr;

    void ApplyEffect() override;
    void RemoveEffect() override;
    void awake() override;
    void update() override;
    void onDisable() override;

private:
    void switchField(bool on);
    bool slowMotion_ = false;
};
