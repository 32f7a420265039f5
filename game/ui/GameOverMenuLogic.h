#pragma once

#include "game/services/CloudLoadListener.h"

#include "engine/core/Component.h"
#include "game/core/GameEvents.h"

#include <optional>
#include <vector>

namespace engine::ui {
class Button;
class CanvasGroup;
class Image;
class Label;
class RectTransform;
} // namespace engine::ui

class Player;

// The game-over screen: the run's score and the mode's best, the records this run set, restart, menu and
// the service buttons; in the daily tournament a star reward first. Hidden from creation until a run ends
// for good; a restart or a return to the menu reloads the scene, so every run gets a fresh screen.
class GameOverMenuLogic : public engine::Component {
  public:
    // Scene objects
    // -------------------------------------------------------------------------------------------
    engine::GameObject* root = nullptr; // the screen itself (this component stays on its always-shown holder)
    engine::GameObject* panel = nullptr;
    engine::ui::Image* GameOverPanelBG = nullptr;
    engine::ui::Label* GameOverScore = nullptr;
    engine::ui::Label* GameOverHighestScore = nullptr;
    // The two buttons whose services need a sign-in: usable only while signed in (the tournament's board
    // needs none). They follow every sign-in and cloud load.
    engine::ui::Button* leaderboardButton = nullptr;
    engine::ui::Button* achievementButton = nullptr;
    void refreshSignInState();
    engine::GameObject* StatsPanel = nullptr;
    engine::GameObject* HighScoreStat = nullptr;
    engine::GameObject* highScoreStatMedalIcon = nullptr;
    engine::GameObject* HighLeapStat = nullptr;
    engine::ui::Label* highDistanceText = nullptr;
    engine::GameObject* MultiplierStat = nullptr;
    engine::ui::Label* multiplierText = nullptr;
    engine::GameObject* AchievementStat = nullptr;
    engine::GameObject* NextChallengeStat = nullptr;
    engine::ui::Label* nextChallengeText = nullptr;
    engine::GameObject* restartButton = nullptr;
    engine::GameObject* buttons = nullptr;
    engine::ui::Image* buttonImage = nullptr;
    engine::GameObject* shareButton = nullptr;
    engine::GameObject* loadingScreenshotIcon = nullptr;
    engine::GameObject* PlayFabError = nullptr;
    engine::GameObject* UnlockedDaily = nullptr;
    engine::GameObject* quitImage = nullptr;
    engine::ui::RectTransform* rewardMedalDialog = nullptr;
    engine::ui::Label* rewardText = nullptr; // the label on the reward dialog's third child
    engine::ui::CanvasGroup* rewardCanvasGroup = nullptr;
    engine::ui::Image* star1 = nullptr;
    engine::ui::Image* star2 = nullptr;
    engine::ui::Image* star3 = nullptr;
    Player* player = nullptr;

    // State
    // ---------------------------------------------------------------------------------------------------
    std::optional<GameEventType::PlayerDiedEvent> deathEvent;
    float timeBeforeFadeIn = 1.0f;
    float rewardDialogTime = 2.5f;
    float GameOverPanelYScale = 1.0f;
    float restartAlpha = 0.0f;
    int numStats = 0;
    bool pauseInput = false;
    static inline std::vector<engine::GameObject*> list;

    // Buttons
    // -------------------------------------------------------------------------------------------------
    void RestartClicked();
    void OnQuitPressed();
    void OnQuit();
    void LeaderboardClicked();
    void PlayFabErrorDismiss();
    void AchievementClicked();
    void MainMenuClicked();
    void loadShareScreenshotOnHighScore();

    void calculateStats();
    void calculateStatsForDaily();
    void InitializeGameOverMenu();
    void InitializeMedalReward();
    bool AutoLoadScreenshot() const;
    void resume_input() { pauseInput = false; }
    float opacity() const;
    bool shown() const;

    void awake() override;
    void onDestroy() override;
    void update() override;

  private:
    CloudLoadListener cloudLoads_;
    GameServices* signInServices_ = nullptr;
    ServiceEvent<bool>::Token signInToken_ = 0;
    void hideRows();
    void layout();
    void OnPlayerDied(const GameEventType::PlayerDiedEvent&);
    engine::Routine openAfterDeath();
    engine::Routine resumeInputLater(float seconds);
    engine::Routine shareLater();
    engine::ui::CanvasGroup* group_ = nullptr;
    int laidOutFor_ = -1;  // the screen class (0 normal, 1 wide, 2 tall) of the last layout; -1: none yet
    bool rewardCollapsing_ = false;
    bool shareScheduled_ = false;
};
