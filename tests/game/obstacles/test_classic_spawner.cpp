// The classic spawner driven through its own frame work: spike waves (when the countdown runs, the one
// alert before a wave, the wave itself) and the black circles' orbit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/core/GameManager.h"
#include "game/core/GameRandom.h"
#include "game/obstacles/Obstacle.h"
#include "game/obstacles/ObstacleManager.h"
#include "game/obstacles/PoolManager.h"
#include "tests/support/GameFixture.h"

namespace {

using Type = SpawnParam::ObstacleType;

class ClassicSpawner : public GameFixture {
protected:
    void SetUp() override {
        boot();
        GameManager::tutorialMode = false;
        run(0.5f, 1.0f / 60);  // the run is under way
    }
    void TearDown() override { GameManager::tutorialMode = true; }
    ObstacleManager& spawner() { return *engine->find("Main")->getComponent<ObstacleManager>(); }
    // A frame with the ball held far above everything.
    void frame() {
        player().jumpModifier = 40.0f;
        player().jumpVel = 0.0f;
        step(1.0f / 60);
    }
    std::vector<Obstacle*> activeTriangles() {
        std::vector<Obstacle*> out;
        for (engine::GameObject* o : PoolManager::obstaclePool->all())
            if (o->activeSelf())
                if (auto* ob = o->getComponent<Obstacle>(); ob->currentType == Type::TRIANGLE) out.push_back(ob);
        return out;
    }
};

TEST_F(ClassicSpawner, TheCountdownRunsOnlyPastPhaseOneAtAMultiplierAboveOneOutsideTheTutorial) {
    struct Case {
        int level, multiplier;
        bool tutorial, runs;
    };
    const Case cases[] = {{1, 2, false, false}, {2, 1, false, false}, {2, 2, true, false}, {2, 2, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "phase " << c.level << " x" << c.multiplier << " tutorial " << c.tutorial);
        spawner().currentLevel = c.level;
        player().scoreMultiplier = c.multiplier;
        GameManager::tutorialMode = c.tutorial;
        spawner().timeUntilNextSpike = 5.0f;
        for (int i = 0; i < 30; ++i) frame();
        if (c.runs) EXPECT_NEAR(spawner().timeUntilNextSpike, 4.5f, 1e-3f);
        else EXPECT_FLOAT_EQ(spawner().timeUntilNextSpike, 5.0f);
    }
}

TEST_F(ClassicSpawner, OneAlertOneAndAHalfSecondsAheadThenTenTrianglesThirtySixDegreesApart) {
    std::vector<float> alerts;
    engine->bus().subscribe<GameEventType::SpawnSpikesAlert>([&](const auto& e) { alerts.push_back(e.timeUntilSpawn); });
    for (int level : {2, 10}) {
        SCOPED_TRACE(testing::Message() << "phase " << level);
        spawner().currentLevel = level;
        player().scoreMultiplier = 2;
        for (Obstacle* t : activeTriangles()) t->gameObject().setActive(false);
        alerts.clear();
        spawner().timeUntilNextSpike = 3.0f;
        const int waves = spawner().spikeWaves;
        int alertFrame = -1, waveFrame = -1;
        for (int i = 0; i < 240 && waveFrame < 0; ++i) {
            frame();
            if (alertFrame < 0 && !alerts.empty()) alertFrame = i;
            if (spawner().spikeWaves > waves) waveFrame = i;
        }
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_NEAR(alerts[0], 1.5f, 1.0f / 60);
        ASSERT_GE(waveFrame, 0);
        EXPECT_NEAR((waveFrame - alertFrame) / 60.0f, 1.5f, 1.5f / 60);

        std::vector<Obstacle*> wave = activeTriangles();
        ASSERT_EQ(wave.size(), 10u);
        std::vector<float> angles;
        for (Obstacle* t : wave) {
            EXPECT_TRUE(t->isSuperBlack);
            EXPECT_EQ(t->allBlack, level >= 10);
            angles.push_back(std::fmod(t->angle + 3600.0f, 360.0f));
        }
        std::sort(angles.begin(), angles.end());
        for (std::size_t k = 1; k < angles.size(); ++k) EXPECT_NEAR(angles[k] - angles[k - 1], 36.0f, 1e-3f);
        // The next wave is a new countdown away, and no second alert came with this one.
        for (int i = 0; i < 30; ++i) frame();
        EXPECT_EQ(alerts.size(), 1u);
    }
}

}  // namespace

namespace {

// Black circles orbit the ring in even phases, grown in for real from the spawner's own black record.
TEST_F(ClassicSpawner, BlackCirclesStandInOddPhasesAndOrbitInEvenOnesAlternatingDirection) {
    const std::pair<int, float> cases[] = {{1, 0.0f}, {2, 7.5f}, {3, 0.0f}, {4, -7.5f}};
    for (auto [level, degreesPerSecond] : cases) {
        SCOPED_TRACE(testing::Message() << "phase " << level);
        spawner().currentLevel = 1;  // a black request gives a black circle in phases 1 and 2
        ObstacleManager::blackCirclesActive = 0;
        ASSERT_TRUE(spawner().spawnNewObstacle(false, false, true));
        Obstacle* black = nullptr;
        for (engine::GameObject* o : PoolManager::obstaclePool->all())
            if (auto* ob = o->getComponent<Obstacle>(); o->activeSelf() && ob->isSuperBlack && ob->isGrowing) black = ob;
        ASSERT_NE(black, nullptr);
        spawner().currentLevel = level;
        const float start = black->angle;
        for (int i = 0; i < 60; ++i) frame();
        float moved = std::remainder(black->angle - start, 360.0f);
        EXPECT_NEAR(moved, degreesPerSecond, 0.05f);
        black->gameObject().setActive(false);
    }
}

}  // namespace

namespace {

// The obstacle the spawner has just taken from the pool (the one growing in from nothing).
Obstacle* justSpawned() {
    for (engine::GameObject* o : PoolManager::obstaclePool->all())
        if (auto* ob = o->getComponent<Obstacle>(); o->activeSelf() && ob->isGrowing && ob->tempScale == 0.001f) return ob;
    return nullptr;
}

TEST_F(ClassicSpawner, BlackRequestsStopAboveTheCapWhichGrowsByTwoAPhaseUpToFifty) {
    clearField();
    ASSERT_FLOAT_EQ(spawner().maxBlackObstacles, 30.0f);
    // At the cap a black request is still met; above it nothing is spawned and nothing is counted.
    ObstacleManager::blackCirclesActive = 30;
    EXPECT_TRUE(spawner().spawnNewObstacle(false, false, true));
    ASSERT_EQ(ObstacleManager::blackCirclesActive, 31);
    const int active = PoolManager::obstaclePool->activeCount(), whites = ObstacleManager::whiteCirclesActive;
    EXPECT_FALSE(spawner().spawnNewObstacle(false, false, true));
    EXPECT_EQ(ObstacleManager::blackCirclesActive, 31);
    EXPECT_EQ(ObstacleManager::whiteCirclesActive, whites);
    EXPECT_EQ(PoolManager::obstaclePool->activeCount(), active);
    ObstacleManager::blackCirclesActive = 0;

    // Each phase that the smashing starts raises the cap by two, up to 50.
    std::vector<float> caps;
    for (int k = 1; k <= 12; ++k) {
        player().numObstaclesDestroyed = 25 * k - 1;
        spawnAt(Type::CIRCLE, false, {0.0f, 30.0f}).Explode(true);
        ASSERT_EQ(spawner().currentLevel, k + 1);
        caps.push_back(spawner().maxBlackObstacles);
    }
    EXPECT_EQ(caps, (std::vector<float>{32, 34, 36, 38, 40, 42, 44, 46, 48, 50, 50, 50}));
    // The raised cap holds in later phases too (black requests are met there with more than 64 whites in play).
    ObstacleManager::whiteCirclesActive = 65;
    ObstacleManager::blackCirclesActive = 50;
    EXPECT_TRUE(spawner().spawnNewObstacle(false, false, true));
    EXPECT_FALSE(spawner().spawnNewObstacle(false, false, true));
    EXPECT_EQ(ObstacleManager::blackCirclesActive, 51);
}

TEST_F(ClassicSpawner, FromPhaseFourABlackRequestIsATubeThirtyOneTimesInAHundredElseASquare) {
    clearField();
    GameRandom::seed(11);
    const std::pair<int, int> cases[] = {{3, 0}, {4, 12400}, {7, 12400}};  // phase, tubes in 40000
    for (auto [level, expectedTubes] : cases) {
        SCOPED_TRACE(testing::Message() << "phase " << level);
        spawner().currentLevel = level;
        ObstacleManager::whiteCirclesActive = 65;  // crowded: black requests are met in later phases
        int tubes = 0, squares = 0;
        for (int i = 0; i < 40000; ++i) {
            ObstacleManager::blackCirclesActive = 0;
            ASSERT_TRUE(spawner().spawnNewObstacle(false, false, true));
            Obstacle* o = justSpawned();
            ASSERT_NE(o, nullptr);
            ASSERT_TRUE(o->isSuperBlack);
            const float r = o->dist;
            if (o->currentType == Type::TUBE) {
                ++tubes;
                ASSERT_NEAR(o->actualScale, r * 0.1f + 0.6f, 1e-5f);
            } else {
                ASSERT_EQ(o->currentType, Type::SQUARE);
                ++squares;
                ASSERT_NEAR(o->actualScale, r * 0.175f + 0.75f, 1e-5f);
            }
            ASSERT_GE(r, 3.0f);
            ASSERT_LE(r, 18.0f);
            engine->find("Main")->getComponent<ObstacleManager>()->SetObstacleInactive(o->gameObject());
        }
        if (expectedTubes == 0) EXPECT_EQ(tubes, 0);
        else EXPECT_NEAR(tubes, expectedTubes, 200) << "31 in 100; 30 or 32 in 100 would be 12000 or 12800";
        EXPECT_EQ(tubes + squares, 40000);
    }
}

}  // namespace
