#pragma once

#include "engine/core/Math.h"
#include "engine/physics/Geometry.h"
#include "engine/physics/PhysicsTypes.h"

#include <compare>
#include <cstdint>
#include <span>
#include <vector>

namespace engine::physics {

// A deterministic world of bodies carrying trigger colliders. Bodies move (semi-implicit Euler); colliders
// never push each other, they only report which pairs overlap. Everything is addressed by generational
// ids, so a stale id is detected and ignored instead of reaching a reused slot.
//
// Same calls with the same values give bit-identical positions, events and query results.
// Bad input (non-finite numbers, mass <= 0, negative sizes or drag, unusable polygons) is rejected with a
// "[PHYSICS]" warning in the log: creators return a null id, setters return false and change nothing.
class World {
  public:
    // Room for the lists a step fills, sized for a few hundred bodies, so that a step in steady play
    // allocates nothing.
    World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // --- World settings
    void setGravity(Vec2 gravity);
    Vec2 gravity() const { return gravity_; }

    // --- Bodies
    // Null id when the definition is invalid.
    BodyId createBody(const BodyDef& def);
    // Destroys the body and its colliders; their overlaps end at the next update (flagged destroyed).
    void destroyBody(BodyId body);
    bool isValid(BodyId body) const;

    // Teleports any body type (game code moves objects directly and syncs them in here). Velocity is kept.
    bool setTransform(BodyId body, Vec2 position, float angleDegrees);
    Vec2 position(BodyId body) const;
    float angle(BodyId body) const;
    // Scales every collider's geometry and offset of the body, like an object's scale. A circle keeps
    // its shape and takes the larger absolute axis scale. Negative values mirror.
    bool setBodyScale(BodyId body, Vec2 scale);
    Vec2 bodyScale(BodyId body) const;
    BodyType bodyType(BodyId body) const;
    // Changes the body's type in place, keeping its colliders and their overlaps; its velocities and
    // forces start from zero, as a new body's would.
    bool setBodyType(BodyId body, BodyType type);
    uint64_t bodyUserData(BodyId body) const;

    // Velocities apply to dynamic and kinematic bodies; static bodies keep zero and return false.
    bool setVelocity(BodyId body, Vec2 velocity);
    Vec2 velocity(BodyId body) const;
    bool setAngularVelocity(BodyId body, float degreesPerSecond);
    float angularVelocity(BodyId body) const;
    // Dynamic, simulated bodies only. A force accumulates until the next step, which applies and clears it.
    bool addForce(BodyId body, Vec2 force);
    // Dynamic bodies only: velocity changes by impulse / mass at once.
    bool addImpulse(BodyId body, Vec2 impulse);

    // A body that is not simulated keeps its pose and velocity but does not move (its object is off);
    // forces on it are dropped. Bodies are simulated when created.
    bool setSimulated(BodyId body, bool simulated);

    // --- Colliders (all triggers)
    // Null id when the body is stale or the definition is invalid. A clockwise or non-convex polygon is
    // replaced by its convex hull (with a warning).
    ColliderId createCollider(BodyId body, const ColliderDef& def);
    // Its overlaps end at the next update, flagged destroyed.
    void destroyCollider(ColliderId collider);
    bool isValid(ColliderId collider) const;

    // A disabled collider pairs with nothing and is invisible to queries; its overlaps end at the next
    // update (not flagged destroyed).
    bool setEnabled(ColliderId collider, bool enabled);
    bool isEnabled(ColliderId collider) const;
    // Shape setters fail (false) on the wrong shape type as well as on bad values.
    bool setRadius(ColliderId collider, float radius);
    bool setHalfExtents(ColliderId collider, Vec2 halfExtents);
    bool setPolygon(ColliderId collider, std::span<const Vec2> points);
    bool setOffset(ColliderId collider, Vec2 offset);
    bool setLocalAngle(ColliderId collider, float angleDegrees);
    bool setTag(ColliderId collider, uint32_t tag);

    BodyId bodyOf(ColliderId collider) const;
    ShapeType shapeType(ColliderId collider) const;
    float radius(ColliderId collider) const;
    Vec2 halfExtents(ColliderId collider) const;
    // Counter-clockwise convex points as stored (after repair). Transient: valid until the next change.
    std::span<const Vec2> polygonPoints(ColliderId collider) const;
    uint32_t tag(ColliderId collider) const;
    uint64_t userData(ColliderId collider) const;
    // The collider placed in the world as of now (body pose and scale applied).
    WorldShape worldShape(ColliderId collider) const;

    // --- Simulation
    // Integrates bodies over dt seconds, clears forces, then runs updateContacts(). A dt that is not a
    // positive finite number integrates nothing (contacts still update). Detection is discrete: a
    // collider that crosses a thinner trigger within one step reports nothing.
    void step(float dt);
    // Recomputes the overlapping pairs from the current poses without integrating and replaces the
    // event lists with the difference to the previous update.
    void updateContacts();

    // Events of the last update, sorted by (a, b). Transient: valid until the next step/updateContacts.
    std::span<const ContactEvent> beginEvents() const { return begins_; }
    std::span<const ContactEvent> stayEvents() const { return stays_; }
    std::span<const ContactEvent> endEvents() const { return ends_; }

    // --- Queries: enabled colliders only, current poses, sorted by id.
    std::vector<ColliderId> overlapPoint(Vec2 point, QueryFilter filter = {}) const;
    std::vector<ColliderId> overlapCircle(Vec2 center, float radius, QueryFilter filter = {}) const;
    std::vector<ColliderId> overlapBox(Vec2 center, Vec2 halfExtents, float angleDegrees = 0.0f,
                                       QueryFilter filter = {}) const;

    // The bodies the last step() moved, with their new poses, in no particular order. Transient like the
    // events.
    struct Moved {
        BodyId body;
        uint64_t userData;
        Vec2 position;
        float angle;
    };
    std::span<const Moved> movedBodies() const { return moved_; }

    size_t bodyCount() const { return liveBodies_; }
    size_t colliderCount() const { return liveColliders_; }

  private:
    struct Body {
        uint32_t generation = 1;
        bool alive = false;
        BodyType type = BodyType::Dynamic;
        Vec2 position;
        float angle = 0.0f;
        Vec2 velocity;
        float angularVelocity = 0.0f;
        float inverseMass = 1.0f;
        float linearDrag = 0.0f;
        float angularDrag = 0.0f;
        float gravityScale = 0.0f;
        Vec2 scale{1.0f, 1.0f};
        Vec2 force;
        uint64_t userData = 0;
        uint32_t poseVersion = 0; // bumped whenever position, angle or scale change
        bool simulated = true;
        bool inMotionList = false; // its slot is in motion_ (kept across reuse of the slot)
        std::vector<uint32_t> colliders;
    };

    struct Collider {
        uint32_t generation = 1;
        bool alive = false;
        bool enabled = true;
        ShapeType shape = ShapeType::Circle;
        uint32_t body = 0;
        float radius = 0.0f;
        Vec2 halfExtents;
        std::vector<Vec2> points;
        Vec2 offset;
        float angle = 0.0f;
        uint32_t tag = 0;
        uint32_t pairsWith = 0xffffffffu;
        uint64_t userData = 0;
        // Cached placement; stale when the body's poseVersion moved on or `shapeDirty` is set.
        mutable WorldShape world;
        mutable uint32_t seenPoseVersion = 0;
        mutable bool shapeDirty = true;
        uint32_t sweepStamp = 0; // update number that last gave this slot a proxy
    };

    // One overlapping pair of the previous update: keys are (index << 32 | generation), a.index < b.index.
    struct Pair {
        uint64_t keyA = 0;
        uint64_t keyB = 0;
        uint64_t userDataA = 0;
        uint64_t userDataB = 0;
        auto operator<=>(const Pair& o) const { return keyA != o.keyA ? keyA <=> o.keyA : keyB <=> o.keyB; }
    };

    // Broad-phase entry: an enabled collider's bounds, swept along the spread axis.
    struct Proxy {
        float key = 0.0f; // bounds on the sweep axis: [key, end]
        float end = 0.0f;
        float crossMin = 0.0f; // bounds on the other axis
        float crossMax = 0.0f;
        uint32_t collider = 0;
        uint32_t body = 0;
    };

    Body* find(BodyId id);
    const Body* find(BodyId id) const;
    Collider* find(ColliderId id);
    const Collider* find(ColliderId id) const;
    ColliderId idOf(uint32_t colliderIndex) const {
        return {colliderIndex, colliders_[colliderIndex].generation};
    }
    void removeCollider(uint32_t index);
    void touch(Body& body) { ++body.poseVersion; }
    // Puts the body in the list integrate() walks; it leaves once it is at rest with nothing acting on it.
    void wake(Body& body) {
        if (body.inMotionList || !body.simulated) return;
        body.inMotionList = true;
        motion_.push_back(static_cast<uint32_t>(&body - bodies_.data()));
    }
    void integrate(float dt);
    const WorldShape& placed(uint32_t colliderIndex) const;
    void findOverlappingPairs(std::vector<Pair>& out);
    std::vector<ColliderId> query(const WorldShape& probe, QueryFilter filter) const;

    Vec2 gravity_;
    std::vector<Body> bodies_;
    std::vector<uint32_t> freeBodies_;
    std::vector<Collider> colliders_;
    std::vector<uint32_t> freeColliders_;
    std::vector<uint32_t> motion_; // bodies that may move this step: most pooled bodies rest
    std::vector<Moved> moved_;
    size_t liveBodies_ = 0;
    size_t liveColliders_ = 0;

    std::vector<Pair> previousPairs_;
    std::vector<Pair> currentPairs_;
    std::vector<Proxy> proxies_;
    std::vector<uint32_t> sweepOrder_; // collider slots in last update's sweep order
    std::vector<uint32_t> enabledSince_; // slots created or enabled since the last update
    int sweepAxis_ = 0;                // 0: x, 1: y
    uint32_t updateCount_ = 0;
    std::vector<ContactEvent> begins_;
    std::vector<ContactEvent> stays_;
    std::vector<ContactEvent> ends_;
};

} // namespace engine::physics
