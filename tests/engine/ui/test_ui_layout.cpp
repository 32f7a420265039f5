/*
 * Lays out canvases for given screen sizes and compares the results with positions worked out by
 * hand. Elements are sized in canvas units, which the canvas scales to pixels; one engine step
 * with the screen size, followed by building a render frame, brings the rectangles up to date. The
 * second test follows a panel and a label into the frame's draw lists and checks their order
 * against a world sprite.
 */
#include "engine/components/Rendering.h"
#include "engine/core/Engine.h"
#include "engine/ui/Build.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::ui;

namespace {

// The screen size serves only to name the failing case, and the comparison goes on after a
// mismatch so that one run shows every wrong edge.
void expectRect(const Rect& r, Rect want, const char* what, Vec2 screen) {
    EXPECT_NEAR(r.x, want.x, 0.01f) << what << " at " << screen.x << "x" << screen.y;
    EXPECT_NEAR(r.y, want.y, 0.01f) << what << " at " << screen.x << "x" << screen.y;
    EXPECT_NEAR(r.width, want.width, 0.01f) << what << " at " << screen.x << "x" << screen.y;
    EXPECT_NEAR(r.height, want.height, 0.01f) << what << " at " << screen.x << "x" << screen.y;
}

} // namespace

// A corner button, a bar along the bottom, a centred dialog and a child of the dialog while the dialog is
// popping in at half scale, on a phone, a tablet and a landscape desktop.
TEST(UiLayout, AnchorsPlaceElementsOnPhoneTabletAndDesktopScreens) {
    Engine e;
    Canvas& canvas = createCanvas(e, "Canvas");
    RectTransform& corner = createElement(e, "Corner", canvas.transform());
    // At scale 0.5 the 40-unit inset is 20 pixels and the size 70, so the right edge is at 520 and
    // the left at 450.
    corner.anchor(Anchor::TopRight).at(-40, -40).size(140, 140);
    RectTransform& bar = createElement(e, "Bar", canvas.transform());
    // The anchors span the full canvas width and the size is added to that span, so a width of 0
    // means exactly as wide as the canvas.
    bar.anchors(Anchor::BottomLeft, Anchor::BottomRight).withPivot(Anchor::Bottom).size(0, 200);
    RectTransform& dialog = createElement(e, "Dialog", canvas.transform());
    dialog.size(900, 600);
    // The child inherits this scale. On the phone the dialog is 900 * 0.5 * 0.5 = 225 pixels wide,
    // and the close button's 20-unit inset shrinks to 5: 382.5 - 5 - 25 = 352.5.
    dialog.transform().setLocalScale(0.5f);
    RectTransform& close = createElement(e, "Close", dialog.transform());
    close.anchor(Anchor::TopRight).at(-20, -20).size(100, 100);

    struct Case {
        Vec2 screen;
        Rect corner, bar, dialog, close;
    };
    // Expected rectangles are in pixels with y growing downwards from the top of the screen.
    const Case cases[] = {
        // 540x960: half the reference.
        {{540, 960}, {450, 20, 70, 70}, {0, 860, 540, 100}, {157.5f, 405, 225, 150}, {352.5f, 410, 25, 25}},
        // 768x1024: the height limits the scale (0.5333); the canvas is wider than the reference.
        {{768, 1024},
         {672, 21.3333f, 74.6667f, 74.6667f},
         {0, 917.3333f, 768, 106.6667f},
         {264, 432, 240, 160},
         {472, 437.3333f, 26.6667f, 26.6667f}},
        // 1280x720: scale 0.375, everything keeps its place relative to its anchors.
        {{1280, 720},
         {1212.5f, 15, 52.5f, 52.5f},
         {0, 645, 1280, 75},
         {555.625f, 303.75f, 168.75f, 112.5f},
         {701.875f, 307.5f, 18.75f, 18.75f}},
    };
    // The same elements are reused for every size, so this also checks that layout follows a
    // change of screen.
    for (const Case& c : cases) {
        InputSnapshot in;
        in.screenSize = c.screen;
        e.step(1.0f / 60, in);
        RenderFrame frame;
        buildRenderFrame(e, frame);
        expectRect(corner.screenRect(), c.corner, "corner", c.screen);
        expectRect(bar.screenRect(), c.bar, "bar", c.screen);
        expectRect(dialog.screenRect(), c.dialog, "dialog", c.screen);
        expectRect(close.screenRect(), c.close, "close", c.screen);
        // The ratios are 0.5625, 0.75 and 1.78, so only the phone is Normal here.
        EXPECT_EQ(screenClass(c.screen),
                  c.screen.x / c.screen.y > 0.7f ? ScreenClass::Wide : ScreenClass::Normal);
    }
    EXPECT_EQ(screenClass({1080, 2400}), ScreenClass::Tall);
}

TEST(UiLayout, StretchedPanelsAndLabelsBecomeScreenItemsAfterTheWorld) {
    Engine e;
    Canvas& canvas = createCanvas(e, "Canvas");
    Image& panel = createPanel(e, "Panel", canvas.transform(), Color::hex(0x336699), 24);
    // The margins leave 1080 - 200 = 880 by 1920 - 400 = 1520 units.
    panel.getComponent<RectTransform>()->stretch(100, 200, 100, 200);
    createLabel(e, "Title", panel.transform(), "<b>Paused</b>", 96).getComponent<RectTransform>()->stretch();
    // Created after the interface yet expected first in the frame, so creation order cannot be
    // what sorts the items.
    GameObject& world = e.createObject("WorldThing");
    world.addComponent<SpriteRenderer>().sprite = e.sprites().add({"Dot", {{}}, {1, 1}});
    InputSnapshot in;
    in.screenSize = {540, 960};
    e.step(1.0f / 60, in);
    RenderFrame frame;
    buildRenderFrame(e, frame);
    ASSERT_EQ(frame.items.size(), 3u);
    EXPECT_EQ(frame.items[0].space, Space::World);
    EXPECT_EQ(frame.items[1].kind, DrawKind::Panel);
    EXPECT_EQ(frame.items[1].space, Space::Screen);
    EXPECT_EQ(frame.items[2].kind, DrawKind::Text);
    const PanelDraw& p = frame.panels[0];
    EXPECT_NEAR(p.size.x, 880, 0.01f);
    EXPECT_NEAR(p.size.y, 1520, 0.01f);
    // The panel's size stays in canvas units; its transform carries the scale and maps the local
    // origin to the centre in pixels.
    Vec2 centre = p.transform.apply({});
    EXPECT_NEAR(centre.x, 270, 0.01f);
    EXPECT_NEAR(centre.y, 480, 0.01f);
    const TextDraw& t = frame.texts[0];
    EXPECT_EQ(t.text, "Paused");
    EXPECT_TRUE(t.bold);
    // 96 units at scale 0.5.
    EXPECT_NEAR(t.height, 48, 0.01f);
    EXPECT_NEAR(t.position.y, 480, 0.5f);
}
