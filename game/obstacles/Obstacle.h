#pragma once

#include <array>

#include "engine/components/Physics2D.h"
#include "engine/components/Rendering.h"
#include "engine/core/Component.h"
#include "game/core/GameEvents.h"
#include "game/obstacles/SpawnParam.h"

class Player;
class CirclePath;
class ObstacleManager;
class ObstacleShape;

// Every pooled obstacle: takes a spawn record, turns into one of the four shapes, grows in, moves, switches
// its collider by distance from the player, explodes when smashed, fades out and returns to the pool.
class Obstacle : public engine::Component {
public:
    static constexpr float MAX_DISTANCE = 70.0f;

    // Shared peers, looked up by name when empty (or gone with an earlier scene).
    static inline engine::WeakRef<Player> player;
    static inline engine::WeakRef<CirclePath> circlePath;
    static inline engine::WeakRef<ObstacleManager> obstacleManager;
    static inline int zSort = 0;

    // Read every frame by the update, the visibility and range rules and the bot: kept together.
    bool active = false;
    bool playerDied = false;
    bool suckedIn = false;
    bool isSuperBlack = false;
    bool readyForDelete = false;
    bool isGrowing = true;
    bool isVisibleByCamera = true;
    bool isColliderEnabled = true;
    bool forceColliderEnabled = false;
    bool velocityEffectedByGravity = false;
    bool leftGravityField = false;
    bool extraPoints = false;
    SpawnParam::ObstacleType currentType = SpawnParam::ObstacleType::NONE;
    float tempScale = 0.001f;
    float actualScale = 1.0f;
    float timeSincePlayerContact = 0.0f;
    float angle = 0.0f;
    float dist = 0.0f;
    engine::SpriteRenderer* sprite = nullptr;
    engine::Rigidbody2D* rb = nullptr;
    engine::Vec3 velocity{};

    bool allBlack = false;
    bool playerTouching = false;
    bool gravityEffected = false;
    engine::GameObject* innerCircle = nullptr;
    float localAngle = -1000.0f;
    engine::Vec3 velocityBeforePlayerDied{};
    float rotationalVelocity = 0.0f;
    float mRot = 0.0f;
    engine::Vec2 movementLength{};
    engine::Vec2 movementSpeed{};
    float tempAngle = 0.0f;
    float timeUntilExpires = -1.0f;
    float spawnPlayerAngleDiff = 0.0f;

    void init();
    void spawn(const SpawnParam& p);
    void Explode(bool earnPoints);
    void setColliderEnabled(bool on);
    void removeInnerCircle();
    static int distance(int a, int b);
    // The shape component that matches currentType (nullptr for NONE).
    ObstacleShape* currentShape() const;
    // How many of its shapes' colliders take part in contacts now: at most one, the current shape's.
    int collidersOn() const;

    static void resetStatics();

    void awake() override;
    void start() override;
    void update() override;

    void OnPlayerDied(const GameEventType::PlayerDiedEvent&);
    void OnEarnedExtraLife(const GameEventType::EarnedExtraLife&);

private:
    void findPeers();
    void initCollider();
    void colliderRangeRule();
    void updateVisibility();
    void bindComponents();
    bool subscribed_ = false;
    // The four shape components, in type order (CIRCLE, SQUARE, TRIANGLE, TUBE).
    std::array<ObstacleShape*, 4> shapes_{};
};
