#pragma once

#include "engine/core/Component.h"
#include "game/core/GameEvents.h"
#include "game/obstacles/SpawnParam.h"

class Player;
class CirclePath;
class TutorialManager;

// The classic spawner on "Main": the opening ring of 16 circles, a stream of white circles, a black obstacle
// for every white one smashed, spike waves out of the centre, and the phases of 25 destroyed obstacles.
class ObstacleManager : public engine::Component {
public:
    static constexpr int maxObstacles = 200;
    static constexpr int NUM_STARTING_OBSTACLES = 16;
    static constexpr int POINTS_TO_NEXT_LEVEL = 25;

    static inline int whiteCirclesActive = 0;
    static inline int blackCirclesActive = 0;
    static inline float lastAngle = 0.0f;

    int currentLevel = 1;
    float maxBlackObstacles = 30.0f;
    bool firstBlackObstacle = true;
    float minSpawnTime = 0.1f;
    float maxSpawnTime = 0.5f;
    float spawnTime = 0.0f;
    float nextSpawnTime = 0.1f;
    float timeUntilNextSpike = 6.0f;
    float triangleAngle = 0.0f;
    float starterDistance = 1.75f;
    bool _needsInitilization = true;
    engine::GameObject* player = nullptr;
    Player* playerComp = nullptr;
    CirclePath* circlePath = nullptr;
    TutorialManager* tutorialManager = nullptr;

    bool spawnNewObstacle(bool starter, bool closeToPlayer, bool superblack);
    void ObstacleExploded(engine::GameObject& obstacle, bool earnPoints);
    void SetObstacleInactive(engine::GameObject& obstacle);
    engine::GameObject* getNextObstacle();

    // Peak of obstacles in play at once during this run (for reports).
    int peakActive = 0;
    int spikeWaves = 0;

    void awake() override;
    void update() override;
    void OnGameStarted(const GameEventType::GameStartedEvent&);

private:
    SpawnParam circleRecord(bool starter, bool superblack);
    SpawnParam blackShapeRecord(SpawnParam::ObstacleType type);
    void launchSpikeWave();
    float ringRadius() const;
    bool started_ = false;
};
