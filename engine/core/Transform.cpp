/*
 * Computes and caches world values for a tree of transforms. A change marks the transform and its
 * descendants dirty, and the next world read calls recompute(), which first refreshes the parent
 * and then combines it with the local values. The scheme rests on one rule: below a dirty
 * transform everything is dirty too, so marking can stop at the first dirty one.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"

namespace engine {

void Transform::markTreeDirty() const {
    dirty_ = true;
    for (Transform* c : children_) c->markDirty();
}

void Transform::recompute() const {
    // The cached sine and cosine start out matching angle 0, so an unrotated transform never calls
    // the trigonometric functions.
    if (localRotation_ != trigAngle_) {
        float r = localRotation_ * kDegToRad;
        cos_ = std::cos(r);
        sin_ = std::sin(r);
        trigAngle_ = localRotation_;
    }
    Affine2 local{cos_ * localScale_.x, sin_ * localScale_.x, -sin_ * localScale_.y, cos_ * localScale_.y,
                  localPosition_.x, localPosition_.y};
    if (parent_ != nullptr) {
        parent_->refresh();
        world_ = parent_->world_ * local;
        worldZ_ = parent_->worldZ_ + localPosition_.z;
        // Rotation and scale are accumulated separately rather than extracted from the matrix, so
        // angles simply add up and may pass 360.
        worldRotation_ = parent_->worldRotation_ + localRotation_;
        const Vec3& ps = parent_->worldScale_;
        worldScale_ = {ps.x * localScale_.x, ps.y * localScale_.y, ps.z * localScale_.z};
    } else {
        world_ = local;
        worldZ_ = localPosition_.z;
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
    }
    dirty_ = false;
}

Affine2 Transform::localToWorld() const {
    refresh();
    return world_;
}


void Transform::setPositionUnderParent(Vec3 world) {
    Affine2 m = parent_->localToWorld();
    float det = m.a * m.d - m.c * m.b;
    Vec2 rel{world.x - m.tx, world.y - m.ty};
    // Inverts the parent's 2x2 part. A zero determinant (a parent scaled to 0 on an axis) has no
    // inverse, so the local x and y become 0. Example: a parent at (10, 0), turned 90 degrees with
    // scale 2, has det 4, and world (10, 4) becomes local (2, 0).
    Vec2 local = det != 0.0f ? Vec2{(m.d * rel.x - m.c * rel.y) / det, (-m.b * rel.x + m.a * rel.y) / det} : Vec2{};
    setLocalPosition({local.x, local.y, world.z - parent_->position().z});
}




void Transform::setParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_ || parent == this) return;
    for (Transform* p = parent; p != nullptr; p = p->parent_)
        if (p == this) return;  // would make a cycle
    // Must be read before the parent changes, as it depends on the old chain.
    Vec3 world = position();
    if (parent_ != nullptr) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_ != nullptr) parent_->children_.push_back(this);
    // Clearing the flag first forces markDirty() to walk the subtree, whatever state it was in.
    dirty_ = false;
    markDirty();
    if (worldPositionStays) setPosition(world);
    owner_->parentChanged();
}

// Returns the first match in child order, or null if there is none.
Transform* Transform::find(const std::string& name) const {
    for (Transform* c : children_)
        if (c->gameObject().name() == name) return c;
    return nullptr;
}

}  // namespace engine
