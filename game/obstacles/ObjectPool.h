#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

// A fixed set of copies of a template, made at once and reused: a take hands out an idle (inactive) copy and
// activates it; a copy is idle again as soon as it is deactivated. The pool never grows.
class ObjectPool {
public:
    // Makes `count` inactive copies of the template, and an object named after the pool that lives as long
    // as they do.
    ObjectPool(engine::Engine& engine, const engine::Prefab& prefab, const std::string& name, int count);

    // An idle copy placed at the position and rotation (unless leaveTransform) and activated, or nullptr
    // when every copy is in use.
    engine::GameObject* tryGetNextObject(engine::Vec3 position, float rotation, bool leaveTransform = false);
    int activeCount() const;
    int size() const { return static_cast<int>(objects_.size()); }
    // Idle copies in pool order.
    std::vector<engine::GameObject*> idleObjects() const;
    // Every copy; empty once the pool's scene is gone.
    const std::vector<engine::GameObject*>& all() const {
        static const std::vector<engine::GameObject*> none;
        return alive() ? objects_ : none;
    }
    // The pool's copies live in the scene: once it is unloaded, the pool is gone too.
    bool alive() const { return static_cast<bool>(root_); }

private:
    engine::WeakRef<engine::GameObject> root_;
    std::vector<engine::GameObject*> objects_;
    std::size_t next_ = 0;  // where the search for an idle copy starts, so takes rotate through the pool
};
