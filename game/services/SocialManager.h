#pragma once

// Achievements and the two all-time leaderboards, reported to the game services. The scene's SocialManager
// unlocks the score, loop-multiplier, phase and daily-star achievements as their thresholds are crossed; the
// end of a classic run submits both leaderboard values and the farthest-leap achievement (through Reports).

#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "game/core/GameEvents.h"

class Player;

class SocialManager : public engine::Component {
public:
    struct Achievement {
        std::string id;          // the game's own name
        std::string platformId;  // the game services' identifier (the same text unless configured)
    };
    struct Leaderboard {
        std::string id;
        std::string platformId;
    };
    static const std::vector<Achievement>& All();
    static const std::vector<Leaderboard>& Leaderboards();
    static const std::string& platformIdOf(const std::string& internalId);
    // Unlocked and total achievements, as the game services know them now (the menu's percentage).
    static std::pair<int, int> achievementCounts();

    // Set when an unlock request made here went through; the game-over screen shows its row and clears it.
    static inline bool newAchievement = false;
    int lastScore = 0;
    Player* player = nullptr;

    void start() override;
    void OnScoreIncreased(const GameEventType::ScoreIncreasedEvent&);
    void OnCompletedLoop(const GameEventType::CompletedLoopEvent&);
    void OnNewPhase(const GameEventType::NewLevelReached&);
    void OnPlayerDied(const GameEventType::PlayerDiedEvent&);

    static void showLeaderboards(engine::Engine& engine);
    static void showAchievements(engine::Engine& engine);
    static void reportScore(int score);
    static void reportHighestLeap(int distance);
    static void CheckForDistanceAchievement(float distance);
    static void OnCloudAchievementUnlocked(bool result);
    // Requests an unlock by the internal identifier, with OnCloudAchievementUnlocked as the callback.
    static void unlock(const std::string& internalId);

    static void resetStatics() { newAchievement = false; }
};
