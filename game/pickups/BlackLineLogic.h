#pragma once

#include "engine/components/Rendering.h"
#include "engine/core/Component.h"

// A line from the ring's centre out of sight, turning 30 degrees a second.
class BlackLineLogic : public engine::Component {
public:
    static constexpr float lineLength = 99999.0f;

    engine::LineRenderer* line = nullptr;
    float angle = 0.0f;

    void start() override;
    void update() override;
};
