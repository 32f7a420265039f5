#pragma once

// Buttons and icons that pulse, rock, spin and drift. Pulses and rocking advance a fixed phase per rendered
// frame; a full spin follows real time, the drift scaled time.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class AnimatedScaleButton : public engine::Component {
  public:
    float num = 0.0f;
    float scaleAmmount = 0.05f;
    float scaleSpeed = 0.125f;
    bool flipY = false;
    bool startSmall = false;
    bool loop = true;
    float normalScale = 1.0f;

    static constexpr float FULL_TURN = 6.28f;

    // One pulse of a button that does not loop.
    void animateOnce() { num = 0.0f; }

    void start() override;
    void update() override;
};

class AnimatedRotationButton : public engine::Component {
  public:
    float num = 0.0f;
    float rotationAmmount = 10.0f;
    float rotateSpeed = 0.1f;
    float rotationOffset = 0.0f;
    bool fullRotation = false;

    void update() override;
};

class AnimatedWiggle : public engine::Component {
  public:
    engine::Vec2 radius{0.1f, 0.1f};
    float speed = 1.0f; // radians per second
    bool useHorizontal = true;
    bool useVertical = true;

    void start() override;
    void update() override;

  private:
    engine::Vec3 _startPosition{};
    float _progress = 0.0f;
};
