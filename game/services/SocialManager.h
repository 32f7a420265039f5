#pragma once

// Achievements and the two all-time leaderboards, reported to the game services. The scene's SocialManager
// unlocks the score, loop-multiplier, phase and daily-star achievements as their thresholds are crossed; the
// end of a classic run submits both leaderboard values and the farthest-leap achievement (through Reports).

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Component.h"
#include "game/core/GameEvents.h"

class Player;
namespace engine::ui {
class Label;
}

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
    // The internal identifier of an achievement's platform identifier; empty for one the game does not have.
    static const std::string& internalIdOf(const std::string& platformId);
    // Sets platform identifiers from a settings object {"Score50": "CgkIx...", "HighScore": "..."}: every key
    // must be an achievement or leaderboard of the game and every value 1 to 64 printable ASCII characters
    // other than space, no two the same. On an error nothing changes and the message says what was wrong.
    static bool configurePlatformIds(const nlohmann::json& settings, std::string* error);
    // The same from a JSON file of at most 64 KiB (the --platform-ids option of the game and the simulator).
    static bool loadPlatformIds(const std::filesystem::path& file, std::string* error);
    // Every identifier back to its default (the internal one).
    static void resetPlatformIds();
    // Unlocked and total achievements, as the game services know them now (the menu's percentage).
    static std::pair<int, int> achievementCounts();
    // The same, read from the services' list of the player's achievements; the immediate counts when the
    // list cannot be read. The reply may come later, on the game thread.
    static void loadAchievementCounts(std::function<void(int unlocked, int total)> onCounts);

    // Set when an unlock request made here went through; the game-over screen shows its row and clears it.
    static inline bool newAchievement = false;
    int lastScore = 0;
    Player* player = nullptr;
    // The notice that the player must sign in first (opened by the achievement and leaderboard buttons of
    // the menu and settings while nobody is signed in), and its label, which start() fills and hides.
    engine::GameObject* NotAuthenticated = nullptr;
    engine::ui::Label* NotAuthText = nullptr;

    void start() override;
    void OnScoreIncreased(const GameEventType::ScoreIncreasedEvent&);
    void OnCompletedLoop(const GameEventType::CompletedLoopEvent&);
    void OnNewPhase(const GameEventType::NewLevelReached&);
    void OnPlayerDied(const GameEventType::PlayerDiedEvent&);

    // The leaderboards and achievements screens when signed in; otherwise the not-signed-in notice.
    static void showLeaderboards(engine::Engine& engine);
    static void showAchievements(engine::Engine& engine);
    // Closes the not-signed-in notice.
    void DismissNotAuthenticated();
    static void reportScore(int score);
    static void reportHighestLeap(int distance);
    static void CheckForDistanceAchievement(float distance);
    static void OnCloudAchievementUnlocked(bool result);
    // Requests an unlock by the internal identifier, with OnCloudAchievementUnlocked as the callback.
    static void unlock(const std::string& internalId);

    static void resetStatics() { newAchievement = false; }
};
