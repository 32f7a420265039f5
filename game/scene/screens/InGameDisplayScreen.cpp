/*
 * Builds what is seen during a run, in two spaces: floating points and the combo caption are text
 * meshes in the world, while score, multiplier banner, phase text, stars and pause button are
 * widgets on the canvas. Small logic components sit on these objects and drive them in play. The
 * star logic also shares the score label and its component, so the score has to be built before
 * the stars.
 */
#include "game/scene/InterfaceScene.h"
#include "game/scene/screens/ScreenKit.h"

#include "engine/components/Rendering.h"
#include "engine/ui/Canvas.h"
#include "game/scene/SortingLayers.h"
#include "game/ui/InGameDisplay.h"
#include "game/ui/PauseMenuLogic.h"

namespace ui = engine::ui;
using engine::Color;
using engine::Engine;
using engine::GameObject;
using engine::Transform;
using engine::Vec2;
using namespace screenkit;

// In-game display
// ----------------------------------------------------------------------------------------------

engine::GameObject& pointsTemplate(Engine& e, Transform* parent) {
    // One floating points text: the mesh and the component that drives it share an object, so the
    // pointer between them lives as long as both do. The height is in world units, unlike the
    // canvas font sizes.
    GameObject& o = e.createObject("PointsText", parent);
    auto& t = o.addComponent<engine::TextMesh>();
    t.height = 0.42f;
    t.bold = true;
    t.sortingOrder = SortingLayers::order(SortingLayers::WorldText);
    o.addComponent<PointsText>().text = &t;
    return o;
}

void buildInGameDisplay(Engine& e, ui::Canvas& canvas) {
    // World-space holders: floating points are parented here, the combo caption is placed in its space.
    e.createObject("WorldSpaceCanvas").transform().reserveChildren(16);  // the floating points, parented in play
    // The caption is a child of its own parent object, so the two can be moved separately.
    GameObject& comboParent = e.createObject("ComboTextParent");
    GameObject& combo = e.createObject("JumpComboText", &comboParent.transform());
    auto& comboText = combo.addComponent<engine::TextMesh>();
    comboText.height = 0.42f;
    comboText.bold = true;
    comboText.sortingOrder = SortingLayers::order(SortingLayers::WorldText);
    combo.addComponent<JumpComboText>();

    ui::RectTransform& hud = ui::createElement(e, "GameDisplay", canvas.transform());
    hud.stretch();

    ui::Label& score = text(e, "Score", hud.transform(), "", 170.0f, Palette::white, true);
    place(rt(score), ui::Anchor::Top, 0.0f, -90.0f, 640.0f, 200.0f);
    auto& guiScore = score.gameObject().addComponent<GUIScore>();

    ui::RectTransform& bannerHolder = ui::createElement(e, "MultiplierBanner", hud.transform());
    bannerHolder.stretch();
    ui::RectTransform& banner = ui::createElement(e, "Banner", bannerHolder.transform());
    // Placed from the top but pivoted at its middle, the banner scales and turns about its centre.
    // Its 300 units hold the number (210) and the caption (80) with 10 to spare.
    place(banner, ui::Anchor::Top, 0.0f, -175.0f, 900.0f, 300.0f).withPivot({0.5f, 0.5f});
    ui::Label& multiplier =
        text(e, "NewMultiplierText", banner.transform(), "x2", 200.0f, Palette::gold, true);
    place(rt(multiplier), ui::Anchor::Top, 0.0f, 0.0f, 900.0f, 210.0f);
    ui::Label& caption =
        localized(e, "MultiplierText", banner.transform(), "ScoreMultiplier", 58.0f, Palette::gold);
    place(rt(caption), ui::Anchor::Bottom, 0.0f, 0.0f, 900.0f, 80.0f);
    // The logic sits on the holder and the banner is a child, so hiding the banner leaves the
    // component active to show it again.
    auto& bannerLogic = bannerHolder.gameObject().addComponent<GUITextManager>();
    bannerLogic.banner = &banner.gameObject();
    bannerLogic.NewMultiplierText = &multiplier;
    bannerLogic.MultiplierText = &caption;

    ui::Label& phase = text(e, "PhaseText", hud.transform(), "", 110.0f, Palette::white, true);
    place(rt(phase), ui::Anchor::Center, 0.0f, 480.0f, 820.0f, 160.0f);
    phase.gameObject().addComponent<PhaseTextLogic>();

    ui::RectTransform& stars = ui::createElement(e, "GUIStars", hud.transform());
    // The score ends 90 + 200 = 290 below the top edge, exactly where the stars begin.
    place(stars, ui::Anchor::Top, 0.0f, -290.0f, 420.0f, 120.0f);
    stars.gameObject().addComponent<ui::CanvasGroup>();
    auto& starLogic = stars.gameObject().addComponent<guistars>();
    ui::Image* slots[3];
    for (int i = 0; i < 3; ++i) {
        ui::Image& s = image(e,
                             i == 0   ? "Star1"
                             : i == 1 ? "Star2"
                                      : "Star3",
                             stars.transform(), "emptyStar");
        // The stars stand at -130, 0 and 130; at 110 wide they leave gaps of 20 and fill 370 of
        // the row's 420.
        place(rt(s), ui::Anchor::Center, -130.0f + 130.0f * static_cast<float>(i), 0.0f, 110.0f, 110.0f);
        slots[i] = &s;
    }
    starLogic.star1 = slots[0];
    starLogic.star2 = slots[1];
    starLogic.star3 = slots[2];
    starLogic.score = &score;
    starLogic.scoreLogic = &guiScore;

    ui::Button& pause = iconButton(e, "PauseButton", hud.transform(), "PauseIcon", 150.0f);
    place(rt(pause), ui::Anchor::TopRight, -40.0f, -40.0f, 150.0f, 150.0f);
    // No listener is added here: the pause button's behaviour is left to the component on the
    // button itself.
    pause.gameObject().addComponent<PauseButtonLogic>();
}
