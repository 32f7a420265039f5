#include "engine/core/Engine.h"
#include "engine/ui/Build.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UiSystem.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::ui;

namespace {

// A 540x960 screen (half the 1080x1920 reference: one pixel is two units) with a finger driven by hand.
class UiInput : public ::testing::Test {
  protected:
    UiInput() { snapshot.screenSize = {540, 960}; }

    Button& button(const std::string& name, Transform& parent, Rect unitsFromCentre) {
        Button& b = createButton(e, name, parent, "", 40);
        b.getComponent<RectTransform>()
            ->size(unitsFromCentre.width, unitsFromCentre.height)
            .at(unitsFromCentre.x, unitsFromCentre.y);
        b.addListener([this, name] { ++clicks[name]; });
        return b;
    }
    void frame(bool down, Vec2 px = {}, std::int64_t id = 1) {
        snapshot.touches.clear();
        if (down) snapshot.touches.push_back({id, px});
        e.step(1.0f / 60, snapshot);
    }
    void tap(Vec2 px) {
        frame(true, px);
        frame(false);
    }
    // Pixel of a point given in units from the screen centre (y up).
    static Vec2 px(float x, float y) { return {270 + x * 0.5f, 480 - y * 0.5f}; }

    Engine e;
    InputSnapshot snapshot;
    std::map<std::string, int> clicks;
};

} // namespace

TEST_F(UiInput, ClicksReachTheTopmostElementThroughOverlapsGroupsAndCanvases) {
    Canvas& canvas = createCanvas(e, "Canvas");
    button("Back", canvas.transform(), {0, 0, 1000, 1000});
    button("Front", canvas.transform(), {300, 300, 200, 200}); // later sibling: drawn and hit on top
    createPanel(e, "Cover", canvas.transform(), Color::clear())
        .getComponent<RectTransform>()
        ->size(200, 200)
        .at(-300, 300);

    GameObject& ghost = createElement(e, "Ghost", canvas.transform()).gameObject();
    ghost.addComponent<CanvasGroup>().blocksRaycasts = false; // a fading overlay must not eat touches
    button("UnderGhost", ghost.transform(), {-300, -300, 200, 200});

    GameObject& locked = createElement(e, "Locked", canvas.transform()).gameObject();
    locked.addComponent<CanvasGroup>().interactable = false; // blocks, but its buttons do not click
    button("Disabled", locked.transform(), {300, -300, 200, 200});

    Canvas& overlay = createCanvas(e, "Overlay");
    overlay.sortingOrder = canvas.sortingOrder + 1;
    button("Popup", overlay.transform(), {0, 0, 200, 200});

    const std::pair<Vec2, const char*> taps[] = {
        {px(0, 0), "Popup"}, // the higher canvas wins over the big button below
        {px(300, 300), "Front"},  {px(450, 0), "Back"},
        {px(-300, 300), nullptr}, // an image that is no button swallows the touch
        {px(-300, -300), "Back"}, // the group lets it through to what is under it
        {px(300, -300), nullptr}, // not interactable: nothing clicks, nothing below does either
        {px(0, 800), nullptr},    // outside every element
    };
    for (auto [at, want] : taps) {
        clicks.clear();
        tap(at);
        int total = 0;
        for (auto& [name, n] : clicks)
            total += n;
        if (want == nullptr) {
            EXPECT_EQ(total, 0) << at.x << "," << at.y;
        } else {
            EXPECT_EQ(total, 1) << at.x << "," << at.y;
            EXPECT_EQ(clicks[want], 1) << want;
        }
    }
}

TEST_F(UiInput, APressIsTheInterfacesUntilLiftedAndClicksOnlyWhenReleasedOverItsButton) {
    Canvas& canvas = createCanvas(e, "Canvas");
    Button& pause = button("Pause", canvas.transform(), {0, 600, 200, 200});

    // A press on the button: the interface holds the touch, the game sees no finger.
    frame(true, px(0, 600));
    EXPECT_TRUE(pointerOverUi(e));
    EXPECT_EQ(gameTouchCount(e), 0);
    EXPECT_TRUE(pause.isPressed());
    // Sliding off: no longer shown pressed, still the interface's; releasing there is no click.
    frame(true, px(0, 0));
    EXPECT_FALSE(pause.isPressed());
    EXPECT_TRUE(touchConsumed(e, 1));
    frame(false);
    EXPECT_EQ(clicks["Pause"], 0);
    EXPECT_FALSE(pointerOverUi(e));

    // A finger that starts on the game stays the game's when it slides over the button.
    frame(true, px(0, 0));
    EXPECT_EQ(gameTouchCount(e), 1);
    frame(true, px(0, 600));
    EXPECT_EQ(gameTouchCount(e), 1);
    EXPECT_FALSE(pause.isPressed());
    frame(false);
    EXPECT_EQ(clicks["Pause"], 0);

    // A second finger may press the button while the first holds the game.
    frame(true, px(0, 0), 1);
    snapshot.touches.push_back({2, px(0, 600)});
    e.step(1.0f / 60, snapshot);
    EXPECT_EQ(gameTouchCount(e), 1);
    snapshot.touches.pop_back();
    e.step(1.0f / 60, snapshot);
    EXPECT_EQ(clicks["Pause"], 1);

    // Time scale 0 (a paused game) does not stop the interface.
    frame(false);
    e.setTimeScale(0.0f);
    tap(px(0, 600));
    EXPECT_EQ(clicks["Pause"], 2);
}

TEST_F(UiInput, ScrollViewDragsClampsClipsAndCancelsThePressOfTheButtonUnderTheFinger) {
    Canvas& canvas = createCanvas(e, "Canvas");
    ScrollView& list = createScrollView(e, "List", canvas.transform(), 2000, Color::hex(0x222222));
    list.inertia = false;
    list.getComponent<RectTransform>()->size(800, 1000); // viewport: y from -500 to 500 units
    RectTransform& content = *list.content;
    for (int i = 0; i < 10; ++i) {
        Button& row =
            button("Row" + std::to_string(i), content.transform(), {0, -100.0f - 200.0f * i, 700, 180});
        row.getComponent<RectTransform>()->anchor(Anchor::Top).withPivot({0.5f, 0.5f});
    }
    frame(false); // lay out once so the list knows its sizes

    tap(px(0, 400)); // row 0 sits at the viewport's top
    EXPECT_EQ(clicks["Row0"], 1);

    // Drag up by 300 pixels (600 units) starting on row 1: scrolling, not a click.
    frame(true, px(0, 200));
    for (int k = 1; k <= 6; ++k)
        frame(true, px(0, 200 + 100.0f * k));
    frame(false);
    EXPECT_EQ(clicks["Row1"], 0);
    EXPECT_NEAR(list.offset(), 600, 0.01f);

    // Row 0 is now above the viewport: a tap at its old place finds nothing of it (clipped).
    frame(false);
    tap(px(0, 560));
    EXPECT_EQ(clicks["Row0"], 1);
    tap(px(0, 400)); // rows scrolled into place are clickable: 600 units further down is row 3
    EXPECT_EQ(clicks["Row3"], 1);

    // Dragging far past the end stops at content height - viewport height.
    frame(true, px(0, 0));
    frame(true, px(0, 80));
    frame(true, px(0, 2000));
    frame(false);
    EXPECT_NEAR(list.offset(), 1000, 0.01f);
    EXPECT_EQ(list.maxOffset(), 1000);
}
