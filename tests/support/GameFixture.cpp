/*
 * Sets up the obstacle field for tests: one helper empties it for good, the other puts a single
 * pooled obstacle at a chosen point.
 */
#include "tests/support/GameFixture.h"

#include <cmath>

void GameFixture::clearField() {
    // Stops the manager first, so nothing new appears after the pool is switched off.
    engine->find("Main")->getComponent<ObstacleManager>()->setEnabled(false);
    if (PoolManager::obstaclePool)
        for (engine::GameObject* o : PoolManager::obstaclePool->all()) o->setActive(false);
}

Obstacle& GameFixture::place(SpawnParam::ObstacleType type, bool black, engine::Vec2 at, float scale) {
    engine::GameObject* o = PoolManager::obstaclePool->tryGetNextObject({}, 0.0f, true);
    EXPECT_NE(o, nullptr);
    Obstacle& ob = *o->getComponent<Obstacle>();
    SpawnParam p;
    p.type = type;
    p.superBlack = black;
    p.pos = {at.x, at.y, 0.0f};
    // x comes first, so the angle is measured from the y axis: (1, 0) gives 90 degrees.
    p.spawnAngle = std::atan2(at.x, at.y) * engine::kRadToDeg;
    p.distance = at.length() / 2.25f;
    p.scale = {scale, scale, 1.0f};
    ob.spawn(p);
    ob.actualScale = scale;
    ob.tempScale = scale;  // the next frame ends the growth
    return ob;
}
