/*
 * Gives a pooled obstacle its look and its collider, one component per shape. Enabling a shape
 * writes its type and sprite to the obstacle through applyType, then adds a collider through
 * makeCollider if there is none; that collider is kept for later uses of the same object. Since
 * sprites are chosen at that moment, the obstacle's isSuperBlack and allBlack flags must be set
 * before its shape is enabled. Circles also have a per-frame update that carries black ones around
 * the centre on even levels.
 */
#include "game/obstacles/ObstacleShapes.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "game/core/Player.h"
#include "game/core/SpriteManager.h"
#include "game/obstacles/Obstacle.h"
#include "game/obstacles/ObstacleManager.h"

using Type = SpawnParam::ObstacleType;

namespace {
constexpr std::uint32_t kObstacleLayer = 2;
}

Obstacle* ObstacleShape::obstacle() { return getComponent<Obstacle>(); }
engine::SpriteRenderer* ObstacleShape::sprite() { return getComponent<engine::SpriteRenderer>(); }

// A collider that already exists is left as it is, on or off. After prepareCollider or
// DisableObstacleType it is off, so enabling the shape is not enough: EnableCollider has to switch
// it on.
void ObstacleShape::onEnable() {
    Obstacle* o = obstacle();
    if (o == nullptr) return;
    applyType(*o);
    if (collider_ == nullptr) makeTaggedCollider();
}

void ObstacleShape::prepareCollider() {
    if (collider_ != nullptr) return;
    makeTaggedCollider();
    collider_->setEnabled(false);
    engine().physicsBridge().prepare(gameObject());
}

// Call this while collider_ is null; a second call would add another collider to the object and
// lose track of the first.
void ObstacleShape::makeTaggedCollider() {
    collider_ = &makeCollider();
    collider_->tagBits = kObstacleLayer;
    collider_->pairsWith = ~kObstacleLayer;  // nothing on an obstacle listens to other obstacles
}

void ObstacleShape::EnableCollider(bool on) {
    if (collider_ != nullptr) collider_->setEnabled(on);
}

void ObstacleShape::DisableObstacleType() {
    // The collider is a component of its own, so disabling the shape does not stop its contacts;
    // it needs its own switch.
    setEnabled(false);
    if (collider_ != nullptr) collider_->setEnabled(false);
}

// Circle -----------------------------------------------------------------------------------------------------

void CircleObstacle::applyType(Obstacle& o) {
    o.currentType = Type::CIRCLE;
    obstacleRef = &o;
    spriteRenderer = sprite();
    if (rb == nullptr) rb = getComponent<engine::Rigidbody2D>();
    if (SpriteManager* sm = SpriteManager::Instance(); sm != nullptr && spriteRenderer != nullptr)
        spriteRenderer->sprite = o.isSuperBlack ? sm->circleObstacle : sm->WhiteCircle;
}

engine::Collider& CircleObstacle::makeCollider() {
    auto& c = gameObject().addComponent<engine::CircleCollider2D>();
    c.radius = 0.5f;
    return c;
}

void CircleObstacle::spawn() {
    if (spriteRenderer == nullptr) spriteRenderer = sprite();
    SpriteManager* sm = SpriteManager::Instance();
    if (spriteRenderer == nullptr || sm == nullptr) return;
    spriteRenderer->sprite = sm->WhiteCircle;
    // Clears any tint left from the object's earlier use. The black sprite below depends on
    // obstacleRef, which applyType sets, so the shape must have been enabled before.
    spriteRenderer->color = engine::Color::white();
    if (obstacleRef != nullptr && obstacleRef->isSuperBlack) spriteRenderer->sprite = sm->circleObstacle;
}

void CircleObstacle::update() {
    Obstacle* o = obstacleRef;
    if (o == nullptr || !o->isSuperBlack || o->playerDied || o->suckedIn || !o->active) return;
    if (obstacleManager == nullptr || obstacleManager->isDestroyed())
        if (engine::GameObject* m = engine().find("Main")) obstacleManager = m->getComponent<ObstacleManager>();
    if (obstacleManager == nullptr) return;
    int level = obstacleManager->currentLevel;
    if (level % 2 != 0) return;
    // 7.5 degrees per second at any frame rate, a full turn in 48 s. Levels 2, 6 and 10 turn
    // clockwise, levels 4 and 8 the other way.
    float step = 0.125f * 60.0f * time().deltaTime;
    o->angle += (level % 4 == 2) ? step : -step;
    if (o->angle >= 360.0f) o->angle -= 360.0f;
    if (o->angle < 0.0f) o->angle += 360.0f;
    float r = o->angle * engine::kDegToRad;
    // The position is rebuilt from angle and dist, not moved by a velocity: a dist of 4 puts the
    // circle 9 units from the centre.
    float d = o->dist * 2.25f;
    transform().setPosition({d * std::sin(r), d * std::cos(r), 0.0f});
    transform().setRotation(-o->angle);
}

// Square -----------------------------------------------------------------------------------------------------

void RectObstacle::applyType(Obstacle& o) {
    o.currentType = Type::SQUARE;
    if (SpriteManager* sm = SpriteManager::Instance(); sm != nullptr)
        if (auto* sr = sprite()) sr->sprite = o.allBlack ? sm->RoundSquareAllBlack : sm->RoundSquare;
    // On the first enabling collider_ may still be null; the cast then gives null and makeCollider
    // sets the same size instead.
    if (auto* box = dynamic_cast<engine::BoxCollider2D*>(collider_)) box->setSize({1.0f, 1.0f});
}

engine::Collider& RectObstacle::makeCollider() {
    auto& c = gameObject().addComponent<engine::BoxCollider2D>();
    c.size = {1.0f, 1.0f};
    return c;
}

// Triangle ---------------------------------------------------------------------------------------------------

void TriangleObstacle::applyType(Obstacle& o) {
    o.currentType = Type::TRIANGLE;
    if (SpriteManager* sm = SpriteManager::Instance(); sm != nullptr)
        if (auto* sr = sprite()) sr->sprite = o.allBlack ? sm->RoundedTriangle_allBlack : sm->RoundedTriangle;
}

engine::Collider& TriangleObstacle::makeCollider() {
    // Follows the rounded triangle of the sprite: apex up, base down, corners pulled in by the rounding.
    auto& c = gameObject().addComponent<engine::PolygonCollider2D>();
    c.points = {{-0.45f, -0.42f}, {0.45f, -0.42f}, {0.0f, 0.46f}};
    return c;
}

// Tube -------------------------------------------------------------------------------------------------------

void TubeObstacle::applyType(Obstacle& o) {
    o.currentType = Type::TUBE;
    if (SpriteManager* sm = SpriteManager::Instance(); sm != nullptr)
        if (auto* sr = sprite()) sr->sprite = o.allBlack ? sm->tubeAllBlack : sm->Tube;
    // Keep this size equal to the one in makeCollider, or a tube's collider would change between
    // its first and later uses.
    if (auto* box = dynamic_cast<engine::BoxCollider2D*>(collider_)) box->setSize({kWidth, kHeight});
}

engine::Collider& TubeObstacle::makeCollider() {
    auto& c = gameObject().addComponent<engine::BoxCollider2D>();
    c.size = {kWidth, kHeight};
    return c;
}
