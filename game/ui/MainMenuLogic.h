#pragma once

#include "game/services/CloudLoadListener.h"

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/core/GameEvents.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace engine::ui {
class Image;
class Label;
} // namespace engine::ui

// The main menu, and the decision, each time the game scene loads, whether it shows the menu or starts a
// run at once (the one game scene is reloaded with gameHasRestarted set to start a mode).
class MainMenuLogic : public engine::Component {
  public:
    // Static state, across scene loads ----------------------------------------------------------------------
    // The next load of the game scene starts a run at once instead of showing the menu.
    static inline bool gameHasRestarted = false;
    static inline bool soundEnabled = true;
    static inline bool musicEnabled = true;
    static inline bool firstLaunch = true;
    // Whether this build plays the daily tournament at all. Even then an unlocked tournament shows its
    // offline notice instead of starting until a seed is known (from the backend, or kept from before).
    static inline bool dailyAvailable = true;
    // Unlocked and total achievements of the game (none are defined until the achievements service exists).
    static inline std::function<std::pair<int, int>()> achievementCounts;
    // The same read from the game services' list of the player's achievements (the reply may come later);
    // the figure shown at once is replaced by it.
    static inline std::function<void(std::function<void(int, int)>)> loadAchievementCounts;

    // Instance state
    // ------------------------------------------------------------------------------------------
    float timeUntilStats = 0.0f;
    float timeInMainMenu = 0.0f;

    // Scene objects
    // -------------------------------------------------------------------------------------------
    engine::GameObject* TitleFirstWord = nullptr;
    engine::GameObject* TitleSecondWord = nullptr;
    engine::GameObject* playButton = nullptr;
    engine::GameObject* mainPlayButton = nullptr;
    engine::GameObject* gameModeButtons = nullptr;
    engine::GameObject* dailyChallengeButton = nullptr;
    engine::ui::Image* star1 = nullptr;
    engine::ui::Image* star2 = nullptr;
    engine::ui::Image* star3 = nullptr;
    engine::ui::Label* TournamentNumber = nullptr;
    engine::ui::Label* Countdown = nullptr;
    engine::GameObject* TournamentLocked = nullptr;
    engine::GameObject* TournamentOffline = nullptr;
    engine::GameObject* LatestStats = nullptr;
    engine::GameObject* loadingIcon = nullptr;
    engine::ui::Label* totalPlayTimeText = nullptr;
    engine::ui::Label* highScoreText = nullptr;
    engine::ui::Label* farthestLeapText = nullptr;
    engine::ui::Label* highestMultiplier = nullptr;
    engine::ui::Label* achievementPercentage = nullptr;
    engine::ui::Label* furthestPhase = nullptr;
    engine::ui::Label* totalMedalsEarned = nullptr;
    engine::GameObject* QuitGameDialog = nullptr;
    engine::GameObject* QuttingApp = nullptr;
    engine::GameObject* PlayFabError = nullptr;
    engine::GameObject* menuBalls = nullptr;
    // The menu's root: what "hide the menu" hides. This component lives beside it, so it keeps listening.
    engine::GameObject* menuRoot = nullptr;

    // Buttons
    // -------------------------------------------------------------------------------------------------
    void PlayClicked();
    void PlayEndlessClicked();
    void PlayDailyChallengeClicked();
    void OnHomePressed() { goBack(); }
    void SoundButtonClicked();
    void MusicButtonClicked();
    void LeaderboardButtonClicked();
    void AchievementButtonClicked();
    void PlayFabErrorDismiss();
    void MainMenuClicked();
    void OnQuitPressed();
    void OnQuitCancel();

    // Text helpers (shown by the statistics) ----------------------------------------------------------------
    static std::string playTimeText(int totalSeconds);
    static int achievementPercent(int unlocked, int total);
    // Today's tournament number ("3.4.2025") and the time left until the next one, from a UTC time.
    static std::string tournamentNumberText(std::int64_t unixSeconds);
    static std::string countdownText(std::int64_t unixSeconds);

    // The daily button starts a run: unlocked, the daily level built, and a seed known.
    static bool dailyPlayable();
    void refreshDailyButton();

    void getPlayerStats();
    void updateAchievementStat();
    void updateCountdown();
    void goBack();
    bool menuShown() const;
    bool modeChoiceOpen() const;

    void awake() override;
    void start() override;
    void update() override;
    void onDisable() override;
    void onDestroy() override;

    // Back to a fresh process's state (tests).
    static void resetStatics();

  private:
    CloudLoadListener cloudLoads_;
    // The run this scene starts at once: begun now, or when the consent state is ready.
    void beginPendingRun();
    std::uint64_t consentWait_ = 0;  // the wait for the consent state, while one is registered
    void applyLayout();
    void setIcon(const char* objectName, bool on, bool sound);
    engine::Routine ExitGame();
    int layoutClass_ = -1;
    bool dailyButtonPlayable_ = false;
    engine::Vec3 titleFirstBase_{}, titleSecondBase_{}, playBase_{}, statsBase_{};
};
