#pragma once

#include <cmath>
#include <cstdint>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"

namespace view_detail {
// The main camera's view as worked out at the first ask of a frame; it holds for the rest of the frame
// (the camera is created first and so moves before the objects that ask).
struct FrameView {
    std::uint64_t engine = 0;  // instance id
    long long frame = -1;
    bool haveCamera = false;
    engine::Vec2 centre{}, half{};
    bool turned = false;  // the camera is rotated: points are turned into its frame first
    float cosR = 1.0f, sinR = 0.0f;
};
inline FrameView frameView;
void refreshFrameView(engine::Engine& engine);
}  // namespace view_detail

// Whether a circle of world space is inside the main camera's view this frame (the desktop's stand-in for
// the platform's became-visible/became-invisible notices). Asked by every obstacle every frame: inline,
// with the view worked out once a frame.
inline bool isOnScreen(engine::Engine& engine, engine::Vec2 center, float radius) {
    const view_detail::FrameView& v = view_detail::frameView;
    if (v.engine != engine.instanceId() || v.frame != engine.time().frameCount) view_detail::refreshFrameView(engine);
    if (!v.haveCamera) return true;
    engine::Vec2 d = center - v.centre;
    if (v.turned) d = {d.x * v.cosR + d.y * v.sinR, -d.x * v.sinR + d.y * v.cosR};
    return std::fabs(d.x) <= v.half.x + radius && std::fabs(d.y) <= v.half.y + radius;
}
