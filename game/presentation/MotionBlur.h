#pragma once

#include "engine/components/Rendering.h"
#include "engine/core/Component.h"

// The camera's full-screen motion-blur effect: while enabled, each frame is blended with the previous ones.
// It only tells the camera; the front end does the blending.
class MotionBlur : public engine::Component {
public:
    float amount = 0.6f;  // weight of the previous frames

    void onEnable() override { tell(amount); }
    void onDisable() override { tell(0.0f); }

private:
    void tell(float weight) {
        if (auto* cam = getComponent<engine::Camera>()) cam->motionBlur = weight;
    }
};
