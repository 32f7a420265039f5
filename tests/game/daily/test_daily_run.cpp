// A daily run in the real scene: the switch of spawners, the seed, the opening and the level kept ahead.

#include <gtest/gtest.h>

#include "game/core/GameManager.h"
#include "game/daily/DailyChallengeLevel.h"
#include "game/pickups/PickupManager.h"
#include "tests/support/GameFixture.h"

class DailyRun : public GameFixture {
protected:
    DailyChallengeLevel& level() { return *engine->find("Main")->getComponent<DailyChallengeLevel>(); }
    int activeObstacles() { return PoolManager::obstaclePool ? PoolManager::obstaclePool->activeCount() : 0; }
};

TEST_F(DailyRun, StartsFromTheCachedSeedWithTheDailySpawnerOnly) {
    bootDaily(17202612);
    engine::GameObject* main = engine->find("Main");
    EXPECT_TRUE(GameManager::playingDaily);
    EXPECT_FALSE(main->getComponent<ObstacleManager>()->enabled());
    EXPECT_FALSE(main->getComponent<PickupManager>()->enabled());
    ASSERT_TRUE(level().enabled());
    EXPECT_EQ(DailyChallengeLevel::getCurrentSeed(), 17202612);
    ASSERT_NE(level().level(), nullptr);
    EXPECT_TRUE(level().startedPlaying);
    // The opening: 16 regular spawns and their bottom orbs, all on the field.
    EXPECT_GE(level().level()->idCounter, 16);
    EXPECT_EQ(activeObstacles(), level().level()->idCounter);
}

TEST_F(DailyRun, KeepsTheLevelAHundredDegreesAheadOfThePlayer) {
    bootDaily(520271);
    for (int i = 0; i < 600 && !player().isDead(); ++i) {
        step(1.0f / 60, (i / 20) % 2 == 0);
        const int ahead = DailyLevelGenerator::angleDiff(static_cast<int>(player().playerAngle),
                                                        static_cast<int>(level().level()->nextSpawnAngle));
        ASSERT_GE(ahead, 100) << "frame " << i;
    }
}

TEST_F(DailyRun, ClassicRunKeepsTheDailyLevelOff) {
    boot(true);
    EXPECT_FALSE(engine->find("Main")->getComponent<DailyChallengeLevel>()->enabled());
    EXPECT_TRUE(engine->find("Main")->getComponent<ObstacleManager>()->enabled());
}
