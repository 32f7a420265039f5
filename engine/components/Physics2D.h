#pragma once

// Physics components: a Rigidbody2D gives an object a moving body; Collider components give it trigger
// shapes. The PhysicsBridge keeps the physics world in step with the scene: before each fixed step it pushes
// every moved transform, changed shape and enable flag into the world; after the step it writes moving bodies
// back to their transforms and delivers enter/stay/exit to the components of both objects, in the world's
// stable order. A pair is reported only if at least one of its objects has a Rigidbody2D.

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/physics/World.h"

namespace engine {

class Rigidbody2D : public Component {
public:
    physics::BodyType bodyType = physics::BodyType::Kinematic;
    float mass = 1.0f;
    float drag = 0.0f;
    float angularDrag = 0.0f;
    float gravityScale = 0.0f;

    void setBodyType(physics::BodyType type);
    Vec2 velocity() const;
    void setVelocity(Vec2 v);
    float angularVelocity() const;
    void setAngularVelocity(float degreesPerSecond);
    void addForce(Vec2 force);
    void addImpulse(Vec2 impulse);
    Vec2 position() const;
    // Moves body and transform together at once.
    void movePosition(Vec2 p);

    // The body rests while the object is off, keeping its velocity for when it is back.
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class PhysicsBridge;
    physics::BodyId bodyHandle() const;
    // The body as last looked up; valid while the world still knows it.
    mutable physics::BodyId cached_{};
};

class Collider : public Component {
public:
    ~Collider() override;
    Vec2 offset{};
    std::uint32_t tagBits = 1;  // matched by overlap queries' masks
    std::uint32_t pairsWith = physics::kAllTags;  // the tags of colliders this one reports contacts with

    // The shape as placed in the world now (for gizmos and tests).
    physics::WorldShape worldShape() const;
    // Marks the shape as changed; the new geometry applies at the next fixed step or query.
    void markDirty() { dirty_ = true; }
    bool attachedRigidbody() const;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

protected:
    virtual physics::ColliderDef definition() const = 0;

private:
    friend class PhysicsBridge;
    physics::ColliderId id_{};
    int slot_ = -1;
    bool dirty_ = true;
    bool worldEnabled_ = false;  // as last told to the world
};

class CircleCollider2D : public Collider {
public:
    float radius = 0.5f;
    void setRadius(float r) {
        if (r != radius) {
            radius = r;
            markDirty();
        }
    }

protected:
    physics::ColliderDef definition() const override;
};

class BoxCollider2D : public Collider {
public:
    Vec2 size{1.0f, 1.0f};
    float angle = 0.0f;
    void setSize(Vec2 s) {
        size = s;
        markDirty();
    }

protected:
    physics::ColliderDef definition() const override;
};

class PolygonCollider2D : public Collider {
public:
    std::vector<Vec2> points;  // convex, counter-clockwise
    void setPoints(std::vector<Vec2> p) {
        points = std::move(p);
        markDirty();
    }

protected:
    physics::ColliderDef definition() const override;
};

class PhysicsBridge {
public:
    explicit PhysicsBridge(Engine& engine);
    physics::World& world() { return world_; }

    // Pushes transforms, shapes and enable flags into the world.
    void sync();
    // One fixed step: sync, integrate, write back, deliver contacts.
    void step(float dt);
    // Enabled colliders overlapping the shape now (after a sync), in a stable order.
    std::vector<Collider*> overlapCircle(Vec2 center, float radius, std::uint32_t mask = physics::kAllTags);
    std::vector<Collider*> overlapPoint(Vec2 point, std::uint32_t mask = physics::kAllTags);
    // Forgets every body whose object is gone (scene unload).
    void collectGarbage();
    // Makes the object's body and its colliders' world entries now, colliders off, so that switching them
    // on later creates nothing: pools prepare their copies when they make them.
    void prepare(GameObject& object);

    physics::BodyId bodyOf(const GameObject& object) const;

    // Drawing between steps: for each body the last step moved and nothing has moved since, the rigid
    // change that takes its pose now to the pose `fraction` (0..1) of the way from where the step began,
    // so that bodies can be drawn gliding between steps. Appended to `out` as (object, change).
    void interpolationChanges(float fraction, std::vector<std::pair<const GameObject*, Affine2>>& out) const;

private:
    friend class Collider;
    friend class Rigidbody2D;
    struct Slot {
        Collider* collider = nullptr;
        std::shared_ptr<Lifetime> life;
        bool listed = false;  // in live_ (kept when the slot is freed and reused)
    };
    struct BodyEntry {
        GameObject* object = nullptr;
        std::shared_ptr<Lifetime> life;
        physics::BodyId body{};
        physics::BodyType type = physics::BodyType::Static;
        Vec2 lastPosition{};
        float lastAngle = 0.0f;
        Vec2 lastScale{1.0f, 1.0f};
        Vec2 fromPosition{};  // the pose the last step that moved it began from
        float fromAngle = 0.0f;
        std::uint64_t movedAtStep = 0;
        bool listed = false;  // in awakeBodies_ (kept when the entry is freed and reused)
    };

    int registerCollider(Collider& c);
    void releaseCollider(Collider& c);
    BodyEntry& ensureBody(GameObject& object);
    void releaseBody(GameObject& object);
    // Frees the entry for reuse, keeping whether it is listed.
    static void clearEntry(BodyEntry& e);
    void setSimulated(GameObject& object, bool simulated);
    // The object is active again: its body's pose is synced from its transform from now on.
    void listBody(const GameObject& object);
    void listBody(std::size_t index);
    void forgetColliders(GameObject& object);
    Collider* colliderFor(std::uint64_t userData) const;
    // The collider may be on in the world from now on: sync() looks at it until it is off again.
    void listCollider(int slot);
    void deliver(std::span<const physics::ContactEvent> events, int kind);

    Engine& engine_;
    physics::World world_;
    std::uint64_t steps_ = 0;
    std::vector<Slot> slots_;
    std::vector<int> freeSlots_;
    // Slots whose collider is on, or is on in the world, in slot order: most pooled colliders are off and
    // the sync walks only these.
    std::vector<int> live_;
    bool liveUnsorted_ = false;
    std::vector<BodyEntry> bodies_;  // stable slots in creation order; object == nullptr when free
    std::vector<std::size_t> freeBodies_;
    // Bodies whose object was active when last looked at: the sync walks these, not the pooled ones.
    std::vector<std::size_t> awakeBodies_;
    std::unordered_map<const GameObject*, std::size_t> bodyIndex_;  // lookup only, never iterated
};

}  // namespace engine
