#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class GameObject;

// Position, rotation about the screen axis (degrees, counter-clockwise) and scale, relative to the parent.
// World values are computed from the parent chain on demand (scenes here are shallow).
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}

    GameObject& gameObject() const { return *owner_; }

    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 p) {
        localPosition_ = p;
        markDirty();
    }
    float localRotation() const { return localRotation_; }
    void setLocalRotation(float degrees) {
        localRotation_ = degrees;
        markDirty();
    }
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s) {
        localScale_ = s;
        markDirty();
    }
    void setLocalScale(float uniform) { setLocalScale(Vec3{uniform, uniform, uniform}); }

    [[gnu::always_inline]] Vec3 position() const {
        if (parent_ == nullptr) return localPosition_;
        refresh();
        return {world_.tx, world_.ty, worldZ_};
    }
    void setPosition(Vec3 world) {
        if (parent_ == nullptr) setLocalPosition(world);
        else setPositionUnderParent(world);
    }
    [[gnu::always_inline]] float rotation() const {  // world rotation, degrees
        if (parent_ == nullptr) return localRotation_;
        refresh();
        return worldRotation_;
    }
    void setRotation(float worldDegrees) {
        setLocalRotation(parent_ != nullptr ? worldDegrees - parent_->rotation() : worldDegrees);
    }
    [[gnu::always_inline]] Vec3 lossyScale() const {  // product of the scales up the chain
        if (parent_ == nullptr) return localScale_;
        refresh();
        return worldScale_;
    }
    // Local -> world for points in this object's space (z ignored).
    Affine2 localToWorld() const;

    Vec2 up() const { return engine::rotate({0.0f, 1.0f}, rotation()); }
    Vec2 right() const { return engine::rotate({1.0f, 0.0f}, rotation()); }

    Transform* parent() const { return parent_; }
    // Re-parents; keeps the world position when worldPositionStays (rotation and scale are kept local).
    void setParent(Transform* parent, bool worldPositionStays = true);
    const std::vector<Transform*>& children() const { return children_; }
    std::size_t childCount() const { return children_.size(); }
    // Room for n children, for objects that take children in play (pooled copies that get a marker).
    void reserveChildren(std::size_t n) { children_.reserve(n); }
    Transform* child(std::size_t i) const { return children_[i]; }
    // Child with the given name (direct children only).
    Transform* find(const std::string& name) const;

private:
    // World values are cached and recomputed after a change here or up the chain.
    // Children of a dirty transform are dirty already: only a clean one has to tell its children.
    void markDirty() const {
        if (!dirty_) markTreeDirty();
    }
    void markTreeDirty() const;
    void setPositionUnderParent(Vec3 world);
    void refresh() const {
        if (dirty_) recompute();
    }
    void recompute() const;

    friend class GameObject;
    friend class Engine;
    // What a root object's position, rotation and scale reads touch comes first, in one cache line with
    // its object's flags.
    Transform* parent_ = nullptr;
    Vec3 localPosition_{};
    float localRotation_ = 0.0f;
    Vec3 localScale_{1.0f, 1.0f, 1.0f};
    mutable bool dirty_ = true;
    GameObject* owner_;
    std::vector<Transform*> children_;
    mutable Affine2 world_{};
    mutable float worldZ_ = 0.0f;
    mutable float worldRotation_ = 0.0f;
    mutable Vec3 worldScale_{1.0f, 1.0f, 1.0f};
    // Most moves keep the rotation: reuse its sine and cosine.
    mutable float trigAngle_ = 0.0f;
    mutable float cos_ = 1.0f;
    mutable float sin_ = 0.0f;
};

}  // namespace engine
