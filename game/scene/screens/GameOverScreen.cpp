/*
 * Builds the game over screen as one tree of widgets under a holder: the score panel with its
 * statistics rows, the restart button, the bottom row of buttons, two message dialogs and the
 * daily reward. The widgets come first, with placeholder texts, and the parts that depend on how
 * the run ended start switched off. GameOverMenuLogic, added to the holder last, receives pointers
 * to these widgets and is what the rest of the game works through. Clicks go back to that
 * component by way of the holder, except for the daily-unlocked dialog, whose button closes it
 * directly.
 */
#include "game/scene/InterfaceScene.h"
#include "game/scene/screens/ScreenKit.h"

#include "engine/ui/Canvas.h"
#include "game/core/ExtensionMethods.h"
#include "game/core/GameManager.h"
#include "game/services/GameServices.h"
#include "game/ui/AnimatedButtons.h"
#include "game/ui/GameOverMenuLogic.h"
#include "game/ui/LocalizedText.h"

using namespace screenkit;

// Game over
// ----------------------------------------------------------------------------------------------------

namespace {

// The field stays where the run ended, zoomed in and busy: dimmed well down, the screen's rows and icons
// stand out from its obstacles.
constexpr Color kFieldDim = Color::hex(0x07070f, 0.78f);

// A statistics row: a caption on the left and, when given, a value on the right.
GameObject& statRow(Engine& e, const char* name, Transform& parent, const char* key, ui::Label** value) {
    // The rows made here share one position at the top of their parent, so whoever shows several
    // of them must also spread them out.
    ui::RectTransform& row = ui::createElement(e, name, parent);
    place(row, ui::Anchor::Top, 0.0f, 0.0f, 820.0f, 75.0f);
    ui::Label& caption = localized(e, "Caption", row.transform(), key, 48.0f);
    caption.hAlign = ui::HAlign::Left;
    // With a value the caption ends 300 short of the right edge: in a row 820 wide it covers 20 to
    // 520, and the value below covers 540 to 800, so the two never touch. Without a value the
    // caption runs on to 800.
    rt(caption).stretch(20.0f, 6.0f, value != nullptr ? 300.0f : 20.0f, 6.0f);
    // The label is handed back through the pointer, which is left untouched when the caller passes
    // null.
    if (value != nullptr) {
        *value = &text(e, "Value", row.transform(), "", 48.0f, Palette::gold, true);
        (*value)->hAlign = ui::HAlign::Right;
        rt(**value).stretch(540.0f, 6.0f, 20.0f, 6.0f);
    }
    // Rows start hidden, so a statistic that does not apply to a run needs no work to keep it
    // away.
    row.gameObject().setActive(false);
    return row.gameObject();
}

} // namespace

void buildGameOverScreen(Engine& e, ui::Canvas& canvas) {
    // The holder itself stays active; the screen and the dialogs are its children and can be shown
    // or hidden independently of each other.
    ui::RectTransform& holder = ui::createElement(e, "GameOverMenu", canvas.transform());
    holder.stretch();
    ui::Image& screen = ui::createPanel(e, "GameOverScreen", holder.transform(), kFieldDim);
    rt(screen).stretch();
    // The group sits on the screen's own object, so it covers the panel and the buttons but not
    // the dialogs, which hang from the holder.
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
    // The panel's 520 units are used up from the top: title 40 to 150, score 150 to 380, best
    // score 400 to 480. A taller line here pushes into the next one.
    ui::Label& score = text(e, "GameOverScore", panel.transform(), "0", 220.0f, Palette::white, true);
    place(rt(score), ui::Anchor::Top, 0.0f, -150.0f, 800.0f, 230.0f);
    auto& pulse = score.gameObject().addComponent<AnimatedScaleButton>();
    pulse.scaleAmmount = 0.03f;
    pulse.scaleSpeed = 0.06f;
    ui::Label& bestCaption = localized(e, "BestCaption", panel.transform(), "Best", 56.0f, kSoft);
    // The caption is aligned right and the number left, so they meet at the panel's middle: the
    // caption's box ends 10 left of it and the number's starts 10 right of it, whatever the length
    // of either text.
    bestCaption.hAlign = ui::HAlign::Right;
    place(rt(bestCaption), ui::Anchor::Top, -200.0f, -400.0f, 380.0f, 80.0f);
    ui::Label& best = text(e, "GameOverHighestScore", panel.transform(), "0", 64.0f, Palette::gold, true);
    best.hAlign = ui::HAlign::Left;
    place(rt(best), ui::Anchor::Top, 200.0f, -400.0f, 380.0f, 80.0f);

    ui::Image& stats = ui::createPanel(e, "StatsPanel", panel.transform(), kRow, 40.0f);
    // Anchored to the panel's bottom edge but hung by its own top edge, the statistics panel
    // begins 25 below the card and grows downwards when it is made taller.
    rt(stats).anchor(ui::Anchor::Bottom).withPivot(ui::Anchor::Top).at(0.0f, -25.0f).size(880.0f, 100.0f);
    // statRow fills leap and mult; next is looked up afterwards, because that row has no value
    // label and shows its text in the caption.
    ui::Label *leap = nullptr, *mult = nullptr, *next = nullptr;
    GameObject& highScore = statRow(e, "HighScoreStat", stats.transform(), "NewBest", nullptr);
    ui::Image& medal = image(e, "MedalIcon", highScore.transform(), "filledStar");
    place(rt(medal), ui::Anchor::Right, -30.0f, 0.0f, 64.0f, 64.0f);
    GameObject& leapRow = statRow(e, "HighLeapStat", stats.transform(), "FarthestLeap", &leap);
    GameObject& multRow = statRow(e, "MultiplierStat", stats.transform(), "HighestMultiplier", &mult);
    GameObject& achievementRow = statRow(e, "AchievementStat", stats.transform(), "NewAchievement", nullptr);
    GameObject& nextRow = statRow(e, "NextChallengeStat", stats.transform(), "", nullptr);
    // The lookup goes by the child name that statRow gives its caption, so renaming it there
    // leaves this pointer null.
    next = part<ui::Label>(nextRow, "Caption");
    if (next != nullptr) {
        next->hAlign = ui::HAlign::Center;
        // The row has no fixed translation: its text is set through nextChallengeText, and an
        // empty key ties the label to no entry of the table.
        if (auto* lt = next->getComponent<LocalizedText>()) lt->key.clear();
    }

    // The restart button's lowest place (four rows, a wide screen) stays above the share button.
    ui::RectTransform& restartArea = ui::createElement(e, "RestartArea", screen.transform());
    // The area ends 370 above the screen's bottom and the button stands 120 above that, at 490.
    // The share button's centre is at 90 + 75 + 200 = 365 and its top at 440, which leaves 50
    // between them.
    restartArea.stretch(0.0f, 370.0f, 0.0f, 0.0f);
    ui::Button& restart = textButton(e, "RestartButton", restartArea.transform(), "Restart", 84.0f, true);
    place(rt(restart), ui::Anchor::Bottom, 0.0f, 120.0f, 600.0f, 190.0f);
    restart.gameObject().setActive(false);

    ui::RectTransform& buttons = ui::createElement(e, "Buttons", screen.transform());
    place(buttons, ui::Anchor::Bottom, 0.0f, 90.0f, 900.0f, 150.0f);
    // The last argument names the icon's child object; the same name is used further down to find
    // the image for buttonImage, so the two must change together.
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
    // The spinner has the share button's centre, so one can take the other's place without
    // anything moving; both start hidden.
    GameObject& shareSpinner =
        spinner(e, "LoadingScreenshotIcon", buttons.transform(), 90.0f, ui::Anchor::Center, 0.0f, 200.0f);
    shareSpinner.setActive(false);
    // The platform services behind these two need a sign-in: until then they are shown unusable. In the
    // daily tournament the leaderboard button opens the tournament's own board, which needs none.
    const bool signedIn = GameServices::current().isSignedIn();
    // For example, a player who is not signed in gets a working leaderboard button in the daily
    // tournament, while the achievements button stays unusable.
    boards.interactable = signedIn || GameManager::playingDaily;
    achievements.interactable = signedIn;

    ui::Image& unlocked = dialog(e, "UnlockedDaily", holder.transform(), 820.0f, 520.0f);
    paragraph(e, "Message", unlocked.transform(), "DailyUnlocked", 76.0f)
        .getComponent<ui::RectTransform>()
        ->stretch(50, 200, 50, 50);
    ui::Button& unlockedOk = textButton(e, "OkButton", unlocked.transform(), "OK", 64.0f, true);
    place(rt(unlockedOk), ui::Anchor::Bottom, 0.0f, 50.0f, 400.0f, 140.0f);
    // dialog() returns the card, and the object to switch is its parent: hiding the card alone
    // would leave the parent on the screen.
    GameObject& unlockedRoot = unlocked.transform().parent()->gameObject();
    unlockedRoot.setActive(false);
    // The listener holds a weak reference, so a click that comes after the dialog is destroyed
    // does nothing instead of reaching a dead object.
    unlockedOk.addListener([ref = unlockedRoot.weak()] {
        if (GameObject* o = ref.get()) ExtensionMethods::DisableWithAnimation(o);
    });

    ui::Image& error = dialog(e, "PlayFabError", holder.transform(), 820.0f, 520.0f);
    paragraph(e, "Message", error.transform(), "LeaderboardError", 60.0f)
        .getComponent<ui::RectTransform>()
        ->stretch(50, 200, 50, 50);
    ui::Button& errorOk = textButton(e, "OkButton", error.transform(), "OK", 64.0f, true);
    place(rt(errorOk), ui::Anchor::Bottom, 0.0f, 50.0f, 400.0f, 140.0f);
    GameObject& errorRoot = error.transform().parent()->gameObject();
    errorRoot.setActive(false);

    // The star reward of the daily tournament, over the screen (which waits, unseen, below it).
    ui::Image& reward = ui::createPanel(e, "RewardMedalDialog", holder.transform(), kCard, kCorner);
    place(rt(reward), ui::Anchor::Center, 0.0f, -300.0f, 860.0f, 520.0f);
    auto& rewardGroup = reward.gameObject().addComponent<ui::CanvasGroup>();
    // The array is filled in two steps, the first two stars in the loop and the third after the
    // text, and must be complete before it is handed to the logic. The stars stand at -160, 0 and
    // 160.
    ui::Image* rewardStars[3];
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

    // The component lives on the holder and not on the screen it controls, so switching the screen
    // off does not switch off the logic or the dialogs. Its plain pointers lead to objects in the
    // holder's own tree.
    auto& logic = holder.gameObject().addComponent<GameOverMenuLogic>();
    logic.root = &screen.gameObject();
    logic.panel = &panel.gameObject();
    logic.GameOverPanelBG = &panel;
    logic.GameOverScore = &score;
    logic.GameOverHighestScore = &best;
    logic.leaderboardButton = &boards;
    logic.achievementButton = &achievements;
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
    // buttonImage is the icon inside the menu button, while quitImage further down is the whole
    // button object.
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
    GameObject& owner = holder.gameObject();
    // The clicks are bound by component type and owner, so the owner has to be the object that
    // carries GameOverMenuLogic.
    onClick<GameOverMenuLogic>(restart, owner, [](GameOverMenuLogic& g) { g.RestartClicked(); });
    onClick<GameOverMenuLogic>(menu, owner, [](GameOverMenuLogic& g) { g.OnQuitPressed(); });
    onClick<GameOverMenuLogic>(boards, owner, [](GameOverMenuLogic& g) { g.LeaderboardClicked(); });
    onClick<GameOverMenuLogic>(achievements, owner, [](GameOverMenuLogic& g) { g.AchievementClicked(); });
    onClick<GameOverMenuLogic>(errorOk, owner, [](GameOverMenuLogic& g) { g.PlayFabErrorDismiss(); });
}
