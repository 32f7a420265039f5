#include "engine/components/Rendering.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"

namespace {

TEST(LineRenderer, DashesCoverTheLineAndStayBounded) {
    struct Case {
        float length, dash, gap;
        std::size_t dashes;
    };
    // Lengths that end inside a dash, inside a gap and right on a period boundary (where rounding bites).
    const Case cases[] = {{197.75f, 0.6f, 0.5f, 180}, {10.0f, 0.6f, 0.4f, 10}, {1.1f, 0.6f, 0.5f, 1}, {0.3f, 0.6f, 0.5f, 1}};
    for (const Case& c : cases) {
        engine::Engine e;
        auto& line = e.createObject("line").addComponent<engine::LineRenderer>();
        line.positions = {{0.0f, 2.25f, 0.0f}, {0.0f, 2.25f + c.length, 0.0f}};
        line.dashLength = c.dash;
        line.dashGap = c.gap;
        engine::RenderFrame frame;
        engine::buildRenderFrame(e, frame);
        EXPECT_EQ(frame.strips.size(), c.dashes) << c.length;
        float drawn = 0.0f;
        for (const auto& s : frame.strips) {
            drawn += engine::distance(s.points[0], s.points[1]);
            // The slack absorbs float rounding at coordinates near 200.
            EXPECT_LE(engine::distance(s.points[0], s.points[1]), c.dash + 1e-4f);
        }
        EXPECT_GT(drawn, 0.0f);
    }
}

}  // namespace

TEST(CameraView, ATurnedCameraTurnsTheWorldTheOtherWayAndBack) {
    engine::Engine e;
    engine::GameObject& o = e.createObject("Camera");
    auto& cam = o.addComponent<engine::Camera>();
    cam.orthographicSize = 10.0f;
    o.transform().setPosition({3.0f, 4.0f, -10.0f});
    o.transform().setRotation(-90.0f);  // its up is world +x
    const engine::Affine2 m = cam.view().worldToScreen(100.0f, 200.0f);
    // A point 5 units along the camera's up shows above the screen's centre, one along its right to the right.
    engine::Vec2 up = m.apply({8.0f, 4.0f}), right = m.apply({3.0f, 3.0f});
    EXPECT_NEAR(up.x, 50.0f, 1e-3f);
    EXPECT_NEAR(up.y, 100.0f - 5.0f * 10.0f, 1e-3f);
    EXPECT_NEAR(right.x, 50.0f + 10.0f, 1e-3f);
    EXPECT_NEAR(right.y, 100.0f, 1e-3f);
    // screenToWorld undoes it.
    engine::Vec2 back = cam.screenToWorld(up, {100.0f, 200.0f});
    EXPECT_NEAR(back.x, 8.0f, 1e-3f);
    EXPECT_NEAR(back.y, 4.0f, 1e-3f);
    // Unturned, the view is the plain one.
    o.transform().setRotation(0.0f);
    engine::Vec2 plain = cam.view().worldToScreen(100.0f, 200.0f).apply({3.0f, 9.0f});
    EXPECT_NEAR(plain.x, 50.0f, 1e-3f);
    EXPECT_NEAR(plain.y, 50.0f, 1e-3f);
}

namespace {

// A frame built again reuses the strips and texts of the one before, and a frame kept by copying another
// holds the same draws in the same order, whatever either held before.
TEST(RenderFrameReuse, RebuiltAndCopiedFramesHoldExactlyTheirOwnDraws) {
    engine::RenderFrame frame, kept;
    for (int n : {3, 1, 4}) {
        SCOPED_TRACE(n);
        frame.clear();
        for (int i = 0; i < n; ++i) {
            engine::StripDraw& s = frame.newStrip(10 - i);
            s.points = {{0.0f, static_cast<float>(i)}, {1.0f, static_cast<float>(i)}};
            s.widths = {0.1f, 0.2f};
            s.colors = {engine::Color::white(), engine::Color::black()};
            engine::TextDraw& t = frame.newText(i, engine::Space::Screen);
            EXPECT_TRUE(t.text.empty()) << "a reused text starts empty";
            EXPECT_FLOAT_EQ(t.height, 1.0f);
            t.text = "a caption long enough to need its own storage " + std::to_string(i);
            t.height = 12.0f;
        }
        frame.finish();
        kept.assign(frame);
        for (const engine::RenderFrame* f : {&frame, &kept}) {
            ASSERT_EQ(f->strips.size(), static_cast<std::size_t>(n));
            ASSERT_EQ(f->texts.size(), static_cast<std::size_t>(n));
            ASSERT_EQ(f->items.size(), static_cast<std::size_t>(2 * n));
            for (int i = 0; i < n; ++i) {
                ASSERT_EQ(f->strips[static_cast<std::size_t>(i)].points.size(), 2u);
                EXPECT_FLOAT_EQ(f->strips[static_cast<std::size_t>(i)].points[1].y, static_cast<float>(i));
                EXPECT_EQ(f->texts[static_cast<std::size_t>(i)].text,
                          "a caption long enough to need its own storage " + std::to_string(i));
            }
            for (std::size_t k = 0; k < f->items.size(); ++k)
                EXPECT_EQ(f->items[k].kind, k < static_cast<std::size_t>(n) ? engine::DrawKind::Strip : engine::DrawKind::Text);
        }
    }
}

}  // namespace
