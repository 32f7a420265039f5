// Contact tracking and overlap queries.
//
// Requirements: begin/stay/end events per update in a repeatable order; ends for colliders that were
// disabled or destroyed since the last update; a few hundred moving colliders at a small cost.
//
// Placement: a collider's world shape is cached and rebuilt only when its body's pose version or its
// own geometry changed. World = translate(position) * rotate(angle) * scale(bodyScale) * local, where
// local = translate(offset) * rotate(colliderAngle) for boxes and polygons.
//
// Broad phase: sort and sweep along the axis over which the colliders' bounds spread most (y in a
// portrait playfield). Every update rebuilds the proxy list from the enabled colliders, in last
// update's sweep order first, then sorts it by (bounds minimum, slot index). That is a total order, so
// the sorted list is the same whatever the starting order or sort algorithm; starting from last
// update's order only makes the insertion sort nearly linear. The sweep walks forward from each proxy
// while the next one starts before it ends; candidates on different bodies whose boxes overlap go to
// the exact narrow phase.
//
// Events: the overlapping pairs of an update, keyed by (index, generation) of both colliders with the
// lower index first, are sorted and merged against the previous update's sorted list: pairs in both are
// stays, only in the new list begins, only in the old list ends. A destroyed collider's key keeps its
// old generation, so its pairs end even if the slot was reused meanwhile; the old list keeps the
// userData so those end events can still carry it.
//
// Queries scan the colliders in slot order (bounds first, then the exact test), so results come out
// sorted by id without a sort; at a few hundred colliders a scan is cheaper than keeping an index fresh.
#include "engine/log/Log.h"
#include "engine/physics/World.h"

#include <algorithm>
#include <cmath>

namespace engine::physics {

namespace {

uint64_t keyOf(uint32_t index, uint32_t generation) {
    return (uint64_t{index} << 32) | generation;
}
ColliderId idOfKey(uint64_t key) {
    return {static_cast<uint32_t>(key >> 32), static_cast<uint32_t>(key & 0xffffffffu)};
}

std::array<Vec2, 4> boxCorners(Vec2 h) {
    return {Vec2{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
}

} // namespace

const WorldShape& World::placed(uint32_t colliderIndex) const {
    const Collider& c = colliders_[colliderIndex];
    const Body& b = bodies_[c.body];
    if (!c.shapeDirty && c.seenPoseVersion == b.poseVersion) return c.world;
    Affine2 toWorld = Affine2::trs(b.position, b.angle, b.scale);
    switch (c.shape) {
    case ShapeType::Circle: {
        float scale = std::max(std::fabs(b.scale.x), std::fabs(b.scale.y));
        c.world = WorldShape::circle(toWorld.apply(c.offset), c.radius * scale);
        break;
    }
    case ShapeType::Box: {
        std::array<Vec2, 4> corners = boxCorners(c.halfExtents);
        c.world = WorldShape::polygon(corners, toWorld * Affine2::trs(c.offset, c.angle, {1.0f, 1.0f}));
        break;
    }
    case ShapeType::Polygon:
        c.world = WorldShape::polygon(c.points, toWorld * Affine2::trs(c.offset, c.angle, {1.0f, 1.0f}));
        break;
    }
    c.seenPoseVersion = b.poseVersion;
    c.shapeDirty = false;
    return c.world;
}

void World::findOverlappingPairs(std::vector<Pair>& out) {
    out.clear();
    proxies_.clear();
    ++updateCount_;
    auto addProxy = [this](uint32_t i) {
        Collider& c = colliders_[i];
        if (!c.alive || !c.enabled || c.sweepStamp == updateCount_) return;
        c.sweepStamp = updateCount_;
        const Aabb& b = placed(i).bounds;
        proxies_.push_back({b.min.x, b.max.x, b.min.y, b.max.y, i, c.body});
    };
    // Enabled colliders are the ones of the last sweep still enabled plus the ones enabled since.
    for (uint32_t i : sweepOrder_)
        addProxy(i);
    for (uint32_t i : enabledSince_)
        addProxy(i);
    enabledSince_.clear();

    // Sweep along the axis the colliders spread over most: fewer proxies share an interval there.
    Aabb spread{{INFINITY, INFINITY}, {-INFINITY, -INFINITY}};
    for (const Proxy& p : proxies_) {
        spread.min.x = std::min(spread.min.x, p.key);
        spread.min.y = std::min(spread.min.y, p.crossMin);
        spread.max.x = std::max(spread.max.x, p.key);
        spread.max.y = std::max(spread.max.y, p.crossMin);
    }
    int axis = spread.max.y - spread.min.y > spread.max.x - spread.min.x ? 1 : 0;
    if (axis == 1) {
        for (Proxy& p : proxies_) {
            std::swap(p.key, p.crossMin);
            std::swap(p.end, p.crossMax);
        }
    }
    auto before = [](const Proxy& a, const Proxy& b) {
        return a.key != b.key ? a.key < b.key : a.collider < b.collider;
    };
    if (axis == sweepAxis_) {
        // Last update's order is nearly right: insertion sort is close to linear on it.
        for (size_t i = 1; i < proxies_.size(); ++i) {
            Proxy moving = proxies_[i];
            size_t j = i;
            for (; j > 0 && before(moving, proxies_[j - 1]); --j)
                proxies_[j] = proxies_[j - 1];
            proxies_[j] = moving;
        }
    } else {
        std::sort(proxies_.begin(), proxies_.end(), before);
        sweepAxis_ = axis;
    }
    sweepOrder_.clear();
    for (const Proxy& p : proxies_)
        sweepOrder_.push_back(p.collider);

    for (size_t i = 0; i < proxies_.size(); ++i) {
        const Proxy& p = proxies_[i];
        for (size_t j = i + 1; j < proxies_.size() && proxies_[j].key <= p.end; ++j) {
            const Proxy& q = proxies_[j];
            // Non-short-circuit: these mostly fail, and unpredictably.
            if (!((p.body != q.body) & (q.crossMin <= p.crossMax) & (p.crossMin <= q.crossMax))) continue;
            const Collider& cp = colliders_[p.collider];
            const Collider& cq = colliders_[q.collider];
            if ((cp.pairsWith != kAllTags && (cp.pairsWith & cq.tag) == 0) ||
                (cq.pairsWith != kAllTags && (cq.pairsWith & cp.tag) == 0))
                continue;
            if (!overlaps(cp.world, cq.world)) continue;
            uint32_t lo = std::min(p.collider, q.collider), hi = std::max(p.collider, q.collider);
            const Collider& a = colliders_[lo];
            const Collider& b = colliders_[hi];
            out.push_back({keyOf(lo, a.generation), keyOf(hi, b.generation), a.userData, b.userData});
        }
    }
    std::sort(out.begin(), out.end());
}

void World::updateContacts() {
    findOverlappingPairs(currentPairs_);
    begins_.clear();
    stays_.clear();
    ends_.clear();

    auto event = [](const Pair& p) {
        return ContactEvent{idOfKey(p.keyA), idOfKey(p.keyB), p.userDataA, p.userDataB, false, false};
    };
    size_t i = 0, j = 0;
    while (i < previousPairs_.size() || j < currentPairs_.size()) {
        if (j == currentPairs_.size() ||
            (i < previousPairs_.size() && previousPairs_[i] < currentPairs_[j])) {
            ContactEvent e = event(previousPairs_[i++]);
            e.destroyedA = !isValid(e.a);
            e.destroyedB = !isValid(e.b);
            ends_.push_back(e);
        } else if (i == previousPairs_.size() || currentPairs_[j] < previousPairs_[i]) {
            begins_.push_back(event(currentPairs_[j++]));
        } else {
            stays_.push_back(event(currentPairs_[j++]));
            ++i;
        }
    }
    std::swap(previousPairs_, currentPairs_);
}

std::vector<ColliderId> World::query(const WorldShape& probe, QueryFilter filter) const {
    std::vector<ColliderId> hits;
    for (uint32_t i = 0; i < colliders_.size(); ++i) {
        const Collider& c = colliders_[i];
        if (!c.alive || !c.enabled || !filter.accepts(c.tag)) continue;
        const WorldShape& shape = placed(i);
        if (shape.bounds.overlaps(probe.bounds) && overlaps(shape, probe)) hits.push_back(idOf(i));
    }
    return hits;
}

std::vector<ColliderId> World::overlapPoint(Vec2 point, QueryFilter filter) const {
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return {};
    return query(WorldShape::circle(point, 0.0f), filter);
}

std::vector<ColliderId> World::overlapCircle(Vec2 center, float radius, QueryFilter filter) const {
    if (!std::isfinite(center.x) || !std::isfinite(center.y) || !std::isfinite(radius) || radius < 0.0f) {
        log::warn("PHYSICS", "overlapCircle: centre and radius must be finite, radius >= 0");
        return {};
    }
    return query(WorldShape::circle(center, radius), filter);
}

std::vector<ColliderId> World::overlapBox(Vec2 center, Vec2 halfExtents, float angleDegrees,
                                          QueryFilter filter) const {
    bool finiteInput = std::isfinite(center.x) && std::isfinite(center.y) && std::isfinite(halfExtents.x) &&
                       std::isfinite(halfExtents.y) && std::isfinite(angleDegrees);
    if (!finiteInput || halfExtents.x < 0.0f || halfExtents.y < 0.0f) {
        log::warn("PHYSICS", "overlapBox: values must be finite, half extents >= 0");
        return {};
    }
    std::array<Vec2, 4> corners = boxCorners(halfExtents);
    return query(WorldShape::polygon(corners, Affine2::trs(center, angleDegrees, {1.0f, 1.0f})), filter);
}

} // namespace engine::physics
