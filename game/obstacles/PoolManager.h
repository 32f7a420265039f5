#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "game/core/GameEvents.h"
#include "game/obstacles/ObjectPool.h"

// Makes the run's pools when a run starts. The pools are static so that any component reaches them; they
// belong to the scene and are made again after every scene load.
class PoolManager : public engine::Component {
public:
    static inline std::unique_ptr<ObjectPool> obstaclePool;
    static inline std::unique_ptr<ObjectPool> spriteExplosionPool;
    static inline std::unique_ptr<ObjectPool> obstacleExplosionPool;
    static inline std::unique_ptr<ObjectPool> pointsPool;
    static inline std::unique_ptr<ObjectPool> lightPool;
    static inline std::unique_ptr<ObjectPool> extraPointCirclePool;
    static inline std::unique_ptr<ObjectPool> spikePool;
    static inline std::unique_ptr<ObjectPool> pickupPool;
    static inline std::unique_ptr<ObjectPool> linePool;

    // Templates, set by the scene.
    engine::Prefab ObstacleTemplate;
    engine::Prefab ExplosionSpriteTemplate;
    engine::Prefab ObstacleExplosionTemplate;
    engine::Prefab PointsTemplate;
    engine::Prefab RadialGradientTemplate;
    engine::Prefab ExtraPointCircleTemplate;
    engine::Prefab SpikeTemplate;
    engine::Prefab PickupTemplate;
    engine::Prefab LineTemplate;

    void awake() override;
    void OnGameStarted(const GameEventType::GameStartedEvent&);

    // Takes from a pool that may not exist (yet, or any more): nullptr then.
    static engine::GameObject* take(const std::unique_ptr<ObjectPool>& pool, engine::Vec3 position,
                                    float rotation = 0.0f, bool leaveTransform = false);
    static void releaseAll();
};
