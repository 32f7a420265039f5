#pragma once

// The second chance: whether a dead player is offered one free extra life for the run, and granting it.
//
// The offer needs a player who has played enough (more than one earlier app session, more than three
// earlier runs, or more than two minutes of play in all) and a run that beats the mode's baseline. The
// baselines adapt: a run that does not beat its mode's baseline lowers it by a tenth (never below 25), a
// declined offer raises it to the run's score. At most one offer is made per run.
//
// One instance lives for the whole app run on the object "AdManager". Each reloaded scene builds a copy,
// which hands the new scene's event bus to the surviving instance and then removes itself. The desktop has
// no video network: taking the offer grants the life as soon as the dialog has closed.

#include <functional>

#include "engine/core/Component.h"
#include "game/core/GameEvents.h"

class Player;
class AudioManager;

class AdManager : public engine::Component {
public:
    static constexpr const char* SCORE_BASELINE = "score_baseline";
    static constexpr const char* SCORE_BASELINE_DAILY = "score_baseline_daily";
    static constexpr const char* TIMESTAMP_LAST_AD = "timestamp-last-ad";
    static constexpr int SCORE_BASELINE_DEFUALT = 50;
    static constexpr int SCORE_BASELINE_HARD_MIN = 25;
    static constexpr float TOTAL_MINUTES_BEFORE_OPT_IN_FRESH_INSTALL = 2.0f;

    static inline AdManager* instanceRef = nullptr;
    static inline bool firstStart = false;
    static inline int score_baseline = SCORE_BASELINE_DEFUALT;
    static inline int score_baseline_daily = SCORE_BASELINE_DEFUALT;
    // Seconds the game-over screen waits in addition to its own delay; nothing here raises it.
    static inline float GameOverMenuDelaySeconds = 0.0f;
    // Set by the cross-promotion service's notices; consumed in the next frame.
    static inline bool shouldPauseAudio = false;
    static inline bool shouldResumeAudio = true;
    // Seconds since 1 January 1970 UTC (tests set it; empty: the system clock).
    static inline std::function<double()> clock;

    bool presentedOptInDialogThisRun = false;
    // Looked up again at each run start; they go with their scene, this manager does not.
    engine::WeakRef<Player> player;
    engine::WeakRef<AudioManager> audioManager;

    // Asked by the player's death handling at a death of a run that has not used its extra life, outside
    // the tutorial. May lower and store the mode's baseline.
    bool shouldDisplayVideoOption();
    bool hasPlayedEnoughForAds(bool forRewardVideo);
    bool isPlayerScoreGoodEnough();

    // Called by the dialog once its closing animation after a take has finished.
    void startVideo();
    void GiveReward();
    void resetAdTimer();

    // Minutes since 1 January 2017, 00:00 UTC.
    static float minutesSince2017();
    // A fresh process: no instance, default baselines and flags.
    static void resetStatics();

    void awake() override;
    void start() override;
    void update() override;
    void onApplicationPause(bool paused) override;
    void onDestroy() override;

private:
    void subscribeHandlers();
    void findPeers();
    Player* thePlayer();
    AudioManager* theAudio();
    void cookZandles();
    void OnGameStarted(const GameEventType::GameStartedEvent& e);
    void OnPlayerDied(const GameEventType::PlayerDiedEvent& e);
};
