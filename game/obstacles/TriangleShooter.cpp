#include "game/obstacles/TriangleShooter.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "game/core/Player.h"
#include "game/obstacles/Obstacle.h"
#include "game/obstacles/PoolManager.h"

void TriangleShooter::findPlayer() {
    if (player != nullptr) return;
    if (engine::GameObject* o = engine().find("Player")) player = o->getComponent<Player>();
}

void TriangleShooter::init(float angle, float delay, float velocity) {
    findPlayer();
    timeUntilNextSpawn = mDelay = delay;
    mAngle = angle;
    mSpeed = velocity;
    timeUntilExpires = -1.0f;
    const float within = angle >= 360.0f ? angle - 360.0f : angle;
    spawnPlayerAngleDiff = within - (player != nullptr ? player->playerAngle : 0.0f);
}

void TriangleShooter::shoot() {
    engine::GameObject* o = PoolManager::take(PoolManager::obstaclePool, {}, 0.0f, true);
    if (o == nullptr) return;
    auto* obstacle = o->getComponent<Obstacle>();
    if (obstacle == nullptr) return;
    const float r = mAngle * engine::kDegToRad;
    const engine::Vec3 out{std::sin(r), std::cos(r), 0.0f};
    SpawnParam p;
    p.type = SpawnParam::ObstacleType::TRIANGLE;
    p.superBlack = true;
    p.allBlack = true;
    p.spawnAngle = mAngle;
    p.distance = 15.0f;
    p.scale = {1.0f, 1.0f, 1.0f};
    p.pos = out * 15.0f;
    p.velocity = out * mSpeed;
    obstacle->spawn(p);
    ++shots;
}

void TriangleShooter::update() {
    findPlayer();
    if (player == nullptr) return;
    const float dt = time().deltaTime;
    if (player->isPlaying()) {
        timeUntilNextSpawn -= dt;
        if (timeUntilNextSpawn <= 0.0f) {
            shoot();
            timeUntilNextSpawn = mDelay;
        }
    }
    // Expiry, as for daily obstacles: ahead of the player, the countdown starts once the player has passed
    // the angle; behind it (the player has not wrapped yet), the difference is taken again after the wrap.
    // The angle is compared within one turn (a shooter may be set at up to 365 degrees).
    const float angle = mAngle >= 360.0f ? mAngle - 360.0f : mAngle;
    if (timeUntilExpires < 0.0f) {
        if (spawnPlayerAngleDiff >= 0.0f) {
            if (player->playerAngle > angle) timeUntilExpires = 6.0f;
        } else if (player->playerAngle < angle) {
            spawnPlayerAngleDiff = angle - player->playerAngle;
        }
    } else {
        timeUntilExpires -= dt;
        if (timeUntilExpires <= 0.0f) engine().destroy(gameObject());
    }
}
