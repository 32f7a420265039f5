#pragma once

#include "game/services/CloudLoadListener.h"

#include "engine/core/Component.h"
#include "game/core/GameEvents.h"

class ObstacleManager;
class PickupManager;
class MotionBlur;

// Game-wide state every other component consults (static, survives scene loads), plus the switching of the
// spawners on death and extra life, the back key, focus loss, costly effects and the scene reload.
class GameManager : public engine::Component {
public:
    // Static state ---------------------------------------------------------------------------------------
    static inline bool tutorialMode = true;
    static inline bool insideMainMenu = true;
    static inline bool dailyLocked = true;
    static inline bool playingDaily = false;
    static inline float fps = 0.0f;
    static inline float deltaTime = 0.0f;

    static constexpr int SCORE_NEEDED_TO_UNLOCK_DAILY = 250;
    // The tournament lock as the records now stand (at the scene's start and after each cloud load).
    static void refreshDailyLock();
    static constexpr float MIN_DEVICE_RATING_FOR_BG_PATTERN = 1.7f;
    static constexpr float MIN_DEVICE_RATING_FOR_MOTION_BLUR = 2.2f;

    // Instance state -------------------------------------------------------------------------------------
    ObstacleManager* obstacleManager = nullptr;
    PickupManager* pickupManager = nullptr;
    engine::GameObject* loadingDialog = nullptr;
    MotionBlur* blur = nullptr;
    float timeInMainMenu = 0.0f;

    // Queries --------------------------------------------------------------------------------------------
    static bool inMainMenu() { return insideMainMenu; }
    static bool tutorialModeOn() { return tutorialMode; }
    static float getFPS() { return fps; }
    static float getAspectRatio();
    static bool useMotionBlur();

    // Commands -------------------------------------------------------------------------------------------
    static void tutorialFinished();
    // Opens the loading dialog on "Main" and reloads "MyScene" once it has appeared.
    static void Load();
    void loadScene();

    // Resets the static state to a fresh process's (tests and tools that run many games in one process).
    static void resetStatics();

    void awake() override;
    void start() override;
    void update() override;
    void onApplicationPause(bool paused) override;

    void OnGameStarted(const GameEventType::GameStartedEvent&);
    void OnPlayerDied(const GameEventType::PlayerDiedEvent&);
    void OnEarnedExtraLife(const GameEventType::EarnedExtraLife&);

private:
    CloudLoadListener cloudLoads_;
    MotionBlur* findBlur();
    engine::Routine loadWhenDialogShown();
};
