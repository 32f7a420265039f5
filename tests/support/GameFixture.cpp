/*
 * Puts obstacles into a known state for a test, using the booted game's own pool and components,
 * so boot() has to come first. spawnAt() fills in the spawn parameters, growIn() runs real frames
 * until growth ends, and place() chains the two.
 */
#include "tests/support/GameFixture.h"

#include <cmath>

#include "game/pickups/PickupManager.h"

void GameFixture::clearField() {
    engine->find("Main")->getComponent<ObstacleManager>()->setEnabled(false);
    if (PoolManager::obstaclePool)
        for (engine::GameObject* o : PoolManager::obstaclePool->all()) o->setActive(false);
}

Obstacle& GameFixture::spawnAt(SpawnParam::ObstacleType type, bool black, engine::Vec2 at, float scale) {
    engine::GameObject* o = PoolManager::obstaclePool->tryGetNextObject({}, 0.0f, true);
    EXPECT_NE(o, nullptr);
    Obstacle& ob = *o->getComponent<Obstacle>();
    SpawnParam p;
    p.type = type;
    p.superBlack = black;
    p.pos = {at.x, at.y, 0.0f};
    // With x passed first, the angle is measured from the +y axis towards +x: a point at (2.25, 0)
    // gives 90 degrees and distance 1, while (0, 4.5) gives 0 degrees and distance 2.
    p.spawnAngle = std::atan2(at.x, at.y) * engine::kRadToDeg;
    p.distance = at.length() / 2.25f;
    p.scale = {scale, scale, 1.0f};
    ob.spawn(p);
    return ob;
}

void GameFixture::growIn(Obstacle& o) {
    Player& p = player();
    const float angle = p.playerAngle, height = p.jumpModifier, vel = p.jumpVel;
    const bool held = p.pausePlayerMovement;
    const engine::Vec3 at = p.transform().position();
    ObstacleManager* spawner = engine->find("Main")->getComponent<ObstacleManager>();
    PickupManager* pickups = engine->find("Main")->getComponent<PickupManager>();
    const bool spawning = spawner->enabled(), placing = pickups != nullptr && pickups->enabled();
    spawner->setEnabled(false);
    if (pickups != nullptr) pickups->setEnabled(false);
    for (int i = 0; i < 600 && o.isGrowing; ++i) {
        // Set again before each frame, since a step runs the whole game and may change the
        // player's state.
        p.pausePlayerMovement = true;
        p.playerAngle = angle;
        p.jumpModifier = height;
        p.jumpVel = 0.0f;
        p.transform().setPosition(at);
        step(1.0f / 60);
    }
    EXPECT_FALSE(o.isGrowing) << "still growing after ten seconds";
    p.pausePlayerMovement = held;
    p.playerAngle = angle;
    p.jumpModifier = height;
    p.jumpVel = vel;
    p.transform().setPosition(at);
    // Puts back the earlier setting rather than true, so a spawner switched off by clearField()
    // stays off.
    spawner->setEnabled(spawning);
    if (pickups != nullptr) pickups->setEnabled(placing);
}

Obstacle& GameFixture::place(SpawnParam::ObstacleType type, bool black, engine::Vec2 at, float scale) {
    Obstacle& ob = spawnAt(type, black, at, scale);
    growIn(ob);
    return ob;
}
