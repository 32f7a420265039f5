// Drawing between ticks: frames built after two ticks blended at a display frame, and bodies drawn between
// their physics steps.
#include "engine/render/FrameBlend.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/components/Physics2D.h"
#include "engine/components/Rendering.h"
#include "engine/core/Engine.h"

namespace {

using engine::Affine2;

// Angle of the transformed x axis, in degrees from -180 to 180. A positive scale multiplies a and
// b alike and so cancels out.
float turnOf(const Affine2& m) { return std::atan2(m.b, m.a) * engine::kRadToDeg; }
// Length of the transformed x axis, which is the x scale whatever the turn.
float scaleXOf(const Affine2& m) { return std::sqrt(m.a * m.a + m.b * m.b); }

TEST(BlendAffine, TurnsTheShortWayAndKeepsTheSizeHalfwayThroughAFastTurn) {
    struct Case {
        float fromDeg, toDeg, t, expectDeg;
    };
    // From 170 to -170 the short way is 20 degrees through 180, so halfway is 180, where a plain
    // average of the angles would give 0. The last case goes a quarter of 60 degrees: -30 + 15 =
    // -15.
    const Case cases[] = {{170.0f, -170.0f, 0.5f, 180.0f},  // across the wrap, not back through 0
                          {0.0f, 90.0f, 0.5f, 45.0f},      // a spinner's 45 degrees a tick, halved
                          {10.0f, 10.0f, 0.3f, 10.0f},
                          {-30.0f, 30.0f, 0.25f, -15.0f}};
    for (const Case& c : cases) {
        Affine2 from = Affine2::trs({0.0f, 0.0f}, c.fromDeg, {2.0f, 0.5f});
        Affine2 to = Affine2::trs({4.0f, -2.0f}, c.toDeg, {2.0f, 0.5f});
        Affine2 m = engine::blendAffine(from, to, c.t);
        // remainder() folds the difference into -180 to 180, so a measured -180 agrees with an
        // expected 180.
        EXPECT_NEAR(std::remainder(turnOf(m) - c.expectDeg, 360.0f), 0.0f, 1e-3f) << c.fromDeg << " to " << c.toDeg;
        // Averaging the matrices of the 0 to 90 case would turn the x axis (2, 0) and (0, 2) into
        // (1, 1), of length 1.41 instead of 2.
        EXPECT_NEAR(scaleXOf(m), 2.0f, 1e-4f) << "a blended matrix would shrink here";
        EXPECT_NEAR(m.tx, 4.0f * c.t, 1e-4f);
        EXPECT_NEAR(m.ty, -2.0f * c.t, 1e-4f);
    }
}

// The key is what pairs an item of one tick with the same item of the other; key 0 marks an item
// that has no partner.
engine::SpriteDraw sprite(std::uint64_t key, engine::Vec2 at) {
    engine::SpriteDraw d;
    d.sprite = 1;
    d.key = key;
    d.transform = Affine2::trs(at, 0.0f, {1.0f, 1.0f});
    return d;
}

TEST(FrameBlender, MatchedItemsAndTheCameraAreDrawnBetweenTicksTheRestAsTheLastTickLeftThem) {
    engine::RenderFrame from, to, out;
    from.camera.position = {0.0f, 0.0f};
    from.camera.orthographicSize = 5.0f;
    to.camera.position = {1.0f, 2.0f};
    to.camera.orthographicSize = 7.0f;
    from.addSprite(sprite(7, {0.0f, 0.0f}), 0);
    from.addSprite(sprite(8, {0.0f, 0.0f}), 0);
    to.addSprite(sprite(7, {1.0f, 0.0f}), 0);   // moved: drawn between
    to.addSprite(sprite(8, {40.0f, 0.0f}), 0);  // jumped across the view: drawn where it is
    to.addSprite(sprite(9, {3.0f, 0.0f}), 0);   // new: drawn where it is
    to.addSprite(sprite(0, {5.0f, 0.0f}), 0);   // unkeyed: drawn where it is
    engine::TextDraw text;
    text.key = 11;
    text.position = {0.0f, 0.0f};
    from.addText(text, 0);
    text.position = {2.0f, 2.0f};
    to.addText(text, 0);
    from.finish();
    to.finish();

    engine::FrameBlender blender;
    // A quarter of the way: the sprite's 0 to 1 gives 0.25, the text's and the camera's 0 to 2
    // give 0.5, and the view size's 5 to 7 gives 5.5. The output keeps the order of the later
    // frame, so the indexes below follow the order in which its sprites were added.
    blender.blend(from, to, 0.25f, out);
    ASSERT_EQ(out.sprites.size(), 4u);
    EXPECT_NEAR(out.sprites[0].transform.tx, 0.25f, 1e-5f);
    EXPECT_FLOAT_EQ(out.sprites[1].transform.tx, 40.0f);
    EXPECT_FLOAT_EQ(out.sprites[2].transform.tx, 3.0f);
    EXPECT_FLOAT_EQ(out.sprites[3].transform.tx, 5.0f);
    EXPECT_NEAR(out.texts[0].position.x, 0.5f, 1e-5f);
    EXPECT_NEAR(out.camera.position.y, 0.5f, 1e-5f);
    EXPECT_NEAR(out.camera.orthographicSize, 5.5f, 1e-5f);

    // The same output frame is used again: the earlier 0.25 must be replaced, and at 1 the later
    // tick is drawn.
    blender.blend(from, to, 1.0f, out);
    EXPECT_FLOAT_EQ(out.sprites[0].transform.tx, 1.0f);
}

TEST(FrameBlender, APooledCopyHandedOutAgainIsNotMatchedWithItsLastUse) {
    engine::Engine e;
    engine::GameObject& o = e.createObject("copy");
    auto& r = o.addComponent<engine::SpriteRenderer>();
    r.sprite = 1;
    engine::RenderFrame before, after;
    engine::buildRenderFrame(e, before);
    const std::uint64_t first = before.sprites.at(0).key;
    EXPECT_NE(first, 0u);
    engine::buildRenderFrame(e, after);
    EXPECT_EQ(after.sprites.at(0).key, first) << "the same object drawn again keeps its key";
    // Off and on again is how a pool reuses an object. With its old key the sprite would be drawn
    // sliding from where its last use ended to where the new one begins.
    o.setActive(false);
    o.setActive(true);
    engine::buildRenderFrame(e, after);
    EXPECT_NE(after.sprites.at(0).key, first);
}

// A body drifting at a steady speed, stepped in ticks of 1/60 s with physics steps of 0.02 s: its transform
// stands still at every sixth tick (no step falls in it), while what is drawn advances by the same amount
// every tick.
TEST(BodyDrawing, ADriftingBodyIsDrawnAdvancingEvenlyBetweenItsPhysicsSteps) {
    engine::Engine e;
    engine::GameObject& o = e.createObject("drifter");
    auto& body = o.addComponent<engine::Rigidbody2D>();
    body.setBodyType(engine::physics::BodyType::Dynamic);
    auto& r = o.addComponent<engine::SpriteRenderer>();
    r.sprite = 1;
    auto& child = e.createObject("mark", &o.transform());
    child.transform().setLocalPosition({0.0f, 1.0f, 0.0f});
    child.addComponent<engine::SpriteRenderer>().sprite = 1;
    // At 6 units a second a physics step moves the body 0.12 and a tick should draw it 0.1
    // further.
    body.setVelocity({6.0f, 0.0f});
    const float tick = 1.0f / 60.0f;
    engine::RenderFrame frame;
    float lastDrawn = 0.0f, lastTransform = 0.0f;
    int stalls = 0;
    for (int i = 0; i < 60; ++i) {
        e.step(tick);
        engine::buildRenderFrame(e, frame);
        ASSERT_EQ(frame.sprites.size(), 2u);
        const float drawn = frame.sprites[0].transform.tx;
        const float moved = o.transform().position().x;
        EXPECT_NEAR(frame.sprites[1].transform.tx, drawn, 1e-4f) << "the child follows the drawn body";
        // The first six ticks, 0.1 s or five physics steps, are left out, so the measured ticks
        // begin once the body has steps behind it to be drawn between.
        if (i >= 6) {
            EXPECT_NEAR(drawn - lastDrawn, 6.0f * tick, 2e-3f) << "tick " << i;
            // Exact equality is meant: a tick without a physics step leaves the transform
            // untouched, bit for bit.
            stalls += moved == lastTransform;
        }
        lastDrawn = drawn;
        lastTransform = moved;
    }
    // 54 ticks are measured and one in six stalls, which makes 9; 8 leaves room for one shifted by
    // rounding. Without stalls the even advance checked above would prove nothing.
    EXPECT_GE(stalls, 8) << "the fixture no longer shows ticks without a physics step";
}

}  // namespace
