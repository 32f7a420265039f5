#pragma once

#include "engine/core/Math.h"

#include <cstdint>
#include <vector>

namespace engine::physics {

// Generational handles: a slot index plus the slot's generation at creation. Generation 0 is never
// issued, so a default-constructed id is null; a destroyed object's id stays stale forever (until the
// 32-bit generation wraps) even when its slot is reused.
struct BodyId {
    uint32_t index = 0;
    uint32_t generation = 0;

    constexpr bool isNull() const { return generation == 0; }
    constexpr bool operator==(const BodyId&) const = default;
};

struct ColliderId {
    uint32_t index = 0;
    uint32_t generation = 0;

    constexpr bool isNull() const { return generation == 0; }
    constexpr bool operator==(const ColliderId&) const = default;
    // Index first, then generation: the order contact events and query results are sorted by.
    constexpr bool operator<(const ColliderId& o) const {
        return index != o.index ? index < o.index : generation < o.generation;
    }
};

enum class BodyType : uint8_t {
    Dynamic,   // integrates forces, gravity, drag and velocity
    Kinematic, // moves by its velocity, ignores forces, impulses and gravity
    Static,    // never moves except through setTransform
};

// Everything a body starts with. Angles are degrees, counter-clockwise about z.
struct BodyDef {
    BodyType type = BodyType::Dynamic;
    Vec2 position;
    float angle = 0.0f;
    Vec2 linearVelocity;
    float angularVelocity = 0.0f; // degrees per second
    float mass = 1.0f;            // must be > 0
    float linearDrag = 0.0f;      // >= 0; v *= 1 / (1 + drag * dt) each step
    float angularDrag = 0.0f;     // >= 0
    float gravityScale = 0.0f;    // no gravity unless asked for
    Vec2 scale{1.0f, 1.0f};       // applied to every collider's geometry and offset
    uint64_t userData = 0;
};

enum class ShapeType : uint8_t { Circle, Box, Polygon };

constexpr int kMaxPolygonPoints = 16;

// A trigger collider's shape in its body's local frame, before the body's scale.
struct ColliderDef {
    ShapeType shape = ShapeType::Circle;
    float radius = 0.5f;          // Circle
    Vec2 halfExtents{0.5f, 0.5f}; // Box
    std::vector<Vec2> points;     // Polygon: 3..16 points, convex, counter-clockwise (repaired if not)
    Vec2 offset;                  // from the body origin, scaled by the body's scale
    float angle = 0.0f;           // Box and Polygon: own rotation in degrees about the offset
    bool enabled = true;
    uint32_t tag = 0; // bits matched against a query's tag mask
    // Tags this collider pairs with: two colliders pair only when each accepts the other's tag
    // (kAllTags, the default, accepts every collider). Lets many mutually indifferent colliders skip the
    // narrow phase.
    uint32_t pairsWith = 0xffffffffu;
    uint64_t userData = 0;

    static ColliderDef circle(float radius, Vec2 offset = {});
    static ColliderDef box(Vec2 halfExtents, Vec2 offset = {}, float angle = 0.0f);
    static ColliderDef polygon(std::vector<Vec2> points, Vec2 offset = {}, float angle = 0.0f);
};

// One begin, stay or end overlap of two colliders on different bodies; a.index < b.index.
// In end events either collider may already be destroyed (flag set): its id is stale then, only the
// copied userData remains, and the receiver must not deliver to it.
struct ContactEvent {
    ColliderId a;
    ColliderId b;
    uint64_t userDataA = 0;
    uint64_t userDataB = 0;
    bool destroyedA = false;
    bool destroyedB = false;
};

constexpr uint32_t kAllTags = 0xffffffffu;

// Which colliders an overlap query sees: kAllTags sees every enabled collider (tag 0 included); any
// other mask sees those whose tag shares at least one bit with it.
struct QueryFilter {
    uint32_t tagMask = kAllTags;

    constexpr bool accepts(uint32_t tag) const { return tagMask == kAllTags || (tag & tagMask) != 0; }
};

} // namespace engine::physics
