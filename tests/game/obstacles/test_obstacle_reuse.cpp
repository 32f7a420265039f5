// Pooled obstacles that come back as another shape, grown in for real: only the new shape's collider may
// exist in the world, never one left over from the shape before.
#include <gtest/gtest.h>

#include <cmath>

#include "game/obstacles/Obstacle.h"
#include "game/obstacles/ObstacleManager.h"
#include "game/obstacles/ObstacleShapes.h"
#include "game/obstacles/PoolManager.h"
#include "tests/support/GameFixture.h"

namespace {

using Type = SpawnParam::ObstacleType;

class ObstacleReuse : public GameFixture {
protected:
    void SetUp() override {
        boot();
        clearField();
        // Every other copy is taken (and left idle in place), so the one under test is the pool's only idle copy.
        for (int i = 0; i < PoolManager::obstaclePool->size() - 1; ++i) {
            engine::GameObject* o = PoolManager::obstaclePool->tryGetNextObject({}, 0.0f, true);
            ASSERT_NE(o, nullptr);
            o->getComponent<Obstacle>()->init();
            o->setActive(true);
        }
        holdBall();
    }
    // The ball stays put, well away from the obstacle.
    void holdBall() {
        Player& p = player();
        p.pausePlayerMovement = true;
        p.playerAngle = 0.0f;
        p.jumpModifier = 3.0f;
        p.jumpVel = 0.0f;
        p.transform().setPosition({0.0f, 5.25f, 0.0f});
    }
    void frame() {
        holdBall();
        step(1.0f / 60);
    }
    // Takes the pool's idle copy and spawns it: black, 5 units to the right of the ball, no motion.
    Obstacle& spawnFromPool(Type type) {
        engine::GameObject* o = PoolManager::obstaclePool->tryGetNextObject({}, 0.0f, true);
        EXPECT_NE(o, nullptr);
        Obstacle& ob = *o->getComponent<Obstacle>();
        SpawnParam p;
        p.type = type;
        p.superBlack = true;
        p.allBlack = true;
        p.pos = {5.0f, 5.25f, 0.0f};
        p.spawnAngle = std::atan2(p.pos.x, p.pos.y) * engine::kRadToDeg;
        p.distance = p.pos.xy().length() / 2.25f;
        p.scale = {1.5f, 1.5f, 1.0f};
        ob.spawn(p);
        return ob;
    }
    // A point given in the obstacle's own unscaled frame, placed in the world as the obstacle stands now.
    engine::Vec2 worldPoint(const Obstacle& o, engine::Vec2 local) const {
        const engine::Transform& t = o.transform();
        const float s = t.lossyScale().x;
        return t.position().xy() + engine::rotate({local.x * s, local.y * s}, t.rotation());
    }
    int obstacleHits(engine::Vec2 at) {
        int n = 0;
        for (engine::Collider* c : engine->physicsBridge().overlapPoint(at))
            if (c->gameObject().tag() == "Obstacle") ++n;
        return n;
    }
};

TEST_F(ObstacleReuse, OnlyTheNewShapesColliderIsOnWhileGrowingAndAfter) {
    struct Case {
        Type before, after;
        engine::Vec2 insideOldOnly;  // unscaled, in the obstacle's frame
    };
    const Case cases[] = {
        {Type::TUBE, Type::CIRCLE, {0.0f, 1.5f}},     {Type::TUBE, Type::SQUARE, {0.0f, 1.5f}},
        {Type::SQUARE, Type::CIRCLE, {0.45f, 0.45f}}, {Type::SQUARE, Type::TRIANGLE, {0.45f, 0.4f}},
        {Type::TRIANGLE, Type::CIRCLE, {-0.4f, -0.4f}}, {Type::CIRCLE, Type::TRIANGLE, {0.0f, -0.48f}},
        {Type::TUBE, Type::TRIANGLE, {0.0f, -1.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.before) << " -> " << static_cast<int>(c.after));
        Obstacle& first = spawnFromPool(c.before);
        for (int i = 0; i < 120 && first.isGrowing; ++i) frame();
        ASSERT_FALSE(first.isGrowing);
        ASSERT_TRUE(first.isColliderEnabled);
        ASSERT_EQ(first.collidersOn(), 1);
        engine::GameObject& copy = first.gameObject();
        engine->find("Main")->getComponent<ObstacleManager>()->SetObstacleInactive(copy);
        frame();

        Obstacle& again = spawnFromPool(c.after);
        ASSERT_EQ(&again.gameObject(), &copy);  // the same pooled copy, as another shape
        int grownAt = -1;
        for (int i = 0; i < 120; ++i) {
            const bool growing = again.isGrowing;
            EXPECT_EQ(again.collidersOn(), growing ? 0 : 1) << "frame " << i;
            EXPECT_EQ(obstacleHits(worldPoint(again, c.insideOldOnly)), 0) << "frame " << i;
            if (!growing && grownAt < 0) grownAt = i;
            if (grownAt >= 0 && i > grownAt + 5) break;
            frame();
        }
        ASSERT_GT(grownAt, 0);  // it grew in over several frames
        ASSERT_EQ(again.collidersOn(), 1);
        EXPECT_TRUE(again.currentShape()->colliderOn());
        EXPECT_EQ(obstacleHits(worldPoint(again, {0.0f, 0.0f})), 1);  // the new shape is there
        engine->find("Main")->getComponent<ObstacleManager>()->SetObstacleInactive(copy);
        frame();
    }
}

}  // namespace
