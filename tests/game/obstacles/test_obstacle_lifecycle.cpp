// One obstacle's life as the classic spawner gives it: the extra-points draw and its marker, real growth
// to its final size, and the freeze of every obstacle while the player is dead.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/core/GameRandom.h"
#include "game/obstacles/Obstacle.h"
#include "game/obstacles/ObstacleManager.h"
#include "game/obstacles/PoolManager.h"
#include "tests/support/GameFixture.h"

namespace {

using Type = SpawnParam::ObstacleType;

class ObstacleLifecycle : public GameFixture {
protected:
    void SetUp() override {
        boot();
        clearField();
    }
    ObstacleManager& spawner() { return *engine->find("Main")->getComponent<ObstacleManager>(); }
    // The obstacle the spawner has just taken from the pool (the one growing in from nothing).
    Obstacle* justSpawned() {
        for (engine::GameObject* o : PoolManager::obstaclePool->all())
            if (auto* ob = o->getComponent<Obstacle>(); o->activeSelf() && ob->isGrowing && ob->tempScale == 0.001f)
                return ob;
        return nullptr;
    }
    // Back to its pool at once, marker and all, as a fading obstacle goes.
    void giveBack(Obstacle& o) {
        o.removeInnerCircle();
        spawner().SetObstacleInactive(o.gameObject());
    }
};

TEST_F(ObstacleLifecycle, NineWhiteCirclesInAHundredAreWorthExtraPointsOnceTheScoreIsTen) {
    GameRandom::seed(7);
    const std::pair<int, int> cases[] = {{9, 0}, {10, 1800}};  // score, extra-points circles in 20000
    for (auto [score, expected] : cases) {
        SCOPED_TRACE(testing::Message() << "score " << score);
        player().score = score;
        int extra = 0;
        for (int i = 0; i < 20000; ++i) {
            ASSERT_TRUE(spawner().spawnNewObstacle(false, false, false));
            Obstacle* o = justSpawned();
            ASSERT_NE(o, nullptr);
            extra += o->extraPoints;
            giveBack(*o);
        }
        if (expected == 0) EXPECT_EQ(extra, 0);
        else EXPECT_NEAR(extra, expected, 100) << "9 in 100; 8 or 10 in 100 would be 1600 or 2000";
        EXPECT_EQ(PoolManager::extraPointCirclePool->activeCount(), 0) << "every marker went back";
    }
}

TEST_F(ObstacleLifecycle, AnExtraPointsCircleGrowsTo175WithItsMarkerAndIsWorthFiveTimesTheMultiplier) {
    player().score = 10;
    Obstacle* extra = nullptr;
    for (int i = 0; i < 200 && extra == nullptr; ++i) {
        ASSERT_TRUE(spawner().spawnNewObstacle(false, false, false));
        Obstacle* o = justSpawned();
        ASSERT_NE(o, nullptr);
        if (o->extraPoints) extra = o;
        else giveBack(*o);
    }
    ASSERT_NE(extra, nullptr);
    engine::GameObject* marker = extra->innerCircle;
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->transform().parent(), &extra->transform());
    EXPECT_FLOAT_EQ(marker->transform().localScale().x, 0.6f);
    growIn(*extra);
    EXPECT_FLOAT_EQ(extra->transform().localScale().x, 1.75f) << "whatever its distance";
    EXPECT_EQ(extra->collidersOn(), 1);

    player().scoreMultiplier = 3;
    extra->Explode(true);
    EXPECT_EQ(player().getScore(), 10 + 15);
    EXPECT_FALSE(marker->activeSelf()) << "the marker goes back to its pool";
    EXPECT_EQ(marker->transform().parent(), nullptr);
}

TEST_F(ObstacleLifecycle, ObstaclesFrozenByADeathMoveOnWithTheirOwnVelocityAfterAnExtraLife) {
    // White circles from the spawner's own stream, moving in towards the ring at their drawn speeds.
    std::vector<Obstacle*> moving;
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(spawner().spawnNewObstacle(false, false, false));
        moving.push_back(justSpawned());
        ASSERT_NE(moving.back(), nullptr);
    }
    player().jumpModifier = 20.0f;  // far above them while they grow in
    for (Obstacle* o : moving) growIn(*o);
    std::vector<engine::Vec2> velocity, frozenAt;
    for (Obstacle* o : moving) {
        velocity.push_back(o->rb->velocity());
        EXPECT_GT(velocity.back().length(), 0.9f);
    }
    player().setPlayerDead(false);
    ASSERT_TRUE(player().isDead());
    for (Obstacle* o : moving) frozenAt.push_back(o->transform().position().xy());
    run(0.5f, 1.0f / 60);
    for (std::size_t i = 0; i < moving.size(); ++i) {
        EXPECT_FLOAT_EQ(moving[i]->transform().position().x, frozenAt[i].x) << i;
        EXPECT_FLOAT_EQ(moving[i]->transform().position().y, frozenAt[i].y) << i;
    }
    engine->bus().trigger(GameEventType::EarnedExtraLife{});
    for (std::size_t i = 0; i < moving.size(); ++i) {
        EXPECT_FLOAT_EQ(moving[i]->rb->velocity().x, velocity[i].x) << i;
        EXPECT_FLOAT_EQ(moving[i]->rb->velocity().y, velocity[i].y) << i;
    }
    run(0.5f, 1.0f / 60);
    for (std::size_t i = 0; i < moving.size(); ++i) {
        if (!moving[i]->gameObject().activeSelf()) continue;  // smashed by the revived ball
        const engine::Vec2 moved = moving[i]->transform().position().xy() - frozenAt[i];
        EXPECT_NEAR(moved.x, velocity[i].x * 0.5f, 0.05f * velocity[i].length()) << i;
        EXPECT_NEAR(moved.y, velocity[i].y * 0.5f, 0.05f * velocity[i].length()) << i;
    }
}

}  // namespace
