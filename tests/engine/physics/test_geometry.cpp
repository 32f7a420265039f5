/*
 * Checks overlap tests, point containment and polygon clean-up against small shapes whose answers
 * can be worked out by hand. Helpers build world shapes from centres, sizes and angles in degrees,
 * tables pair them with expected results, and a loop over each table reports a failing row by its
 * name. Shapes that merely touch are expected to count as overlapping, and a point on the boundary
 * as contained.
 */
#include "engine/physics/Geometry.h"

#include <vector>

#include <gtest/gtest.h>

namespace engine::physics {
namespace {

WorldShape circle(Vec2 c, float r) {
    return WorldShape::circle(c, r);
}

// h holds half extents, so {1, 1} gives a box 2 wide and 2 high. Corners are listed
// counter-clockwise around the origin, then turned by angle and moved to c. One zero half extent
// flattens the box to a segment and two shrink it to a point; the table uses both.
WorldShape box(Vec2 c, Vec2 h, float angle = 0.0f) {
    std::vector<Vec2> corners{{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
    return WorldShape::polygon(corners, Affine2::trs(c, angle, {1.0f, 1.0f}));
}

WorldShape polygon(std::vector<Vec2> points, Vec2 at = {}) {
    return WorldShape::polygon(points, Affine2::trs(at, 0.0f, {1.0f, 1.0f}));
}

// The hypotenuse lies on x + y = 2. A corner at (1.05, 1.05) sums to 2.1 and stays clear of it,
// while (0.95, 0.95) sums to 1.9 and reaches inside.
const std::vector<Vec2> kTriangle{{0, 0}, {2, 0}, {0, 2}};
const std::vector<Vec2> kHexagon{{1, 0},  {0.5f, 0.866f},   {-0.5f, 0.866f},
                                 {-1, 0}, {-0.5f, -0.866f}, {0.5f, -0.866f}};

struct OverlapCase {
    const char* name;
    WorldShape a;
    WorldShape b;
    // The expected answer for either argument order. For the circle off the box corner, the
    // distance from (1.8, 1.8) to (1, 1) is about 1.13, more than the radius 1, although the
    // bounding boxes overlap.
    bool overlapping;
};

// Most "apart" cases keep the bounding boxes overlapping, so a bounds-only answer fails them.
const OverlapCase kOverlapCases[] = {
    {"circles overlapping", circle({0, 0}, 1), circle({1.5f, 0}, 1), true},
    {"circles touching", circle({0, 0}, 1), circle({2, 0}, 1), true},
    {"circles apart diagonally", circle({0, 0}, 1), circle({1.5f, 1.5f}, 1), false},
    {"circle on box side", circle({1.9f, 0}, 1), box({0, 0}, {1, 1}), true},
    {"circle off box corner", circle({1.8f, 1.8f}, 1), box({0, 0}, {1, 1}), false},
    {"circle inside big box", circle({1, 1}, 0.1f), box({0, 0}, {5, 5}), true},
    {"box inside big circle", box({0, 0}, {1, 1}), circle({0, 0}, 10), true},
    {"circle on rotated box diagonal", circle({1.2f, 1.2f}, 0.3f), box({0, 0}, {2, 0.2f}, 45), true},
    {"circle beside rotated box", circle({1.2f, -0.2f}, 0.3f), box({0, 0}, {2, 0.2f}, 45), false},
    {"boxes overlapping corners", box({0, 0}, {1, 1}), box({1.9f, 1.9f}, {1, 1}), true},
    {"boxes touching edges", box({0, 0}, {1, 1}), box({2, 0}, {1, 1}), true},
    {"diamond apart from box corner", box({0, 0}, {1, 1}, 45), box({1.6f, 1.6f}, {0.5f, 0.5f}), false},
    {"diamond reaching into box", box({0, 0}, {1, 1}, 45), box({1.1f, 0.3f}, {0.5f, 0.5f}), true},
    {"rotated boxes crossing", box({0, 0}, {3, 0.1f}, 30), box({0, 0}, {3, 0.1f}, -30), true},
    {"triangles apart across hypotenuse", polygon(kTriangle),
     polygon({{1.05f, 1.05f}, {3, 1.05f}, {1.05f, 3}}), false},
    {"triangles overlapping", polygon(kTriangle), polygon({{0.95f, 0.95f}, {3, 0.95f}, {0.95f, 3}}), true},
    {"hexagon and triangle", polygon(kHexagon, {0.5f, 0}), polygon(kTriangle, {1.3f, -0.5f}), true},
    {"circle near hexagon vertex", circle({1.5f, 0}, 0.45f), polygon(kHexagon), false},
    {"circle at hexagon vertex", circle({1.5f, 0}, 0.5f), polygon(kHexagon), true},
    {"segment (flat box) and circle above", box({0, 0}, {1, 0}), circle({0, 0.5f}, 0.4f), false},
    {"segment (flat box) and circle touching", box({0, 0}, {1, 0}), circle({0, 0.5f}, 0.5f), true},
    {"collinear diagonal segments apart", box({0, 0}, {1, 0}, 45), box({1.5f, 1.5f}, {1, 0}, 45), false},
    {"collinear diagonal segments overlapping", box({0, 0}, {1, 0}, 45), box({1.2f, 1.2f}, {1, 0}, 45), true},
    {"point-sized box inside box", box({0.5f, 0.5f}, {0, 0}), box({0, 0}, {1, 1}), true},
    {"zero radius circle outside box corner", circle({1.01f, 1.01f}, 0), box({0, 0}, {1, 1}), false},
};

TEST(PhysicsNarrowPhase, TableOfShapePairs) {
    for (const OverlapCase& c : kOverlapCases) {
        EXPECT_EQ(overlaps(c.a, c.b), c.overlapping) << c.name;
        // Mixed pairs, such as a circle and a polygon, must give the same answer whichever comes
        // first.
        EXPECT_EQ(overlaps(c.b, c.a), c.overlapping) << c.name << " (swapped)";
    }
}

TEST(PhysicsNarrowPhase, ContainsPointOnBoundaryAndOutside) {
    // Turned by 45 degrees, the box becomes a diamond with sides on |x| + |y| = 1.414. So (1.4, 0)
    // is just inside, and (0.9, 0.9), which the unrotated box would contain, is outside.
    WorldShape rotated = box({0, 0}, {1, 1}, 45);
    EXPECT_TRUE(containsPoint(rotated, {1.4f, 0}));
    EXPECT_FALSE(containsPoint(rotated, {0.9f, 0.9f}));
    EXPECT_TRUE(containsPoint(circle({0, 0}, 1), {0, 1}));
    // 0.64 + 0.64 = 1.28 exceeds the squared radius 1, though the point lies within the circle's
    // bounding box.
    EXPECT_FALSE(containsPoint(circle({0, 0}, 1), {0.8f, 0.8f}));
}

// Shoelace sum over the closed outline; the modulo joins the last corner to the first.
// Counter-clockwise outlines give a positive result: the unit square gives 2.
float twiceSignedArea(const std::vector<Vec2>& p) {
    float a = 0;
    for (size_t i = 0; i < p.size(); ++i)
        a += cross(p[i], p[(i + 1) % p.size()]);
    return a;
}

struct PolygonCase {
    const char* name;
    std::vector<Vec2> input;
    bool ok;
    // True when points were reversed, dropped or reduced to a hull. Starting the same outline at
    // another corner does not count as a repair.
    bool repaired;
    size_t resultSize;
};

// In the arrow row, (0.5, 1) lies inside the triangle formed by the other three points, so the
// hull keeps 3.
const PolygonCase kPolygonCases[] = {
    {"convex counter-clockwise kept", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true, false, 4},
    {"same, starting elsewhere", {{1, 1}, {0, 1}, {0, 0}, {1, 0}}, true, false, 4},
    {"clockwise reversed", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, true, true, 4},
    {"non-convex arrow becomes its hull", {{0, 0}, {2, 1}, {0, 2}, {0.5f, 1}}, true, true, 3},
    {"collinear middle point dropped", {{0, 0}, {1, 0}, {2, 0}, {2, 2}}, true, true, 3},
    {"duplicate point dropped", {{0, 0}, {1, 0}, {1, 0}, {0, 1}}, true, true, 3},
    {"two points rejected", {{0, 0}, {1, 0}}, false, false, 0},
    {"all collinear rejected", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, false, false, 0},
    {"all coincide rejected", {{1, 1}, {1, 1}, {1, 1}}, false, false, 0},
    {"not finite rejected", {{0, 0}, {1, 0}, {0, NAN}}, false, false, 0},
    {"seventeen points rejected", std::vector<Vec2>(17, Vec2{0, 0}), false, false, 0},
};

TEST(PhysicsPolygonCheck, TableOfInputs) {
    for (const PolygonCase& c : kPolygonCases) {
        PolygonCheck check = checkPolygon(c.input);
        EXPECT_EQ(check.ok, c.ok) << c.name;
        // An error text must be present exactly when the input is rejected.
        EXPECT_EQ(check.ok, check.error.empty()) << c.name;
        // Rejected rows stop here, so their repaired and resultSize values are not compared.
        if (!check.ok) continue;
        EXPECT_EQ(check.repaired, c.repaired) << c.name;
        EXPECT_EQ(check.points.size(), c.resultSize) << c.name;
        // Whatever the input's winding, the accepted result must run counter-clockwise.
        EXPECT_GT(twiceSignedArea(check.points), 0.0f) << c.name;
    }
}

TEST(PhysicsPolygonCheck, SixteenPointCircleIsAcceptedUnchanged) {
    std::vector<Vec2> ring;
    // Evenly spaced points at the maximum count have the flattest corners of these tests and carry
    // rounding from rotate, so a collinearity tolerance that is too coarse would drop some.
    for (int i = 0; i < kMaxPolygonPoints; ++i)
        ring.push_back(rotate({1, 0}, 360.0f * i / kMaxPolygonPoints));
    PolygonCheck check = checkPolygon(ring);
    ASSERT_TRUE(check.ok);
    EXPECT_FALSE(check.repaired);
    // Exact comparison: same values, same order and same starting point.
    EXPECT_EQ(check.points, ring);
}

} // namespace
} // namespace engine::physics
