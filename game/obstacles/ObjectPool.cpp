#include "game/obstacles/ObjectPool.h"

#include "engine/components/Physics2D.h"

ObjectPool::ObjectPool(engine::Engine& engine, const engine::Prefab& prefab, const std::string& name, int count) {
    engine::GameObject& root = engine.createObject(name + " Pool");
    root_ = root.weak();
    objects_.reserve(static_cast<std::size_t>(count));
    {
        engine::Engine::BuildScope scope(engine);
        for (int i = 0; i < count; ++i) {
            // Copies are root objects: moving them each step is cheaper without a parent in the chain. The
            // pool's own object only marks the pool's life (it goes with the scene, and so do the copies).
            engine::GameObject& o = prefab(engine, nullptr);
            o.setActive(false);
            objects_.push_back(&o);
        }
    }
    // Woken now, all of them, with their bodies and colliders made, so that a copy's first use in play
    // does no creation work.
    for (engine::GameObject* o : objects_) {
        engine.wakeInactive(*o);
        engine.physicsBridge().prepare(*o);
    }
}

engine::GameObject* ObjectPool::tryGetNextObject(engine::Vec3 position, float rotation, bool leaveTransform) {
    if (!alive() || objects_.empty()) return nullptr;
    for (std::size_t k = 0; k < objects_.size(); ++k) {
        std::size_t i = (next_ + k) % objects_.size();
        engine::GameObject* o = objects_[i];
        if (o->isDestroyed() || o->activeSelf()) continue;
        next_ = i + 1;
        if (!leaveTransform) {
            o->transform().setPosition(position);
            o->transform().setRotation(rotation);
        }
        o->setActive(true);
        return o;
    }
    return nullptr;
}

int ObjectPool::activeCount() const {
    if (!alive()) return 0;
    int n = 0;
    for (engine::GameObject* o : objects_) n += !o->isDestroyed() && o->activeSelf();
    return n;
}

std::vector<engine::GameObject*> ObjectPool::idleObjects() const {
    std::vector<engine::GameObject*> out;
    if (!alive()) return out;
    for (engine::GameObject* o : objects_)
        if (!o->isDestroyed() && !o->activeSelf()) out.push_back(o);
    return out;
}
