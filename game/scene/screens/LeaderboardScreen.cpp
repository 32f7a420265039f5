// The tournament leaderboard's scene. The panel is laid out in the list's own units (rows 65 apart, a
// window 450 tall) and scaled up to the canvas, so the view's scrolling numbers read as they do in the
// view's component.
#include "game/scene/LeaderboardScene.h"

#include "engine/core/Engine.h"
#include "engine/ui/Build.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "game/daily/LeaderboardViewManager.h"
#include "game/scene/Sprites.h"
#include "game/scene/screens/ScreenKit.h"
#include "game/ui/AnimatedButtons.h"
#include "game/ui/DialogAnimation.h"
#include "game/ui/LocalizedText.h"

using namespace screenkit;

namespace {

constexpr Color kPanel = Color::hex(0x17172e);
// White at low opacity, so a row is a lighter band of whatever lies behind it.
constexpr Color kRowShade = Color::hex(0xffffff, 0.08f);
// The panel's design units to canvas units.
constexpr float kScale = 2.0f;
// Scaled by kScale, the panel takes 1040 by 1800 canvas units.
constexpr float kWidth = 520.0f;
constexpr float kHeight = 900.0f;
// The list's top edge, measured from the panel's top. With a window 450 tall the list ends at 685,
// and the close button starts at 900 - 40 - 76 = 784.
constexpr float kListTop = -235.0f;

// Connects a button to a method of the view. The listener keeps a weak reference, so a click after
// the view is gone is ignored; the callable is copied into the listener and must not hold
// references to the builder's locals.
template <typename F> void onViewClick(ui::Button& b, LeaderboardViewManager& view, F call) {
    auto ref = view.weakAs<LeaderboardViewManager>();
    b.addListener([ref, call] {
        if (LeaderboardViewManager* v = ref.get()) call(*v);
    });
}

// Declared ahead because entryTemplate uses it before its definition.
ui::Button& smallButton(Engine& e, const char* name, Transform& parent, const std::string& caption, float fontSize,
                        Color color, Color textColor);

// One row of the list: background, name, score, rank, and the button that plays the row's run (in that
// child order; the button is shown on the rows whose runs can be watched).
GameObject& entryTemplate(Engine& e, Transform* parent) {
    // The parent is dereferenced at once, so the caller must pass a real one.
    ui::RectTransform& row = ui::createElement(e, "Entry", *parent);
    // Hung by its top edge at the top of the list; the view moves the row to its place. At 60 tall
    // and 65 apart, rows keep a gap of 5.
    row.anchor(ui::Anchor::Top).withPivot({0.5f, 1.0f}).at(0.0f, 0.0f).size(kWidth - 20.0f, 60.0f);
    ui::Image& bg = ui::createPanel(e, "Background", row.transform(), kRowShade, 12.0f);
    // The shade is decoration and must not catch touches meant for what lies around it.
    bg.raycastTarget = false;
    rt(bg).stretch();
    ui::Label& name = text(e, "Name", row.transform(), "", 28.0f);
    name.hAlign = ui::HAlign::Left;
    // Across the 500 units of a row the rank takes 12 to 70, the name starts at 78 and the score
    // takes 372 to 482.
    place(rt(name), ui::Anchor::Left, 78.0f, 0.0f, 300.0f, 40.0f);
    ui::Label& score = text(e, "Score", row.transform(), "", 28.0f, Palette::white, true);
    score.hAlign = ui::HAlign::Right;
    place(rt(score), ui::Anchor::Right, -18.0f, 0.0f, 110.0f, 40.0f);
    ui::Label& rank = text(e, "Rank", row.transform(), "", 26.0f, kSoft);
    place(rt(rank), ui::Anchor::Left, 12.0f, 0.0f, 58.0f, 40.0f);
    ui::Button& watch = smallButton(e, "Watch", row.transform(), "\u25B6", 24.0f, kGhost, Palette::white);
    // The button's right edge is at 360, 12 short of the score.
    place(rt(watch), ui::Anchor::Right, -140.0f, 0.0f, 52.0f, 44.0f);
    watch.gameObject().setActive(false);
    return row.gameObject();
}

ui::Button& smallButton(Engine& e, const char* name, Transform& parent, const std::string& caption, float fontSize,
                        Color color, Color textColor) {
    ui::Button& b = ui::createButton(e, name, parent, caption, fontSize, color, 22.0f, textColor);
    b.pressedScale = 0.95f;
    return b;
}

} // namespace

// Builds the view on a canvas of its own, with the panel parked out of sight. The view component
// is created early, but most of its fields are filled at the end, when the widgets they point to
// exist; the clicks are connected after that.
void buildLeaderboardView(Engine& e) {
    ui::Canvas& canvas = ui::createCanvas(e, LeaderboardViewManager::kSceneName);
    GameObject& root = canvas.gameObject();
    // The consent popup, at 5000, still comes above this.
    canvas.sortingOrder = 3000; // over every screen of the game scene

    // The dim layer takes every touch, so nothing of the game beneath reacts while the view is open.
    ui::Image& dim = ui::createPanel(e, "Dim", canvas.transform(), kDim);
    rt(dim).stretch();

    ui::RectTransform& slider = ui::createElement(e, "CanvasPanel", canvas.transform());
    slider.stretch();
    // The start position, below the visible area: the panel reaches 900 above its centre, so its
    // top is 1000 below the middle of the canvas, out of sight on a canvas up to 2000 tall. The
    // view brings it in through canvasPanel.
    slider.setAnchoredPosition({0.0f, -1900.0f});
    ui::Image& panel = ui::createPanel(e, "Panel", slider.transform(), kPanel, 24.0f);
    place(rt(panel), ui::Anchor::Center, 0.0f, 0.0f, kWidth, kHeight);
    // The scale is on the panel and not on the slider, so the slider's positions remain in canvas
    // units while everything inside the panel is in design units.
    panel.transform().setLocalScale({kScale, kScale, 1.0f});
    Transform& p = panel.transform();

    auto& view = root.addComponent<LeaderboardViewManager>();
    view.canvasPanel = &slider;

    // Title and the tournament's date between the paging arrows.
    place(rt(localized(e, "Title", p, "Daily", 40.0f, Palette::gold, true)), ui::Anchor::Top, 0.0f, -24.0f, 440.0f,
          52.0f);
    ui::Label& date = text(e, "TournamentID", p, "", 30.0f, kSoft);
    place(rt(date), ui::Anchor::Top, 0.0f, -84.0f, 260.0f, 40.0f);
    ui::Button& left = smallButton(e, "LeftButton", p, "<", 34.0f, kGhost, Palette::white);
    place(rt(left), ui::Anchor::Top, -170.0f, -80.0f, 64.0f, 50.0f);
    ui::Button& right = smallButton(e, "RightButton", p, ">", 34.0f, kGhost, Palette::white);
    place(rt(right), ui::Anchor::Top, 170.0f, -80.0f, 64.0f, 50.0f);
    // Paging to the right starts hidden and is left to the view to offer.
    right.gameObject().setActive(false);

    // The fixed own row: rank, the name field, score.
    ui::Image& own = ui::createPanel(e, "PlayerEntry", p, Color{0.2f, 0.2f, 0.2f, 1.0f}, 14.0f);
    place(rt(own), ui::Anchor::Top, 0.0f, -140.0f, kWidth - 20.0f, 64.0f);
    // The dashes stand for a rank that is not known yet.
    ui::Label& ownRank = text(e, "PlayerRank", own.transform(), "--", 28.0f, Palette::white, true);
    place(rt(ownRank), ui::Anchor::Left, 12.0f, 0.0f, 58.0f, 44.0f);
    ui::Label& ownScore = text(e, "PlayerScore", own.transform(), " ", 30.0f, Palette::white, true);
    ownScore.hAlign = ui::HAlign::Right;
    place(rt(ownScore), ui::Anchor::Right, -18.0f, 0.0f, 110.0f, 44.0f);
    // The name field is a button without a caption: the button gives it a background and the tap,
    // and the InputField added below does the editing.
    ui::Button& field = smallButton(e, "NameField", own.transform(), "", 0.0f, Color::hex(0x000000, 0.25f),
                                    Palette::white);
    place(rt(field), ui::Anchor::Left, 76.0f, 0.0f, 290.0f, 48.0f);
    ui::Label& ownName = text(e, "PlayerName", field.transform(), "", 28.0f);
    ownName.hAlign = ui::HAlign::Left;
    rt(ownName).stretch(10.0f, 0.0f, 10.0f, 0.0f);
    ui::Label& placeholder = localized(e, "PlaceholderText", field.transform(), "EnterYourName", 24.0f,
                                       Palette::white.withAlpha(0.45f));
    placeholder.hAlign = ui::HAlign::Left;
    // Same insets as the name, so the hint stands exactly where the typed text will appear.
    rt(placeholder).stretch(10.0f, 0.0f, 10.0f, 0.0f);
    auto& input = field.gameObject().addComponent<ui::InputField>();
    // The input writes into the same label that the view knows as PlayerName, so both see one
    // text.
    input.textComponent = &ownName;
    input.placeholder = &placeholder.gameObject();
    input.characterLimit = 25;
    // Tapping the field is what starts the editing; the weak reference covers a field that is
    // already destroyed.
    field.addListener([ref = input.weakAs<ui::InputField>()] {
        if (ui::InputField* f = ref.get()) f->activate();
    });
    // The own run, when the own row is not in the list (ranked below it).
    ui::Button& ownWatch = smallButton(e, "OwnWatch", own.transform(), "\u25B6", 24.0f, kGhost, Palette::white);
    place(rt(ownWatch), ui::Anchor::Right, -136.0f, 0.0f, 44.0f, 44.0f);
    ownWatch.gameObject().setActive(false);
    ui::Label& message = text(e, "NameMessage", p, "", 20.0f, Palette::warning);
    // The warning line lies above the list, which starts at 235, so showing it moves nothing.
    place(rt(message), ui::Anchor::Top, 0.0f, -196.0f, kWidth - 30.0f, 28.0f);
    message.gameObject().setActive(false);

    // The list: a clipping window with the rows hanging from its top.
    ui::RectTransform& window = ui::createElement(e, "ListWindow", p);
    window.anchor(ui::Anchor::Top).withPivot({0.5f, 1.0f}).at(0.0f, kListTop).size(kWidth,
                                                                                   LeaderboardViewManager::VIEW_HEIGHT);
    // Without clipping, rows scrolled past the window would be drawn over the own row and the
    // close button.
    window.clipChildren = true;
    // Scrolling concerns this inner element while the window stays put. The spinner and the
    // empty-list text are children of the window, so they do not move with the rows.
    ui::RectTransform& list = ui::createElement(e, "LeaderboardRows", window.transform());
    list.anchor(ui::Anchor::Top).withPivot({0.5f, 1.0f}).at(0.0f, 0.0f).size(kWidth, LeaderboardViewManager::VIEW_HEIGHT);
    GameObject& spin = spinner(e, "LoadIcon", window.transform(), 60.0f);
    ui::Label& none = localized(e, "NoScoresFound", window.transform(), "NoScoresYet", 28.0f, kSoft);
    place(rt(none), ui::Anchor::Center, 0.0f, 0.0f, 460.0f, 44.0f);
    none.gameObject().setActive(false);

    ui::Button& close = textButton(e, "CloseButton", p, "Back", 34.0f, true);
    place(rt(close), ui::Anchor::Bottom, 0.0f, 40.0f, 260.0f, 76.0f);

    // The network error: a dialog over the panel; dismissing it closes the view.
    ui::Image& card = dialog(e, "NetworkError", canvas.transform(), 820.0f, 520.0f);
    rt(paragraph(e, "Message", card.transform(), "LeaderboardError", 60.0f)).stretch(50, 200, 50, 50);
    ui::Button& ok = textButton(e, "OkButton", card.transform(), "OK", 64.0f, true);
    place(rt(ok), ui::Anchor::Bottom, 0.0f, 50.0f, 400.0f, 140.0f);
    // The card's parent is the dialog's root, and it is this object that NetworkError switches.
    GameObject& errorDim = card.transform().parent()->gameObject();
    errorDim.setActive(false);

    view.EntryList = &list.gameObject();
    // This is the function and not a finished object: the view calls it to build a row.
    view.EntryTemplate = entryTemplate;
    view.TournamentID = &date;
    view.PlayerRank = &ownRank;
    view.PlayerScore = &ownScore;
    view.PlayerName = &ownName;
    view.PlaceholderText = &placeholder;
    view.inputField = &input;
    view.NameMessage = &message;
    view.leftButton = &left.gameObject();
    view.rightButton = &right.gameObject();
    view.loadIcon = &spin;
    view.NoScoresFound = &none.gameObject();
    view.NetworkError = &errorDim;
    view.thisUserTopEntry = &own;
    view.PlayerEntry = &own.gameObject();
    view.ownWatchButton = &ownWatch.gameObject();
    view.listViewport = &window;

    // The view must be the component created above, since the helper takes its weak reference from
    // it.
    onViewClick(left, view, [](LeaderboardViewManager& v) { v.OnLeftArrowTapped(); });
    onViewClick(right, view, [](LeaderboardViewManager& v) { v.OnRightArrowTapped(); });
    onViewClick(close, view, [](LeaderboardViewManager& v) { v.onCloseView(); });
    onViewClick(ownWatch, view, [](LeaderboardViewManager& v) { v.watchOwnRun(); });
    onViewClick(ok, view, [](LeaderboardViewManager& v) { v.OnNetworkErrorDismiss(); });
}
