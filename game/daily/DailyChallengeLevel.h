#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/components/Rendering.h"
#include "engine/core/Component.h"
#include "game/core/GameEvents.h"
#include "game/daily/DailyLevelGenerator.h"

class Player;

// The daily tournament's level on "Main": at the start of a daily run it seeds a fresh generator with the
// day's seed, lays out the opening of the level and the in-world scoreboard, then keeps the level at least
// 100 degrees ahead of the player. Enabled only for daily runs (the scene switches it on when it loads).
class DailyChallengeLevel : public engine::Component, private DailyField {
public:
    static constexpr float SPACING = 1.6f;

    // The seed of the daily run in progress (or of the last one), -1 before any.
    static int getCurrentSeed() { return currentSeed; }
    // The seed a daily run starts from: one set here (a tool's or a test's choice), else the tournament
    // client's cached seed, else the records' last daily seed. Negative: the date seed of the day (UTC).
    static int getCachedSeed();
    // For tools and a game without a tournament client.
    static void setCachedSeed(int seed);
    static void resetStatics();

    static inline int currentSeed = -1;

    // Scene objects (set by the scene; each may be missing).
    engine::GameObject* tapToStart = nullptr;
    engine::GameObject* lineToPlayer = nullptr;
    engine::GameObject* pauseIcon = nullptr;
    engine::TextMesh* TournamentID = nullptr;
    engine::GameObject* worldSpaceLeaderboard = nullptr;
    engine::GameObject* worldSpaceTouramentNumber = nullptr;
    engine::SpriteRenderer* worldSpaceStar1 = nullptr;
    engine::SpriteRenderer* worldSpaceStar2 = nullptr;
    engine::SpriteRenderer* worldSpaceStar3 = nullptr;
    engine::Prefab ScoreboardEntryTemplate;
    engine::Transform* EntryList = nullptr;
    engine::Prefab triangleSpawnerTemplate;

    bool startedPlaying = false;
    bool _needsInitilization = true;
    Player* player = nullptr;
    int numEntries = 0;

    // The run's generator (nullptr before a daily run starts).
    DailyLevelGenerator* level() { return level_.get(); }
    // Whether a daily white circle not marked by the level gives extra points: never.
    static bool decideExtraPoints() { return DailyLevelGenerator::decideExtraPoints(); }
    // Today's date as "month.day.year" (UTC).
    static std::string todayLabel();
    // The date seed of today (UTC).
    static int todaySeed();

    void AddEntry(const std::string& playerName, int score, bool isThisUser);

    void awake() override;
    void start() override;
    void update() override;
    void OnGameStarted(const GameEventType::GameStartedEvent&);
    void OnObstacleExploded(const GameEventType::ObstacleExploded&);
    void OnPlayerDied(const GameEventType::PlayerDiedEvent&);

    // At most this many regular spawns in one frame: a stretch of refused records (an occupied spot, drawn
    // again and again) carries on next frame instead of holding the frame.
    static constexpr int kMaxSpawnsPerFrame = 64;

private:
    // DailyField, answered from the scene.
    bool spawnedInEmptySpace(const SpawnParam& p) override;
    bool spawnObstacle(const SpawnParam& p) override;
    LineObject* createLineObject(const SpawnParam& p) override;
    void createBlackTriangleShooter(float angle, float delay, float velocity) override;

    void findPlayer();
    void fillScoreboard();
    void show(engine::GameObject* o, bool on);

    std::unique_ptr<DailyLevelGenerator> level_;
    bool subscribedRun_ = false;
    static inline std::optional<int> cachedSeedOverride_;
};
