/*
 * Keeps the game-wide flags and a smoothed frame rate, and reacts to the milestones of a run. The
 * static flags outlive a scene reload, so awake() and start() set some of them again from the
 * preferences and the cloud records. From then on update() measures frame time, while bus events
 * drive the rest: a game start ends the menu state, a death switches the spawners off and may
 * unlock the daily mode, and an extra life switches them on again.
 */
#include "game/core/GameManager.h"

#include "game/daily/LeaderboardViewManager.h"

#include "engine/core/Engine.h"
#include "game/core/ExtensionMethods.h"
#include "game/core/Player.h"
#include "game/obstacles/ObstacleManager.h"
#include "game/pickups/PickupManager.h"
#include "game/presentation/MotionBlur.h"
#include "game/services/CloudVariables.h"
#include "game/services/DeviceRating.h"
#include "game/ui/DialogAnimation.h"

using namespace GameEventType;

// Width over height. Without an engine a 540 by 960 screen is assumed, which gives 0.5625; a
// height of zero yields 1 instead of a division by zero.
float GameManager::getAspectRatio() {
    engine::Engine* e = engine::Engine::current();
    engine::Vec2 s = e != nullptr ? e->input().screenSize() : engine::Vec2{540, 960};
    return s.y > 0 ? s.x / s.y : 1.0f;
}

bool GameManager::useMotionBlur() {
    return fps >= 58.0f && DeviceRating::average() >= MIN_DEVICE_RATING_FOR_MOTION_BLUR;
}

void GameManager::tutorialFinished() {
    tutorialMode = false;
    if (engine::Engine* e = engine::Engine::current()) {
        e->prefs().setInt("tutorial", 1);
        e->prefs().save();
    }
}

// Callable from anywhere, paused or not. The "Main" object's GameManager is preferred because it
// holds the loading dialog; without one the scene is reloaded at once, with nothing shown.
void GameManager::Load() {
    engine::Engine* e = engine::Engine::current();
    if (e == nullptr) return;
    if (engine::GameObject* main = e->find("Main"))
        if (auto* gm = main->getComponent<GameManager>()) {
            gm->loadScene();
            return;
        }
    e->setTimeScale(1.0f);
    e->loadScene("MyScene");
}

void GameManager::loadScene() {
    // The loading dialog reloads the scene itself once its pop-in has finished (on real time, so also
    // from a paused game).
    if (loadingDialog != nullptr && loadingDialog->getComponent<DialogAnimation>() != nullptr) {
        ExtensionMethods::EnableWithAnimation(loadingDialog, true, 1.0f);
        return;
    }
    if (loadingDialog != nullptr) {
        loadingDialog->setActive(true);
        startCoroutine(loadWhenDialogShown());
        return;
    }
    engine().setTimeScale(1.0f);
    engine().loadScene("MyScene");
}

engine::Routine GameManager::loadWhenDialogShown() {
    // A loading dialog without its animation is shown for one frame before the reload.
    co_await engine::nextFrame();
    // The time scale goes back to 1 before the load, so that a reload asked for while the game was
    // paused does not leave the new scene frozen.
    engine().setTimeScale(1.0f);
    engine().loadScene("MyScene");
}

void GameManager::resetStatics() {
    tutorialMode = true;
    insideMainMenu = true;
    dailyLocked = true;
    playingDaily = false;
    fps = 0.0f;
    deltaTime = 0.0f;
}

void GameManager::awake() {
    insideMainMenu = true;
    bus().subscribe<GameStartedEvent>([this](const auto& e) { OnGameStarted(e); }, weakLife());
}

// The lock follows the stored classic record, not the DailyModeLocked variable: a record of 249
// keeps the mode locked, 250 opens it.
void GameManager::refreshDailyLock() {
    dailyLocked = CloudVariables::HighestNormalModeScore.get() < SCORE_NEEDED_TO_UNLOCK_DAILY;
}

void GameManager::start() {
    // Called directly first, so the lock is right even if no cloud load follows; the listener then
    // repeats it after each load.
    refreshDailyLock();
    cloudLoads_.listen([] { refreshDailyLock(); });
    timeInMainMenu = 0.0f;
    if (blur == nullptr) blur = findBlur();
    float rating = DeviceRating::average();
    // The two thresholds strip effects in steps: a device rated 2.0 loses motion blur but keeps
    // the background pattern, one rated 1.5 loses both.
    if (rating < MIN_DEVICE_RATING_FOR_MOTION_BLUR && blur != nullptr) blur->setEnabled(false);
    if (rating < MIN_DEVICE_RATING_FOR_BG_PATTERN)
        if (engine::GameObject* bg = engine().find("BackgroundQuadPattern")) bg->setActive(false);
    obstacleManager = getComponent<ObstacleManager>();
    pickupManager = getComponent<PickupManager>();
    bus().subscribe<PlayerDiedEvent>([this](const auto& e) { OnPlayerDied(e); }, weakLife());
    bus().subscribe<EarnedExtraLife>([this](const auto& e) { OnEarnedExtraLife(e); }, weakLife());
    // This can switch the tutorial off but not on, so a tutorial finished earlier in this process
    // stays finished after a reload.
    if (engine().prefs().getInt("tutorial", 0) > 0) tutorialMode = false;
}

void GameManager::update() {
    float frame = time().deltaTime;
    // A moving average that takes in a tenth of each new frame time, so a single slow frame barely
    // moves fps: at a steady 1/60 s, one frame of 0.1 s lifts the average to 0.025 s, or 40 fps.
    deltaTime = deltaTime + (frame - deltaTime) * 0.1f;
    fps = deltaTime > 0.0f ? 1.0f / deltaTime : 0.0f;
    timeInMainMenu += frame;
    if (insideMainMenu && timeInMainMenu > 1.0f && blur != nullptr && blur->enabled()) blur->setEnabled(false);
    // The back key belongs to the leaderboard while it is open (and to a name field being typed in).
    if (input().getKeyDown(engine::Key::Escape) && !engine().textInputWanted() &&
        !LeaderboardViewManager::isOpen(engine()))
        triggerEvent(BackButtonPressed{});
}

void GameManager::onApplicationPause(bool paused) {
    if (paused) triggerEvent(AppLostFocus{});
}

MotionBlur* GameManager::findBlur() {
    if (engine::GameObject* cam = engine().find("Main Camera")) return cam->getComponent<MotionBlur>();
    return nullptr;
}

void GameManager::OnGameStarted(const GameStartedEvent&) {
    insideMainMenu = false;
    if (blur == nullptr) blur = findBlur();
    if (blur != nullptr) blur->setEnabled(false);
}

void GameManager::OnPlayerDied(const PlayerDiedEvent&) {
    if (obstacleManager != nullptr) obstacleManager->setEnabled(false);
    if (pickupManager != nullptr) pickupManager->setEnabled(false);
    // A daily run leaves the lock alone, and once it is open there is nothing more to do.
    if (playingDaily || !dailyLocked) return;
    // Compares the classic record, not the score of this run, so the record must already include
    // the run when this event arrives for the unlock to happen now.
    if (Player::playerHighScore >= SCORE_NEEDED_TO_UNLOCK_DAILY) {
        dailyLocked = false;
        CloudVariables::DailyModeLocked.set(false);
        CloudVariables::Save();
        if (engine::GameObject* p = engine().find("Player"))
            if (auto* player = p->getComponent<Player>()) player->dailyUnlockedThisRound = true;
    }
}

void GameManager::OnEarnedExtraLife(const EarnedExtraLife&) {
    if (obstacleManager != nullptr) obstacleManager->setEnabled(true);
    if (pickupManager != nullptr) pickupManager->setEnabled(true);
}
