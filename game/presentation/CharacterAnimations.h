#pragma once

// The character's face and limbs, and the spinning parts of the character and the scene. They only move
// pictures; none of them changes the game.

#include "engine/components/Rendering.h"
#include "engine/core/Component.h"
#include "game/core/GameEvents.h"

class Player;

// An eye that looks up while the player rises and down while it falls.
class EyeMovement : public engine::Component {
public:
    engine::Vec3 center{};
    float maxDistance = 0.0f;
    engine::Vec3 centerSmall{};
    float maxDistanceSmall = 0.0f;
    Player* player = nullptr;
    bool isLarge = false;
    engine::Vec3 lastPos{};

    // Kept for the skins' sake: the eyes always use the small set.
    void setLarge(bool) {}
    void update() override;
};

// The mouth chews once each time an obstacle is hit.
class MouthMovement : public engine::Component {
public:
    engine::SpriteRenderer* sprite = nullptr;
    float mouthOpenTime = 0.0f;
    float yScale = 1.0f;
    float a = 0.0f;

    void start() override;
    void update() override;
    void OnHitObstacle(const GameEventType::HitObstacleEvent&);
};

// A hand or a foot (children of the ball, around its centre). Hands trail below the ball while it rises and
// fly up, spread wider, while it falls; feet swing with the vertical speed and kick back with the speed
// around the ring. Both lean with the speed around the ring.
class HandFeetLogic : public engine::Component {
public:
    Player* player = nullptr;
    engine::Vec3 neutralPos{};
    bool foot = false;
    float hand_distance_spread = 0.4f;
    float upper_hand_distance_mult = 0.75f;
    float min_foot_angle = -60.0f;
    float max_foot_angle = 40.0f;
    // Shared by every foot: each foot's update moves it once.
    static inline float angle2 = 0.0f;

    void update() override;

private:
    void updateHand(float v, float speed);
    void updateFoot(float v, float speed);
};

// The spikes of the mushroom: one turn a second of game time.
class RotatePlayerThorns : public engine::Component {
public:
    void update() override;
};

// The thunderbolt's spinner: 45 degrees a frame at 60 frames a second of real time.
class outlineRotate : public engine::Component {
public:
    void update() override;
};

// A steady turn on real time.
class roateAnimation : public engine::Component {
public:
    float rotateSpeed = 0.5f;
    void update() override;
};

// Turns with the player's speed around the ring (and at a steady pace behind the menu).
class RotateObject : public engine::Component {
public:
    float rotateSpeed = -0.03f;
    Player* player = nullptr;

    void start() override;
    void update() override;
};
