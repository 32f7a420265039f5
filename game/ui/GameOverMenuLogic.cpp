/*
 * Runs the end-of-run screen as a small sequence driven by events and by update. A final death
 * starts a short delay, after which either the star reward or the menu itself is set up; when the
 * reward's time ends, update sets up the menu. Setup fills in the texts, picks the statistic rows
 * and places them, leaving the panels flat and transparent, and update then opens and fades them
 * in. The group's alpha also decides when restart and quit respond, and pauseInput blocks the
 * buttons while a review prompt may be open.
 */
#include "game/ui/GameOverMenuLogic.h"

#include "game/daily/LeaderboardViewManager.h"
#include "game/services/SocialManager.h"
#include "game/ui/AchievementsMenuLogic.h"
#include "game/ui/PlatformScreens.h"
#include "game/daily/PlayFabManager.h"

#include "engine/components/Rendering.h"
#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "game/core/ExtensionMethods.h"
#include "game/core/GameManager.h"
#include "game/core/Player.h"
#include "game/core/SpriteManager.h"
#include "game/services/CloudVariables.h"
#include "game/services/Sharing.h"
#include "game/ui/AnimatedButtons.h"
#include "game/ui/InGameDisplay.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/SharingManager.h"

#include <algorithm>
#include <string>

using namespace GameEventType;

namespace {

// The helpers here accept null, so a scene object that was not wired up is skipped instead of
// being checked for at each call.
void show(engine::GameObject* o, bool on) {
    if (o != nullptr) o->setActive(on);
}

engine::ui::RectTransform* rectOf(engine::GameObject* o) {
    return o != nullptr ? o->getComponent<engine::ui::RectTransform>() : nullptr;
}

void setYScale(engine::GameObject* o, float y) {
    if (o == nullptr) return;
    engine::Vec3 s = o->transform().localScale();
    o->transform().setLocalScale({s.x, y, s.z});
}

float yScaleOf(engine::GameObject* o) {
    return o != nullptr ? o->transform().localScale().y : 0.0f;
}

engine::ui::Image* imageOf(engine::GameObject* o) {
    return o != nullptr ? o->getComponent<engine::ui::Image>() : nullptr;
}

} // namespace

void GameOverMenuLogic::awake() {
    auto life = weakLife();
    bus().subscribe<BackButtonPressed>(
        [this](const auto&) {
            // An achievements or leaderboards screen over this one takes the back key itself.
            if (!platformScreenShown(engine())) OnQuitPressed();
        },
        life);
    bus().subscribe<PlayerDiedEvent>([this](const auto& e) { OnPlayerDied(e); }, life);
    // Input stops as soon as a review dialog may appear. It resumes after a choice, or through the
    // attempt event below when the dialog is not certain to show.
    bus().subscribe<ReviewDialogWillBeAttempted>([this](const auto&) { pauseInput = true; }, life);
    bus().subscribe<ReviewDialogTriggeredAttempt>(
        [this](const ReviewDialogTriggeredAttempt& e) {
            if (e.viewGuaranteed) return; // stays blocked until the player answers
            // A first attempt keeps input blocked for another 0.75 seconds; later attempts release
            // it at once.
            if (e.wasFirstTime)
                startCoroutine(resumeInputLater(0.75f));
            else
                resume_input();
        },
        life);
    bus().subscribe<RateGameChoiceMade>([this](const auto&) { resume_input(); }, life);
    bus().subscribe<ShareButtonTapped>(
        [this](const auto&) {
            // The spinner takes the share button's place while the picture is made.
            // ScreenshotTaken removes the spinner but does not bring the button back.
            show(shareButton, false);
            show(loadingScreenshotIcon, true);
        },
        life);
    bus().subscribe<ScreenshotTaken>([this](const auto&) { show(loadingScreenshotIcon, false); }, life);
    if (root != nullptr) group_ = root->getComponent<engine::ui::CanvasGroup>();
    refreshSignInState();
    // Kept so that onDestroy unsubscribes from the same services object that issued the token.
    signInServices_ = &GameServices::current();
    signInToken_ = signInServices_->signedInChanged.subscribe([this](bool) { refreshSignInState(); });
    cloudLoads_.listen([this] {
        refreshSignInState();
        // The best shown follows the records the cloud copy brought.
        if (shown() && GameOverHighestScore != nullptr)
            GameOverHighestScore->text = std::to_string(GameManager::playingDaily
                                                            ? CloudVariables::HighestDailyModeScore.get()
                                                            : CloudVariables::HighestNormalModeScore.get());
    });
    if (player == nullptr)
        if (engine::GameObject* p = engine().find("Player")) player = p->getComponent<Player>();
    // Only the root is hidden. This component sits on another object, so it goes on receiving
    // events and updates, and update returns early while the root is inactive.
    show(root, false);
}

void GameOverMenuLogic::refreshSignInState() {
    const bool signedIn = GameServices::current().isSignedIn();
    if (leaderboardButton != nullptr) leaderboardButton->interactable = signedIn || GameManager::playingDaily;
    if (achievementButton != nullptr) achievementButton->interactable = signedIn;
}

// The sign-in callback captures this without a weakLife guard, so it must be removed before the
// component is destroyed.
void GameOverMenuLogic::onDestroy() {
    if (signInServices_ != nullptr) signInServices_->signedInChanged.unsubscribe(signInToken_);
    signInServices_ = nullptr;
}

bool GameOverMenuLogic::shown() const {
    return root != nullptr && root->activeSelf();
}

// Without a canvas group the screen counts as fully opaque when shown and fully transparent when
// hidden, so the input thresholds below still work.
float GameOverMenuLogic::opacity() const {
    return group_ != nullptr ? group_->alpha : (shown() ? 1.0f : 0.0f);
}

void GameOverMenuLogic::OnPlayerDied(const PlayerDiedEvent& e) {
    // A death that may be revived does not end the run, and the tutorial has no result to show.
    if (e.possibleRevival || GameManager::tutorialModeOn()) return;
    // Stored because the delayed setup later reads choseSkull from it.
    deathEvent = e;
    startCoroutine(openAfterDeath());
}

engine::Routine GameOverMenuLogic::openAfterDeath() {
    co_await engine::seconds(0.5f);
    // The reward needs both a star earned in this round and a medal held in the tournament;
    // otherwise the menu opens directly.
    if (player != nullptr && player->earnedStarThisRound() &&
        player->medalAchievedThisTournament() != Player::MedalType::NONE)
        InitializeMedalReward();
    else
        InitializeGameOverMenu();
}

engine::Routine GameOverMenuLogic::resumeInputLater(float seconds) {
    co_await engine::seconds(seconds);
    resume_input();
}

engine::Routine GameOverMenuLogic::shareLater() {
    co_await engine::seconds(0.1f);
    loadShareScreenshotOnHighScore();
}

// The root is activated although the menu below is not ready, because update does nothing while
// the root is inactive and the reward's countdown runs there.
void GameOverMenuLogic::InitializeMedalReward() {
    if (rewardMedalDialog != nullptr) rewardMedalDialog->gameObject().setActive(true);
    show(root, true);
    rewardDialogTime = 4.0f;
    rewardCollapsing_ = false;
    SpriteManager* sprites = SpriteManager::Instance();
    auto fill = [&](engine::ui::Image* s) {
        if (s != nullptr && sprites != nullptr) s->sprite = sprites->filledStar;
    };
    // The cast relies on the medal values being ordered from none at 0 up to 3, so the number
    // doubles as the count of stars to fill.
    const int held = player != nullptr ? static_cast<int>(player->medalAchievedThisTournament()) : 0;
    std::string text;
    if (held >= 3) {
        fill(star1), fill(star2), fill(star3);
        text = LocalizationManager::AllThreeStars;
    } else if (held == 2) {
        fill(star1), fill(star2);
        text = LocalizationManager::TwoStars;
    } else if (held == 1) {
        fill(star1);
        text = LocalizationManager::ASingleStar;
    }
    if (rewardText != nullptr) rewardText->text = text;
    // The screen below waits, unseen, until the reward has been shown.
    if (group_ != nullptr) group_->alpha = 0.0f;
}

// Called straight after a death or by update when the reward ends. It resets the fade and flattens
// both panels to zero height, which update then opens.
void GameOverMenuLogic::InitializeGameOverMenu() {
    show(root, true);
    if (group_ != nullptr) group_->alpha = 0.0f;
    if (panel != nullptr) panel->transform().setLocalScale({1.0f, 0.0f, 1.0f});
    if (StatsPanel != nullptr) StatsPanel->transform().setLocalScale({1.0f, 0.0f, 1.0f});
    // Choosing the skull lets the fade begin without a wait; otherwise, or with no stored death,
    // there is half a second first.
    timeBeforeFadeIn = deathEvent && deathEvent->choseSkull ? 0.0f : 0.5f;
    if (GameOverPanelBG != nullptr) {
        // The fixed colour serves when there is no main camera. Either one is halved in brightness
        // and made three quarters opaque behind the menu.
        engine::Color bg = engine::Color::hex(0x23233f);
        if (auto* cam = engine::Camera::main(engine())) bg = cam->backgroundColor;
        GameOverPanelBG->color = engine::Color{bg.r * 0.5f, bg.g * 0.5f, bg.b * 0.5f, 0.75f};
    }
    const int score = player != nullptr ? player->getScore() : 0;
    if (GameOverScore != nullptr) {
        GameOverScore->text = std::to_string(score);
        if (auto* pulse = GameOverScore->getComponent<AnimatedScaleButton>()) pulse->normalScale = 1.0f;
    }
    if (GameOverHighestScore != nullptr)
        GameOverHighestScore->text =
            std::to_string(GameManager::playingDaily ? CloudVariables::HighestDailyModeScore.get()
                                                     : CloudVariables::HighestNormalModeScore.get());
    show(buttons, true);
    if (buttonImage != nullptr) buttonImage->color = engine::Color::white().withAlpha(0.0f);
    if (GameManager::playingDaily)
        calculateStatsForDaily();
    else
        calculateStats();
    // The spinner appears from the start when a picture will be taken automatically, although the
    // capture is not requested until the fade has finished. The daily mode shows neither spinner
    // nor share button.
    if (GameManager::playingDaily) {
        show(shareButton, false);
        show(loadingScreenshotIcon, false);
    } else if (AutoLoadScreenshot()) {
        show(shareButton, false);
        show(loadingScreenshotIcon, true);
    }
}

bool GameOverMenuLogic::AutoLoadScreenshot() const {
    // Without a share sheet there is nothing to start, and a spinner would wait for ever.
    if (!SharingServices::sharingAvailable() || player == nullptr) return false;
    if (GameManager::playingDaily) return player->earnedStarThisRound() || player->achievedHighScoreDaily();
    // Early records do not start a share by themselves: a high score with a run count of 3 gives
    // false, with 4 it gives true.
    return player->achievedHighScore() && CloudVariables::TotalRunCount.get() > 3;
}

void GameOverMenuLogic::hideRows() {
    // The list is static and outlives a scene reload, so it may still hold rows of a previous
    // screen. It must be emptied before new rows are added.
    list.clear();
    numStats = 0;
    for (engine::GameObject* row :
         {HighScoreStat, HighLeapStat, MultiplierStat, AchievementStat, NextChallengeStat})
        show(row, false);
}

// Rows are added in the order they will be stacked, top to bottom, and layout needs both the list
// and numStats to be filled before it runs.
void GameOverMenuLogic::calculateStats() {
    hideRows();
    auto add = [this](engine::GameObject* row) {
        // A missing row is left out of the list, so it does not leave a gap or enlarge the panel.
        if (row == nullptr) return;
        row->setActive(true);
        list.push_back(row);
    };
    if (player != nullptr && player->achievedHighScore()) add(HighScoreStat);
    if (player != nullptr && player->achievedHighestLeap()) {
        if (highDistanceText != nullptr)
            highDistanceText->text =
                std::to_string(player->getHighestDistanceAllTime()) + LocalizationManager::Meters;
        add(HighLeapStat);
    }
    if (player != nullptr && player->achievedHighestMultiplier()) {
        if (multiplierText != nullptr)
            multiplierText->text = "x" + std::to_string(player->getHighestMultiplierAllTime());
        add(MultiplierStat);
    }
    if (SocialManager::newAchievement) {
        add(AchievementStat);
        // The flag is shared static state; clearing it keeps the same achievement from being
        // announced again after the next run.
        SocialManager::newAchievement = false;
    }
    numStats = static_cast<int>(list.size());
    layout();
    if (player != nullptr && player->dailyUnlockedThisRound) {
        ExtensionMethods::EnableWithAnimation(UnlockedDaily, true, 1.0f);
        if (quitImage != nullptr) {
            auto* pulse = quitImage->getComponent<AnimatedScaleButton>();
            // The pulsing component is added if the image lacks one, then set to loop from the
            // beginning to draw attention to the way back to the menu.
            if (pulse == nullptr) pulse = &quitImage->addComponent<AnimatedScaleButton>();
            pulse->scaleAmmount = 0.175f;
            pulse->loop = true;
            pulse->num = 0.0f;
            pulse->setEnabled(true);
        }
    }
}

void GameOverMenuLogic::calculateStatsForDaily() {
    hideRows();
    if (player != nullptr && player->achievedHighScoreDaily()) {
        show(HighScoreStat, true);
        list.push_back(HighScoreStat);
        show(highScoreStatMedalIcon, false);
    }
    if (SocialManager::newAchievement && AchievementStat != nullptr) {
        show(AchievementStat, true);
        list.push_back(AchievementStat);
        SocialManager::newAchievement = false;
    }
    // The next goal is offered only when there is nothing else to report. With one star held it
    // names the silver threshold; with three held no row is added and layout hides the panel.
    if (list.empty()) {
        const int held = player != nullptr ? static_cast<int>(player->medalAchievedThisTournament()) : 0;
        if (held < 3 && NextChallengeStat != nullptr) {
            const int needed = held == 0   ? Player::BRONZE_THESHOLD
                               : held == 1 ? Player::SILVER_THRESHOLD
                                           : Player::GOLD_THRESHOLD;
            if (nextChallengeText != nullptr)
                nextChallengeText->text = LocalizationManager::Score + " " + std::to_string(needed) + " " +
                                          LocalizationManager::ToEarnNextStar;
            NextChallengeStat->setActive(true);
            list.push_back(NextChallengeStat);
        }
    }
    numStats = static_cast<int>(list.size());
    layout();
}

// Places everything from numStats and the screen's aspect ratio. It can be repeated at any time
// after the rows are chosen, since positions are computed afresh and not added to the old ones.
void GameOverMenuLogic::layout() {
    if (StatsPanel != nullptr) {
        if (numStats == 0) {
            StatsPanel->setActive(false);
        } else {
            StatsPanel->setActive(true);
            // Two rows give a height of 175, with the rows at -25 and -100.
            if (auto* rt = rectOf(StatsPanel)) rt->sizeDelta.y = 75.0f * static_cast<float>(numStats) + 25.0f;
            for (std::size_t i = 0; i < list.size(); ++i)
                if (auto* rt = rectOf(list[i]))
                    rt->setAnchoredPosition({0.0f, -25.0f - 75.0f * static_cast<float>(i)});
        }
    }
    const float ratio = GameManager::getAspectRatio();
    const bool wide = ratio > 0.7f, tall = ratio < 0.5f;
    // Remembered so that update can tell when a resize has moved the window into another class.
    laidOutFor_ = wide ? 1 : tall ? 2 : 0;
    GameOverPanelYScale = 1.0f;
    float restartBase = 120.0f;
    // Our rows hang from the panel, so the smaller panel of a wide screen carries them along without offsets
    // of their own.
    if (panel != nullptr) panel->transform().setLocalScale({wide ? 0.8f : 1.0f, yScaleOf(panel), 1.0f});
    if (wide) {
        GameOverPanelYScale = 0.8f;
        restartBase = 80.0f;
    }
    // Fewer rows make a shorter screen, so the panel moves down and the restart button's offset
    // grows. With two rows on a normal screen missing is 2, giving -80 for the panel and 245 for
    // the button; a tall screen makes these -180 and 420.
    const float missing = static_cast<float>(4 - numStats);
    engine::Vec2 panelAt{0.0f, -40.0f * missing};
    engine::Vec2 restartAt{0.0f, restartBase + 62.5f * missing};
    if (tall) {
        panelAt.y -= 100.0f;
        restartAt.y += 175.0f;
    }
    if (auto* rt = rectOf(panel)) rt->setAnchoredPosition(panelAt);
    if (auto* rt = rectOf(restartButton)) rt->setAnchoredPosition(restartAt);
}

// The order matters: the reward's countdown returns early and holds back everything after it, then
// the wait before the fade does the same, and only then do the menu's own animations run.
void GameOverMenuLogic::update() {
    if (!shown()) return;
    // A window resized into another screen class lays the screen out again for its new shape.
    if (laidOutFor_ >= 0) {
        const float ratio = GameManager::getAspectRatio();
        if ((ratio > 0.7f ? 1 : ratio < 0.5f ? 2 : 0) != laidOutFor_) layout();
    }
    const float dt = time().deltaTime;
    if (rewardMedalDialog != nullptr && rewardMedalDialog->gameObject().activeSelf()) {
        engine::Vec2 p = rewardMedalDialog->anchoredPosition();
        // A dialog starting below its place slides up by 11 percent of the remaining distance per
        // update: -100 becomes -89.
        if (p.y < 0.0f) rewardMedalDialog->setAnchoredPosition({p.x, p.y * 0.89f});
        if (rewardDialogTime > 0.0f) {
            rewardDialogTime -= dt;
            // The countdown starts at 4, so a touch is ignored for the first second and the tap
            // that ended the run cannot skip the reward by accident.
            if (rewardDialogTime < 3.0f && input().touchBegan()) {
                // Zeroing the time marks the countdown as finished, so the menu is set up once and
                // later updates go on to the collapse.
                rewardDialogTime = 0.0f;
                InitializeGameOverMenu();
            } else if (rewardDialogTime <= 0.0f) {
                InitializeGameOverMenu();
            }
            if (rewardDialogTime > 0.0f) return;
        }
        engine::GameObject& d = rewardMedalDialog->gameObject();
        const float y = d.transform().localScale().y;
        // The shrinking speeds up as it goes: a height of 1 becomes 0.998, while 0.5 becomes
        // 0.398. The 1.01 gives the first step a small difference to start from; with 1 the height
        // would never change.
        const float next = y - 0.2f * (1.01f - y);
        if (rewardCanvasGroup != nullptr) rewardCanvasGroup->alpha = y;
        if (next < 0.001f) {
            d.transform().setLocalScale({0.0f, 0.001f, 1.0f});
            // Switching the dialog off also ends this branch, since it runs only while the dialog
            // is active.
            d.setActive(false);
        } else {
            setYScale(&d, next);
        }
    }
    if (timeBeforeFadeIn > 0.0f) {
        timeBeforeFadeIn -= dt;
        if (timeBeforeFadeIn <= 0.0f) {
            timeBeforeFadeIn = 0.0f;
            triggerEvent(GameOverMenuBeginDispaly{});
        }
    }
    if (timeBeforeFadeIn > 0.0f) return;
    if (group_ != nullptr && group_->alpha < 1.0f) {
        // A fixed step per update, so the fade takes about 50 updates from 0 whatever their
        // length.
        group_->alpha += 0.02f;
        if (group_->alpha >= 1.0f) {
            group_->alpha = 1.0f;
            // The share waits for full opacity, and shareScheduled_ limits it to one request for
            // this screen even if the fade is started again.
            if (AutoLoadScreenshot() && !shareScheduled_) {
                shareScheduled_ = true;
                startCoroutine(shareLater());
            }
        }
    }
    if (buttonImage != nullptr) buttonImage->color = engine::Color::white().withAlpha(opacity());
    if (panel != nullptr)
        setYScale(panel, yScaleOf(panel) + (GameOverPanelYScale - yScaleOf(panel)) * 0.085f);
    if (StatsPanel != nullptr)
        setYScale(StatsPanel, yScaleOf(StatsPanel) + (1.0f - yScaleOf(StatsPanel)) * 0.075f);
    // The restart image has its own slower fade of about 67 updates, which begins once the waits
    // above are over.
    restartAlpha = std::min(1.0f, restartAlpha + 0.015f);
    if (auto* image = imageOf(restartButton)) image->color = engine::Color::white().withAlpha(restartAlpha);
    if (restartButton != nullptr && !restartButton->activeSelf()) restartButton->setActive(true);
}

void GameOverMenuLogic::RestartClicked() {
    // Restart responds only when the fade is past 0.7, so a tap left over from play does not
    // reload the game at once.
    if (pauseInput || opacity() <= 0.7f) return;
    GameManager::Load();
}

void GameOverMenuLogic::OnQuitPressed() {
    // The back key can arrive at any moment of a run, so the screen must be shown and at least
    // half faded in before it means quit.
    if (pauseInput || !shown() || opacity() < 0.5f) return;
    triggerEvent(QuitGame{});
}

void GameOverMenuLogic::OnQuit() {
    triggerEvent(QuitGame{});
}

void GameOverMenuLogic::LeaderboardClicked() {
    if (pauseInput) return;
    // The daily board depends on the tournament's own login, not on the platform sign-in, and
    // shows an error panel when that login is absent.
    if (GameManager::playingDaily) {
        if (PlayFabManager::Instance != nullptr && PlayFabManager::Instance->isLoggedIn())
            LeaderboardViewManager::open(engine());
        else
            ExtensionMethods::EnableWithAnimation(PlayFabError, true, 1.0f);
        return;
    }
    SocialManager::showLeaderboards(engine());
}

void GameOverMenuLogic::PlayFabErrorDismiss() {
    ExtensionMethods::DisableWithAnimation(PlayFabError);
}

void GameOverMenuLogic::AchievementClicked() {
    if (pauseInput) return;
    // Straight to the screen (the button is usable only while signed in).
    if (AchievementsMenuLogic* screen = AchievementsMenuLogic::find(engine())) screen->Open();
}

void GameOverMenuLogic::MainMenuClicked() {
    show(root, false);
}

// Reached through shareLater after the fade. In the daily mode it returns before touching the
// button or spinner; otherwise it starts the same handler that a tap on share would use, provided
// the Main object carries a SharingManager.
void GameOverMenuLogic::loadShareScreenshotOnHighScore() {
    if (GameManager::playingDaily || !SharingServices::sharingAvailable()) return;
    show(shareButton, false);
    show(loadingScreenshotIcon, true);
    if (engine::GameObject* main = engine().find("Main"))
        if (auto* sharing = main->getComponent<SharingManager>()) sharing->OnShareButtonTapped();
}
