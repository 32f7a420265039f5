/*
 * Converts screen pixels to reference units and connects the canvas to pointer handling and the
 * canvas list.
 */
#include "engine/ui/Canvas.h"

#include "engine/core/Engine.h"
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

float Canvas::scaleFactor(Vec2 screen) const {
    // Falling back to 1 keeps size() from dividing by zero and the logarithms below finite.
    if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f || screen.x <= 0.0f ||
        screen.y <= 0.0f)
        return 1.0f;
    float sx = screen.x / referenceResolution.x, sy = screen.y / referenceResolution.y;
    switch (scaleMode) {
    case ScaleMode::Expand:
        return std::min(sx, sy);
    case ScaleMode::Shrink:
        return std::max(sx, sy);
    case ScaleMode::MatchWidthOrHeight:
        break;
    }
    float t = clamp01(matchWidthOrHeight);
    // Blending logarithms treats doubling and halving evenly: sx 2, sy 0.5 and t 0.5 give 1, not
    // 1.25.
    return std::exp2(lerp(std::log2(sx), std::log2(sy), t));
}

Vec2 Canvas::size(Vec2 screen) const {
    float s = scaleFactor(screen);
    return {screen.x / s, screen.y / s};
}

void Canvas::update() {
    processPointer(engine());
}

void Canvas::onEnable() { registerCanvas(*this); }

void Canvas::onDisable() { unregisterCanvas(*this); }

} // namespace engine::ui
