#pragma once

#include "engine/components/Physics2D.h"
#include "engine/components/Rendering.h"
#include "engine/core/Component.h"

class Obstacle;
class ObstacleManager;

// The four shapes a pooled obstacle can take; its spawn switches exactly one on. Each sets the obstacle's
// type, its sprite and a trigger collider of its shape (added on first use).
class ObstacleShape : public engine::Component {
public:
    void onEnable() override;
    void EnableCollider(bool on);
    void DisableObstacleType();
    // Makes the shape's collider (switched off) if it has none yet: pooled copies do this once, at the
    // run's start, so that play makes no colliders.
    void prepareCollider();
    engine::Collider* collider() const { return collider_; }
    // Its collider takes part in contacts now (it is on, and its object is active).
    bool colliderOn() const { return collider_ != nullptr && collider_->isActiveAndEnabled(); }

protected:
    virtual void applyType(Obstacle& o) = 0;
    virtual engine::Collider& makeCollider() = 0;
    Obstacle* obstacle();
    engine::SpriteRenderer* sprite();
    engine::Collider* collider_ = nullptr;

private:
    void makeTaggedCollider();
};

class CircleObstacle : public ObstacleShape {
public:
    Obstacle* obstacleRef = nullptr;
    engine::SpriteRenderer* spriteRenderer = nullptr;
    engine::Rigidbody2D* rb = nullptr;
    ObstacleManager* obstacleManager = nullptr;

    void spawn();
    void update() override;

protected:
    void applyType(Obstacle& o) override;
    engine::Collider& makeCollider() override;
};

class RectObstacle : public ObstacleShape {
protected:
    void applyType(Obstacle& o) override;
    engine::Collider& makeCollider() override;
};

class TriangleObstacle : public ObstacleShape {
protected:
    void applyType(Obstacle& o) override;
    engine::Collider& makeCollider() override;
};

class TubeObstacle : public ObstacleShape {
public:
    // Sprite size at scale 1: the white-side test of the player measures along these.
    static constexpr float kWidth = 1.08f;
    static constexpr float kHeight = 3.8f;

protected:
    void applyType(Obstacle& o) override;
    engine::Collider& makeCollider() override;
};
