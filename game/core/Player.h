#pragma once

#include "game/services/CloudLoadListener.h"

#include <functional>
#include <string>
#include <vector>

#include "engine/components/Physics2D.h"
#include "engine/components/Rendering.h"
#include "engine/core/Component.h"
#include "game/core/CallbackList.h"
#include "game/core/GameEvents.h"

class CirclePath;
class JumpPickup;

// The ball circling the ring: its orbit motion and input, its appearance, the run's counters and records,
// and its death. The height above the ring is integrated by the JumpPickup on the same object.
class Player : public engine::Component {
public:
    enum class MedalType { NONE = 0, BRONZE = 1, SILVER = 2, GOLD = 3 };

    // Process-wide state -----------------------------------------------------------------------------------
    // Called once when a run ends for good; attach and detach at any time.
    static inline CallbackList Died;
    static inline int playerHighScore = 0;
    static inline int playerHighScoreDailyTournament = 0;
    static inline bool blackHole = false;
    static inline bool magnetEnabled = false;
    static inline int framesSinceExplosion = -1;

    // Motion constants -------------------------------------------------------------------------------------
    static constexpr float MAX_PLAYER_VEL = 5.0f;
    static constexpr float ANGLE_ACCEL = 0.25f;
    static constexpr float NORMAL_SCALE = 1.0f;
    static constexpr float bounciness = 1.5f;
    static constexpr float bounce_retract_ammt = 0.027f;

    // Scoring constants ------------------------------------------------------------------------------------
    static constexpr int SCORE_PER_LOOP = 50;
    static constexpr int WHITE_POINTS = 1;
    static constexpr int SUPER_BLACK_POINTS = 1;
    static constexpr int BONUS_JUMP_POINTS = 1;
    static constexpr int BRONZE_THESHOLD = 75;
    static constexpr int SILVER_THRESHOLD = 150;
    static constexpr int GOLD_THRESHOLD = 250;

    // Motion -----------------------------------------------------------------------------------------------
    float playerAngle = 0.1f;
    float playerAngleVel = 0.0f;
    float playerAngleAccel = 0.0f;
    float actualPlayerVel = 0.0f;
    float playerAngleTotal = 0.0f;
    float jumpModifier = 12.0f;
    float jumpVel = 0.3f;
    float jumpMultiplier = 1.0f;
    float thunderbolt = 1.0f;
    float playerDistance = 0.0f;
    engine::Vec2 actualPlayerPos{};
    bool isBlasting = false;
    // A finger on the game (not on the interface) this frame, as the orbit reads it; replays record it.
    bool fingerOnGame = false;
    bool pausePlayerMovement = false;
    float runPlayTime = 0.0f;
    CirclePath* circlePath = nullptr;

    // Appearance -------------------------------------------------------------------------------------------
    float targetScale2 = 1.0f;
    float xScaleTest = 0.0f;
    float yScaleTest = 0.0f;
    float spawnStretchY = 0.0f;
    float playerAlpha = 1.0f;
    engine::GameObject* leftEye = nullptr;
    engine::GameObject* rightEye = nullptr;
    engine::GameObject* face = nullptr;
    engine::GameObject* playerSpriteGO = nullptr;
    engine::SpriteRenderer* playerSprite = nullptr;
    engine::ParticleSystem* spawnParticles = nullptr;
    engine::ParticleSystem* ps = nullptr;
    engine::ParticleSystem* playerExplosionPS = nullptr;
    engine::GameObject* spikes = nullptr;
    engine::GameObject* spikesOutline = nullptr;
    engine::GameObject* playerOutline = nullptr;
    engine::GameObject* HandsAndFeet = nullptr;
    engine::GameObject* outlineSpinner = nullptr;
    engine::TrailRenderer* trail = nullptr;
    engine::CircleCollider2D* playerCollider = nullptr;

    // Scoring and records ----------------------------------------------------------------------------------
    int score = 0;
    float dailyScore = 0.0f;
    int scoreMultiplier = 1;
    int highestMultiplier = 1;
    int phase = 1;
    int highestPhase = 1;
    int numObstaclesDestroyed = 0;
    int currentFarthestDistance = 0;
    int playerFarthestDistance = 0;
    int totalMedalsEarned = 0;
    bool earnedStar = false;
    bool beatPreviousHighScore = false;
    bool beatHighScoreDaily = false;
    bool beatPreviousFarthestDistance = false;
    bool beatHighestPhase = false;
    bool hasAchievedHighestMultiplier = false;
    bool dailyUnlockedThisRound = false;
    int loopsCompleted = 0;  // loops completed in this run

    // Contacts, protection, death --------------------------------------------------------------------------
    bool playerDied = false;
    float extraLifeInvincibilityTime = 0.0f;
    bool alreadyEarnedSecondLife = false;
    float jumpModiferAtDeath = 0.0f;
    bool optedOut = false;
    bool droppedFromBlast = true;
    bool blastedNoCollision = false;
    bool megaJumping = false;
    bool mushroomActive = false;
    bool shieldEnabled = false;
    bool jumpStartedFromObstacle = false;
    int comboMultiplier = 0;
    int jumpCombo = 1;
    // Why the last death happened: "landed", "black obstacle" or "spike" (reports and tests).
    std::string deathCause;
    // Survived contacts with black obstacles and smashed white ones in this run (reports).
    int obstaclesSmashed = 0;

    // Queries ----------------------------------------------------------------------------------------------
    bool isPlaying() const;
    int getScore() const { return score; }
    int getScoreMultiplier() const { return scoreMultiplier; }
    int getNumObstaclesDestroyed() const { return numObstaclesDestroyed; }
    int getHighestScore() const { return playerHighScore; }
    int getHighestScoreDaily() const { return playerHighScoreDailyTournament; }
    int getHighestDistanceCurrentSession() const { return currentFarthestDistance; }
    int getHighestDistanceAllTime() const { return playerFarthestDistance; }
    int getHighestMultiplierAllTime() const { return highestMultiplier; }
    int getNumStarsEarned() const { return totalMedalsEarned; }
    int getCurrentRunTimeSeconds() const { return static_cast<int>(runPlayTime); }
    bool isDead() const { return playerDied; }

    // Commands ---------------------------------------------------------------------------------------------
    void setOutlineColor(engine::Color c);
    void normalizeTrail();
    void increaseScore(int points);
    void setPlayerDead(bool landedOnCenter);
    void AddJump();
    void addTinyBlast();
    bool optedInThisRun() const { return alreadyEarnedSecondLife; }
    bool optedOutThisRun() const { return optedOut; }
    bool achievedHighScore() const { return beatPreviousHighScore; }
    bool achievedHighScoreDaily() const { return beatHighScoreDaily; }
    bool achievedHighPhase() const { return beatHighestPhase; }
    bool achievedHighestLeap() const { return beatPreviousFarthestDistance; }
    bool achievedHighestMultiplier() const { return hasAchievedHighestMultiplier; }
    bool earnedStarThisRound() const { return earnedStar; }
    MedalType medalAchievedThisTournament() const;
    bool calculateMedal();
    void saveHighScores();
    void saveHighScoresForDaily();
    // Loads the records from the cloud variables.
    void loadRecords();
    // After a cloud load mid-run: the bests as the cloud copy has them, and the run's "beat" flags measured
    // against those (a best that arrived higher than the run is not beaten).
    void OnCloudLoaded();
    static void resetStatics();

    void start() override;
    void update() override;
    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;

    void OnGameStarted(const GameEventType::GameStartedEvent&);
    void OnTappedToStart(const GameEventType::TappedToStart&);
    void OnJumpStarted(const GameEventType::JumpStarted&);
    void OnNewLevelReached(const GameEventType::NewLevelReached&);
    void OnPlayerDied(const GameEventType::PlayerDiedEvent&);
    void OnEarnedExtraLife(const GameEventType::EarnedExtraLife&);
    void OnNewSeedReceivedFromServer(const GameEventType::NewSeedReceivedFromServer&);

    JumpPickup* jump() const { return jump_; }

private:
    CloudLoadListener cloudLoads_;
    void showUp();
    // Shows or hides the ball's picture and face.
    void showBall(bool shown);
    // The jump component, added on first use.
    JumpPickup& jumpComponent();
    // One more hit chained while a blast carries the ball.
    void addBlastCombo();
    // A survived bounce: the extra jump through the jump component, and a fresh jump from the ring itself.
    void bounceOff();
    void finishRun();
    bool whiteSideMet(const class Obstacle& o) const;
    void survivedHit(bool whiteSide);
    void stretch();
    engine::Routine graceRoutine();
    engine::Routine mushroomOnExtraLife();
    void orbitStep(float dt);
    void completeLoop();
    void updateFarthestDistance(float d);

    JumpPickup* jump_ = nullptr;
    engine::Camera* cameraObj = nullptr;
    class CameraLogic* cameraLogic = nullptr;
    bool graceRunning_ = false;
};
