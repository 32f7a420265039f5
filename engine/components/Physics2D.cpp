/*
 * Keeps the physics world and the scene's transforms in agreement and turns the world's contacts
 * into trigger callbacks. Components register and list themselves with the bridge; sync() then
 * creates or updates world colliders and pushes each listed pose that differs from the last one
 * both sides agreed on. step() syncs, integrates, writes moved poses back and delivers the
 * contacts. Slots and body entries are reused through free lists, and their indices travel through
 * the world as userData, so an index must not change while its collider or body lives.
 */
#include "engine/components/Physics2D.h"

#include "engine/core/Scratch.h"

#include "engine/core/Engine.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
enum ContactKind { kEnter, kStay, kExit };

Vec2 xy(Vec3 v) { return {v.x, v.y}; }
}  // namespace

// Rigidbody2D -----------------------------------------------------------------------------------------------

physics::BodyId Rigidbody2D::bodyHandle() const {
    PhysicsBridge& bridge = engine().physicsBridge();
    // The type is compared too because bodyType is a public field: code that assigns it directly
    // gets the change applied here, through ensureBody(), on the next access.
    if (!cached_.isNull() && bridge.world().isValid(cached_) && bridge.world().bodyType(cached_) == bodyType)
        return cached_;
    cached_ = bridge.ensureBody(gameObject()).body;
    return cached_;
}

void Rigidbody2D::setBodyType(physics::BodyType type) {
    // Must come first: ensureBody() reads the wanted type from this field.
    bodyType = type;
    engine().physicsBridge().ensureBody(gameObject());
}

// These accessors resolve the handle on each call, so using one before the object has a body
// creates it, and a body that was replaced is found again.
Vec2 Rigidbody2D::velocity() const { return engine().physics().velocity(bodyHandle()); }
void Rigidbody2D::setVelocity(Vec2 v) { engine().physics().setVelocity(bodyHandle(), v); }
float Rigidbody2D::angularVelocity() const { return engine().physics().angularVelocity(bodyHandle()); }
void Rigidbody2D::setAngularVelocity(float d) { engine().physics().setAngularVelocity(bodyHandle(), d); }
void Rigidbody2D::addForce(Vec2 f) { engine().physics().addForce(bodyHandle(), f); }
void Rigidbody2D::addImpulse(Vec2 i) { engine().physics().addImpulse(bodyHandle(), i); }
Vec2 Rigidbody2D::position() const { return engine().physics().position(bodyHandle()); }

void Rigidbody2D::movePosition(Vec2 p) {
    Vec3 cur = transform().position();
    // The physics world has no depth, so the object keeps its own z.
    transform().setPosition({p.x, p.y, cur.z});
    auto& entry = engine().physicsBridge().ensureBody(gameObject());
    engine().physics().setTransform(entry.body, p, transform().rotation());
    // Recorded as the agreed position, so the next sync() does not take this move for a new one.
    entry.lastPosition = p;
}

void Rigidbody2D::onEnable() {
    // Both calls do nothing while the object has no body. When ensureBody() makes one later, it
    // sets the simulated state and lists the body itself.
    PhysicsBridge& bridge = engine().physicsBridge();
    bridge.setSimulated(gameObject(), true);
    bridge.listBody(gameObject());
}
void Rigidbody2D::onDisable() { engine().physicsBridge().setSimulated(gameObject(), false); }

// If the whole object is being destroyed, its body is left for collectGarbage(), which recognises
// it by its ended lifetime.
void Rigidbody2D::onDestroy() {
    // The object keeps its colliders: they fall back to a body that follows the transform.
    if (!gameObject().isDestroyed()) engine().physicsBridge().releaseBody(gameObject());
}

// Colliders -------------------------------------------------------------------------------------------------

Collider::~Collider() = default;

bool Collider::attachedRigidbody() const { return getComponent<Rigidbody2D>() != nullptr; }

physics::WorldShape Collider::worldShape() const {
    auto& bridge = engine().physicsBridge();
    // Brings in moved transforms and shapes marked dirty, which the world would otherwise not know
    // yet.
    bridge.sync();
    return bridge.world().worldShape(id_);
}

void Collider::onEnable() {
    PhysicsBridge& bridge = engine().physicsBridge();
    // The slot is taken once and kept while the collider is switched off and on; only
    // releaseCollider() gives it back. The world collider is not made here but by the next sync(),
    // unless prepare() already made it.
    if (slot_ < 0) slot_ = bridge.registerCollider(*this);
    bridge.listCollider(slot_);
    bridge.listBody(gameObject());
}

void Collider::onDisable() {
    // The world is told at once rather than at the next sync(). With worldEnabled_ false, that
    // sync() can then drop the slot from live_.
    if (!id_.isNull()) engine().physics().setEnabled(id_, false);
    worldEnabled_ = false;
}

void Collider::onDestroy() { engine().physicsBridge().releaseCollider(*this); }

physics::ColliderDef CircleCollider2D::definition() const { return physics::ColliderDef::circle(radius, offset); }

physics::ColliderDef BoxCollider2D::definition() const {
    // The world takes half extents: a size of 2 by 1 becomes {1, 0.5}.
    return physics::ColliderDef::box({size.x * 0.5f, size.y * 0.5f}, offset, angle);
}

physics::ColliderDef PolygonCollider2D::definition() const { return physics::ColliderDef::polygon(points, offset); }

// Bridge ----------------------------------------------------------------------------------------------------

PhysicsBridge::PhysicsBridge(Engine& engine) : engine_(engine) {
    // Room for a game's pools and scene: registering and listing in play allocates nothing.
    slots_.reserve(2048);
    live_.reserve(2048);
    bodies_.reserve(1024);
    awakeBodies_.reserve(1024);
}

int PhysicsBridge::registerCollider(Collider& c) {
    int slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = static_cast<int>(slots_.size());
        slots_.emplace_back();
    }
    // The slot's listed flag is left as it is: a reused slot's index may still be in live_, and
    // resetting the flag would let listCollider() add it twice.
    Slot& s = slots_[static_cast<std::size_t>(slot)];
    s.collider = &c;
    s.life = c.life_;
    c.dirty_ = true;
    return slot;
}

void PhysicsBridge::listCollider(int slot) {
    Slot& s = slots_[static_cast<std::size_t>(slot)];
    if (s.listed) return;
    s.listed = true;
    // Sorting is asked for only when the order really breaks: with live_ ending in 7, adding 9
    // keeps it sorted, while adding 5 sets the flag.
    if (!live_.empty() && live_.back() > slot) liveUnsorted_ = true;
    live_.push_back(slot);
}

// Frees the slot but leaves its index in live_; the next sync() finds no collider there and drops
// it, unless the slot has been reused by then.
void PhysicsBridge::releaseCollider(Collider& c) {
    if (!c.id_.isNull()) world_.destroyCollider(c.id_);
    c.id_ = {};
    if (c.slot_ >= 0) {
        Slot& s = slots_[static_cast<std::size_t>(c.slot_)];
        s.collider = nullptr;
        s.life.reset();
        freeSlots_.push_back(c.slot_);
    }
    c.slot_ = -1;
}

Collider* PhysicsBridge::colliderFor(std::uint64_t userData) const {
    if (userData >= slots_.size()) return nullptr;
    const Slot& s = slots_[userData];
    // The lifetime is tested before the collider is followed, since the raw pointer may no longer
    // be valid once the lifetime has ended.
    if (s.collider == nullptr || !s.life || !s.life->alive || s.collider->isDestroyed()) return nullptr;
    return s.collider;
}

void PhysicsBridge::forgetColliders(GameObject& object) {
    // Their world colliders went with the body; they are made again at the next sync.
    for (const auto& component : object.components())
        if (auto* c = dynamic_cast<Collider*>(component.get()); c != nullptr && !c->isDestroyed()) {
            c->id_ = {};
            c->dirty_ = true;
        }
}

// Returns the object's entry, making the body if needed; without a Rigidbody2D the body is static.
// The reference points into bodies_, so it must not be held across a call that may add another
// entry.
PhysicsBridge::BodyEntry& PhysicsBridge::ensureBody(GameObject& object) {
    auto* rb = object.getComponent<Rigidbody2D>();
    physics::BodyType wanted = rb != nullptr ? rb->bodyType : physics::BodyType::Static;
    auto it = bodyIndex_.find(&object);
    if (it != bodyIndex_.end()) {
        BodyEntry& e = bodies_[it->second];
        if (e.type == wanted) return e;
        // The type changed (a pooled copy that comes back as another kind): the same body takes it.
        if (world_.setBodyType(e.body, wanted)) {
            e.type = wanted;
            return e;
        }
        world_.destroyBody(e.body);
        forgetColliders(object);
        e.body = {};
    }
    std::size_t index;
    // An object whose body was just destroyed for a type change keeps its index, so bodyIndex_ and
    // awakeBodies_ stay right.
    if (it != bodyIndex_.end()) {
        index = it->second;
    } else if (!freeBodies_.empty()) {
        index = freeBodies_.back();
        freeBodies_.pop_back();
    } else {
        index = bodies_.size();
        bodies_.emplace_back();
    }
    BodyEntry& e = bodies_[index];
    e.object = &object;
    e.life = object.life_;
    e.type = wanted;
    Transform& t = object.transform();
    physics::BodyDef def;
    def.type = wanted;
    def.position = xy(t.position());
    def.angle = t.rotation();
    Vec3 s = t.lossyScale();
    def.scale = {s.x, s.y};
    if (rb != nullptr) {
        // A mass of zero or less is replaced by 1.
        def.mass = rb->mass > 0.0f ? rb->mass : 1.0f;
        def.linearDrag = rb->drag;
        def.angularDrag = rb->angularDrag;
        def.gravityScale = rb->gravityScale;
    }
    // step() uses this index to get from a moved body back to its entry.
    def.userData = index;
    e.body = world_.createBody(def);
    // Simulated from the rigid body's onEnable on: a body made during a build, before its wake, or for an
    // object switched off before it woke, rests.
    if (rb != nullptr && !rb->enabledState_) world_.setSimulated(e.body, false);
    // The body starts at the transform's pose, so the next sync() has nothing to push unless the
    // transform changes first.
    e.lastPosition = def.position;
    e.lastAngle = def.angle;
    e.lastScale = def.scale;
    bodyIndex_[&object] = index;
    // The body of an inactive object stays off the list until a collider's or rigid body's
    // onEnable lists it.
    if (object.activeInHierarchy()) listBody(index);
    return e;
}

void PhysicsBridge::listBody(const GameObject& object) {
    auto it = bodyIndex_.find(&object);
    if (it != bodyIndex_.end()) listBody(it->second);
}

void PhysicsBridge::listBody(std::size_t index) {
    BodyEntry& e = bodies_[index];
    // The flag keeps each index in awakeBodies_ at most once, however often the object is switched
    // on.
    if (e.listed) return;
    e.listed = true;
    awakeBodies_.push_back(index);
}

void PhysicsBridge::clearEntry(BodyEntry& e) {
    bool listed = e.listed;  // its index may still be in awakeBodies_: the flag keeps it there once
    e = {};
    e.listed = listed;
}

void PhysicsBridge::releaseBody(GameObject& object) {
    auto it = bodyIndex_.find(&object);
    if (it == bodyIndex_.end()) return;
    BodyEntry& e = bodies_[it->second];
    world_.destroyBody(e.body);
    forgetColliders(object);
    // The index is saved before the entry is cleared and the map element erased, as it is read
    // through the iterator.
    freeBodies_.push_back(it->second);
    clearEntry(e);
    bodyIndex_.erase(it);
}

void PhysicsBridge::setSimulated(GameObject& object, bool simulated) {
    auto it = bodyIndex_.find(&object);
    if (it != bodyIndex_.end()) world_.setSimulated(bodies_[it->second].body, simulated);
}

physics::BodyId PhysicsBridge::bodyOf(const GameObject& object) const {
    auto it = bodyIndex_.find(&object);
    return it == bodyIndex_.end() ? physics::BodyId{} : bodies_[it->second].body;
}

// Can be called again at no harm: colliders the world still knows are skipped, and the others are
// made.
void PhysicsBridge::prepare(GameObject& object) {
    const physics::BodyId body = ensureBody(object).body;
    for (const auto& component : object.components()) {
        auto* c = dynamic_cast<Collider*>(component.get());
        if (c == nullptr || c->isDestroyed()) continue;
        if (c->slot_ < 0) c->slot_ = registerCollider(*c);
        if (!c->id_.isNull() && world_.isValid(c->id_)) continue;
        physics::ColliderDef def = c->definition();
        def.tag = c->tagBits;
        def.pairsWith = c->pairsWith;
        def.userData = static_cast<std::uint64_t>(c->slot_);
        // Made off, with worldEnabled_ matching, so that once the collider is enabled sync() sees
        // the difference and only has to call setEnabled().
        def.enabled = false;
        c->id_ = world_.createCollider(body, def);
        c->dirty_ = false;
        c->worldEnabled_ = false;
    }
}

// Has to run after objects are destroyed and before the next sync(), because sync() follows
// e.object without testing its lifetime.
void PhysicsBridge::collectGarbage() {
    for (std::size_t i = 0; i < bodies_.size(); ++i) {
        BodyEntry& e = bodies_[i];
        if (e.object == nullptr || (e.life && e.life->alive)) continue;
        world_.destroyBody(e.body);
        // The object is gone; its address serves only as the map key here and is not followed.
        bodyIndex_.erase(e.object);
        clearEntry(e);
        freeBodies_.push_back(i);
    }
}

// Works in two passes, colliders before bodies, because making a collider may make its body, and
// that body is then listed in time for the second pass. With nothing changed, both passes only
// compare.
void PhysicsBridge::sync() {
    // Bodies of destroyed objects are collected by the engine's end-of-frame flush, not here.
    // Slot order, as colliders were once created in: the world's ids and so its event order follow it.
    if (liveUnsorted_) {
        std::sort(live_.begin(), live_.end());
        liveUnsorted_ = false;
    }
    // Compacts live_ in place while walking it: {2, 5, 9} with 5 switched off ends as {2, 9} and
    // kept = 2. Writing at kept is sound because it never passes k.
    std::size_t kept = 0;
    for (std::size_t k = 0; k < live_.size(); ++k) {
        const int i = live_[k];
        Slot& slot = slots_[static_cast<std::size_t>(i)];
        Collider* c = colliderFor(static_cast<std::uint64_t>(i));
        if (c == nullptr) {
            slot.listed = false;
            continue;
        }
        bool wantEnabled = c->isActiveAndEnabled();
        if (!wantEnabled && !c->worldEnabled_) {  // off, and the world knows it: listed again when enabled
            slot.listed = false;
            continue;
        }
        // A collider that is off while the world still has it on is kept for this pass, so that
        // the world can be told below; the next sync() drops it.
        live_[kept++] = i;
        if (c->id_.isNull() || !world_.isValid(c->id_)) {
            if (!wantEnabled) {
                c->worldEnabled_ = false;  // its world collider went with its body
                continue;
            }
            BodyEntry& body = ensureBody(c->gameObject());
            physics::ColliderDef def = c->definition();
            def.tag = c->tagBits;
            def.pairsWith = c->pairsWith;
            // The slot index lets colliderFor() turn the world's events and query results back
            // into components.
            def.userData = static_cast<std::uint64_t>(i);
            def.enabled = true;
            c->id_ = world_.createCollider(body.body, def);
            c->dirty_ = false;
            c->worldEnabled_ = true;
        } else if (c->dirty_) {
            // The world collider is edited in place, so id_ stays the same when the shape changes.
            physics::ColliderDef def = c->definition();
            bool ok = false;
            switch (def.shape) {
            case physics::ShapeType::Circle: ok = world_.setRadius(c->id_, def.radius); break;
            case physics::ShapeType::Box:
                ok = world_.setHalfExtents(c->id_, def.halfExtents) && world_.setLocalAngle(c->id_, def.angle);
                break;
            case physics::ShapeType::Polygon: ok = world_.setPolygon(c->id_, def.points); break;
            }
            (void)ok;
            world_.setOffset(c->id_, def.offset);
            world_.setTag(c->id_, c->tagBits);
            c->dirty_ = false;
        }
        // This is also where a collider made by prepare() is first switched on.
        if (c->worldEnabled_ != wantEnabled) {
            world_.setEnabled(c->id_, wantEnabled);
            c->worldEnabled_ = wantEnabled;
        }
    }
    live_.resize(kept);
    // Transforms are the truth for anything game code moved since the last write-back.
    // An entry's object is alive whenever it is set: entries of destroyed objects are cleared in the same
    // end-of-frame flush that frees them.
    std::size_t awake = 0;
    // The same in-place compaction as for live_. Clearing listed on a dropped entry lets
    // listBody() add it again later.
    for (std::size_t k = 0; k < awakeBodies_.size(); ++k) {
        const std::size_t index = awakeBodies_[k];
        BodyEntry& e = bodies_[index];
        // Inactive objects collide with nothing; they are listed and synced again when they come back.
        if (e.object == nullptr || !e.object->activeInHierarchy()) {
            e.listed = false;
            continue;
        }
        awakeBodies_[awake++] = index;
        Transform& t = e.object->transform();
        Vec2 p = xy(t.position());
        float a = t.rotation();
        Vec3 s3 = t.lossyScale();
        Vec2 s{s3.x, s3.y};
        // Exact comparison works because both sides come from the transform: step() stores the
        // pose it reads back, so its own write-back does not look like a move by game code.
        if (!(p == e.lastPosition) || a != e.lastAngle) {
            world_.setTransform(e.body, p, a);
            e.lastPosition = p;
            e.lastAngle = a;
        }
        if (!(s == e.lastScale)) {
            world_.setBodyScale(e.body, s);
            e.lastScale = s;
        }
    }
    awakeBodies_.resize(awake);
}

// The order matters: sync() lets the world start from the scene's present state, and contacts go
// out last so that handlers find transforms already written back.
void PhysicsBridge::step(float dt) {
    sync();
    world_.step(dt);
    // Counted before the write-back, so movedAtStep is at least 1 for a body that a step has
    // moved, and 0 means never.
    ++steps_;
    // Write back what the world moved; everything else is where its transform says.
    // Bodies of inactive objects do not move (they are not simulated), so every one here is active.
    for (const physics::World::Moved& m : world_.movedBodies()) {
        if (m.userData >= bodies_.size()) continue;
        BodyEntry& e = bodies_[m.userData];
        // Static bodies follow their transform and are never written back. Comparing the handles
        // rejects a move reported for a body that the entry no longer holds.
        if (e.object == nullptr || e.type == physics::BodyType::Static || !(e.body == m.body)) continue;
        if (m.position == e.lastPosition && m.angle == e.lastAngle) continue;
        Transform& t = e.object->transform();
        // The starting pose must be saved before lastPosition and lastAngle are overwritten;
        // interpolationChanges() draws from it.
        e.fromPosition = e.lastPosition;
        e.fromAngle = e.lastAngle;
        e.movedAtStep = steps_;
        t.setPosition({m.position.x, m.position.y, t.position().z});
        t.setRotation(m.angle);
        // Read back instead of copied from m, so that sync() compares with exactly what the
        // transform returns.
        e.lastPosition = xy(t.position());
        e.lastAngle = t.rotation();
    }
    deliver(world_.beginEvents(), kEnter);
    deliver(world_.stayEvents(), kStay);
    deliver(world_.endEvents(), kExit);
}

void PhysicsBridge::deliver(std::span<const physics::ContactEvent> events, int kind) {
    // Copy: handlers may add colliders or query the world, which must not disturb the list being walked.
    Scratch<physics::ContactEvent> copyList;
    std::vector<physics::ContactEvent>& copy = *copyList;
    if (copy.capacity() < 512) copy.reserve(512);
    copy.assign(events.begin(), events.end());
    for (const auto& ev : copy) {
        // Looked up for each event in turn, since an earlier handler may have destroyed a
        // collider. A side marked destroyed is not looked up at all: its slot may already belong
        // to another collider.
        Collider* a = ev.destroyedA ? nullptr : colliderFor(ev.userDataA);
        Collider* b = ev.destroyedB ? nullptr : colliderFor(ev.userDataB);
        if (a == nullptr || b == nullptr) continue;
        // A pair counts only when one side moves as a rigid body (a collider alone gets a static body).
        if (world_.bodyType(world_.bodyOf(ev.a)) == physics::BodyType::Static &&
            world_.bodyType(world_.bodyOf(ev.b)) == physics::BodyType::Static && !a->attachedRigidbody() &&
            !b->attachedRigidbody())
            continue;
        // An object whose triggerHooks() lack this bit is skipped without walking its components.
        const std::uint8_t bit = kind == kEnter ? Component::kTriggerEnter
                                 : kind == kStay ? Component::kTriggerStay
                                                 : Component::kTriggerExit;
        auto send = [kind, bit](Collider& self, Collider& other) {
            GameObject& obj = self.gameObject();
            if (obj.isDestroyed() || other.isDestroyed() || (obj.triggerHooks() & bit) == 0) return;
            // Index loop: a handler may add components to its own object.
            for (std::size_t i = 0; i < obj.components().size(); ++i) {
                Component* comp = obj.components()[i].get();
                if (!comp->isActiveAndEnabled()) continue;
                if (kind == kEnter) comp->onTriggerEnter(other);
                else if (kind == kStay) comp->onTriggerStay(other);
                else comp->onTriggerExit(other);
                // The handler just called may have destroyed either side, so the rest of the walk
                // would work with something that is gone.
                if (obj.isDestroyed() || other.isDestroyed()) return;
            }
        };
        send(*a, *b);
        // Side a hears of the contact before side b. The second call tests for destruction again,
        // as the first one's handlers have run in between.
        send(*b, *a);
    }
}

std::vector<Collider*> PhysicsBridge::overlapCircle(Vec2 center, float radius, std::uint32_t mask) {
    // Without this, the query would miss transforms moved and colliders enabled since the last
    // step.
    sync();
    std::vector<Collider*> out;
    for (physics::ColliderId id : world_.overlapCircle(center, radius, physics::QueryFilter{mask}))
        if (Collider* c = colliderFor(world_.userData(id))) out.push_back(c);
    return out;
}

std::vector<Collider*> PhysicsBridge::overlapPoint(Vec2 point, std::uint32_t mask) {
    sync();
    std::vector<Collider*> out;
    for (physics::ColliderId id : world_.overlapPoint(point, physics::QueryFilter{mask}))
        if (Collider* c = colliderFor(world_.userData(id))) out.push_back(c);
    return out;
}

}  // namespace engine

namespace engine {

void PhysicsBridge::interpolationChanges(float fraction, std::vector<std::pair<const GameObject*, Affine2>>& out) const {
    // Entries that never moved have movedAtStep 0, which would match steps_ before the first step.
    if (steps_ == 0) return;
    for (const std::size_t index : awakeBodies_) {
        const BodyEntry& e = bodies_[index];
        // A body that rested in the latest step is left out, even if an earlier step moved it.
        if (e.object == nullptr || e.movedAtStep != steps_ || !e.object->activeInHierarchy()) continue;
        const Transform& t = e.object->transform();
        const Vec2 p = xy(t.position());
        const float a = t.rotation();
        if (!(p == e.lastPosition) || a != e.lastAngle) continue;  // game code placed it since: drawn as placed
        // Takes the shorter way round: from 350 to 10 degrees the difference is -340, which
        // becomes a turn of 20. At fraction 0.5 the angle drawn is 10 - 20 * 0.5 = 0, midway
        // between the two.
        const float turn = std::remainder(e.lastAngle - e.fromAngle, 360.0f);
        const Vec2 drawnAt = e.fromPosition + (e.lastPosition - e.fromPosition) * fraction;
        const float drawnAngle = e.lastAngle - turn * (1.0f - fraction);
        // change = pose(drawnAt, drawnAngle) * pose(p, a)^-1: a turn by the angle difference about p, then
        // the shift from p to drawnAt.
        const Affine2 about = Affine2::trs({}, drawnAngle - a, {1.0f, 1.0f});
        const Vec2 turned = about.applyVector(p);
        // A point q goes to R q + drawnAt - R p, where R is the turn, so p itself lands on
        // drawnAt. With no turn, a step from (0, 0) to (4, 0) and fraction 0.25, drawnAt is (1, 0)
        // and the shift is (-3, 0).
        out.emplace_back(e.object, Affine2{about.a, about.b, about.c, about.d, drawnAt.x - turned.x, drawnAt.y - turned.y});
    }
}

}  // namespace engine
