#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace engine {

Affine2 Transform::localToWorld() const {
    Affine2 local = Affine2::trs(localPosition_.xy(), localRotation_, {localScale_.x, localScale_.y});
    return parent_ != nullptr ? parent_->localToWorld() * local : local;
}

Vec3 Transform::position() const {
    if (parent_ == nullptr) return localPosition_;
    Vec2 p = parent_->localToWorld().apply(localPosition_.xy());
    return {p.x, p.y, parent_->position().z + localPosition_.z};
}

void Transform::setPosition(Vec3 world) {
    if (parent_ == nullptr) {
        localPosition_ = world;
        return;
    }
    Affine2 m = parent_->localToWorld();
    float det = m.a * m.d - m.c * m.b;
    Vec2 rel{world.x - m.tx, world.y - m.ty};
    Vec2 local = det != 0.0f ? Vec2{(m.d * rel.x - m.c * rel.y) / det, (-m.b * rel.x + m.a * rel.y) / det} : Vec2{};
    localPosition_ = {local.x, local.y, world.z - parent_->position().z};
}

float Transform::rotation() const {
    return parent_ != nullptr ? parent_->rotation() + localRotation_ : localRotation_;
}

void Transform::setRotation(float worldDegrees) {
    localRotation_ = parent_ != nullptr ? worldDegrees - parent_->rotation() : worldDegrees;
}

Vec3 Transform::lossyScale() const {
    if (parent_ == nullptr) return localScale_;
    Vec3 p = parent_->lossyScale();
    return {p.x * localScale_.x, p.y * localScale_.y, p.z * localScale_.z};
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_ || parent == this) return;
    for (Transform* p = parent; p != nullptr; p = p->parent_)
        if (p == this) return;  // would make a cycle
    Vec3 world = position();
    if (parent_ != nullptr) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_ != nullptr) parent_->children_.push_back(this);
    if (worldPositionStays) setPosition(world);
}

Transform* Transform::find(const std::string& name) const {
    for (Transform* c : children_)
        if (c->gameObject().name() == name) return c;
    return nullptr;
}

}  // namespace engine
