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
