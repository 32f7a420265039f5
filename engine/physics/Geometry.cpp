// Narrow phase for trigger shapes.
//
// Only a yes/no overlap answer is needed (no contact points, no depth), so every test works on squared
// distances and unnormalised axes: no square roots, no divisions except the segment projection, and
// the same float operations in the same order on every run.
//
// - circle-circle: squared centre distance against the squared radius sum.
// - circle-polygon: the centre strictly inside (same sign of every edge cross product, which works for
//   either winding) or within the radius of some edge segment.
// - polygon-polygon: separating axis theorem over the edge normals of both polygons. Interval overlap
//   on an axis does not depend on the axis length, so the normals stay unnormalised. Both bounding
//   boxes are compared first: besides being cheap, the x and y axes decide the cases a polygon
//   flattened to a segment or point (zero scale) leaves without normals -- collinear segments, two
//   points.
//
// Polygons given by callers go through a monotone-chain convex hull, which sorts the points, drops
// duplicates and collinear points and returns counter-clockwise order whatever the input winding.
#include "engine/physics/Geometry.h"

#include <algorithm>
#include <cmath>

namespace engine::physics {

namespace {

constexpr Vec2 perpendicular(Vec2 v) {
    return {-v.y, v.x};
}

Aabb boundsOf(std::span<const Vec2> points) {
    Aabb box{points[0], points[0]};
    for (Vec2 p : points.subspan(1)) {
        box.min.x = std::min(box.min.x, p.x);
        box.min.y = std::min(box.min.y, p.y);
        box.max.x = std::max(box.max.x, p.x);
        box.max.y = std::max(box.max.y, p.y);
    }
    return box;
}

float squaredDistanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
    Vec2 ab = b - a;
    Vec2 ap = p - a;
    float lengthSquared = ab.lengthSquared();
    float t = 0.0f;
    if (lengthSquared > 0.0f) t = std::clamp(dot(ap, ab) / lengthSquared, 0.0f, 1.0f);
    Vec2 closest = a + ab * t;
    return (p - closest).lengthSquared();
}

std::span<const Vec2> verticesOf(const WorldShape& s) {
    return {s.vertices.data(), s.count};
}

bool strictlyInside(std::span<const Vec2> poly, Vec2 p) {
    if (poly.size() < 3) return false;
    bool anyPositive = false, anyNegative = false;
    for (size_t i = 0; i < poly.size(); ++i) {
        float c = cross(poly[(i + 1) % poly.size()] - poly[i], p - poly[i]);
        if (c > 0.0f)
            anyPositive = true;
        else if (c < 0.0f)
            anyNegative = true;
        else
            return false; // on an edge line: left to the distance test
    }
    return anyPositive != anyNegative;
}

bool circleCircle(const WorldShape& a, const WorldShape& b) {
    float r = a.radius + b.radius;
    return (a.center - b.center).lengthSquared() <= r * r;
}

bool circlePolygon(const WorldShape& circle, const WorldShape& poly) {
    std::span<const Vec2> v = verticesOf(poly);
    if (strictlyInside(v, circle.center)) return true;
    float r2 = circle.radius * circle.radius;
    for (size_t i = 0; i < v.size(); ++i) {
        if (squaredDistanceToSegment(circle.center, v[i], v[(i + 1) % v.size()]) <= r2) return true;
    }
    return false;
}

// True when `axis` separates the two vertex sets (a gap, not mere touching).
bool separatedOn(Vec2 axis, std::span<const Vec2> a, std::span<const Vec2> b) {
    float minA = dot(axis, a[0]), maxA = minA;
    for (Vec2 p : a.subspan(1)) {
        float d = dot(axis, p);
        minA = std::min(minA, d);
        maxA = std::max(maxA, d);
    }
    float minB = dot(axis, b[0]), maxB = minB;
    for (Vec2 p : b.subspan(1)) {
        float d = dot(axis, p);
        minB = std::min(minB, d);
        maxB = std::max(maxB, d);
    }
    return maxA < minB || maxB < minA;
}

bool anyEdgeSeparates(std::span<const Vec2> a, std::span<const Vec2> b) {
    for (size_t i = 0; i < a.size(); ++i) {
        Vec2 edge = a[(i + 1) % a.size()] - a[i];
        if (edge == Vec2{}) continue;
        if (separatedOn(perpendicular(edge), a, b)) return true;
    }
    return false;
}

bool polygonPolygon(const WorldShape& a, const WorldShape& b) {
    if (!a.bounds.overlaps(b.bounds)) return false;
    std::span<const Vec2> va = verticesOf(a), vb = verticesOf(b);
    return !anyEdgeSeparates(va, vb) && !anyEdgeSeparates(vb, va);
}

bool finite(Vec2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

} // namespace

WorldShape WorldShape::circle(Vec2 center, float radius) {
    WorldShape s;
    s.isCircle = true;
    s.center = center;
    s.radius = radius;
    s.bounds = {{center.x - radius, center.y - radius}, {center.x + radius, center.y + radius}};
    return s;
}

WorldShape WorldShape::polygon(std::span<const Vec2> localPoints, const Affine2& toWorld) {
    WorldShape s;
    s.isCircle = false;
    s.count = static_cast<uint8_t>(std::min<size_t>(localPoints.size(), kMaxPolygonPoints));
    for (size_t i = 0; i < s.count; ++i)
        s.vertices[i] = toWorld.apply(localPoints[i]);
    s.center = s.count > 0 ? s.vertices[0] : Vec2{};
    s.bounds = s.count > 0 ? boundsOf(verticesOf(s)) : Aabb{};
    return s;
}

bool overlaps(const WorldShape& a, const WorldShape& b) {
    if (a.isCircle && b.isCircle) return circleCircle(a, b);
    if (a.isCircle) return b.count > 0 && circlePolygon(a, b);
    if (b.isCircle) return a.count > 0 && circlePolygon(b, a);
    return a.count > 0 && b.count > 0 && polygonPolygon(a, b);
}

bool containsPoint(const WorldShape& shape, Vec2 point) {
    return overlaps(shape, WorldShape::circle(point, 0.0f));
}

PolygonCheck checkPolygon(std::span<const Vec2> points) {
    PolygonCheck result;
    if (points.size() < 3 || points.size() > static_cast<size_t>(kMaxPolygonPoints)) {
        result.error = "a polygon needs 3 to " + std::to_string(kMaxPolygonPoints) + " points, got " +
                       std::to_string(points.size());
        return result;
    }
    if (!std::all_of(points.begin(), points.end(), finite)) {
        result.error = "polygon point is not a finite number";
        return result;
    }
    std::vector<Vec2> sorted(points.begin(), points.end());
    std::sort(sorted.begin(), sorted.end(),
              [](Vec2 a, Vec2 b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    // Monotone chain: lower hull left to right, then upper hull right to left; cross <= 0 pops
    // collinear and duplicate points as well as reflex ones.
    std::vector<Vec2> hull(2 * sorted.size());
    size_t k = 0;
    for (size_t i = 0; i < sorted.size(); ++i) {
        while (k >= 2 && cross(hull[k - 1] - hull[k - 2], sorted[i] - hull[k - 2]) <= 0.0f)
            --k;
        hull[k++] = sorted[i];
    }
    for (size_t i = sorted.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 1] - hull[k - 2], sorted[i] - hull[k - 2]) <= 0.0f)
            --k;
        hull[k++] = sorted[i];
    }
    hull.resize(k - 1); // the last point repeats the first
    if (hull.size() < 3) {
        result.error = "polygon points are collinear or coincide";
        return result;
    }
    // Same polygon as given when the hull is the input rotated to start elsewhere.
    bool same = hull.size() == points.size();
    if (same) {
        auto start = std::find(points.begin(), points.end(), hull[0]);
        size_t offset = static_cast<size_t>(start - points.begin());
        for (size_t i = 0; i < hull.size() && same; ++i)
            same = points[(offset + i) % points.size()] == hull[i];
    }
    result.ok = true;
    result.repaired = !same;
    result.points = same ? std::vector<Vec2>(points.begin(), points.end()) : std::move(hull);
    return result;
}

ColliderDef ColliderDef::circle(float radius, Vec2 offset) {
    ColliderDef def;
    def.shape = ShapeType::Circle;
    def.radius = radius;
    def.offset = offset;
    return def;
}

ColliderDef ColliderDef::box(Vec2 halfExtents, Vec2 offset, float angle) {
    ColliderDef def;
    def.shape = ShapeType::Box;
    def.halfExtents = halfExtents;
    def.offset = offset;
    def.angle = angle;
    return def;
}

ColliderDef ColliderDef::polygon(std::vector<Vec2> points, Vec2 offset, float angle) {
    ColliderDef def;
    def.shape = ShapeType::Polygon;
    def.points = std::move(points);
    def.offset = offset;
    def.angle = angle;
    return def;
}

} // namespace engine::physics
