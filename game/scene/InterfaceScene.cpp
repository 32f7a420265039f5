/*
 * Builds the game's user interface in code: icon sprites, the in-game display, the pause, settings
 * and game over screens, and the main menu. Small helpers create and place single elements; the
 * build functions combine them, hand pointers to the parts to logic components, and connect button
 * clicks to those components. Some objects are found again by name, so names are part of the
 * wiring. Sprites are looked up while building, so registerInterfaceSprites has to run first. The
 * in-game display has to exist before the pause menu is built, and addMainMenuLogic completes the
 * tree that buildMainMenu returns.
 */
#include "game/scene/InterfaceScene.h"

#include "engine/components/Rendering.h"
#include "engine/core/Engine.h"
#include "engine/ui/Build.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "game/core/ExtensionMethods.h"
#include "game/core/GameManager.h"
#include "game/scene/SortingLayers.h"
#include "game/scene/ShapeLayers.h"
#include "game/scene/Sprites.h"
#include "game/services/GameServices.h"
#include "game/ui/AnimatedButtons.h"
#include "game/ui/DialogAnimation.h"
#include "game/ui/GameOverMenuLogic.h"
#include "game/ui/InGameDisplay.h"
#include "game/ui/LocalizedText.h"
#include "game/ui/MainMenuLogic.h"
#include "game/ui/PauseMenuLogic.h"
#include "game/ui/ScaleAnimationPopup.h"

#include <string>

namespace ui = engine::ui;
using engine::Color;
using engine::Engine;
using engine::GameObject;
using engine::Transform;
using engine::Vec2;

namespace {

// Look
// ---------------------------------------------------------------------------------------------------------

constexpr Color kCard = Color::hex(0x17172e, 0.94f);  // dialogs and panels over the field
constexpr Color kSolidCard = Color::hex(0x1b1b34);    // a panel that opens over another dialog
constexpr Color kRow = Color::hex(0xffffff, 0.07f);   // rows inside a panel
constexpr Color kDim = Color::hex(0x07070f, 0.6f);    // behind a dialog
constexpr Color kGhost = Color::hex(0xffffff, 0.12f); // secondary buttons
constexpr Color kSoft = Color::hex(0xf7f7fb, 0.72f);  // captions
constexpr float kCorner = 56.0f;

// Dereferences the result without a check, so it is only for objects that have a RectTransform,
// such as those made by the ui create functions. World objects like the menu balls must not be
// passed in.
ui::RectTransform& rt(engine::Component& c) {
    return *c.getComponent<ui::RectTransform>();
}
ui::RectTransform& rt(GameObject& o) {
    return *o.getComponent<ui::RectTransform>();
}

// Sets anchor, position and size in one call, in canvas units. The position is an offset from the
// anchor and y grows upwards, so elements hung from the top have a negative y. The rectangle is
// returned so that a caller can go on, as the multiplier banner does with its pivot.
ui::RectTransform& place(ui::RectTransform& r, Vec2 anchor, float x, float y, float w, float h) {
    return r.anchor(anchor).at(x, y).size(w, h);
}

// A single-line label that shrinks rather than leave its box (translations differ a lot in length).
ui::Label& text(Engine& e, const char* name, Transform& parent, const std::string& content, float size,
                Color color = Palette::white, bool bold = false) {
    ui::Label& l = ui::createLabel(e, name, parent, content, size);
    l.color = color;
    l.bold = bold;
    l.wrap = false;
    l.shrinkToFit = true;
    return l;
}

ui::Label& localized(Engine& e, const char* name, Transform& parent, const char* key, float size,
                     Color color = Palette::white, bool bold = false) {
    // The label starts empty; its words come from the LocalizedText beside it, which holds the
    // key. Code that writes its own words into a label uses text() instead, so that no string key
    // competes with them.
    ui::Label& l = text(e, name, parent, "", size, color, bold);
    l.gameObject().addComponent<LocalizedText>().key = key;
    return l;
}

// A wrapped paragraph (dialog messages).
ui::Label& paragraph(Engine& e, const char* name, Transform& parent, const char* key, float size) {
    ui::Label& l = localized(e, name, parent, key, size);
    // Undoes the single-line setting made by text(). shrinkToFit stays on, so a long translation
    // can wrap and also shrink.
    l.wrap = true;
    return l;
}

ui::Image& image(Engine& e, const char* name, Transform& parent, const char* sprite,
                 Color color = Palette::white) {
    ui::Image& i = ui::createPanel(e, name, parent, color);
    i.sprite = e.sprites().find(sprite);
    // Icons lie on top of buttons, in iconButton and in the settings rows. Were they targets
    // themselves, a press on the icon would not reach the button under it.
    i.raycastTarget = false;
    return i;
}

// A button with a caption from the string tables.
ui::Button& textButton(Engine& e, const char* name, Transform& parent, const char* key, float fontSize,
                       bool primary) {
    ui::Button& b = ui::createButton(e, name, parent, " ", fontSize, primary ? Palette::white : kGhost, 48.0f,
                                     primary ? Palette::ink : Palette::white);
    b.pressedScale = 0.95f;
    // The caption is the button's child named "Text". It is looked up by that name because
    // createButton returns only the button, and the key is skipped if there is no such child.
    if (Transform* t = b.transform().find("Text")) t->gameObject().addComponent<LocalizedText>().key = key;
    return b;
}

// A round button showing an icon.
ui::Button& iconButton(Engine& e, const char* name, Transform& parent, const char* sprite, float size,
                       const char* iconName = "Icon") {
    // Just under half the size: a corner radius of exactly half leaves a sliver where the arcs meet.
    ui::Button& b = ui::createButton(e, name, parent, "", 0.0f, kGhost, size * 0.5f - 2.0f);
    b.pressedScale = 0.92f;
    rt(b).size(size, size);
    ui::Image& icon = image(e, iconName, b.transform(), sprite);
    // Insets the icon by 22 percent of the button on each side. For a size of 150 that is 33 units
    // a side, which leaves an icon of 84. Since it stretches with the button, it needs no size of
    // its own.
    rt(icon).stretch(size * 0.22f, size * 0.22f, size * 0.22f, size * 0.22f);
    return b;
}

// A spinner: an arc turning a few degrees every rendered frame.
GameObject& spinner(Engine& e, const char* name, Transform& parent, float size) {
    ui::Image& i = image(e, name, parent, "SpinnerIcon", Palette::white.withAlpha(0.8f));
    rt(i).size(size, size);
    auto& turn = i.gameObject().addComponent<AnimatedRotationButton>();
    turn.fullRotation = true;
    turn.rotateSpeed = 6.0f;
    return i.gameObject();
}

// A dialog: a dim layer over the whole screen with a card in the middle; both pop in and shrink out.
ui::Image& dialog(Engine& e, const char* name, Transform& parent, float width, float height) {
    // The dim layer is the dialog's root and carries the name, the canvas group and the animation,
    // but the function returns the card, because that is where callers add their content. To show,
    // hide or own the whole dialog a caller has to step up with card.transform().parent();
    // switching off only the card would leave the screen dimmed.
    ui::Image& dim = ui::createPanel(e, name, parent, kDim);
    rt(dim).stretch();
    dim.gameObject().addComponent<ui::CanvasGroup>();
    dim.gameObject().addComponent<DialogAnimation>();
    ui::Image& card = ui::createPanel(e, "Card", dim.transform(), kCard, kCorner);
    rt(card).size(width, height);
    return card;
}

// Calls a method of component T on the owner when the button is clicked. Both lookups happen at
// the click, not here: the weak reference makes the listener do nothing once the owner is gone,
// and T may be added to the owner after this call. buildMainMenu depends on that, since
// MainMenuLogic is added only later by addMainMenuLogic.
template <typename T, typename F> void onClick(ui::Button& b, GameObject& owner, F call) {
    engine::WeakRef<GameObject> ref = owner.weak();
    b.addListener([ref, call] {
        if (GameObject* o = ref.get())
            if (T* t = o->getComponent<T>()) call(*t);
    });
}

// Searches depth first, starting with the root itself, and returns the first match or null. Names
// such as "Caption", "Value", "Message" and "OkButton" occur more than once in these trees, so for
// them the search has to start at an object that contains just one. The active state is not
// tested, because many of the parts are built inactive.
GameObject* descendant(GameObject& root, const std::string& name) {
    if (root.name() == name) return &root;
    for (Transform* c : root.transform().children())
        if (GameObject* found = descendant(c->gameObject(), name)) return found;
    return nullptr;
}

// Returns null both when no object has the name and when the first one found lacks a T; it does
// not go on to a later object of the same name.
template <typename T> T* part(GameObject& root, const std::string& name) {
    GameObject* o = descendant(root, name);
    return o != nullptr ? o->getComponent<T>() : nullptr;
}

} // namespace

// Sprites
// ------------------------------------------------------------------------------------------------------

void registerInterfaceSprites(engine::SpriteCatalogue& cat) {
    using engine::Primitive;
    using engine::ShapeLayer;
    using shapes::layer;
    using shapes::polygon;
    const Color W = Palette::white;
    cat.add({"PauseIcon",
             {layer(Primitive::RoundRect, W, {0.24f, 0.78f}, {-0.2f, 0}, 0.06f),
              layer(Primitive::RoundRect, W, {0.24f, 0.78f}, {0.2f, 0}, 0.06f)}});
    // A roof, a body and a door. The door is no hole but a shape in the background colour, so it
    // has to come after the body to show on top of it.
    cat.add({"HomeIcon",
             {polygon({{-0.5f, 0.02f}, {0.5f, 0.02f}, {0.0f, 0.46f}}, W),
              layer(Primitive::RoundRect, W, {0.7f, 0.5f}, {0, -0.2f}, 0.05f),
              layer(Primitive::RoundRect, Palette::background, {0.2f, 0.3f}, {0, -0.3f}, 0.04f)}});
    {
        // The arc runs from 60 to 360 degrees, which leaves a gap of 60 for the arrow. Its outer
        // radius is 0.86 / 2 = 0.43, and the triangle is placed around that height so that it
        // looks like the arc's own tip.
        ShapeLayer arc = layer(Primitive::Arc, W, {0.86f, 0.86f}, {}, 0.7f);
        arc.angleStart = 60.0f;
        arc.angleEnd = 360.0f;
        cat.add({"RestartIcon", {arc, polygon({{-0.06f, 0.2f}, {0.34f, 0.43f}, {-0.06f, 0.64f}}, W)}});
    }
    {
        std::vector<ShapeLayer> gear{layer(Primitive::Ring, W, {0.7f, 0.7f}, {}, 0.42f)};
        // Eight teeth, 45 degrees apart. The same angle turns both the offset and the tooth, so
        // each one points away from the centre. The ring ends at radius 0.35 and a tooth reaches
        // from 0.4 - 0.13 = 0.27 to 0.53, so the two overlap and no gap shows between them.
        for (int i = 0; i < 8; ++i) {
            ShapeLayer tooth = layer(Primitive::RoundRect, W, {0.2f, 0.26f}, {}, 0.04f);
            const float a = static_cast<float>(i) * 45.0f;
            tooth.offset = engine::rotate({0.0f, 0.4f}, a);
            tooth.rotation = a;
            gear.push_back(tooth);
        }
        cat.add({"GearIcon", gear});
    }
    cat.add({"ShareIcon",
             {layer(Primitive::RoundRect, W, {0.12f, 0.56f}, {0, 0.08f}, 0.04f),
              polygon({{-0.26f, 0.22f}, {0.0f, 0.5f}, {0.26f, 0.22f}}, W),
              layer(Primitive::RoundRect, W, {0.76f, 0.12f}, {0, -0.4f}, 0.04f),
              layer(Primitive::RoundRect, W, {0.12f, 0.4f}, {-0.32f, -0.24f}, 0.04f),
              layer(Primitive::RoundRect, W, {0.12f, 0.4f}, {0.32f, -0.24f}, 0.04f)}});
    {
        // Three quarters of a ring. The open quarter is what makes the rotation visible; a closed
        // ring would seem to stand still.
        ShapeLayer arc = layer(Primitive::Arc, W, {1, 1}, {}, 0.72f);
        arc.angleStart = 0.0f;
        arc.angleEnd = 270.0f;
        cat.add({"SpinnerIcon", {arc}});
    }
}

// In-game display
// ----------------------------------------------------------------------------------------------

engine::GameObject& pointsTemplate(Engine& e, Transform* parent) {
    GameObject& o = e.createObject("PointsText", parent);
    auto& t = o.addComponent<engine::TextMesh>();
    t.height = 0.42f;
    t.bold = true;
    t.sortingOrder = SortingLayers::order(SortingLayers::WorldText);
    // PointsText is given the TextMesh on its own object, so the two belong together and the
    // returned object is complete without further wiring.
    o.addComponent<PointsText>().text = &t;
    return o;
}

// Builds the world-space text objects and then the display on the canvas. It has to run before
// buildPauseAndSettings, which finds "GameDisplay" by name to connect the pause button.
void buildInGameDisplay(Engine& e, ui::Canvas& canvas) {
    // World-space holders: floating points are parented here, the combo caption is placed in its space.
    e.createObject("WorldSpaceCanvas");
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

    // The logic sits on this holder and not on the banner it is given. The banner can therefore be
    // deactivated without switching off the component that has to bring it back.
    ui::RectTransform& bannerHolder = ui::createElement(e, "MultiplierBanner", hud.transform());
    bannerHolder.stretch();
    ui::RectTransform& banner = ui::createElement(e, "Banner", bannerHolder.transform());
    // The pivot is moved to the middle after place, so -175 is the height of the banner's centre
    // and not of its top edge. With a height of 300 it reaches from -25 to -325, and scaling it
    // leaves the centre where it is.
    place(banner, ui::Anchor::Top, 0.0f, -175.0f, 900.0f, 300.0f).withPivot({0.5f, 0.5f});
    ui::Label& multiplier =
        text(e, "NewMultiplierText", banner.transform(), "x2", 200.0f, Palette::gold, true);
    place(rt(multiplier), ui::Anchor::Top, 0.0f, 0.0f, 900.0f, 210.0f);
    ui::Label& caption =
        localized(e, "MultiplierText", banner.transform(), "ScoreMultiplier", 58.0f, Palette::gold);
    place(rt(caption), ui::Anchor::Bottom, 0.0f, 0.0f, 900.0f, 80.0f);
    auto& bannerLogic = bannerHolder.gameObject().addComponent<GUITextManager>();
    bannerLogic.banner = &banner.gameObject();
    bannerLogic.NewMultiplierText = &multiplier;
    bannerLogic.MultiplierText = &caption;

    ui::Label& phase = text(e, "PhaseText", hud.transform(), "", 110.0f, Palette::white, true);
    place(rt(phase), ui::Anchor::Center, 0.0f, 480.0f, 820.0f, 160.0f);
    phase.gameObject().addComponent<PhaseTextLogic>();

    ui::RectTransform& stars = ui::createElement(e, "GUIStars", hud.transform());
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
        // The three stars are centred at x = -130, 0 and 130. At a width of 110 that leaves 20
        // units between neighbours.
        place(rt(s), ui::Anchor::Center, -130.0f + 130.0f * static_cast<float>(i), 0.0f, 110.0f, 110.0f);
        slots[i] = &s;
    }
    starLogic.star1 = slots[0];
    starLogic.star2 = slots[1];
    starLogic.star3 = slots[2];
    // The star display takes both the score label and its logic, so the score has to be built
    // earlier in this function.
    starLogic.score = &score;
    starLogic.scoreLogic = &guiScore;

    // Only the button is made here. Its click is connected in buildPauseAndSettings, once there is
    // a PauseMenuLogic to receive it.
    ui::Button& pause = iconButton(e, "PauseButton", hud.transform(), "PauseIcon", 150.0f);
    place(rt(pause), ui::Anchor::TopRight, -40.0f, -40.0f, 150.0f, 150.0f);
    pause.gameObject().addComponent<PauseButtonLogic>();
}

// Pause and settings
// -------------------------------------------------------------------------------------------

void buildPauseAndSettings(Engine& e, ui::Canvas& canvas) {
    ui::Image& card = dialog(e, "PauseMenu", canvas.transform(), 760.0f, 900.0f);
    // The logic and the click listeners belong to the dialog's root, the dim layer, rather than to
    // the card that dialog() returned.
    GameObject& pauseRoot = card.transform().parent()->gameObject();
    localized(e, "Title", card.transform(), "Paused", 110.0f, Palette::white, true)
        .getComponent<ui::RectTransform>()
        ->anchor(ui::Anchor::Top)
        .at(0.0f, -70.0f)
        .size(660.0f, 150.0f);
    ui::Button& resume = textButton(e, "ContinueButton", card.transform(), "Resume", 80.0f, true);
    place(rt(resume), ui::Anchor::Top, 0.0f, -270.0f, 600.0f, 180.0f);
    ui::Button& quit = textButton(e, "QuitButton", card.transform(), "Menu", 64.0f, false);
    place(rt(quit), ui::Anchor::Top, 0.0f, -490.0f, 600.0f, 150.0f);
    ui::Button& settings = textButton(e, "PauseSettingsButton", card.transform(), "Settings", 64.0f, false);
    place(rt(settings), ui::Anchor::Top, 0.0f, -680.0f, 600.0f, 150.0f);
    auto& pauseLogic = pauseRoot.addComponent<PauseMenuLogic>();
    pauseLogic.settingsButton = &settings.gameObject();
    // Built and connected like the other two buttons but left inactive, so it does not appear
    // until it is activated. pauseLogic keeps the pointer that allows this.
    settings.gameObject().setActive(false);
    onClick<PauseMenuLogic>(resume, pauseRoot, [](PauseMenuLogic& p) { p.OnContinue(); });
    onClick<PauseMenuLogic>(quit, pauseRoot, [](PauseMenuLogic& p) { p.OnQuit(); });
    // The pause button belongs to another tree, so it is looked up by name. If the in-game display
    // does not exist at this point, the block is skipped and the button has no listener that opens
    // this menu.
    if (GameObject* hud = e.find("GameDisplay"))
        if (auto* pauseButton = part<ui::Button>(*hud, "PauseButton"))
            onClick<PauseMenuLogic>(*pauseButton, pauseRoot,
                                    [](PauseMenuLogic& p) { p.OnPausedButtonPressed(); });

    // Settings: a frame sized to the screen by its logic, over a dim layer.
    ui::Image& dim = ui::createPanel(e, "SettingsMenu", canvas.transform(), kDim);
    rt(dim).stretch();
    dim.gameObject().addComponent<ui::CanvasGroup>();
    dim.gameObject().addComponent<DialogAnimation>();
    GameObject& settingsRoot = dim.gameObject();
    ui::Image& frame = ui::createPanel(e, "SettingsFrame", dim.transform(), kSolidCard, kCorner);
    // The anchors span the full height of the screen but only a point in x. So 900 is a real
    // width, while -460 is taken off the parent's height: on a canvas 1920 high the frame is 1460
    // high.
    rt(frame).anchors({0.5f, 0.0f}, {0.5f, 1.0f}).size(900.0f, -460.0f);
    Transform& f = frame.transform();
    localized(e, "Title", f, "Settings", 96.0f, Palette::white, true)
        .getComponent<ui::RectTransform>()
        ->anchor(ui::Anchor::Top)
        .at(0.0f, -60.0f)
        .size(800.0f, 140.0f);

    // Makes one full-width settings row: a button with an icon on the left and a caption. It
    // captures the function's locals by reference, so it must not be kept beyond this function.
    // iconName matters for the last two rows, whose icons are looked up by that name further down.
    auto row = [&](const char* name, const char* key, const char* iconName, const char* sprite,
                   float y) -> ui::Button& {
        ui::Button& b = ui::createButton(e, name, f, "", 0.0f, kRow, 44.0f);
        b.pressedScale = 0.97f;
        place(rt(b), ui::Anchor::Top, 0.0f, y, 780.0f, 160.0f);
        ui::Image& icon = image(e, iconName, b.transform(), sprite);
        place(rt(icon), ui::Anchor::Left, 40.0f, 0.0f, 100.0f, 100.0f);
        ui::Label& caption = localized(e, "Caption", b.transform(), key, 60.0f);
        caption.hAlign = engine::ui::HAlign::Left;
        // The margins are left, bottom, right and top. The icon ends at 40 + 100 = 140, so the
        // caption starts clear of it at 180. The 110 on the right ends the caption at 280 from the
        // centre of the 780 wide row, short of the loading spinners, which begin at 330 - 35 =
        // 295.
        rt(caption).stretch(180.0f, 20.0f, 110.0f, 20.0f);
        return b;
    };
    ui::Button& sound = row("SoundButton", "Sound", "SoundIcon", "SoundIconOn", -250.0f);
    ui::Button& music = row("MusicButton", "Music", "MusicIcon", "MusicIconOn", -440.0f);
    ui::Button& boards =
        row("LeaderboardButton", "Leaderboards", "LeaderboardIcon", "leaderboardIcon_android", -630.0f);
    ui::Button& achievements =
        row("AchievementButton", "Achievements", "AchievementIcon", "achievementIcon_android", -820.0f);
    // Both spinners hang under one stretched parent, so the logic can show or hide them together
    // through the single loadingIcons pointer. They are created after the rows and so lie over
    // them.
    GameObject& loading = ui::createElement(e, "LoadingIcons", f).gameObject();
    rt(loading).stretch();
    place(rt(spinner(e, "LeaderboardSpinner", loading.transform(), 70.0f)), ui::Anchor::Top, 330.0f, -710.0f,
          70.0f, 70.0f);
    place(rt(spinner(e, "AchievementSpinner", loading.transform(), 70.0f)), ui::Anchor::Top, 330.0f, -900.0f,
          70.0f, 70.0f);

    ui::Label& version = text(e, "VersionText", f, "", 42.0f, kSoft);
    place(rt(version), ui::Anchor::Bottom, 0.0f, 215.0f, 780.0f, 60.0f);
    ui::Button& close = textButton(e, "CloseButton", f, "Back", 64.0f, true);
    place(rt(close), ui::Anchor::Bottom, 0.0f, 50.0f, 520.0f, 150.0f);

    auto& settingsLogic = settingsRoot.addComponent<SettingsMenuLogic>();
    settingsLogic.panelDialog = &frame.gameObject();
    settingsLogic.VersionText = &version;
    // row() returns only the button, so the icon images are fetched by the iconName passed to it
    // above. Renaming an icon there without changing it here would leave these pointers null.
    settingsLogic.leaderboardImage = part<ui::Image>(boards.gameObject(), "LeaderboardIcon");
    settingsLogic.achievementImage = part<ui::Image>(achievements.gameObject(), "AchievementIcon");
    settingsLogic.leaderboardButton = &boards;
    settingsLogic.achievementButton = &achievements;
    settingsLogic.loadingIcons = &loading;
    onClick<SettingsMenuLogic>(close, settingsRoot, [](SettingsMenuLogic& s) { s.OnExitPressed(); });
    onClick<SettingsMenuLogic>(settings, settingsRoot,
                               [](SettingsMenuLogic& s) { s.OnSettingsButtonPressed(); });
    // The panel's switches are the menu's; the menu object is found when they are used.
    Engine* engine = &e;
    // The four listeners below keep a copy of the engine pointer, not the reference parameter, and
    // search for the menu on each click. The menu may be inactive while the settings are open, so
    // the search includes inactive objects; if there is no menu, the click does nothing. The
    // engine has to outlive the buttons.
    sound.addListener([engine] {
        if (GameObject* m = engine->findIncludingInactive("MainMenu"))
            if (auto* menu = m->getComponent<MainMenuLogic>()) menu->SoundButtonClicked();
    });
    music.addListener([engine] {
        if (GameObject* m = engine->findIncludingInactive("MainMenu"))
            if (auto* menu = m->getComponent<MainMenuLogic>()) menu->MusicButtonClicked();
    });
    boards.addListener([engine] {
        if (GameObject* m = engine->findIncludingInactive("MainMenu"))
            if (auto* menu = m->getComponent<MainMenuLogic>()) menu->LeaderboardButtonClicked();
    });
    achievements.addListener([engine] {
        if (GameObject* m = engine->findIncludingInactive("MainMenu"))
            if (auto* menu = m->getComponent<MainMenuLogic>()) menu->AchievementButtonClicked();
    });
}

// Game over
// ----------------------------------------------------------------------------------------------------

namespace {

// A statistics row: a caption on the left and, when given, a value on the right.
GameObject& statRow(Engine& e, const char* name, Transform& parent, const char* key, ui::Label** value) {
    ui::RectTransform& row = ui::createElement(e, name, parent);
    // Each row is built at the top of its parent, at y = 0, and inactive. Showing several at once
    // therefore also means moving them apart; activating them alone would stack them on one
    // another.
    place(row, ui::Anchor::Top, 0.0f, 0.0f, 820.0f, 75.0f);
    ui::Label& caption = localized(e, "Caption", row.transform(), key, 48.0f);
    caption.hAlign = ui::HAlign::Left;
    // With a value the caption runs from 20 to 820 - 300 = 520, and the value takes 540 to 800.
    // Without one the right margin drops to 20, so the caption can use the whole row.
    rt(caption).stretch(20.0f, 6.0f, value != nullptr ? 300.0f : 20.0f, 6.0f);
    if (value != nullptr) {
        *value = &text(e, "Value", row.transform(), "", 48.0f, Palette::gold, true);
        (*value)->hAlign = ui::HAlign::Right;
        rt(**value).stretch(540.0f, 6.0f, 20.0f, 6.0f);
    }
    row.gameObject().setActive(false);
    return row.gameObject();
}

} // namespace

// Builds the whole result screen under one holder that carries the logic. The screen itself is a
// child, and the dialogs and the reward panel are its siblings, not its children, so they can be
// shown while the screen is hidden. They are created after it and so lie over it.
void buildGameOverScreen(Engine& e, ui::Canvas& canvas) {
    ui::RectTransform& holder = ui::createElement(e, "GameOverMenu", canvas.transform());
    holder.stretch();
    ui::Image& screen = ui::createPanel(e, "GameOverScreen", holder.transform(), Color::hex(0x07070f, 0.35f));
    rt(screen).stretch();
    screen.gameObject().addComponent<ui::CanvasGroup>();

    ui::RectTransform& column = ui::createElement(e, "Column", screen.transform());
    place(column, ui::Anchor::Top, 0.0f, -120.0f, 1080.0f, 1800.0f);
    ui::Image& panel = ui::createPanel(e, "Panel", column.transform(), kCard, kCorner);
    place(rt(panel), ui::Anchor::Top, 0.0f, 0.0f, 880.0f, 520.0f);
    localized(e, "Title", panel.transform(), "GameOver", 80.0f, kSoft, true)
        .getComponent<ui::RectTransform>()
        ->anchor(ui::Anchor::Top)
        .at(0.0f, -40.0f)
        .size(800.0f, 110.0f);
    ui::Label& score = text(e, "GameOverScore", panel.transform(), "0", 220.0f, Palette::white, true);
    place(rt(score), ui::Anchor::Top, 0.0f, -150.0f, 800.0f, 230.0f);
    auto& pulse = score.gameObject().addComponent<AnimatedScaleButton>();
    pulse.scaleAmmount = 0.03f;
    pulse.scaleSpeed = 0.06f;
    ui::Label& bestCaption = localized(e, "BestCaption", panel.transform(), "Best", 56.0f, kSoft);
    bestCaption.hAlign = ui::HAlign::Right;
    // The two boxes meet around the centre line: the caption fills -390 to -10 and is aligned
    // right, the number fills 10 to 390 and is aligned left. The pair so stays together with a gap
    // of 20, however long the number or the translation is.
    place(rt(bestCaption), ui::Anchor::Top, -200.0f, -400.0f, 380.0f, 80.0f);
    ui::Label& best = text(e, "GameOverHighestScore", panel.transform(), "0", 64.0f, Palette::gold, true);
    best.hAlign = ui::HAlign::Left;
    place(rt(best), ui::Anchor::Top, 200.0f, -400.0f, 380.0f, 80.0f);

    ui::Image& stats = ui::createPanel(e, "StatsPanel", panel.transform(), kRow, 40.0f);
    // Anchored to the bottom edge of the score panel but with the pivot at its own top, so it
    // hangs 25 units below that panel and extends downwards when its height is increased. The 100
    // is only the height it starts with.
    rt(stats).anchor(ui::Anchor::Bottom).withPivot(ui::Anchor::Top).at(0.0f, -25.0f).size(880.0f, 100.0f);
    ui::Label *leap = nullptr, *mult = nullptr, *next = nullptr;
    // Null for the value means a row with a caption only. The medal is then added at the right end
    // of this row, where a value would otherwise stand.
    GameObject& highScore = statRow(e, "HighScoreStat", stats.transform(), "NewBest", nullptr);
    ui::Image& medal = image(e, "MedalIcon", highScore.transform(), "filledStar");
    place(rt(medal), ui::Anchor::Right, -30.0f, 0.0f, 64.0f, 64.0f);
    GameObject& leapRow = statRow(e, "HighLeapStat", stats.transform(), "FarthestLeap", &leap);
    GameObject& multRow = statRow(e, "MultiplierStat", stats.transform(), "HighestMultiplier", &mult);
    GameObject& achievementRow = statRow(e, "AchievementStat", stats.transform(), "NewAchievement", nullptr);
    GameObject& nextRow = statRow(e, "NextChallengeStat", stats.transform(), "", nullptr);
    // statRow hands out a pointer to a value label but not to the caption. This row has only a
    // caption, which the logic fills as nextChallengeText, so it is fetched by name and centred.
    next = part<ui::Label>(nextRow, "Caption");
    if (next != nullptr) {
        next->hAlign = ui::HAlign::Center;
        if (auto* lt = next->getComponent<LocalizedText>()) lt->key.clear();
    }

    ui::RectTransform& restartArea = ui::createElement(e, "RestartArea", screen.transform());
    // Leaves the lowest 260 units free for the button row, which reaches from 90 to 90 + 150 =
    // 240. The restart button's own offset of 120 counts from there, so it starts 380 above the
    // bottom of the screen.
    restartArea.stretch(0.0f, 260.0f, 0.0f, 0.0f);
    ui::Button& restart = textButton(e, "RestartButton", restartArea.transform(), "Restart", 84.0f, true);
    place(rt(restart), ui::Anchor::Bottom, 0.0f, 120.0f, 600.0f, 190.0f);
    restart.gameObject().setActive(false);

    ui::RectTransform& buttons = ui::createElement(e, "Buttons", screen.transform());
    place(buttons, ui::Anchor::Bottom, 0.0f, 90.0f, 900.0f, 150.0f);
    // The icon is named "QuitImage" in place of the default "Icon" because it is looked up by that
    // name below to fill logic.buttonImage.
    ui::Button& menu = iconButton(e, "MenuButton", buttons.transform(), "HomeIcon", 150.0f, "QuitImage");
    place(rt(menu), ui::Anchor::Center, -240.0f, 0.0f, 150.0f, 150.0f);
    ui::Button& boards =
        iconButton(e, "LeaderboardButton", buttons.transform(), "leaderboardIcon_android", 150.0f);
    place(rt(boards), ui::Anchor::Center, 0.0f, 0.0f, 150.0f, 150.0f);
    ui::Button& achievements =
        iconButton(e, "AchievementButton", buttons.transform(), "achievementIcon_android", 150.0f);
    place(rt(achievements), ui::Anchor::Center, 240.0f, 0.0f, 150.0f, 150.0f);
    ui::Button& share = iconButton(e, "ShareButton", buttons.transform(), "ShareIcon", 150.0f);
    place(rt(share), ui::Anchor::Center, 0.0f, 200.0f, 150.0f, 150.0f);
    share.gameObject().setActive(false);
    GameObject& shareSpinner = spinner(e, "LoadingScreenshotIcon", buttons.transform(), 90.0f);
    // Same centre as the share button, and both start inactive, so that the spinner can stand in
    // for the button while a screenshot is being prepared.
    place(rt(shareSpinner), ui::Anchor::Center, 0.0f, 200.0f, 90.0f, 90.0f);
    shareSpinner.setActive(false);
    // The services behind these two come later: until the player can sign in they are shown unusable.
    const bool signedIn = GameServices::current().isSignedIn();
    // The sign-in state is read once, while the screen is built. Nothing in this function
    // refreshes it, so a later change of state has to set interactable again.
    boards.interactable = achievements.interactable = signedIn;

    ui::Image& unlocked = dialog(e, "UnlockedDaily", holder.transform(), 820.0f, 520.0f);
    paragraph(e, "Message", unlocked.transform(), "DailyUnlocked", 76.0f)
        .getComponent<ui::RectTransform>()
        ->stretch(50, 200, 50, 50);
    ui::Button& unlockedOk = textButton(e, "OkButton", unlocked.transform(), "OK", 64.0f, true);
    place(rt(unlockedOk), ui::Anchor::Bottom, 0.0f, 50.0f, 400.0f, 140.0f);
    GameObject& unlockedRoot = unlocked.transform().parent()->gameObject();
    unlockedRoot.setActive(false);
    // This dialog needs no logic component: the listener closes it directly. It holds a weak
    // reference, so a click after the dialog is destroyed has no effect.
    unlockedOk.addListener([ref = unlockedRoot.weak()] {
        if (GameObject* o = ref.get()) ExtensionMethods::DisableWithAnimation(o);
    });

    ui::Image& error = dialog(e, "PlayFabError", holder.transform(), 820.0f, 520.0f);
    paragraph(e, "Message", error.transform(), "LeaderboardError", 60.0f)
        .getComponent<ui::RectTransform>()
        ->stretch(50, 200, 50, 50);
    ui::Button& errorOk = textButton(e, "OkButton", error.transform(), "OK", 64.0f, true);
    place(rt(errorOk), ui::Anchor::Bottom, 0.0f, 50.0f, 400.0f, 140.0f);
    // Unlike the dialog above, this one is dismissed through GameOverMenuLogic, which is connected
    // at the end of the function. Here it is only hidden.
    GameObject& errorRoot = error.transform().parent()->gameObject();
    errorRoot.setActive(false);

    // The star reward of the daily tournament, over the screen (which waits, unseen, below it).
    ui::Image& reward = ui::createPanel(e, "RewardMedalDialog", holder.transform(), kCard, kCorner);
    place(rt(reward), ui::Anchor::Center, 0.0f, -300.0f, 860.0f, 520.0f);
    auto& rewardGroup = reward.gameObject().addComponent<ui::CanvasGroup>();
    ui::Image* rewardStars[3];
    // Places the first two stars at x = -160 and 0. The third follows after the text, at 160,
    // which completes the row and also fills the last array slot before the array is read below.
    for (int i = 0; i < 2; ++i) {
        ui::Image& s = image(e, i == 0 ? "Star1" : "Star2", reward.transform(), "emptyStar");
        place(rt(s), ui::Anchor::Top, -160.0f + 160.0f * static_cast<float>(i), -60.0f, 140.0f, 140.0f);
        rewardStars[i] = &s;
    }
    ui::Label& rewardText = text(e, "RewardText", reward.transform(), "", 70.0f, Palette::white, true);
    place(rt(rewardText), ui::Anchor::Bottom, 0.0f, 60.0f, 780.0f, 120.0f);
    ui::Image& third = image(e, "Star3", reward.transform(), "emptyStar");
    place(rt(third), ui::Anchor::Top, 160.0f, -60.0f, 140.0f, 140.0f);
    rewardStars[2] = &third;
    reward.gameObject().setActive(false);

    // Added last because it needs pointers to nearly everything built above. They are raw pointers
    // to objects under the holder, the logic's own object. Code that replaces one of these parts
    // has to set its pointer again.
    auto& logic = holder.gameObject().addComponent<GameOverMenuLogic>();
    logic.root = &screen.gameObject();
    logic.panel = &panel.gameObject();
    logic.GameOverPanelBG = &panel;
    logic.GameOverScore = &score;
    logic.GameOverHighestScore = &best;
    logic.StatsPanel = &stats.gameObject();
    logic.HighScoreStat = &highScore;
    logic.highScoreStatMedalIcon = &medal.gameObject();
    logic.HighLeapStat = &leapRow;
    logic.highDistanceText = leap;
    logic.MultiplierStat = &multRow;
    logic.multiplierText = mult;
    logic.AchievementStat = &achievementRow;
    logic.NextChallengeStat = &nextRow;
    logic.nextChallengeText = next;
    logic.restartButton = &restart.gameObject();
    logic.buttons = &buttons.gameObject();
    logic.buttonImage = part<ui::Image>(menu.gameObject(), "QuitImage");
    logic.shareButton = &share.gameObject();
    logic.loadingScreenshotIcon = &shareSpinner;
    logic.PlayFabError = &errorRoot;
    logic.UnlockedDaily = &unlockedRoot;
    logic.quitImage = &menu.gameObject();
    logic.rewardMedalDialog = &rt(reward);
    logic.rewardText = &rewardText;
    logic.rewardCanvasGroup = &rewardGroup;
    logic.star1 = rewardStars[0];
    logic.star2 = rewardStars[1];
    logic.star3 = rewardStars[2];
    // The holder owns the listeners because GameOverMenuLogic sits there. The screen that
    // logic.root points to does not carry the component, so passing it instead would make the
    // clicks do nothing.
    GameObject& owner = holder.gameObject();
    onClick<GameOverMenuLogic>(restart, owner, [](GameOverMenuLogic& g) { g.RestartClicked(); });
    onClick<GameOverMenuLogic>(menu, owner, [](GameOverMenuLogic& g) { g.OnQuitPressed(); });
    onClick<GameOverMenuLogic>(boards, owner, [](GameOverMenuLogic& g) { g.LeaderboardClicked(); });
    onClick<GameOverMenuLogic>(achievements, owner, [](GameOverMenuLogic& g) { g.AchievementClicked(); });
    onClick<GameOverMenuLogic>(errorOk, owner, [](GameOverMenuLogic& g) { g.PlayFabErrorDismiss(); });
}

// Main menu
// ----------------------------------------------------------------------------------------------------

GameObject& buildMainMenu(Engine& e, ui::Canvas& canvas) {
    // Decorative balls drifting behind the menu, in the world.
    GameObject& balls = e.createObject("MenuBalls");
    // Positions in world units, spread around the origin, where CameraLogic fixes its menu view
    // with an orthographic size of 16. The heights stay between -13 and 14.5, so a spot added here
    // should keep to that range to be seen.
    const struct {
        float x, y, size, speed;
    } ballSpots[] = {{-7.5f, 11.0f, 1.6f, 0.7f}, {8.0f, 6.5f, 2.4f, 0.5f},    {-9.0f, -4.0f, 2.0f, 0.6f},
                     {6.5f, -9.5f, 1.3f, 0.9f},  {-3.0f, -13.0f, 1.0f, 1.1f}, {3.5f, 14.5f, 1.1f, 0.8f}};
    for (const auto& b : ballSpots) {
        GameObject& ball = e.createObject("MenuBall", &balls.transform());
        ball.transform().setLocalPosition({b.x, b.y, 0.0f});
        ball.transform().setLocalScale(b.size);
        auto& sr = ball.addComponent<engine::SpriteRenderer>();
        sr.sprite = e.sprites().find("Particle");
        sr.color = Palette::white.withAlpha(0.12f);
        // One step above the pattern layer, so the balls show in front of the pattern but stay
        // behind whatever is sorted higher.
        sr.sortingOrder = SortingLayers::order(SortingLayers::Pattern) + 1;
        auto& wiggle = ball.addComponent<AnimatedWiggle>();
        wiggle.radius = {0.8f, 0.6f};
        wiggle.speed = b.speed;
    }
    // The balls are world objects and not children of the menu, so showing or hiding the menu does
    // not affect them. They start inactive and are switched through the menuBalls pointer that
    // addMainMenuLogic sets.
    balls.setActive(false);

    ui::RectTransform& root = ui::createElement(e, "MainMenu", canvas.transform());
    root.stretch();
    Transform& r = root.transform();

    ui::Label& hop = text(e, "TitleFirstWord", r, "HOP", 210.0f, Palette::white, true);
    place(rt(hop), ui::Anchor::Top, 0.0f, -100.0f, 900.0f, 220.0f);
    ui::Label& lark = text(e, "TitleSecondWord", r, "LARK", 210.0f, Palette::accent, true);
    place(rt(lark), ui::Anchor::Top, 0.0f, -340.0f, 900.0f, 220.0f);

    // Lifetime statistics.
    ui::Image& stats = ui::createPanel(e, "LatestStats", r, kCard, kCorner);
    place(rt(stats), ui::Anchor::Center, 0.0f, 40.0f, 880.0f, 600.0f);
    stats.gameObject().addComponent<ui::CanvasGroup>();
    auto& statsPopup = stats.gameObject().addComponent<ScaleAnimationPopup>();
    statsPopup.timeUntilAppears = 0.1f;
    // The names serve as lookup keys in addMainMenuLogic, where each of these rows has to be
    // present; the keys select the caption's text. A rename has to be made in both places, and a
    // change in the number of rows also affects the array and the loop below.
    const struct {
        const char* name;
        const char* key;
    } rows[] = {{"HighScore", "Best"},
                {"TotalPlayTime", "TotalPlayTime"},
                {"FarthestLeap", "FarthestLeap"},
                {"HighestMultiplier", "HighestMultiplier"},
                {"HighestPhase", "HighestPhase"},
                {"Achievements", "Achievements"},
                {"Medals", "Medals"}};
    ui::Label* values[7] = {};
    for (int i = 0; i < 7; ++i) {
        ui::RectTransform& row = ui::createElement(e, rows[i].name, stats.transform());
        // Rows are 77 apart and start 30 below the panel's top. The seventh, i = 6, starts at -492
        // and ends at -569, inside the panel's height of 600. An eighth would need a taller panel
        // or lower rows.
        place(row, ui::Anchor::Top, 0.0f, -30.0f - 77.0f * static_cast<float>(i), 800.0f, 77.0f);
        ui::Label& caption = localized(e, "Caption", row.transform(), rows[i].key, 54.0f, kSoft);
        caption.hAlign = ui::HAlign::Left;
        // The caption takes 0 to 470 of the 800 wide row and the value 480 to 800, so neither can
        // run into the other; long texts shrink instead.
        rt(caption).stretch(0.0f, 6.0f, 330.0f, 6.0f);
        ui::Label& value =
            text(e, "Value", row.transform(), "", 56.0f, i == 0 ? Palette::gold : Palette::white, true);
        value.hAlign = ui::HAlign::Right;
        rt(value).stretch(480.0f, 6.0f, 0.0f, 6.0f);
        values[i] = &value;
    }
    stats.gameObject().setActive(false);
    // Centred on the same point as the statistics, which start inactive, so the spinner holds
    // their place until they are shown.
    GameObject& loadingIcon = spinner(e, "LoadingIcon", r, 120.0f);
    place(rt(loadingIcon), ui::Anchor::Center, 0.0f, 40.0f, 120.0f, 120.0f);

    // Play, and the choice of mode that replaces it.
    ui::Button& play = textButton(e, "PlayButton", r, "Play", 110.0f, true);
    place(rt(play), ui::Anchor::Center, 0.0f, -420.0f, 620.0f, 210.0f);
    auto& playPulse = play.gameObject().addComponent<AnimatedScaleButton>();
    playPulse.scaleAmmount = 0.035f;
    playPulse.scaleSpeed = 0.07f;

    ui::RectTransform& modes = ui::createElement(e, "GameModeButtons", r);
    // The block reaches from 380 down to -540. That covers the statistics, 340 to -260, and the
    // play button, -315 to -525, so these are not meant to be visible together with it.
    place(modes, ui::Anchor::Center, 0.0f, -80.0f, 900.0f, 920.0f);
    modes.gameObject().addComponent<ui::CanvasGroup>();
    modes.gameObject().addComponent<ScaleAnimationPopup>().timeUntilAppears = 0.15f;
    ui::Button& classic = textButton(e, "ClassicButton", modes.transform(), "Classic", 96.0f, true);
    place(rt(classic), ui::Anchor::Top, 0.0f, 0.0f, 900.0f, 220.0f);

    ui::Button& daily =
        ui::createButton(e, "DailyChallengeButton", modes.transform(), "", 0.0f, Palette::white, kCorner);
    // Inside the block the classic button ends at -220, this card spans -260 to -700, and the back
    // button spans -760 to -910, just within the height of 920.
    place(rt(daily), ui::Anchor::Top, 0.0f, -260.0f, 900.0f, 440.0f);
    daily.normalColor = Color::hex(0x4b4bb4);
    daily.pressedScale = 0.97f;
    // A group on the card lets its whole content be dimmed at once. The two notices below are
    // children of the block instead and are not touched by it.
    daily.gameObject().addComponent<ui::CanvasGroup>();
    auto& dailyPulse = daily.gameObject().addComponent<AnimatedScaleButton>();
    dailyPulse.scaleAmmount = 0.02f;
    dailyPulse.scaleSpeed = 0.05f;
    Transform& d = daily.transform();
    localized(e, "DailyTitle", d, "Daily", 76.0f, Palette::white, true)
        .getComponent<ui::RectTransform>()
        ->anchor(ui::Anchor::Top)
        .at(0.0f, -30.0f)
        .size(820.0f, 100.0f);
    ui::Label& number = text(e, "TournamentNumber", d, "", 48.0f, kSoft);
    place(rt(number), ui::Anchor::Top, 0.0f, -130.0f, 820.0f, 60.0f);
    for (int i = 0; i < 3; ++i) {
        ui::Image& s = image(e, i == 0 ? "Star1" : i == 1 ? "Star2" : "Star3", d, "emptyStar");
        place(rt(s), ui::Anchor::Center, -120.0f + 120.0f * static_cast<float>(i), -10.0f, 100.0f, 100.0f);
    }
    ui::Label& countdown = text(e, "Countdown", d, "", 52.0f, Palette::white, true);
    place(rt(countdown), ui::Anchor::Bottom, 0.0f, 28.0f, 820.0f, 64.0f);
    // The caption travels with the countdown it introduces.
    ui::Label& countdownCaption =
        localized(e, "NextTournament", countdown.transform(), "NextTournament", 40.0f, kSoft);
    // As a child of the countdown it is placed relative to it: its top is 62 above the countdown's
    // top and it is 56 high, so it ends 6 units above the digits.
    place(rt(countdownCaption), ui::Anchor::Top, 0.0f, 62.0f, 820.0f, 56.0f);
    // The notices sit over the greyed card, outside its group, so that they stay at full strength.
    ui::Label& offline =
        localized(e, "TournamentOffline", modes.transform(), "TournamentOffline", 50.0f, Palette::gold, true);
    // Measured from the block and not from the card: -440 to -520 lies within the card's -260 to
    // -700. The other notice, at -560 to -680, sits below this one, so moving the card means
    // moving both.
    place(rt(offline), ui::Anchor::Top, 0.0f, -440.0f, 820.0f, 80.0f);
    auto& offlinePulse = offline.gameObject().addComponent<AnimatedScaleButton>();
    offlinePulse.loop = false;
    offlinePulse.scaleAmmount = 0.12f;
    offline.gameObject().setActive(false);
    ui::Label& locked =
        localized(e, "TournamentLocked", modes.transform(), "DailyLocked", 50.0f, Palette::gold, true);
    place(rt(locked), ui::Anchor::Top, 0.0f, -560.0f, 820.0f, 120.0f);
    // text() turned wrapping off; this notice may take two lines, for which its box is 120 high
    // instead of 80.
    locked.wrap = true;
    auto& lockedPulse = locked.gameObject().addComponent<AnimatedScaleButton>();
    lockedPulse.loop = false;
    lockedPulse.scaleAmmount = 0.12f;
    locked.gameObject().setActive(false);

    ui::Button& home = textButton(e, "HomeButton", modes.transform(), "Back", 60.0f, false);
    place(rt(home), ui::Anchor::Top, 0.0f, -760.0f, 420.0f, 150.0f);
    modes.gameObject().setActive(false);

    ui::Button& settings = iconButton(e, "SettingsButton", r, "GearIcon", 140.0f);
    place(rt(settings), ui::Anchor::TopRight, -40.0f, -40.0f, 140.0f, 140.0f);

    // Dialogs of the menu.
    ui::Image& quitCard = dialog(e, "QuitGameDialog", r, 820.0f, 480.0f);
    paragraph(e, "Message", quitCard.transform(), "QuitQuestion", 76.0f)
        .getComponent<ui::RectTransform>()
        ->stretch(50, 200, 50, 50);
    ui::Button& yes = textButton(e, "YesButton", quitCard.transform(), "Yes", 64.0f, false);
    // The buttons are 340 wide and centred at -190 and 190, which leaves 40 between them. No is
    // the one in the primary style, so staying in the game is the highlighted choice.
    place(rt(yes), ui::Anchor::Bottom, -190.0f, 50.0f, 340.0f, 140.0f);
    ui::Button& no = textButton(e, "NoButton", quitCard.transform(), "No", 64.0f, true);
    place(rt(no), ui::Anchor::Bottom, 190.0f, 50.0f, 340.0f, 140.0f);
    GameObject& quitDialog = quitCard.transform().parent()->gameObject();
    quitDialog.setActive(false);

    // A notice without buttons, so the player cannot dismiss it. addMainMenuLogic looks it up
    // under exactly this spelling.
    ui::Image& closingCard = dialog(e, "QuttingApp", r, 700.0f, 260.0f);
    localized(e, "Message", closingCard.transform(), "Closing", 72.0f, Palette::white, true)
        .getComponent<ui::RectTransform>()
        ->stretch(40, 30, 40, 30);
    GameObject& closing = closingCard.transform().parent()->gameObject();
    closing.setActive(false);

    ui::Image& errorCard = dialog(e, "PlayFabError", r, 820.0f, 520.0f);
    paragraph(e, "Message", errorCard.transform(), "LeaderboardError", 60.0f)
        .getComponent<ui::RectTransform>()
        ->stretch(50, 200, 50, 50);
    ui::Button& errorOk = textButton(e, "OkButton", errorCard.transform(), "OK", 64.0f, true);
    place(rt(errorOk), ui::Anchor::Bottom, 0.0f, 50.0f, 400.0f, 140.0f);
    GameObject& error = errorCard.transform().parent()->gameObject();
    error.setActive(false);

    GameObject& menu = root.gameObject();
    // MainMenuLogic is not on the menu yet at this point. The listeners look for it only when
    // clicked, so they start to work once addMainMenuLogic has added it to the same object.
    onClick<MainMenuLogic>(play, menu, [](MainMenuLogic& m) { m.PlayClicked(); });
    onClick<MainMenuLogic>(classic, menu, [](MainMenuLogic& m) { m.PlayEndlessClicked(); });
    onClick<MainMenuLogic>(daily, menu, [](MainMenuLogic& m) { m.PlayDailyChallengeClicked(); });
    onClick<MainMenuLogic>(home, menu, [](MainMenuLogic& m) { m.OnHomePressed(); });
    onClick<MainMenuLogic>(yes, menu, [](MainMenuLogic& m) { m.OnQuitPressed(); });
    onClick<MainMenuLogic>(no, menu, [](MainMenuLogic& m) { m.OnQuitCancel(); });
    onClick<MainMenuLogic>(errorOk, menu, [](MainMenuLogic& m) { m.PlayFabErrorDismiss(); });
    Engine* engine = &e;
    // The settings panel is a child of the canvas, not of the menu, and may be inactive or built
    // later. It is therefore searched for at the click and opened through its own logic; without a
    // panel nothing happens.
    settings.addListener([engine] {
        if (GameObject* s = engine->findIncludingInactive("SettingsMenu"))
            if (auto* logic = s->getComponent<SettingsMenuLogic>()) logic->OnSettingsButtonPressed();
    });
    (void)values;
    return menu;
}

// Adds the logic to the tree made by buildMainMenu and fills its pointers by name. It needs only
// the root and relies on the names given there; a name that is not found mostly leaves a null
// pointer, but the statistics rows have to exist.
void addMainMenuLogic(Engine& e, GameObject& root) {
    auto& m = root.addComponent<MainMenuLogic>();
    m.TitleFirstWord = descendant(root, "TitleFirstWord");
    m.TitleSecondWord = descendant(root, "TitleSecondWord");
    // Both pointers refer to the same button, so a change made through one is seen through the
    // other.
    m.playButton = m.mainPlayButton = descendant(root, "PlayButton");
    m.gameModeButtons = descendant(root, "GameModeButtons");
    m.dailyChallengeButton = descendant(root, "DailyChallengeButton");
    if (m.dailyChallengeButton != nullptr) {
        // The search starts at the card, so that it cannot pick up stars with the same names
        // elsewhere in the menu.
        m.star1 = part<ui::Image>(*m.dailyChallengeButton, "Star1");
        m.star2 = part<ui::Image>(*m.dailyChallengeButton, "Star2");
        m.star3 = part<ui::Image>(*m.dailyChallengeButton, "Star3");
    }
    m.TournamentNumber = part<ui::Label>(root, "TournamentNumber");
    m.Countdown = part<ui::Label>(root, "Countdown");
    m.TournamentLocked = descendant(root, "TournamentLocked");
    m.TournamentOffline = descendant(root, "TournamentOffline");
    m.LatestStats = descendant(root, "LatestStats");
    m.loadingIcon = descendant(root, "LoadingIcon");
    if (m.LatestStats != nullptr) {
        // Finds the row first and then the label inside it. Each of the rows has a child called
        // "Value", so a search from LatestStats would return the first row's label every time. The
        // row is dereferenced directly, so the name passed in must be one from the table in
        // buildMainMenu.
        auto value = [&](const char* row) {
            return part<ui::Label>(*descendant(*m.LatestStats, row), "Value");
        };
        m.highScoreText = value("HighScore");
        m.totalPlayTimeText = value("TotalPlayTime");
        m.farthestLeapText = value("FarthestLeap");
        m.highestMultiplier = value("HighestMultiplier");
        m.furthestPhase = value("HighestPhase");
        m.achievementPercentage = value("Achievements");
        m.totalMedalsEarned = value("Medals");
    }
    m.QuitGameDialog = descendant(root, "QuitGameDialog");
    m.QuttingApp = descendant(root, "QuttingApp");
    m.PlayFabError = descendant(root, "PlayFabError");
    // The balls lie outside the menu's tree, so descendant cannot reach them, and they start
    // inactive, so the engine search has to include inactive objects.
    m.menuBalls = e.findIncludingInactive("MenuBalls");
    m.menuRoot = &root;
}
