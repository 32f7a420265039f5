#pragma once

#include "engine/components/Rendering.h"
#include "engine/core/Component.h"

// A burst ring left where something exploded: swells from the given scale and fades, then goes back to
// its pool (deactivates).
class ExplosionSprite : public engine::Component {
public:
    float duration = 0.35f;
    float growth = 1.8f;  // final size relative to the start

    void play(float scale, engine::Color color);
    void update() override;

private:
    float elapsed_ = 0.0f;
    float scale_ = 1.0f;
    engine::Color color_ = engine::Color::white();
};
