// Bodies, colliders and integration.
//
// Storage: bodies and colliders live in slot vectors addressed by index; a destroyed slot bumps its
// generation (skipping 0, which marks null ids) and goes on a LIFO free list, so slot reuse is the same
// on every run. A body keeps the indices of its colliders in creation order.
//
// Integration (dynamic bodies, semi-implicit Euler):
//   v += (gravity * gravityScale + force / mass) * dt;  v *= 1 / (1 + linearDrag * dt)
//   w *= 1 / (1 + angularDrag * dt);  p += v * dt;  angle += w * dt
// Kinematic bodies only do the last two; static bodies do nothing. Forces clear after every step.
//
// Every change of position, angle or scale bumps the body's pose version; colliders compare it with
// the version they were last placed at, so only moved colliders are re-placed (see WorldContacts.cpp).
#include "engine/physics/World.h"

#include "engine/log/Log.h"

#include <algorithm>
#include <cmath>

namespace engine::physics {

namespace {

constexpr const char* kLogTag = "PHYSICS";

bool finite(float v) {
    return std::isfinite(v);
}
bool finite(Vec2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// Generation 7 becomes 8, and 0xffffffff becomes 1, so no live slot gets the generation of a null
// id.
uint32_t nextGeneration(uint32_t g) {
    return g == 0xffffffffu ? 1u : g + 1u;
}

// Returns the first reason to refuse the definition, or nullptr if it is usable; createBody uses
// the result both as its test and as the log text. The finite checks matter next to the sign
// checks, because NaN <= 0 is false and a NaN mass would otherwise pass.
const char* invalidBody(const BodyDef& d) {
    if (!finite(d.position) || !finite(d.angle)) return "position or angle is not finite";
    if (!finite(d.linearVelocity) || !finite(d.angularVelocity)) return "velocity is not finite";
    if (!finite(d.mass) || d.mass <= 0.0f) return "mass must be a positive number";
    if (!finite(d.linearDrag) || d.linearDrag < 0.0f || !finite(d.angularDrag) || d.angularDrag < 0.0f)
        return "drag must be zero or positive";
    if (!finite(d.gravityScale)) return "gravity scale is not finite";
    if (!finite(d.scale)) return "scale is not finite";
    return nullptr;
}

// Zero is accepted on purpose: a zero radius or extent makes a degenerate shape, not an error.
bool validSize(float v) {
    return finite(v) && v >= 0.0f;
}

} // namespace

// This reserves capacity, not a limit. bodies_ and colliders_ are not reserved here, so creating
// objects can reallocate them and invalidate pointers obtained from find().
World::World() {
    motion_.reserve(512);
    moved_.reserve(512);
    previousPairs_.reserve(256);
    currentPairs_.reserve(256);
    proxies_.reserve(1024);
    sweepOrder_.reserve(1024);
    enabledSince_.reserve(256);
    begins_.reserve(512);
    stays_.reserve(512);
    ends_.reserve(512);
}

void World::setGravity(Vec2 gravity) {
    if (!finite(gravity)) {
        log::warn(kLogTag, "gravity ignored: not finite");
        return;
    }
    gravity_ = gravity;
    // A resting body leaves motion_ when nothing pulls on it, so it has to be listed again to feel
    // the new gravity. Bodies with a zero gravity scale and no velocity drop out again in the next
    // integrate().
    for (Body& b : bodies_)
        if (b.alive && b.type == BodyType::Dynamic) wake(b);
}

// --- Bodies

World::Body* World::find(BodyId id) {
    // A null id has index 0, which may be a real slot, but slot generations start at 1, so the
    // generation test rejects it. The returned pointer holds only until bodies_ grows.
    if (id.index >= bodies_.size()) return nullptr;
    Body& b = bodies_[id.index];
    return b.alive && b.generation == id.generation ? &b : nullptr;
}

const World::Body* World::find(BodyId id) const {
    // The cast is sound because the other overload only looks the slot up and the result goes back
    // to const.
    return const_cast<World*>(this)->find(id);
}

BodyId World::createBody(const BodyDef& def) {
    if (const char* why = invalidBody(def)) {
        log::warn(kLogTag, "body not created: {}", why);
        return {};
    }
    uint32_t index;
    if (!freeBodies_.empty()) {
        index = freeBodies_.back();
        freeBodies_.pop_back();
    } else {
        index = static_cast<uint32_t>(bodies_.size());
        bodies_.emplace_back();
    }
    Body& b = bodies_[index];
    // Two fields must survive the reset below. The generation was advanced by destroyBody(), and
    // inMotionList may still be true because a destroyed body's entry stays in motion_ until the
    // next integrate(). Clearing the flag would let wake() list the slot twice, and the new body
    // would then move twice per step.
    uint32_t generation = b.generation;
    bool listed = b.inMotionList;
    // The pose version restarts at 0. That cannot revive an old cached placement, because the
    // former colliders are gone and each new one starts with shapeDirty set.
    b = Body{};
    b.generation = generation;
    b.inMotionList = listed;
    b.alive = true;
    b.type = def.type;
    b.position = def.position;
    b.angle = def.angle;
    if (def.type != BodyType::Static) {
        b.velocity = def.linearVelocity;
        b.angularVelocity = def.angularVelocity;
    }
    // Stored inverted so that forces and impulses multiply: with mass 4 this is 0.25, and an
    // impulse of 8 adds 2 to the velocity.
    b.inverseMass = 1.0f / def.mass;
    b.linearDrag = def.linearDrag;
    b.angularDrag = def.angularDrag;
    b.gravityScale = def.gravityScale;
    b.scale = def.scale;
    b.userData = def.userData;
    if (b.type != BodyType::Static) wake(b);
    ++liveBodies_;
    return {index, generation};
}

void World::destroyBody(BodyId id) {
    Body* b = find(id);
    if (!b) return;
    // Copy: removeCollider edits the body's list.
    std::vector<uint32_t> owned = b->colliders;
    // Slots are freed in creation order and reused last in, first out: after colliders 3 and 5 are
    // removed, the next createCollider() takes 5.
    for (uint32_t c : owned)
        removeCollider(c);
    // The slot's entry in motion_ is left alone; integrate() discards it when it finds the body
    // dead.
    b->alive = false;
    b->colliders.clear();
    b->generation = nextGeneration(b->generation);
    freeBodies_.push_back(id.index);
    --liveBodies_;
}

bool World::isValid(BodyId id) const {
    return find(id) != nullptr;
}

bool World::setTransform(BodyId id, Vec2 position, float angleDegrees) {
    Body* b = find(id);
    if (!b) return false;
    if (!finite(position) || !finite(angleDegrees)) {
        log::warn(kLogTag, "setTransform ignored: not finite");
        return false;
    }
    // Syncing an unmoved object succeeds without touching the pose version, so its colliders keep
    // their cached shapes. The comparison is exact.
    if (b->position == position && b->angle == angleDegrees) return true;
    b->position = position;
    b->angle = angleDegrees;
    // This makes placed() rebuild the colliders' shapes on next use. A teleport alone adds nothing
    // to movedBodies(), which integrate() fills.
    touch(*b);
    return true;
}

Vec2 World::position(BodyId id) const {
    const Body* b = find(id);
    return b ? b->position : Vec2{};
}

float World::angle(BodyId id) const {
    const Body* b = find(id);
    return b ? b->angle : 0.0f;
}

bool World::setBodyScale(BodyId id, Vec2 scale) {
    Body* b = find(id);
    if (!b) return false;
    if (!finite(scale)) {
        log::warn(kLogTag, "setBodyScale ignored: not finite");
        return false;
    }
    if (b->scale == scale) return true;
    b->scale = scale;
    touch(*b);
    return true;
}

Vec2 World::bodyScale(BodyId id) const {
    const Body* b = find(id);
    return b ? b->scale : Vec2{};
}

BodyType World::bodyType(BodyId id) const {
    const Body* b = find(id);
    // A stale id reads as Static, just like a real static body; isValid() tells them apart.
    return b ? b->type : BodyType::Static;
}

bool World::setBodyType(BodyId id, BodyType type) {
    Body* b = find(id);
    if (!b) return false;
    // Setting the current type again returns here, so velocity and pending force are kept.
    if (b->type == type) return true;
    b->type = type;
    b->velocity = {};
    b->angularVelocity = 0.0f;
    b->force = {};
    if (type != BodyType::Static) wake(*b);
    return true;
}

uint64_t World::bodyUserData(BodyId id) const {
    const Body* b = find(id);
    return b ? b->userData : 0;
}

// On a body that is not simulated the velocity is stored but wake() does nothing;
// setSimulated(true) lists the body later.
bool World::setVelocity(BodyId id, Vec2 velocity) {
    Body* b = find(id);
    if (!b || b->type == BodyType::Static || !finite(velocity)) return false;
    b->velocity = velocity;
    wake(*b);
    return true;
}

Vec2 World::velocity(BodyId id) const {
    const Body* b = find(id);
    return b ? b->velocity : Vec2{};
}

bool World::setAngularVelocity(BodyId id, float degreesPerSecond) {
    Body* b = find(id);
    if (!b || b->type == BodyType::Static || !finite(degreesPerSecond)) return false;
    b->angularVelocity = degreesPerSecond;
    wake(*b);
    return true;
}

float World::angularVelocity(BodyId id) const {
    const Body* b = find(id);
    return b ? b->angularVelocity : 0.0f;
}

bool World::addForce(BodyId id, Vec2 force) {
    Body* b = find(id);
    // The simulated test keeps forces off unlisted bodies: wake() refuses such a body, so
    // integrate() would not visit it to clear the force.
    if (!b || b->type != BodyType::Dynamic || !b->simulated || !finite(force)) return false;
    b->force += force;
    wake(*b);
    return true;
}

bool World::addImpulse(BodyId id, Vec2 impulse) {
    Body* b = find(id);
    // Unlike addForce(), this accepts a body that is not simulated, since the change goes straight
    // into the velocity, which such a body keeps.
    if (!b || b->type != BodyType::Dynamic || !finite(impulse)) return false;
    b->velocity += impulse * b->inverseMass;
    wake(*b);
    return true;
}

void World::integrate(float dt) {
    // Only listed bodies can move: a body at rest with no force and no gravity stays where it is, and
    // forces are only ever added to listed bodies, so clearing them here clears them all.
    moved_.clear();
    // The list is compacted in place. kept never passes k, so no unread entry is overwritten: {4,
    // 7, 9} with 7 at rest becomes {4, 9}.
    std::size_t kept = 0;
    for (std::size_t k = 0; k < motion_.size(); ++k) {
        uint32_t index = motion_[k];
        Body& b = bodies_[index];
        if (!b.alive || b.type == BodyType::Static || !b.simulated) {
            b.force = {};
            // The flag must be cleared whenever an entry is dropped, or wake() would take the body
            // for listed and it would not move again.
            b.inMotionList = false;
            continue;
        }
        bool falls = false;
        if (b.type == BodyType::Dynamic) {
            Vec2 pull = gravity_ * b.gravityScale;
            // Remembers that gravity acts on the body even if its velocity is zero right now. A
            // body rising at 5 under a pull of -10 has velocity 0 after a step of 0.5; without
            // this it would leave the list and hang at the top.
            falls = !(pull == Vec2{});
            Vec2 acceleration = pull + b.force * b.inverseMass;
            b.velocity += acceleration * dt;
            // The divisor is at least 1, so drag slows a body but cannot reverse it, however large
            // drag or dt is. Drag 2 over 0.5 s gives 1 / (1 + 1), which halves the velocity.
            b.velocity *= 1.0f / (1.0f + b.linearDrag * dt);
            b.angularVelocity *= 1.0f / (1.0f + b.angularDrag * dt);
        }
        b.force = {};
        // An exact test: a body slowed by drag stays listed, and is reported as moved, while any
        // velocity remains.
        if (b.velocity == Vec2{} && b.angularVelocity == 0.0f) {
            if (falls) motion_[kept++] = index;
            else b.inMotionList = false;
            continue;
        }
        // Uses the velocity updated above: from rest, a pull of 10 over 0.1 s gives velocity 1 and
        // a move of 0.1 in this same step.
        b.position += b.velocity * dt;
        // The angle is not wrapped: 350 degrees turning at 100 per second for 0.2 s becomes 370.
        b.angle += b.angularVelocity * dt;
        touch(b);
        moved_.push_back({BodyId{index, b.generation}, b.userData, b.position, b.angle});
        motion_[kept++] = index;
    }
    motion_.resize(kept);
}

void World::step(float dt) {
    // An unusable dt skips integrate(), so pending forces wait for the next valid step, while
    // moved_ is emptied so that movedBodies() does not repeat the previous step.
    if (std::isfinite(dt) && dt > 0.0f) integrate(dt);
    else moved_.clear();
    updateContacts();
}

// This affects motion only. The colliders still pair and answer queries unless setEnabled() turns
// them off.
bool World::setSimulated(BodyId id, bool simulated) {
    Body* b = find(id);
    if (!b) return false;
    if (b->simulated == simulated) return true;
    b->simulated = simulated;
    if (!simulated) b->force = {};
    if (simulated && b->type != BodyType::Static) wake(*b);
    return true;
}

// --- Colliders

World::Collider* World::find(ColliderId id) {
    if (id.index >= colliders_.size()) return nullptr;
    Collider& c = colliders_[id.index];
    return c.alive && c.generation == id.generation ? &c : nullptr;
}

const World::Collider* World::find(ColliderId id) const {
    return const_cast<World*>(this)->find(id);
}

// All checks run before a slot is taken, so a refused definition leaves the free list and the
// body's list untouched.
ColliderId World::createCollider(BodyId bodyId, const ColliderDef& def) {
    Body* body = find(bodyId);
    if (!body) {
        log::warn(kLogTag, "collider not created: body {}:{} does not exist", bodyId.index,
                  bodyId.generation);
        return {};
    }
    if (!finite(def.offset) || !finite(def.angle)) {
        log::warn(kLogTag, "collider not created: offset or angle is not finite");
        return {};
    }
    std::vector<Vec2> points;
    switch (def.shape) {
    case ShapeType::Circle:
        if (!validSize(def.radius)) {
            log::warn(kLogTag, "collider not created: radius must be zero or positive");
            return {};
        }
        break;
    case ShapeType::Box:
        if (!validSize(def.halfExtents.x) || !validSize(def.halfExtents.y)) {
            log::warn(kLogTag, "collider not created: half extents must be zero or positive");
            return {};
        }
        break;
    case ShapeType::Polygon: {
        PolygonCheck check = checkPolygon(def.points);
        if (!check.ok) {
            log::warn(kLogTag, "collider not created: {}", check.error);
            return {};
        }
        if (check.repaired) log::warn(kLogTag, "polygon was not convex counter-clockwise; using its hull");
        // Keeps the checked points, which may differ from def.points in order and number after a
        // repair.
        points = std::move(check.points);
        break;
    }
    }

    uint32_t index;
    if (!freeColliders_.empty()) {
        index = freeColliders_.back();
        freeColliders_.pop_back();
    } else {
        index = static_cast<uint32_t>(colliders_.size());
        colliders_.emplace_back();
    }
    Collider& c = colliders_[index];
    uint32_t generation = c.generation;
    // This also resets sweepStamp to 0. A reused slot can be in both sweepOrder_ and
    // enabledSince_; the stamp then lets it have only one proxy per update.
    c = Collider{};
    c.generation = generation;
    c.alive = true;
    c.enabled = def.enabled;
    c.shape = def.shape;
    c.body = bodyId.index;
    c.radius = def.radius;
    c.halfExtents = def.halfExtents;
    c.points = std::move(points);
    c.offset = def.offset;
    c.angle = def.angle;
    c.tag = def.tag;
    c.pairsWith = def.pairsWith;
    c.userData = def.userData;
    c.shapeDirty = true;
    // The sweep draws its candidates from its last order and this list, so an enabled collider
    // missing here would not pair. A disabled one is added by setEnabled().
    if (c.enabled) enabledSince_.push_back(index);
    body->colliders.push_back(index);
    ++liveColliders_;
    return {index, generation};
}

// The index must be that of a live collider, because the erase relies on finding it in its body's
// list. Erasing, not swapping with the last, keeps the creation order.
void World::removeCollider(uint32_t index) {
    Collider& c = colliders_[index];
    std::vector<uint32_t>& owned = bodies_[c.body].colliders;
    owned.erase(std::find(owned.begin(), owned.end(), index));
    c.alive = false;
    c.points.clear();
    // The old id now fails isValid(), which is how updateContacts() flags the collider as
    // destroyed in its end events.
    c.generation = nextGeneration(c.generation);
    freeColliders_.push_back(index);
    --liveColliders_;
}

void World::destroyCollider(ColliderId id) {
    if (find(id)) removeCollider(id.index);
}

bool World::isValid(ColliderId id) const {
    return find(id) != nullptr;
}

bool World::setEnabled(ColliderId id, bool enabled) {
    Collider* c = find(id);
    if (!c) return false;
    // Only a change from off to on is listed. Switching off and on again between two updates
    // leaves a lasting overlap as a stay, with no end or begin.
    if (enabled && !c->enabled) enabledSince_.push_back(id.index);
    c->enabled = enabled;
    return true;
}

bool World::isEnabled(ColliderId id) const {
    const Collider* c = find(id);
    return c && c->enabled;
}

bool World::setRadius(ColliderId id, float radius) {
    Collider* c = find(id);
    if (!c || c->shape != ShapeType::Circle) return false;
    if (!validSize(radius)) {
        log::warn(kLogTag, "setRadius ignored: radius must be zero or positive");
        return false;
    }
    // Compared before the assignment, so setting the same radius again does not force a new
    // placement.
    if (c->radius != radius) c->shapeDirty = true;
    c->radius = radius;
    return true;
}

bool World::setHalfExtents(ColliderId id, Vec2 halfExtents) {
    Collider* c = find(id);
    if (!c || c->shape != ShapeType::Box) return false;
    if (!validSize(halfExtents.x) || !validSize(halfExtents.y)) {
        log::warn(kLogTag, "setHalfExtents ignored: half extents must be zero or positive");
        return false;
    }
    if (!(c->halfExtents == halfExtents)) c->shapeDirty = true;
    c->halfExtents = halfExtents;
    return true;
}

bool World::setPolygon(ColliderId id, std::span<const Vec2> points) {
    Collider* c = find(id);
    if (!c || c->shape != ShapeType::Polygon) return false;
    PolygonCheck check = checkPolygon(points);
    if (!check.ok) {
        log::warn(kLogTag, "setPolygon ignored: {}", check.error);
        return false;
    }
    if (check.repaired) log::warn(kLogTag, "polygon was not convex counter-clockwise; using its hull");
    c->points = std::move(check.points);
    c->shapeDirty = true;
    return true;
}

bool World::setOffset(ColliderId id, Vec2 offset) {
    Collider* c = find(id);
    if (!c || !finite(offset)) return false;
    if (!(c->offset == offset)) c->shapeDirty = true;
    c->offset = offset;
    return true;
}

// For a circle the angle is stored but has no effect, since placed() uses only its offset and
// radius.
bool World::setLocalAngle(ColliderId id, float angleDegrees) {
    Collider* c = find(id);
    if (!c || !finite(angleDegrees)) return false;
    if (c->angle != angleDegrees) c->shapeDirty = true;
    c->angle = angleDegrees;
    return true;
}

bool World::setTag(ColliderId id, uint32_t tag) {
    Collider* c = find(id);
    if (!c) return false;
    // No shapeDirty here: the tag is not part of the placement. The next update or query reads it
    // directly, so a pair can end because pairsWith no longer accepts the new tag.
    c->tag = tag;
    return true;
}

BodyId World::bodyOf(ColliderId id) const {
    const Collider* c = find(id);
    // The body's current generation is the right one, because destroyBody() removes the colliders
    // first and a live collider therefore has a live body.
    return c ? BodyId{c->body, bodies_[c->body].generation} : BodyId{};
}

ShapeType World::shapeType(ColliderId id) const {
    const Collider* c = find(id);
    return c ? c->shape : ShapeType::Circle;
}

float World::radius(ColliderId id) const {
    const Collider* c = find(id);
    return c ? c->radius : 0.0f;
}

Vec2 World::halfExtents(ColliderId id) const {
    const Collider* c = find(id);
    return c ? c->halfExtents : Vec2{};
}

std::span<const Vec2> World::polygonPoints(ColliderId id) const {
    const Collider* c = find(id);
    // Empty for circles and boxes as well as for stale ids.
    return c ? std::span<const Vec2>(c->points) : std::span<const Vec2>{};
}

uint32_t World::tag(ColliderId id) const {
    const Collider* c = find(id);
    return c ? c->tag : 0;
}

uint64_t World::userData(ColliderId id) const {
    const Collider* c = find(id);
    return c ? c->userData : 0;
}

WorldShape World::worldShape(ColliderId id) const {
    // placed() refreshes the cached shape if the pose or geometry changed since it was built, so
    // this works between updates and for disabled colliders too.
    return find(id) ? placed(id.index) : WorldShape{};
}

} // namespace engine::physics
