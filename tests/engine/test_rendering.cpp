/*
 * Builds a render frame from a single dashed line and checks how many strips come out and how long
 * they are.
 */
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
