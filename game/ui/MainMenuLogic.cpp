/*
 * Runs the main menu and settles, at each load of the game scene, between showing the menu and
 * beginning a run. A mode button stores its choice in static flags and asks for a reload; start()
 * of the next instance reads gameHasRestarted and either hides the menu and begins the run, at
 * once or after the consent wait, or fills in the statistics. From then on update() drives the
 * layout, the delayed statistics and the daily button. The back key and the home button share
 * goBack(), which closes whatever is on top first. The title and button positions must be recorded
 * in start() before the first applyLayout(), since its offsets are added to them.
 */
#include "game/ui/MainMenuLogic.h"

#include "game/daily/LeaderboardViewManager.h"
#include "game/daily/PlayFabManager.h"
#include "game/replay/RunRecorder.h"

#include "engine/components/Rendering.h"
#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "game/core/ExtensionMethods.h"
#include "game/core/GameManager.h"
#include "game/core/SpriteManager.h"
#include "game/consent/Gdpr.h"
#include "game/core/TimeControl.h"
#include "game/services/CloudVariables.h"
#include "game/ui/AnimatedButtons.h"
#include "game/ui/DialogAnimation.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/PauseMenuLogic.h"
#include "game/ui/PlatformScreens.h"
#include "game/services/SocialManager.h"
#include "game/ui/ScaleAnimationPopup.h"

#include <chrono>
#include <cmath>
#include <ctime>

using namespace GameEventType;

namespace {

// Accepts null, so the callers below need no check of their own for an object the scene leaves
// unset.
void show(engine::GameObject* o, bool on) {
    if (o != nullptr) o->setActive(on);
}

ScaleAnimationPopup* popup(engine::GameObject* o) {
    return o != nullptr ? o->getComponent<ScaleAnimationPopup>() : nullptr;
}

void setLocal(engine::GameObject* o, engine::Vec3 p) {
    if (o != nullptr) o->transform().setLocalPosition(p);
}

// gmtime_r writes into the caller's buffer instead of a shared static one. In the result tm_mon
// counts from 0 and tm_year from 1900, which tournamentNumberText() has to correct.
std::tm utc(std::int64_t unixSeconds) {
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm out{};
    gmtime_r(&t, &out);
    return out;
}

std::int64_t nowUtc() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void fillStar(engine::ui::Image* star, bool filled) {
    SpriteManager* sprites = SpriteManager::Instance();
    if (star == nullptr || sprites == nullptr) return;
    if (filled) star->sprite = sprites->filledStar;
}

} // namespace

void MainMenuLogic::resetStatics() {
    gameHasRestarted = false;
    soundEnabled = musicEnabled = true;
    firstLaunch = true;
    dailyAvailable = true;
    achievementCounts = nullptr;
    loadAchievementCounts = nullptr;
}

// Shows the two largest units and drops the rest: 3725 seconds give M = 62 and H = 1, so 1 hour
// and 62 - 60 = 2 minutes, without the 5 seconds; 125 seconds give 2 minutes 5 seconds. The unit
// texts are filled at a language load, so this must run after one.
std::string MainMenuLogic::playTimeText(int T) {
    const int M = T / 60, H = M / 60;
    if (H > 0)
        return std::to_string(H) + LocalizationManager::Hours + " " + std::to_string(M - 60 * H) +
               LocalizationManager::Minutes;
    if (M > 0)
        return std::to_string(M) + LocalizationManager::Minutes + " " + std::to_string(T - 60 * M) +
               LocalizationManager::Seconds;
    return std::to_string(T) + LocalizationManager::Seconds;
}

// Raising the total to at least 1 avoids a division by zero while no achievements are defined: 0
// of 0 gives 0. Otherwise 1 of 3 is 33.3 and shows as 33.
int MainMenuLogic::achievementPercent(int unlocked, int total) {
    return static_cast<int>(
        roundHalfEven(100.0f * static_cast<float>(unlocked) / static_cast<float>(std::max(total, 1))));
}

// The month comes first and nothing is padded with zeros: 4 March 2025 gives "3.4.2025". The day
// changes at midnight UTC, whatever the device's time zone.
std::string MainMenuLogic::tournamentNumberText(std::int64_t unixSeconds) {
    std::tm t = utc(unixSeconds);
    return std::to_string(t.tm_mon + 1) + "." + std::to_string(t.tm_mday) + "." +
           std::to_string(t.tm_year + 1900);
}

// Counts down to 23:59:59 UTC, by taking each field from its largest value: 21:15:30 gives "2hr
// 44m 29s", and the last second of the day gives all zeros. A leap second (tm_sec of 60) is
// treated as 59.
std::string MainMenuLogic::countdownText(std::int64_t unixSeconds) {
    std::tm t = utc(unixSeconds);
    return std::to_string(std::max(23 - t.tm_hour, 0)) + "hr " + std::to_string(std::max(59 - t.tm_min, 0)) +
           "m " + std::to_string(std::max(59 - std::min(t.tm_sec, 59), 0)) + "s";
}

void MainMenuLogic::awake() {
    bus().subscribe<QuitGame>(
        [this](const auto&) {
            // Cleared before the load: the flag is static, so the reloaded scene would otherwise
            // start another run instead of showing the menu.
            gameHasRestarted = false;
            engine().loadScene("MyScene");
        },
        weakLife());
}

bool MainMenuLogic::menuShown() const {
    return gameObject().activeInHierarchy() && GameManager::inMainMenu();
}

// The buttons count as closed as soon as their popup has goAway set, even though the object is
// still active then. Without a popup component, being active is enough.
bool MainMenuLogic::modeChoiceOpen() const {
    if (gameModeButtons == nullptr || !gameModeButtons->activeSelf()) return false;
    ScaleAnimationPopup* p = popup(gameModeButtons);
    return p == nullptr || !p->goAway;
}

void MainMenuLogic::applyLayout() {
    const float ratio = GameManager::getAspectRatio();
    // Below 0.5 is class 0, above 0.7 class 2, and both limits themselves fall in class 1: 0.46
    // gives 0, 0.5 gives 1, 0.75 gives 2.
    const int cls = ratio < 0.5f ? 0 : ratio > 0.7f ? 2 : 1;
    // update() calls this each frame, so objects are moved just when the class changes. The
    // initial -1 matches no class, which makes the first call place everything.
    if (cls == layoutClass_) return;
    layoutClass_ = cls;
    const engine::Vec3 titleShift = cls == 0   ? engine::Vec3{0, -100, 0}
                                    : cls == 2 ? engine::Vec3{0, 50, 0}
                                               : engine::Vec3{};
    // Offsets are added to the recorded start positions, not to the current ones, so going from
    // class 0 to 2 and back does not add up shifts. At class 0 the title's y moves by -100 and the
    // play button's by -75; at class 2 the title moves by 50 and the statistics by -35.
    setLocal(TitleFirstWord, titleFirstBase_ + titleShift);
    setLocal(TitleSecondWord, titleSecondBase_ + titleShift);
    setLocal(playButton, playBase_ + (cls == 0 ? engine::Vec3{0, -75, 0} : engine::Vec3{}));
    setLocal(LatestStats, statsBase_ + (cls == 2 ? engine::Vec3{0, -35, 0} : engine::Vec3{}));
}

void MainMenuLogic::start() {
    if (TitleFirstWord != nullptr) titleFirstBase_ = TitleFirstWord->transform().localPosition();
    if (TitleSecondWord != nullptr) titleSecondBase_ = TitleSecondWord->transform().localPosition();
    if (playButton != nullptr) playBase_ = playButton->transform().localPosition();
    if (LatestStats != nullptr) statsBase_ = LatestStats->transform().localPosition();
    applyLayout();

    show(menuBalls, true);
    // The first menu of the process holds the statistics back for one second behind the loading
    // icon, and update() reveals them. Later loads find firstLaunch false, get 0 and show them at
    // once.
    timeUntilStats = firstLaunch ? 1.0f : 0.0f;
    firstLaunch = false;
    if (timeUntilStats <= 0.0f) {
        show(LatestStats, true);
        show(loadingIcon, false);
    }
    timeInMainMenu = 0.0f;

    // A fresh scene runs at normal speed, with no pause or slow motion left from the last one.
    TimeControl::reset();
    bus().subscribe<BackButtonPressed>(
        [this](const auto&) {
            // Only the menu on screen answers the back key; in a run the pause and game-over screens do.
            if (menuShown()) goBack();
        },
        weakLife());

    soundEnabled = PrefsExt::GetBool(engine().prefs(), "sound", true);
    musicEnabled = PrefsExt::GetBool(engine().prefs(), "music", true);

    // The flag is read but not cleared here, so another reload begins a run again until
    // MainMenuClicked() or the QuitGame handler resets it.
    if (gameHasRestarted) {
        gameObject().setActive(false);
        show(engine().find("SettingsButton"), false);
        // Never a run behind the consent popup: while the consent is being checked or asked, the field waits
        // with the ball held above the ring, and the run begins once the player may play.
        if (Gdpr::InUse() && !Gdpr::IsGdprResponseReady()) {
            auto life = weakLife();
            consentWait_ = Gdpr::addOnGdprBecameReady([this, life] {
                consentWait_ = 0;
                if (life->alive) beginPendingRun();
            });
        } else {
            beginPendingRun();
        }
    } else {
        getPlayerStats();
        show(engine().find("InnerCircle"), false);
        if (engine::GameObject* ring = engine().find("CirclePath"))
            if (auto* sr = ring->getComponent<engine::SpriteRenderer>()) sr->setEnabled(false);
        show(engine().find("LineToPlayer"), false);
    }
    // Fills the labels now, because update() refreshes them just while the mode buttons are
    // visible.
    updateCountdown();
    // The figures and the tournament button follow the records whenever the cloud copy arrives.
    cloudLoads_.listen([this] {
        GameManager::refreshDailyLock();
        getPlayerStats();
        updateCountdown();
    });
}

void MainMenuLogic::beginPendingRun() {
    // A refused consent closes the game instead (at start-up); nothing is played in the meantime.
    if (!Gdpr::MaySendData()) return;
    // The recorder is told before GameStartedEvent goes out, so it knows of the run before
    // listeners are notified of its start. The focus check comes last, because there has to be a
    // started run to pause.
    RunRecorder::runStarting(engine());
    triggerEvent(GameStartedEvent{});
    // The window went out of focus while the run waited: it begins paused, as a run does that loses the focus
    // in play, instead of playing (and ending) with nobody there. Through the pause command, so that the
    // run's replay pauses where it did.
    if (!input().hasFocus())
        if (auto* pause = engine().findObjectOfType<PauseMenuLogic>(true)) pause->OnPausedButtonPressed();
}

void MainMenuLogic::onDestroy() {
    // The registered callback captures this component, so a wait still pending must be withdrawn
    // when the scene goes. An id of 0 means that none is registered.
    if (consentWait_ != 0) Gdpr::removeOnGdprBecameReady(consentWait_);
    consentWait_ = 0;
}

void MainMenuLogic::onDisable() {
    timeInMainMenu = 0.0f;
    show(menuBalls, false);
}

void MainMenuLogic::update() {
    applyLayout();
    timeInMainMenu += time().deltaTime;
    // The outer test makes the reveal happen once. PlayClicked() and goBack() cancel a pending one
    // by setting the timer to 0.
    if (timeUntilStats > 0.0f) {
        timeUntilStats -= time().deltaTime;
        if (timeUntilStats <= 0.0f) {
            show(LatestStats, true);
            show(loadingIcon, false);
        }
    }
    if (gameModeButtons != nullptr && gameModeButtons->activeInHierarchy()) {
        updateCountdown();
        // Compares with the state last drawn, so the button is redone on a change and not each
        // frame. A change of the lock is noticed the same way.
        if (dailyPlayable() != dailyButtonPlayable_) refreshDailyButton(); // the seed arrived
    }
}

void MainMenuLogic::getPlayerStats() {
    if (totalPlayTimeText != nullptr)
        totalPlayTimeText->text = playTimeText(CloudVariables::PlaytimeSecondsTotal.get());
    if (highScoreText != nullptr)
        highScoreText->text = std::to_string(CloudVariables::HighestNormalModeScore.get());
    if (farthestLeapText != nullptr)
        farthestLeapText->text =
            std::to_string(CloudVariables::FarthestLeapDistance.get()) + LocalizationManager::Meters;
    if (highestMultiplier != nullptr)
        highestMultiplier->text = "x" + std::to_string(CloudVariables::HighestMultiplier.get());
    if (furthestPhase != nullptr) furthestPhase->text = std::to_string(CloudVariables::HighestPhase.get());
    if (totalMedalsEarned != nullptr)
        totalMedalsEarned->text = std::to_string(CloudVariables::DailyModeMedalsTotal.get());
    updateAchievementStat();
}

void MainMenuLogic::updateAchievementStat() {
    auto showCounts = [this](int unlocked, int total) {
        engine::log::info("DEBUG", "{} / {} ACHIEVEMENTS UNLOCKED", unlocked, total);
        if (achievementPercentage != nullptr)
            achievementPercentage->text = std::to_string(achievementPercent(unlocked, total)) + "%";
    };
    // With no asynchronous loader the direct counts are final; with neither function set, 0 of 0
    // shows as 0%.
    if (!loadAchievementCounts) {
        std::pair<int, int> counts = achievementCounts ? achievementCounts() : std::pair<int, int>{0, 0};
        showCounts(counts.first, counts.second);
        return;
    }
    // What the services tell at once, then their list of the player's achievements when it arrives.
    if (achievementPercentage != nullptr && achievementCounts) {
        std::pair<int, int> counts = achievementCounts();
        achievementPercentage->text = std::to_string(achievementPercent(counts.first, counts.second)) + "%";
    }
    // The reply may come after this scene is gone, and showCounts uses this component's label, so
    // the life token is checked before it is called.
    auto life = weakLife();
    loadAchievementCounts([life, showCounts](int unlocked, int total) {
        if (life->alive) showCounts(unlocked, total);
    });
}

void MainMenuLogic::updateCountdown() {
    // One reading of the clock serves both labels, so around midnight the number and the countdown
    // cannot belong to different days.
    const std::int64_t now = nowUtc();
    if (TournamentNumber != nullptr) TournamentNumber->text = tournamentNumberText(now);
    if (Countdown != nullptr) Countdown->text = countdownText(now);
}

void MainMenuLogic::PlayClicked() {
    if (ScaleAnimationPopup* p = popup(LatestStats)) p->Disappear();
    // While the first-launch delay still runs the statistics have not been revealed yet, so they
    // are switched off outright. This test has to come before the timer is zeroed below.
    if (timeUntilStats > 0.0f) show(LatestStats, false);
    show(mainPlayButton, false);
    show(gameModeButtons, true);
    if (ScaleAnimationPopup* p = popup(gameModeButtons)) p->ReAppear();
    show(loadingIcon, false);
    // Stops update() from bringing the statistics up over the mode buttons when the delay would
    // have ended.
    timeUntilStats = 0.0f;

    // Asked now so that the seed is there when the run starts; the button turns on when it arrives.
    if (!GameManager::dailyLocked && PlayFabManager::Instance != nullptr)
        PlayFabManager::Instance->RequestSeedFromServer();
    refreshDailyButton();
}

// A cached seed of 0 or less counts as no seed.
bool MainMenuLogic::dailyPlayable() {
    return !GameManager::dailyLocked && dailyAvailable && PlayFabManager::Instance != nullptr &&
           PlayFabManager::Instance->getCachedSeed() > 0;
}

void MainMenuLogic::refreshDailyButton() {
    // The tournament cannot start while it is locked, nor before a seed is known: both grey the button.
    const bool playable = dailyPlayable();
    // Remembered for the comparison in update(); without it the button would be redone each frame
    // once the two differ.
    dailyButtonPlayable_ = playable;
    if (dailyChallengeButton != nullptr) {
        if (auto* image = dailyChallengeButton->getComponent<engine::ui::Image>())
            image->color = playable ? engine::Color::white() : engine::Color{0.1f, 0.1f, 0.1f, 1.0f};
        if (auto* pulse = dailyChallengeButton->getComponent<AnimatedScaleButton>()) {
            pulse->setEnabled(playable);
            // The pulse may be stopped in mid-swing, which would leave the greyed button at an odd
            // size, so its scale is put back to 1.
            if (!playable) dailyChallengeButton->transform().setLocalScale({1.0f, 1.0f, 1.0f});
        }
        if (auto* group = dailyChallengeButton->getComponent<engine::ui::CanvasGroup>())
            group->alpha = playable ? 1.0f : 0.5f;
    }
    // Being locked takes precedence over being offline: just the locked notice stays, and stars,
    // countdown and offline notice are all hidden. An unlocked tournament keeps its countdown even
    // without a seed.
    if (GameManager::dailyLocked) {
        for (engine::ui::Image* s : {star1, star2, star3})
            if (s != nullptr) s->gameObject().setActive(false);
        if (Countdown != nullptr) Countdown->gameObject().setActive(false);
        show(TournamentLocked, true);
        show(TournamentOffline, false);
        return;
    }
    show(TournamentLocked, false);
    if (Countdown != nullptr) Countdown->gameObject().setActive(true);
    // Offline, the notice takes the stars' place: what was earned today cannot be told apart from nothing.
    show(TournamentOffline, !playable);
    for (engine::ui::Image* s : {star1, star2, star3})
        if (s != nullptr) s->gameObject().setActive(playable);
    // Stars fill from the first up: 2 medals held fill star1 and star2.
    const int held = CloudVariables::CurrentDailyModeMedalEarned.get();
    fillStar(star1, held >= 1);
    fillStar(star2, held >= 2);
    fillStar(star3, held >= 3);
}

void MainMenuLogic::PlayEndlessClicked() {
    // Both flags are static and must be set before Load(), because a new instance reads them after
    // the reload.
    GameManager::playingDaily = false;
    gameHasRestarted = true;
    GameManager::Load();
}

void MainMenuLogic::PlayDailyChallengeClicked() {
    // The greyed button can still be pressed. Instead of starting a run, it pulses the notice that
    // tells why.
    if (!dailyPlayable()) {
        engine::GameObject* notice = GameManager::dailyLocked ? TournamentLocked : TournamentOffline;
        if (notice != nullptr)
            if (auto* pulse = notice->getComponent<AnimatedScaleButton>()) pulse->animateOnce();
        return;
    }
    // A daily run turns the tutorial off, whereas PlayEndlessClicked() leaves that setting as it
    // was.
    GameManager::tutorialMode = false;
    GameManager::playingDaily = true;
    gameHasRestarted = true;
    GameManager::Load();
}

void MainMenuLogic::setIcon(const char* objectName, bool on, bool sound) {
    SpriteManager* sprites = SpriteManager::Instance();
    engine::GameObject* o = engine().find(objectName);
    // The icon is looked up by name at each change, and a scene without it, or without sprites, is
    // left as it is.
    if (o == nullptr || sprites == nullptr) return;
    if (auto* image = o->getComponent<engine::ui::Image>())
        image->sprite = sound ? (on ? sprites->SoundIconOn : sprites->SoundIconOff)
                              : (on ? sprites->MusicIconOn : sprites->MusicIconOff);
}

void MainMenuLogic::SoundButtonClicked() {
    soundEnabled = !soundEnabled;
    // The event carries both switches, so the one not pressed is passed on unchanged. save() has
    // to follow it, as the new value is stored by the event's listener.
    triggerEvent(AudioButtonClicked{soundEnabled, musicEnabled});  // the audio manager applies and stores it
    engine().prefs().save();
    setIcon("SoundIcon", soundEnabled, true);
}

void MainMenuLogic::MusicButtonClicked() {
    musicEnabled = !musicEnabled;
    triggerEvent(AudioButtonClicked{soundEnabled, musicEnabled});
    engine().prefs().save();
    setIcon("MusicIcon", musicEnabled, false);
}

void MainMenuLogic::LeaderboardButtonClicked() {
    // The flag alone does not mean a daily run is on: going back to the menu leaves playingDaily
    // set here, hence the second test. Within a daily run the tournament's own board opens, or the
    // error dialog if there is no login.
    if (!GameManager::playingDaily || GameManager::inMainMenu()) {
        SocialManager::showLeaderboards(engine());
        return;
    }
    if (PlayFabManager::Instance != nullptr && PlayFabManager::Instance->isLoggedIn()) {
        LeaderboardViewManager::open(engine());
        return;
    }
    ExtensionMethods::EnableWithAnimation(PlayFabError, true, 1.0f);
}

void MainMenuLogic::AchievementButtonClicked() { SocialManager::showAchievements(engine()); }

void MainMenuLogic::PlayFabErrorDismiss() {
    ExtensionMethods::DisableWithAnimation(PlayFabError);
}

void MainMenuLogic::MainMenuClicked() {
    gameHasRestarted = false;
    engine().loadScene("MyScene");
}

void MainMenuLogic::OnQuitPressed() {
    ExtensionMethods::DisableWithAnimation(QuitGameDialog);
    ExtensionMethods::EnableWithAnimation(QuttingApp, true, 1.0f);
    startCoroutine(ExitGame());
}

engine::Routine MainMenuLogic::ExitGame() {
    // Leaves the quitting notice on screen for half a second, measured in real time so that a
    // paused or slowed game clock does not delay the exit.
    co_await engine::realSeconds(0.5f);
    engine().quit();
}

void MainMenuLogic::OnQuitCancel() {
    ExtensionMethods::DisableWithAnimation(QuitGameDialog);
}

// Handles one layer per press, from the top down: a platform screen, the mode choice, the dialog
// opened last, and finally the question whether to quit.
void MainMenuLogic::goBack() {
    if (platformScreenShown(engine())) return;  // it closes itself
    if (modeChoiceOpen()) {
        if (ScaleAnimationPopup* p = popup(LatestStats)) p->ReAppear();
        show(mainPlayButton, true);
        if (ScaleAnimationPopup* p = popup(gameModeButtons)) p->Disappear();
        // PlayClicked() may have switched the statistics off entirely, so they are activated here
        // as well as animated.
        show(LatestStats, true);
        show(loadingIcon, false);
        timeUntilStats = 0.0f;
        return;
    }
    if (engine::GameObject* last = DialogAnimation::lastDialogOpened.get()) {
        auto* d = last->getComponent<DialogAnimation>();
        // The dialog opened last may have been closed since. It then fails this test and the press
        // falls through to the quit dialog.
        if (last->activeInHierarchy() && d != nullptr && d->isEnabled) {
            ExtensionMethods::DisableWithAnimation(last);
            return;
        }
    }
    // Checked again because OnHomePressed() comes here directly, without the test made by the back
    // key's subscriber.
    if (menuShown()) ExtensionMethods::EnableWithAnimation(QuitGameDialog, true, 1.0f);
}
