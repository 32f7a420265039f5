#include "game/tools/ColliderWatch.h"

#include <algorithm>
#include <cmath>

#include "engine/components/Physics2D.h"
#include "engine/core/Engine.h"
#include "game/obstacles/Obstacle.h"
#include "game/obstacles/ObstacleShapes.h"
#include "game/obstacles/PoolManager.h"

namespace {

// How far each shape reaches from the obstacle's centre at scale 1 (the colliders the shapes make).
float reachAtScaleOne(SpawnParam::ObstacleType t) {
    switch (t) {
    case SpawnParam::ObstacleType::CIRCLE: return 0.5f;
    case SpawnParam::ObstacleType::SQUARE: return std::hypot(0.5f, 0.5f);
    case SpawnParam::ObstacleType::TRIANGLE: return std::hypot(0.45f, 0.42f);
    case SpawnParam::ObstacleType::TUBE: return std::hypot(TubeObstacle::kWidth, TubeObstacle::kHeight) * 0.5f;
    case SpawnParam::ObstacleType::NONE: return 0.0f;
    }
    return 0.0f;
}

}  // namespace

void ColliderWatch::lateUpdate() {
    ObjectPool* pool = PoolManager::obstaclePool.get();
    if (pool == nullptr || !pool->alive()) return;
    if (pool != pool_) {
        pool_ = pool;
        obstacles_.clear();
        for (engine::GameObject* o : pool->all())
            if (const Obstacle* ob = o->getComponent<Obstacle>()) obstacles_.push_back(ob);
    }
    for (const Obstacle* o : obstacles_) maxObstacleColliders = std::max(maxObstacleColliders, o->collidersOn());
}

void ColliderWatch::onTriggerEnter(engine::Collider& other) {
    if (other.gameObject().tag() != "Obstacle") return;
    const Obstacle* o = other.getComponent<Obstacle>();
    // Switched off since the step found the contact: an earlier handler of this contact smashed the obstacle
    // and its pooled copy was taken again at once (its new shape grows in with every collider off).
    if (o == nullptr || !other.enabled()) return;
    ++contacts;
    const ObstacleShape* shape = o->currentShape();
    if (shape == nullptr || shape->collider() != &other) ++staleContacts;
    if (shape == nullptr || shape->collider() == nullptr) return;
    const auto* ball = getComponent<engine::CircleCollider2D>();
    if (ball == nullptr) return;
    // Measured from the poses the contact was found with; nothing here moves or syncs anything.
    const engine::Vec3 ballScale = transform().lossyScale(), scale = o->transform().lossyScale();
    const float ballReach = ball->radius * std::max(std::fabs(ballScale.x), std::fabs(ballScale.y));
    const float reach = reachAtScaleOne(o->currentType) * std::max(std::fabs(scale.x), std::fabs(scale.y));
    const float d = engine::distance(transform().position().xy(), o->transform().position().xy());
    const float excess = d - ballReach - reach;
    if (excess > 1e-3f) {
        ++contactsBeyondShape;
        maxContactExcess = std::max(maxContactExcess, excess);
    }
}
