#pragma once

// Player statistics (per run, per app session and all-time) and the analytics events built from them. The
// all-time statistics are copied from the cloud variables after the app run's first successful cloud load;
// the counters that change during the session are written to their cloud variables at once. Every event goes
// to both analytics sinks (see Analytics.h).
//
// A component of the game scene, rebuilt with every load; its statistics are static and live for the app run.

#include <string>

#include "engine/analytics/AnalyticsService.h"
#include "engine/core/Component.h"
#include "game/core/GameEvents.h"
#include "game/services/GameServices.h"

class Player;

class AnalyticsManager : public engine::Component {
public:
    static inline int NumRunsThisSession = 0;
    static inline int NumRunsAllTime = 0;
    static inline int NumSessionsAllTime = 0;
    static inline int NumSharesAllTime = 0;
    static inline int ScoreLastRun = 0;
    static inline int HighestScoreAllTime = 0;
    static inline int FarthestLeapDistanceAllTime = 0;
    static inline int MultiplierThisRun = 1;
    static inline int LargestMultiplierAllTime = 0;
    static inline int PhaseThisRun = 1;
    static inline int FarthestPhaseAllTime = 0;
    static inline bool GotAchievementThisRun = false;
    static inline bool GotFurthestPhaseThisRun = false;
    static inline bool GotHighestMultiplierThisRun = false;
    static inline float RunLengthSeconds = 0.0f;
    static inline float TotalPlayTimeMinutes = 0.0f;
    static inline int NumOptInsAllTime = 0;
    static inline int NumOptOutsAllTime = 0;
    static inline int PercentRewardAdsToForcedInterstitials = 0;
    static inline int NumTimesLeaderboardTappedAllTime = 0;
    static inline int NumTimesAchievementsTappedAllTime = 0;
    static inline int NumRunsSinceLastOptInDialogThisSession = 0;
    static inline int NumRunsPreviousSession = 0;
    static inline int NumAdsPreviousSession = 0;
    static inline int DaysSinceFirstPlay = 0;
    static inline int NumRunsSinceHighScore = 0;
    static inline int NumAchievementsUnlocked = 0;
    static inline int NumLaterTapsAllTime = 0;
    static inline bool mInit = false;
    static inline bool cloudInitialized = false;
    static inline bool optInCountedThisRun = false;

    // Days since 1 January 2017, 00:00 UTC.
    static float DateTimeStamp();

    // The run's end for good, after any second chance (the player's final death handling calls it once).
    static void LogGameOverEvent();
    // A screenshot shared through the share sheet: counts it (RunShareCount) and sends "Share Score".
    static void LogShareEvent();
    // The second-chance offer needs no call of its own: a taken offer is counted in AdOptInCount from its
    // EarnedExtraLife (once per run), a declined one in AdOptOutCount from its OptedOut.
    static int ScoreToHighScoreRatio();
    static void LogEvent(const std::string& eventName, const engine::analytics::Params& parameters,
                         bool outputDebug = false);

    // A fresh process: every statistic back to its initial value.
    static void resetStatics();

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

    void OnCloudLoadComplete(bool success);
    void OnGameStarted(const GameEventType::GameStartedEvent&);
    void OnOptOut(const GameEventType::OptedOut&);
    void OnMoreGamesButtonTapped(const GameEventType::MoreGamesTapped&);
    void OnRateGameChoiceMade(const GameEventType::RateGameChoiceMade&);
    void OnLeaderboardOrAchievementsTapped(const GameEventType::LeaderboardsOrAchievementsTapped&);
    void OnPlayerDied(const GameEventType::PlayerDiedEvent&);
    void OnEarnedExtraLife(const GameEventType::EarnedExtraLife&);

private:
    static void initStats();
    static void SaveEndRunStats(const Player& p);
    static Player* findPlayer();
    static std::string gameModeText();
    static engine::analytics::Params offerParams();

    GameServices* services_ = nullptr;
    ServiceEvent<bool>::Token loadToken_ = 0;
};
