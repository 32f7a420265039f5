#pragma once

#include "engine/components/Rendering.h"
#include "engine/core/Component.h"

// A pooled burst ring left where something exploded. Shown at an explosion, it grows from mirrored toward
// its full size while fading, then goes back to its pool (deactivates).
class ExplosionSprite : public engine::Component {
public:
    float scale = 1.0f;         // what is left of the animation: 1 when shown, 0 at its end
    float originalSize = 1.0f;  // the size it grows toward
    engine::Color mColor = engine::Color::white();
    engine::SpriteRenderer* sprite = nullptr;

    // The ring of something of this scale: it grows toward (s + 1) / 2.
    void setScale(float s);
    void setColor(engine::Color c);

    void onEnable() override;
    void update() override;
};
