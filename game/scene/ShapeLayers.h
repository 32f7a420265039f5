/*
 * Small builders that return a filled-in shape layer by value; clipped and rotated take another
 * builder's result, so the calls nest into one expression.
 */
#pragma once

#include <utility>
#include <vector>

#include "engine/render/Sprite.h"

// Shorthands for the layers sprites are drawn from.
namespace shapes {

// What param means depends on the primitive: Sprites.cpp passes a corner radius for rounded
// rectangles and an inner-to-outer radius ratio for rings and arcs.
inline engine::ShapeLayer layer(engine::Primitive p, engine::Color c, engine::Vec2 size = {1, 1}, engine::Vec2 offset = {},
                                float param = 0.0f) {
    engine::ShapeLayer l;
    l.primitive = p;
    l.color = c;
    l.size = size;
    l.offset = offset;
    l.param = param;
    return l;
}

inline engine::ShapeLayer polygon(std::vector<engine::Vec2> pts, engine::Color c) {
    engine::ShapeLayer l;
    l.primitive = engine::Primitive::Polygon;
    l.vertices = std::move(pts);
    l.color = c;
    return l;
}

inline engine::ShapeLayer clipped(engine::ShapeLayer l, engine::Clip c) {
    l.clip = c;
    return l;
}

inline engine::ShapeLayer rotated(engine::ShapeLayer l, float degrees) {
    l.rotation = degrees;
    return l;
}

}  // namespace shapes
