#include "platform/sdl/Renderer.h"

#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "Canvas.h"
#include "platform/sdl/Tessellator.h"

namespace platform::sdl {
namespace {

using engine::Clip;
using engine::Color;
using engine::Primitive;
using engine::ShapeLayer;
using engine::Vec2;
using testing::Canvas;
using testing::layer;
using testing::near;

const Color kRed = Color::hex(0xE03020);
const Color kBlue = Color::hex(0x2040E0);
const Color kGreen = Color::hex(0x20C040);

// One row of the table: a layer and the points that prove its outline. The points keep clear of
// the edges, where blended pixels would match neither colour.
struct ShapeCase {
    const char* name;
    ShapeLayer layer;
    std::vector<Vec2> inside;   // world points, the sprite is drawn 4 units large at the origin
    std::vector<Vec2> outside;
};

// Takes the layer by value, so the table can adjust a fresh layer inside an expression.
ShapeLayer with(ShapeLayer l, float param, Clip clip = Clip::None) {
    l.param = param;
    l.clip = clip;
    return l;
}

// Sizes are in sprite units and the test scales them by 4, so a layer of size 1 reaches 2 world
// units from the centre. That is why the circle is lit at 1.8 and clear at 2.2.
std::vector<ShapeCase> shapeCases() {
    ShapeLayer arc = with(layer(Primitive::Arc, kRed), 0.5f);
    // A quarter turn from the right to the top: (1.06, 1.06) is 1.5 from the centre at 45 degrees
    // and is lit, while the same distance in the neighbouring quadrants is not.
    arc.angleStart = 0.0f, arc.angleEnd = 90.0f;
    ShapeLayer polygon = layer(Primitive::Polygon, kRed);
    // Scaled by 4 this is a diamond with |x| + |y| = 2 as its edge, so (1.5, 0) is inside and
    // (1.2, 1.2), with a sum of 2.4, is outside.
    polygon.vertices = {{0.0f, -0.5f}, {0.5f, 0.0f}, {0.0f, 0.5f}, {-0.5f, 0.0f}};
    ShapeLayer bar = with(layer(Primitive::RoundRect, kRed, {1.0f, 0.25f}), 0.05f);
    // The bar is 4 by 1 units before the turn and stands upright after it, so (0, 1.8) is lit and
    // (1.8, 0) is not.
    bar.rotation = 90.0f;
    ShapeLayer offsetDot = layer(Primitive::Circle, kRed, {0.25f, 0.25f});
    // The offset is scaled along with the size: 0.25 becomes 1 unit, which puts a dot of radius
    // 0.5 at (1, -1).
    offsetDot.offset = {0.25f, -0.25f};
    // The angles keep their defaults here, so it is the clip that has to clear the left side.
    ShapeLayer fullArc = with(layer(Primitive::Arc, kRed), 0.5f, Clip::RightHalf);
    return {
        {"Circle", layer(Primitive::Circle, kRed), {{0, 0}, {0, 1.8f}, {-1.8f, 0}}, {{1.5f, 1.5f}, {0, 2.2f}}},
        {"Ring", with(layer(Primitive::Ring, kRed), 0.5f), {{0, 1.5f}, {-1.5f, 0}, {1.06f, -1.06f}}, {{0, 0}, {2.2f, 0}}},
        {"RoundRect", with(layer(Primitive::RoundRect, kRed), 0.2f), {{0, 1.8f}, {1.8f, -1.0f}}, {{1.85f, 1.85f}, {-1.85f, -1.85f}}},
        {"Capsule", layer(Primitive::Capsule, kRed, {1.0f, 0.5f}), {{1.7f, 0}, {0, 0.8f}}, {{1.8f, 0.8f}, {0, 1.2f}}},
        {"RoundTriangle", with(layer(Primitive::RoundTriangle, kRed), 0.05f), {{0, -1.5f}, {0, 1.0f}}, {{1.5f, 1.0f}, {0, -2.3f}}},
        {"MirroredTriangle", with(layer(Primitive::RoundTriangle, kRed, {1.0f, -1.0f}), 0.05f), {{0, 1.5f}, {1.5f, 1.5f}}, {{1.5f, -1.0f}}},
        {"Star", with(layer(Primitive::Star, kRed), 0.4f), {{0, 0}, {0, 1.7f}}, {{0, -1.5f}, {1.5f, 1.5f}}},
        {"Polygon", polygon, {{0, 0}, {1.5f, 0}}, {{1.2f, 1.2f}}},
        {"Arc", arc, {{1.06f, 1.06f}, {1.5f, 0.1f}}, {{-1.06f, 1.06f}, {1.06f, -1.06f}, {0, 0}}},
        {"RotatedBar", bar, {{0, 1.8f}, {0, -1.8f}}, {{1.8f, 0}}},
        {"OffsetLayer", offsetDot, {{1.0f, -1.0f}}, {{0, 0}, {-1.0f, 1.0f}}},
        {"ClippedLower", with(layer(Primitive::Circle, kRed), 0, Clip::LowerHalf), {{0, -1.0f}, {1.5f, -0.3f}}, {{0, 1.0f}, {-1.5f, 0.3f}}},
        {"ClippedUpper", with(layer(Primitive::Circle, kRed), 0, Clip::UpperHalf), {{0, 1.0f}}, {{0, -1.0f}}},
        {"ClippedLeft", with(layer(Primitive::Circle, kRed), 0, Clip::LeftHalf), {{-1.0f, 0.5f}}, {{1.0f, 0.5f}}},
        {"ClippedRight", with(layer(Primitive::Circle, kRed), 0, Clip::RightHalf), {{1.0f, -0.5f}}, {{-1.0f, -0.5f}}},
        {"ClippedRing", with(layer(Primitive::Ring, kRed), 0.5f, Clip::LowerHalf), {{0, -1.5f}, {1.5f, -0.2f}}, {{0, 1.5f}, {-1.5f, 0.2f}}},
        {"ClippedArc", fullArc, {{1.5f, 0}, {0, 1.4f}}, {{-1.5f, 0}}},
        {"ClippedStar", with(layer(Primitive::Star, kRed), 0.4f, Clip::UpperHalf), {{0, 1.5f}}, {{0, -0.5f}}},
        {"ClippedTriangle", with(layer(Primitive::RoundTriangle, kRed), 0.05f, Clip::RightHalf), {{0.5f, 0}}, {{-0.5f, 0}}},
    };
}

// GoogleTest finds this by argument-dependent lookup and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class ShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeTest, ColoursItsAreaAndNothingElse) {
    const ShapeCase& c = GetParam();
    Canvas canvas;
    canvas.addSpriteDraw(canvas.addSprite(c.name, {c.layer}), {0, 0}, 4.0f);
    canvas.draw();
    for (Vec2 p : c.inside)
        EXPECT_TRUE(near(canvas.atWorld(p), kRed)) << "inside point (" << p.x << ", " << p.y << ")";
    for (Vec2 p : c.outside)
        EXPECT_TRUE(near(canvas.atWorld(p), canvas.frame.camera.background))
            << "outside point (" << p.x << ", " << p.y << ")";
    // The corners of the window are far from every shape.
    for (auto [x, y] : {std::pair{0, 0}, {199, 0}, {0, 199}, {199, 199}})
        EXPECT_TRUE(near(canvas.at(x, y), canvas.frame.camera.background)) << x << "," << y;
}

// The case name becomes part of the test name, so it must be unique in the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Primitives, ShapeTest, ::testing::ValuesIn(shapeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RendererTest, EdgesFadeOverAboutOnePixel) {
    Canvas canvas;
    // 4.025 units are 80.5 pixels, a radius of 40.25 around x = 100. The quarter pixel keeps the
    // edge off the pixel grid, so there is partial coverage to find.
    canvas.addSpriteDraw(canvas.addSprite("dot", {layer(Primitive::Circle, Color::white())}), {0, 0}, 4.025f);
    canvas.draw();
    // The edges cross the centre row at x = 59.75 and x = 140.25; both crossings must ramp through partial
    // coverage instead of stepping from white to the background. (The software rasterizer snaps to half
    // pixels, so where exactly the partial pixel falls is its business.)
    auto partialPixels = [&](int edgeX, int inwards) {
        int partial = 0;
        // Negative i is inside the disc and positive i outside, for both edges: 140 with step 1
        // runs from 136 to 144, and 59 with step -1 runs from 63 to 55.
        for (int i = -4; i <= 4; ++i) {
            int v = canvas.at(edgeX + i * inwards, 100).r;
            if (i <= -3) {
                EXPECT_EQ(v, 255) << edgeX << " " << i;
            }
            if (i >= 3) {
                EXPECT_EQ(v, 0x10) << edgeX << " " << i;
            }
            // Values within 8 of white or of the background count as solid, so a partial pixel is
            // one from 25 to 246.
            partial += v > 0x10 + 8 && v < 255 - 8;
        }
        return partial;
    };
    for (auto [edge, inwards] : {std::pair{140, 1}, std::pair{59, -1}}) {
        int partial = partialPixels(edge, inwards);
        EXPECT_GE(partial, 1) << edge;
        EXPECT_LE(partial, 2) << edge;
    }
}

TEST(RendererTest, SoftShapesShadeSmoothlyBetweenTheirEdges) {
    // A white glow and a white fading ring over the dark background, 8 units (160 pixels) across.
    for (bool glow : {true, false}) {
        SCOPED_TRACE(glow ? "glow" : "fade ring");
        Canvas canvas;
        ShapeLayer l = layer(glow ? Primitive::Glow : Primitive::FadeRing, Color::white());
        l.param = 0.25f;  // the ring's clear middle (the glow ignores it)
        canvas.addSpriteDraw(canvas.addSprite("soft", {l}), {0, 0}, 8.0f);
        canvas.draw();
        // Brightness along the centre row, from the middle out to past the rim.
        std::vector<int> row;
        for (int x = 100; x < 190; x += 5) row.push_back(canvas.at(x, 100).r);
        const int background = 0x10;
        if (glow) {
            EXPECT_GT(row.front(), 240);  // all but opaque at the centre
            for (std::size_t i = 1; i < row.size(); ++i) EXPECT_LE(row[i], row[i - 1] + 1) << i;
        } else {
            EXPECT_EQ(row.front(), background);  // clear in the middle
            for (std::size_t i = 1; i < 16; ++i) EXPECT_GE(row[i] + 1, row[i - 1]) << i;
            EXPECT_GT(row[15], 200);  // nearly opaque at the outer edge (x = 175)
        }
        EXPECT_EQ(row.back(), background);  // nothing past the rim
        // Smooth: no step between neighbouring samples larger than a band's worth.
        for (std::size_t i = 1; i + 2 < row.size(); ++i) EXPECT_LT(std::abs(row[i] - row[i - 1]), 60) << i;
    }
}

TEST(RendererTest, LargeCirclesStayRound) {
    Canvas canvas(1000, 1000);  // 100 pixels per unit
    // 9.6 units are 960 pixels, a radius of 480. The samples lie 2 pixels to either side of it, so
    // flat stretches between too few segments would show as dark pixels at 478.
    canvas.addSpriteDraw(canvas.addSprite("big", {layer(Primitive::Circle, Color::white())}), {0, 0}, 9.6f);
    canvas.draw();
    for (int deg = 0; deg < 360; deg += 3) {
        float a = static_cast<float>(deg) * engine::kDegToRad;
        auto sample = [&](float r) {
            return canvas.at(static_cast<int>(500.0f + r * std::cos(a)), static_cast<int>(500.0f + r * std::sin(a)));
        };
        EXPECT_GT(sample(478.0f).r, 200) << deg;
        EXPECT_LT(sample(482.0f).r, 0x10 + 40) << deg;
    }
}

TEST(RendererTest, LevelOfDetailKeepsChordErrorBelowAQuarterPixel) {
    for (float r : {0.5f, 3.0f, 10.0f, 40.0f, 150.0f, 480.0f, 1200.0f}) {
        int segments = segmentsForLod(lodForRadius(r));
        // The gap between a circle and the middle of a chord is r * (1 - cos(pi / n)). At radius
        // 480 this takes at least 98 segments: 98 give about 0.247 pixels and 97 about 0.252.
        float error = r * (1.0f - std::cos(engine::kPi / static_cast<float>(segments)));
        EXPECT_LE(error, 0.25f) << "radius " << r << " with " << segments << " segments";
    }
}

// Where a capsule's arcs meet (a button as round as it is high) the outline must not keep two points that
// only rounding tells apart: their tiny edge bends the feather's miters inwards, drawn as a light sliver
// from the button's end into its middle.
TEST(RendererTest, RoundEndsFeatherOutwardsAtEveryLevelOfDetail) {
    struct Case {
        Primitive primitive;
        Vec2 size;
        float radius;
    };
    const Case cases[] = {{Primitive::RoundRect, {52.0f, 44.0f}, 22.0f},
                          {Primitive::RoundRect, {600.0f, 44.0f}, 22.0f},
                          {Primitive::RoundRect, {640.0f, 130.0f}, 65.0f},
                          {Primitive::Capsule, {52.0f, 44.0f}, 0.0f},
                          {Primitive::Capsule, {0.6f, 2.0f}, 0.0f}};
    for (const Case& c : cases)
        for (int lod = 0; lod < kLodCount; ++lod) {
            ShapeLayer l;
            l.primitive = c.primitive;
            l.size = c.size;
            l.param = c.radius;
            const LayerMesh mesh = tessellateLayer(l, lod);
            for (const MeshVertex& v : mesh.vertices) {
                if (v.miter.x == 0.0f && v.miter.y == 0.0f) continue;
                EXPECT_GT(v.miter.x * v.position.x + v.miter.y * v.position.y, 0.0f)
                    << c.size.x << "x" << c.size.y << " lod " << lod << ": the miter at (" << v.position.x << ", "
                    << v.position.y << ") points inwards";
                EXPECT_LT(v.miter.length(), 1.5f) << c.size.x << "x" << c.size.y << " lod " << lod;
            }
        }
}

TEST(RendererTest, KeepsSortingOrderAcrossBatchesAndSpaces) {
    Canvas canvas;
    auto red = canvas.addSprite("red", {layer(Primitive::Circle, kRed)});
    auto blue = canvas.addSprite("blue", {layer(Primitive::Circle, kBlue)});
    auto green = canvas.addSprite("green", {layer(Primitive::Circle, kGreen)});
    canvas.addSpriteDraw(red, {0, 0}, 4.0f, 5);
    canvas.addSpriteDraw(blue, {0, 0}, 6.0f, 1);   // added later but drawn first
    canvas.addSpriteDraw(green, {0, 0}, 2.0f, 5);  // same order as red: added later, on top
    engine::TextDraw label;
    label.text = "x";
    label.position = {0, 3.0f};
    label.height = 1.0f;
    canvas.frame.addText(label, 2);
    engine::SpriteDraw corner;  // screen space: pixels, drawn after every world item
    corner.sprite = red;
    corner.transform = engine::Affine2::trs({20, 20}, 0, {16, 16});
    canvas.frame.addSprite(corner, -100, engine::Space::Screen);
    canvas.draw();

    // The discs have radii 1, 2 and 3, so x = 0, 1.5 and 2.5 each hit a band where a different
    // disc is on top.
    EXPECT_TRUE(near(canvas.atWorld({0, 0}), kGreen));
    EXPECT_TRUE(near(canvas.atWorld({1.5f, 0}), kRed));
    EXPECT_TRUE(near(canvas.atWorld({2.5f, 0}), kBlue));
    EXPECT_TRUE(near(canvas.at(20, 20), kRed));
    // blue | text | red, green, corner: the text splits the untextured items into two calls.
    EXPECT_EQ(canvas.renderer->stats().geometryCalls, 2u);
    EXPECT_EQ(canvas.renderer->stats().textDraws, 1u);
}

// The motion blur smears the picture along the camera's motion since the last frame: a small disc that
// the camera pans past (or turns past) leaves an unbroken, dimmer streak, not a few sharp copies.
TEST(RendererTest, MotionBlurSmearsAlongThePanAndTheTurnOfTheCamera) {
    struct Case {
        const char* what;
        Vec2 disc, from, to;  // disc in the world; camera position before and after
        float turnFrom, turnTo;
    } cases[] = {{"pan", {0, 0}, {0, 0}, {2.0f, 0}, 0.0f, 0.0f}, {"turn", {3.0f, 0}, {0, 0}, {0, 0}, 0.0f, 30.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas canvas;
        canvas.renderer->setBlur(Renderer::Blur::On);
        auto disc = canvas.addSprite("disc", {layer(Primitive::Circle, Color::white())});
        auto frameAt = [&](Vec2 camera, float turn, float blur) {
            canvas.frame.clear();
            canvas.frame.camera.position = camera;
            canvas.frame.camera.rotation = turn;
            canvas.frame.camera.motionBlur = blur;
            canvas.addSpriteDraw(disc, c.disc, 0.4f);
            canvas.draw();
            return canvas.frame.camera.worldToScreen(200.0f, 200.0f).apply(c.disc);
        };
        const Vec2 before = frameAt(c.from, c.turnFrom, 0.0f);
        const Vec2 after = frameAt(c.to, c.turnTo, 0.6f);
        ASSERT_GT((after - before).length(), 30.0f);
        // Along the path between the two places (an arc about the centre for the turn), every pixel is
        // lit, none as brightly as the disc itself.
        const Vec2 centre{100, 100};
        const float a0 = std::atan2(before.y - centre.y, before.x - centre.x);
        const float a1 = std::atan2(after.y - centre.y, after.x - centre.x);
        const float r0 = (before - centre).length(), r1 = (after - centre).length();
        for (int i = 1; i < 20; ++i) {
            const float t = static_cast<float>(i) / 20.0f;
            Vec2 p = c.turnTo != c.turnFrom ? centre + Vec2{std::cos(a0 + t * (a1 - a0)), std::sin(a0 + t * (a1 - a0))} *
                                                           (r0 + t * (r1 - r0))
                                            : before + (after - before) * t;
            const testing::Rgba px = canvas.at(static_cast<int>(p.x), static_cast<int>(p.y));
            SCOPED_TRACE(::testing::Message() << "t " << t << " at " << p.x << "," << p.y);
            EXPECT_GT(px.r, 0x10 + 12) << "lit";
            EXPECT_LT(px.r, 200) << "a smear, not a sharp copy";
        }
    }
}

TEST(RendererTest, ReusesTessellationsAndNoticesReplacedSprites) {
    Canvas canvas;
    auto id = canvas.addSprite("player", {layer(Primitive::Circle, kRed)});
    canvas.addSpriteDraw(id, {-2, 0}, 2.0f);
    canvas.addSpriteDraw(id, {2, 0}, 2.0f);
    canvas.draw();
    // Two draws of one sprite share a mesh. The counter covers the latest draw() alone, which is
    // why the second draw reports zero.
    EXPECT_EQ(canvas.renderer->stats().meshesBuilt, 1u);
    canvas.draw();
    EXPECT_EQ(canvas.renderer->stats().meshesBuilt, 0u);

    // A new skin under the same name keeps the id.
    EXPECT_EQ(canvas.addSprite("player", {layer(Primitive::RoundRect, kBlue)}), id);
    canvas.draw();
    EXPECT_TRUE(near(canvas.atWorld({2, 0}), kBlue));
    // This point is (-0.9, 0.9) from the sprite's centre, a distance of about 1.27, beyond the
    // circle's radius of 1.
    EXPECT_TRUE(near(canvas.atWorld({-2.9f, 0.9f}), kBlue));  // a corner the circle did not cover
}

TEST(RendererTest, SkipsSpritesOffScreenAndUnknownIds) {
    Canvas canvas;
    auto id = canvas.addSprite("dot", {layer(Primitive::Circle, kRed)});
    canvas.addSpriteDraw(id, {40, 0}, 2.0f);
    canvas.addSpriteDraw(id, {5.4f, 0}, 2.0f);  // half visible at the right edge
    canvas.addSpriteDraw(99, {0, 0}, 2.0f);
    canvas.draw();
    // The view ends at x = 5, so the sprite at 40 is culled while the one at 5.4, which starts at
    // 4.4, is kept. The unknown id draws nothing and is not counted as culled.
    EXPECT_EQ(canvas.renderer->stats().spritesCulled, 1u);
    EXPECT_TRUE(near(canvas.at(199, 100), kRed));
    EXPECT_TRUE(near(canvas.atWorld({0, 0}), canvas.frame.camera.background));
}

TEST(RendererTest, StripsFollowTheirPointsWithWidthAndColour) {
    Canvas canvas;
    engine::StripDraw line;
    line.points = {{-3, 0}, {0, 0.0f}, {3, 0}};
    // Widths are full widths: 0.5 reaches 0.25 to each side, so y = 0.1 is lit and y = 0.45 is
    // not.
    line.widths = {0.5f, 0.5f, 0.5f};
    line.colors = {kRed, kRed, kBlue};
    canvas.frame.addStrip(line, 0);

    engine::StripDraw square;  // closed, with sharp corners
    square.points = {{-4, -4}, {4, -4}, {4, 4}, {-4, 4}};
    square.widths = {0.4f, 0.4f, 0.4f, 0.4f};
    // One colour serves all four points.
    square.colors = {kGreen};
    square.closed = true;
    canvas.frame.addStrip(square, 0);
    canvas.draw();

    EXPECT_TRUE(near(canvas.atWorld({-2.5f, 0.1f}), kRed));
    EXPECT_TRUE(near(canvas.atWorld({2.9f, -0.1f}), kBlue, 20));
    // Halfway between the red and the blue point both channels should be near 0x80, so 0x40 leaves
    // room while still ruling out a hard switch of colour.
    engine::Vec2 mid{1.5f, 0.0f};
    auto between = canvas.atWorld(mid);
    EXPECT_GT(between.r, 0x40);
    EXPECT_GT(between.b, 0x40);
    EXPECT_TRUE(near(canvas.atWorld({0, 0.45f}), canvas.frame.camera.background));
    // The strip ends at x = -3 with no cap beyond it.
    EXPECT_TRUE(near(canvas.atWorld({-3.2f, 0}), canvas.frame.camera.background));

    // The outer edges lie at 4.2, so (4.1, 4.1) is in the corner square that two plain segments
    // would leave empty.
    EXPECT_TRUE(near(canvas.atWorld({4.1f, 4.1f}), kGreen));  // the mitred corner is filled
    EXPECT_TRUE(near(canvas.atWorld({-4.0f, 0.0f}), kGreen));   // the closing edge exists
    EXPECT_TRUE(near(canvas.atWorld({0.0f, 3.5f}), canvas.frame.camera.background));
}

}  // namespace
}  // namespace platform::sdl

// Small text is made at its own size; larger text at sizes 4 % apart, so that a text changing size every
// frame reuses a few textures, and never drawn more than 2 % off the size it was made at.
TEST(RendererTest, TextIsMadeAtItsSizeWhenSmallAndAtFewNearSizesWhenLarge) {
    using platform::sdl::Renderer;
    for (int px = 1; px <= 32; ++px) EXPECT_EQ(Renderer::textCacheHeight(static_cast<float>(px)), px);
    EXPECT_EQ(Renderer::textCacheHeight(12.4f), 12);
    std::set<int> made;
    for (float px = 33.0f; px <= 400.0f; px += 0.25f) {
        const int at = Renderer::textCacheHeight(px);
        EXPECT_LE(std::fabs(std::round(px) / static_cast<float>(at) - 1.0f), 0.021f) << px;
        made.insert(at);
    }
    EXPECT_LE(made.size(), 80u) << "the 368 whole sizes from 33 to 400 px come from under 80 textures";
}
