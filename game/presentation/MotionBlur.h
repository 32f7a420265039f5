#pragma once

#include "engine/core/Component.h"

// The camera's full-screen motion-blur effect: while enabled, each frame is blended with the previous ones.
class MotionBlur : public engine::Component {
public:
    float amount = 0.6f;  // weight of the previous frames
};
