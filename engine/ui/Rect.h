#pragma once

#include "engine/core/Math.h"

namespace engine::ui {

// An axis-aligned rectangle: (x, y) is its lower-left corner in interface units (y up), or its top-left
// corner in pixels (y down) where a rectangle is said to be in pixels.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 size() const { return {width, height}; }
    Vec2 center() const { return {x + 0.5f * width, y + 0.5f * height}; }
    bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
    bool operator==(const Rect&) const = default;
};

// The inverse of an affine transform; false when it is (nearly) singular, as for a dialog scaled to zero.
bool invert(const Affine2& m, Affine2& out);

// Screen classes used by layouts: tall below a width/height of 0.5, wide above 0.7.
enum class ScreenClass { Tall, Normal, Wide };
ScreenClass screenClass(Vec2 screenSizePx);

} // namespace engine::ui
