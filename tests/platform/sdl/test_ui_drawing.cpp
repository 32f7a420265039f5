/*
 * Runs the engine's interface through the real renderer and compares the layout with the pixels
 * and textures that come out. A scene owns an engine with one interface canvas; rendering it steps
 * the engine, builds the frame from its state and draws that on the test canvas. The step has to
 * come first, since the frame is built from what the engine holds at that moment.
 */
#include "Canvas.h"
#include "engine/components/Rendering.h"
#include "engine/core/Engine.h"
#include "engine/ui/Build.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TextMeasurer.h"
#include "platform/sdl/SdlTextMeasurer.h"

#include <gtest/gtest.h>

namespace platform::sdl {
namespace {

using engine::Color;
using testing::Canvas;
namespace ui = engine::ui;

// An engine whose interface is 1:1 with the pixels of the test canvas.
struct UiScene {
    // The same size goes to the interface canvas and to the input snapshot, which keeps one
    // interface unit equal to one pixel. It must also match the size of the test canvas.
    explicit UiScene(engine::Vec2 screen) {
        canvas = &ui::createCanvas(e, "Canvas", screen);
        snapshot.screenSize = screen;
    }
    void render(Canvas& target) {
        e.step(1.0f / 60, snapshot);
        engine::buildRenderFrame(e, target.frame);
        // Set after the frame is built, so nothing written to its camera during the build can
        // replace the black the tests compare with.
        target.frame.camera.background = Color::hex(0x000000);
        target.draw();
    }
    engine::Engine e;
    ui::Canvas* canvas;
    engine::InputSnapshot snapshot;
};

TEST(UiDrawing, PanelsHaveRoundedCornersAndScrollViewsClipTheirChildren) {
    Canvas target(200, 200);
    UiScene scene({200, 200});
    auto& panel = ui::createPanel(scene.e, "Panel", scene.canvas->transform(), Color::hex(0xff0000), 40);
    // Centred in 200 pixels, the panel spans 20 to 180 both ways. The point (24, 24) is inside
    // that square, so only the rounding can leave it black.
    panel.getComponent<ui::RectTransform>()->size(160, 160);
    ui::ScrollView& list = ui::createScrollView(scene.e, "List", scene.canvas->transform(), 400);
    // The viewport spans 70 to 130 across and 80 to 120 down, so the samples at y = 60 and y = 140
    // are 20 pixels outside it.
    list.getComponent<ui::RectTransform>()->size(60, 40);
    auto& tall = ui::createPanel(scene.e, "Tall", list.content->transform(), Color::hex(0x00ff00));
    tall.getComponent<ui::RectTransform>()
        ->anchors(ui::Anchor::TopLeft, ui::Anchor::TopRight)
        .withPivot(ui::Anchor::Top)
        .size(0, 400);
    // The width of 0 is relative to the anchors, which span the content, so the child is as wide
    // as its parent. At 400 high it would cover both outside samples if it were not clipped.
    scene.render(target);

    EXPECT_TRUE(testing::near(target.at(100, 100), Color::hex(0x00ff00))); // inside the viewport
    EXPECT_TRUE(testing::near(target.at(100, 60), Color::hex(0xff0000)));  // the child, cut off above it
    EXPECT_TRUE(testing::near(target.at(100, 140), Color::hex(0xff0000))); // ... and below it
    EXPECT_TRUE(testing::near(target.at(25, 100), Color::hex(0xff0000)));  // the panel's straight edge
    EXPECT_TRUE(testing::near(target.at(24, 24), Color::hex(0x000000)));   // its rounded corner
}

// Labels in the scripts we ship: measured by the fonts that draw them, so the wrapping decided headless
// matches the pixels, and drawn from cached textures when nothing changed.
TEST(UiDrawing, LabelsMeasureLikeTheyDrawAndRepeatedFramesCreateNoTextures) {
    Canvas target(540, 960);
    SdlTextMeasurer measurer(target.renderer->fonts());
    // Installed before any label exists, so every layout uses the real fonts. The measurer is
    // declared before the scene and is therefore still alive when the scene is destroyed.
    ui::installTextMeasurer(&measurer);
    UiScene scene({540, 960});
    const char* texts[] = {"<b>Best</b> score 250", "Лучший результат", "ハイスコア 250", "最高分 250",
                           "최고 점수"};
    const char* fonts[] = {"DejaVu Sans", "DejaVu Sans", "Noto Sans CJK JP", "Noto Sans CJK SC",
                           "Noto Sans CJK KR"};
    std::vector<ui::Label*> labels;
    for (int i = 0; i < 5; ++i) {
        ui::Label& l =
            ui::createLabel(scene.e, "L" + std::to_string(i), scene.canvas->transform(), texts[i], 40);
        // Stretched across the top, each label is 540 - 40 = 500 pixels wide. They are 80 apart
        // and 60 high, so they do not overlap.
        l.getComponent<ui::RectTransform>()
            ->anchors({0, 1}, {1, 1})
            .withPivot({0.5f, 1})
            .size(-40, 60)
            .at(0, -20.0f - 80.0f * i);
        l.font = fonts[i];
        labels.push_back(&l);
    }
    scene.render(target);
    EXPECT_GE(target.renderer->textCache().counters().texturesCreated, 6u); // the first label is two runs

    for (const engine::TextDraw& t : target.frame.texts) {
        const TextCache::Entry& entry = target.renderer->textCache().get(
            t.text, static_cast<int>(std::lround(t.height)), t.bold, {255, 255, 255, 255}, t.font);
        ASSERT_NE(entry.texture, nullptr) << t.text;
        float measured = measurer.width(t.text, t.height, t.bold, t.font);
        // The allowance grows with the text: a width of 300 may differ by 14 pixels. Drawing uses
        // a size rounded to whole pixels, measuring the exact one.
        EXPECT_NEAR(measured, static_cast<float>(entry.width), 0.04f * measured + 2.0f) << t.text;
        EXPECT_GE(t.position.x, 0.0f);
        EXPECT_LE(t.position.x + measured, 540.0f) << t.text;
        if (t.font.find("JP") != std::string::npos) {
            EXPECT_NE(target.renderer->fonts().face(entry.face).family.find("JP"), std::string::npos);
        }
    }
    // Read after the loop because the lookups above ask for white and can create textures
    // themselves; the frames that follow must add none.
    const auto afterProbe = target.renderer->textCache().counters().texturesCreated;
    for (int frame = 0; frame < 3; ++frame)
        scene.render(target);
    EXPECT_EQ(target.renderer->textCache().counters().texturesCreated, afterProbe);

    // A label narrower than its text wraps by the real widths.
    labels[0]->getComponent<ui::RectTransform>()->size(-340, 200);
    scene.render(target);
    EXPECT_GE(labels[0]->layout(labels[0]->getComponent<ui::RectTransform>()->rect().size()).lines.size(),
              2u);
    ui::installTextMeasurer(nullptr);
}

} // namespace
} // namespace platform::sdl
