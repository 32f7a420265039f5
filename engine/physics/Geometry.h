#pragma once

#include "engine/core/Math.h"
#include "engine/physics/PhysicsTypes.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine::physics {

// Axis-aligned bounding box; closed, so boxes that touch overlap.
struct Aabb {
    Vec2 min;
    Vec2 max;

    constexpr bool overlaps(const Aabb& o) const {
        return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y;
    }
};

// A collider's shape placed in the world: a disc, or a convex polygon of 1..16 vertices (boxes become
// four-vertex polygons, which keeps sheared boxes under a rotated non-uniform scale exact). Shapes are
// closed sets: touching counts as overlapping. A polygon flattened by a zero scale is still its segment
// or point, and a zero radius circle its centre.
struct WorldShape {
    bool isCircle = true;
    uint8_t count = 0;
    Vec2 center; // circle centre
    float radius = 0.0f;
    std::array<Vec2, kMaxPolygonPoints> vertices{};
    Aabb bounds;

    static WorldShape circle(Vec2 center, float radius);
    // Local points (any winding, convex) mapped by `toWorld`.
    static WorldShape polygon(std::span<const Vec2> localPoints, const Affine2& toWorld);
};

// Exact narrow-phase test for any pair of shapes (circle-circle, circle-polygon, polygon-polygon by SAT).
bool overlaps(const WorldShape& a, const WorldShape& b);
bool containsPoint(const WorldShape& shape, Vec2 point);

// The outcome of checking polygon points given by a caller.
struct PolygonCheck {
    bool ok = false;          // false: unusable, `error` says why
    bool repaired = false;    // the input was clockwise, non-convex, or had duplicate/collinear points
    std::vector<Vec2> points; // counter-clockwise convex hull of the input (when ok)
    std::string error;
};

// Accepts 3..16 finite points; returns their convex hull counter-clockwise. Rejects fewer than three
// distinct non-collinear points, more than 16, and non-finite coordinates.
PolygonCheck checkPolygon(std::span<const Vec2> points);

} // namespace engine::physics
