/*
 * Owns the nine object pools behind the obstacles and their effects, and hands objects out of
 * them. The run-start event passes each pool through one helper that keeps a living pool and
 * rebuilds the rest, so later runs in the same scene reuse what is there. Callers name a static
 * pool and go through take(), which they must be ready to see return null.
 */
#include "game/obstacles/PoolManager.h"

namespace {
void ensure(engine::Engine& e, std::unique_ptr<ObjectPool>& pool, const engine::Prefab& prefab, const char* name,
            int count) {
    // The static pointer can outlast the scene its objects lived in, so being non-null is not
    // enough; alive() decides.
    if (pool && pool->alive()) return;
    // Dropped before the template is checked, so an unset template leaves a null pool instead of a
    // dead one.
    pool.reset();
    if (prefab) pool = std::make_unique<ObjectPool>(e, prefab, name, count);
}
}  // namespace

void PoolManager::awake() {
    // Subscribed at creation, ahead of the spawners, which take obstacles on the same event.
    bus().subscribe<GameEventType::GameStartedEvent>([this](const auto& ev) { OnGameStarted(ev); }, weakLife());
}

void PoolManager::OnGameStarted(const GameEventType::GameStartedEvent&) {
    engine::Engine& e = engine();
    ensure(e, obstaclePool, ObstacleTemplate, "Obstacle", 200);
    ensure(e, spriteExplosionPool, ExplosionSpriteTemplate, "ExplosionSprite", 10);
    ensure(e, obstacleExplosionPool, ObstacleExplosionTemplate, "ObstacleExplosion", 10);
    ensure(e, pointsPool, PointsTemplate, "Points", 10);
    ensure(e, lightPool, RadialGradientTemplate, "RadialGradient", 10);
    ensure(e, extraPointCirclePool, ExtraPointCircleTemplate, "ExtraPointCircle", 15);
    ensure(e, spikePool, SpikeTemplate, "Spike", 50);
    ensure(e, pickupPool, PickupTemplate, "Pickup", 12);
    ensure(e, linePool, LineTemplate, "Line", 50);
}

engine::GameObject* PoolManager::take(const std::unique_ptr<ObjectPool>& pool, engine::Vec3 position, float rotation,
                                      bool leaveTransform) {
    if (!pool || !pool->alive()) return nullptr;
    return pool->tryGetNextObject(position, rotation, leaveTransform);
}

void PoolManager::releaseAll() {
    for (auto* p : {&obstaclePool, &spriteExplosionPool, &obstacleExplosionPool, &pointsPool, &lightPool,
                    &extraPointCirclePool, &spikePool, &pickupPool, &linePool})
        p->reset();
}
