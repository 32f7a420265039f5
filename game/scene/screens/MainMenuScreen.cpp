/*
 * Builds the main menu's object tree and, in a second step, attaches the logic that drives it.
 * buildMainMenu creates the named panels and buttons under one stretched root, hides those that
 * start closed and wires the clicks; addMainMenuLogic later finds the same objects by name and
 * stores them in MainMenuLogic's fields. The names are the contract between the two functions, so
 * a rename has to be made in both. Clicks look the logic up when they happen, so the wiring can
 * precede the component.
 */
#include "game/scene/InterfaceScene.h"
#include "game/scene/screens/ScreenKit.h"

#include "engine/components/Rendering.h"
#include "engine/ui/Canvas.h"
#include "game/ui/AnimatedButtons.h"
#include "game/ui/MainMenuLogic.h"
#include "game/ui/PauseMenuLogic.h"
#include "game/ui/ScaleAnimationPopup.h"
#include "game/scene/SortingLayers.h"

using namespace screenkit;

// Main menu
// ----------------------------------------------------------------------------------------------------

GameObject& buildMainMenu(Engine& e, ui::Canvas& canvas) {
    // The root of what moves behind the menu, in the world (filled by the scene's decorations); the menu shows
    // and hides it with itself.
    e.createObject("MenuBalls").setActive(false);

    // The root fills the canvas, so children anchored to Top or BottomRight measure from the
    // canvas edges. y grows upwards, hence the negative offsets under a Top anchor.
    ui::RectTransform& root = ui::createElement(e, "MainMenu", canvas.transform());
    root.stretch();
    Transform& r = root.transform();

    ui::Label& hop = text(e, "TitleFirstWord", r, "HOP", 210.0f, Palette::white, true);
    // Under a Top anchor the offset places the box's top edge: the first word runs from 100 to 320
    // below the canvas top and the second starts at 340, 20 units lower.
    place(rt(hop), ui::Anchor::Top, 0.0f, -100.0f, 900.0f, 220.0f);
    ui::Label& lark = text(e, "TitleSecondWord", r, "LARK", 210.0f, Palette::accent, true);
    place(rt(lark), ui::Anchor::Top, 0.0f, -340.0f, 900.0f, 220.0f);

    // Lifetime statistics.
    ui::Image& stats = ui::createPanel(e, "LatestStats", r, kCard, kCorner);
    // Centred on y = 40, the card spans 340 down to -260. The loading spinner below shares that
    // centre and, unlike the card, is not hidden here.
    place(rt(stats), ui::Anchor::Center, 0.0f, 40.0f, 880.0f, 600.0f);
    stats.gameObject().addComponent<ui::CanvasGroup>();
    auto& statsPopup = stats.gameObject().addComponent<ScaleAnimationPopup>();
    statsPopup.timeUntilAppears = 0.1f;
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
        // The seven rows end at 30 + 7 * 77 = 569, inside the card's height of 600. An eighth
        // would end at 646 and spill out, so a new row needs a taller card as well as a larger
        // loop bound and array.
        place(row, ui::Anchor::Top, 0.0f, -30.0f - 77.0f * static_cast<float>(i), 800.0f, 77.0f);
        ui::Label& caption = localized(e, "Caption", row.transform(), rows[i].key, 54.0f, kSoft);
        caption.hAlign = ui::HAlign::Left;
        // stretch() takes insets in the order left, bottom, right, top. In the 800 wide row the
        // caption gets 800 - 330 = 470 units and the value, inset 480 from the left, gets 320,
        // which keeps 10 units between them.
        rt(caption).stretch(0.0f, 6.0f, 330.0f, 6.0f);
        // Empty until the logic writes to it. The same object name is used in all seven rows, so a
        // lookup has to go through the row first.
        ui::Label& value =
            text(e, "Value", row.transform(), "", 56.0f, i == 0 ? Palette::gold : Palette::white, true);
        value.hAlign = ui::HAlign::Right;
        rt(value).stretch(480.0f, 6.0f, 0.0f, 6.0f);
        values[i] = &value;
    }
    stats.gameObject().setActive(false);
    spinner(e, "LoadingIcon", r, 120.0f, ui::Anchor::Center, 0.0f, 40.0f);

    // Play, and the choice of mode that replaces it.
    ui::Button& play = textButton(e, "PlayButton", r, "Play", 110.0f, true);
    place(rt(play), ui::Anchor::Center, 0.0f, -420.0f, 620.0f, 210.0f);
    auto& playPulse = play.gameObject().addComponent<AnimatedScaleButton>();
    playPulse.scaleAmmount = 0.035f;
    playPulse.scaleSpeed = 0.07f;

    ui::RectTransform& modes = ui::createElement(e, "GameModeButtons", r);
    // Covers y from 380 down to -540, which takes in both the statistics card and the play button
    // (-315 to -525). It would overlap them if shown together, so it starts hidden.
    place(modes, ui::Anchor::Center, 0.0f, -80.0f, 900.0f, 920.0f);
    modes.gameObject().addComponent<ui::CanvasGroup>();
    modes.gameObject().addComponent<ScaleAnimationPopup>().timeUntilAppears = 0.15f;
    ui::Button& classic = textButton(e, "ClassicButton", modes.transform(), "Classic", 96.0f, true);
    place(rt(classic), ui::Anchor::Top, 0.0f, 0.0f, 900.0f, 220.0f);

    // Created without a caption of its own; the title, number, stars and countdown are separate
    // children, so each can be placed and filled by itself.
    ui::Button& daily =
        ui::createButton(e, "DailyChallengeButton", modes.transform(), "", 0.0f, Palette::white, kCorner);
    place(rt(daily), ui::Anchor::Top, 0.0f, -260.0f, 900.0f, 440.0f);
    daily.normalColor = Color::hex(0x4b4bb4);
    daily.pressedScale = 0.97f;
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
        // image() turns raycastTarget off, so a star does not take the press meant for the card
        // under it. The centres fall at -120, 0 and 120, leaving 20 units between stars 100 wide.
        ui::Image& s = image(e, i == 0 ? "Star1" : i == 1 ? "Star2" : "Star3", d, "emptyStar");
        place(rt(s), ui::Anchor::Center, -120.0f + 120.0f * static_cast<float>(i), -10.0f, 100.0f, 100.0f);
    }
    ui::Label& countdown = text(e, "Countdown", d, "", 52.0f, Palette::white, true);
    place(rt(countdown), ui::Anchor::Bottom, 0.0f, 28.0f, 820.0f, 64.0f);
    // The caption travels with the countdown it introduces.
    ui::Label& countdownCaption =
        localized(e, "NextTournament", countdown.transform(), "NextTournament", 40.0f, kSoft);
    // A positive offset from the countdown's top edge lifts the caption above it: the caption's
    // top is 62 over that edge and, being 56 high, its bottom stays 6 clear of the digits.
    place(rt(countdownCaption), ui::Anchor::Top, 0.0f, 62.0f, 820.0f, 56.0f);
    // The notices sit over the greyed card, outside its group, so that they stay at full strength.
    ui::Label& offline =
        localized(e, "TournamentOffline", modes.transform(), "TournamentOffline", 50.0f, Palette::gold, true);
    place(rt(offline), ui::Anchor::Top, 0.0f, -440.0f, 820.0f, 80.0f);
    auto& offlinePulse = offline.gameObject().addComponent<AnimatedScaleButton>();
    offlinePulse.loop = false;
    offlinePulse.scaleAmmount = 0.12f;
    offline.gameObject().setActive(false);
    ui::Label& locked =
        localized(e, "TournamentLocked", modes.transform(), "DailyLocked", 50.0f, Palette::gold, true);
    place(rt(locked), ui::Anchor::Top, 0.0f, -560.0f, 820.0f, 120.0f);
    // localized() builds on text(), which switches wrapping off, so this must come after the label
    // is created. The box is 120 high, against 80 for the offline notice, to hold a second line.
    locked.wrap = true;
    auto& lockedPulse = locked.gameObject().addComponent<AnimatedScaleButton>();
    lockedPulse.loop = false;
    lockedPulse.scaleAmmount = 0.12f;
    locked.gameObject().setActive(false);

    ui::Button& home = textButton(e, "HomeButton", modes.transform(), "Back", 60.0f, false);
    // The column adds up to 910 of the panel's 920 units: Classic ends at 220, the daily card runs
    // from 260 to 700 and this button from 760 to 910.
    place(rt(home), ui::Anchor::Top, 0.0f, -760.0f, 420.0f, 150.0f);
    modes.gameObject().setActive(false);

    ui::Button& settings = iconButton(e, "SettingsButton", r, "GearIcon", 140.0f);
    place(rt(settings), ui::Anchor::TopRight, -40.0f, -40.0f, 140.0f, 140.0f);
    // The game services' screens, in the corner opposite the skin button.
    ui::Button& achievements = iconButton(e, "MenuAchievementButton", r, "achievementIcon_android", 170.0f);
    place(rt(achievements), ui::Anchor::BottomRight, -60.0f, 75.0f, 170.0f, 170.0f);
    ui::Button& boards = iconButton(e, "MenuLeaderboardButton", r, "leaderboardIcon_android", 170.0f);
    place(rt(boards), ui::Anchor::BottomRight, -260.0f, 75.0f, 170.0f, 170.0f);

    // Dialogs of the menu.
    ui::Image& quitCard = dialog(e, "QuitGameDialog", r, 820.0f, 480.0f);
    // The bottom inset of 200 keeps the message above the buttons, whose top edge is at 50 + 140 =
    // 190.
    paragraph(e, "Message", quitCard.transform(), "QuitQuestion", 76.0f)
        .getComponent<ui::RectTransform>()
        ->stretch(50, 200, 50, 50);
    ui::Button& yes = textButton(e, "YesButton", quitCard.transform(), "Yes", 64.0f, false);
    // The two buttons are 340 wide and centred at -190 and 190, so they span -360 to -20 and 20 to
    // 360, with 40 units between them.
    place(rt(yes), ui::Anchor::Bottom, -190.0f, 50.0f, 340.0f, 140.0f);
    ui::Button& no = textButton(e, "NoButton", quitCard.transform(), "No", 64.0f, true);
    place(rt(no), ui::Anchor::Bottom, 190.0f, 50.0f, 340.0f, 140.0f);
    // dialog() returns the card but gives the dialog's name to the dim layer, the card's parent.
    // That parent is what must be hidden; hiding the card alone would leave the screen dimmed.
    GameObject& quitDialog = quitCard.transform().parent()->gameObject();
    quitDialog.setActive(false);

    // Has no button, so nothing inside this dialog can dismiss it.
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
    // onClick() holds the menu weakly and fetches MainMenuLogic on each click. Until
    // addMainMenuLogic has run on this object, these buttons do nothing.
    onClick<MainMenuLogic>(play, menu, [](MainMenuLogic& m) { m.PlayClicked(); });
    onClick<MainMenuLogic>(classic, menu, [](MainMenuLogic& m) { m.PlayEndlessClicked(); });
    onClick<MainMenuLogic>(daily, menu, [](MainMenuLogic& m) { m.PlayDailyChallengeClicked(); });
    onClick<MainMenuLogic>(home, menu, [](MainMenuLogic& m) { m.OnHomePressed(); });
    onClick<MainMenuLogic>(yes, menu, [](MainMenuLogic& m) { m.OnQuitPressed(); });
    onClick<MainMenuLogic>(no, menu, [](MainMenuLogic& m) { m.OnQuitCancel(); });
    onClick<MainMenuLogic>(errorOk, menu, [](MainMenuLogic& m) { m.PlayFabErrorDismiss(); });
    onClick<MainMenuLogic>(achievements, menu, [](MainMenuLogic& m) { m.AchievementButtonClicked(); });
    onClick<MainMenuLogic>(boards, menu, [](MainMenuLogic& m) { m.LeaderboardButtonClicked(); });
    Engine* engine = &e;
    // The settings panel comes from another builder, so it is found by name at click time and the
    // order of the builders does not matter here. The search includes inactive objects because the
    // panel may be closed; if it or its logic is absent, the click is ignored.
    settings.addListener([engine] {
        if (GameObject* s = engine->findIncludingInactive("SettingsMenu"))
            if (auto* logic = s->getComponent<SettingsMenuLogic>()) logic->OnSettingsButtonPressed();
    });
    (void)values;
    return menu;
}

// Expects the object returned by buildMainMenu. descendant() does not test whether an object is
// active, so the panels hidden during building are found too; a name that is not found leaves its
// field null.
void addMainMenuLogic(Engine& e, GameObject& root) {
    auto& m = root.addComponent<MainMenuLogic>();
    m.TitleFirstWord = descendant(root, "TitleFirstWord");
    m.TitleSecondWord = descendant(root, "TitleSecondWord");
    // Both fields refer to the same object, so a change made through one is seen through the
    // other.
    m.playButton = m.mainPlayButton = descendant(root, "PlayButton");
    m.gameModeButtons = descendant(root, "GameModeButtons");
    m.dailyChallengeButton = descendant(root, "DailyChallengeButton");
    // part() takes its root by reference, so the card must be known to exist before it is
    // dereferenced.
    if (m.dailyChallengeButton != nullptr) {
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
        // Finds the row first and then its Value label. Searching the whole card for Value would
        // stop at the first row and give every field the high score's label. The names passed in
        // must match the rows table in buildMainMenu.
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
    // These names belong to the dim layers, so switching one of these objects on or off takes its
    // card along.
    m.QuitGameDialog = descendant(root, "QuitGameDialog");
    m.QuttingApp = descendant(root, "QuttingApp");
    m.PlayFabError = descendant(root, "PlayFabError");
    // Lives in the world and not under the menu root, so descendant() cannot reach it. It was
    // created inactive, which is why the lookup has to include inactive objects.
    m.menuBalls = e.findIncludingInactive("MenuBalls");
    m.menuRoot = &root;
}
