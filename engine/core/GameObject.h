#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Lifetime.h"
#include "engine/core/Transform.h"

namespace engine {

class Engine;

// A named thing in the scene: a transform, a tag, an active flag and components. Objects are owned by the
// engine; game code holds raw pointers for the current frame and WeakRef across frames.
class GameObject {
public:
    GameObject(Engine& engine, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Engine& engine() const { return *engine_; }

    // Activity ---------------------------------------------------------------------------------------------
    bool activeSelf() const { return activeSelf_; }
    // Active and every parent active too: only such objects update, draw and collide.
    bool activeInHierarchy() const { return hierarchyActive_; }
    // Changing activity calls onEnable/onDisable on the enabled components of this object and its children
    // whose effective activity changes.
    void setActive(bool active);

    // Components -------------------------------------------------------------------------------------------
    // Adds a component. Outside a scene build its awake() and onEnable() run at once (if the object is
    // active); inside a scene build they run when the build finishes.
    template <typename T, typename... Args>
    T& addComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        owned->hooks_ = Component::hooksOf<T>();
        T& ref = *owned;
        attach(std::move(owned));
        return ref;
    }
    // First component of type T (or derived from T), or nullptr. Destroyed components are skipped.
    template <typename T>
    T* getComponent() const {
        for (const auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    // Searches this object, then its children depth first.
    template <typename T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (includeInactive || activeInHierarchy())
            if (auto* t = getComponent<T>()) return t;
        for (Transform* child : transform_.children())
            if (auto* t = child->gameObject().getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // Union of the trigger hooks its components override (contacts skip objects that want none).
    std::uint8_t triggerHooks() const { return triggerHooks_; }

    // Lifetime ---------------------------------------------------------------------------------------------
    bool isDestroyed() const { return destroyed_; }
    WeakRef<GameObject> weak() { return {this, life_}; }
    bool persistent() const { return persistent_; }
    // Names what this object draws from its component slot `slot` for as long as it stays active: a frame
    // built after the next tick can be matched to this one (and drawn in between), while a pooled copy
    // handed out again elsewhere gets a new key and is not drawn sliding from where it last was.
    std::uint64_t drawKey(std::uint32_t slot) const {
        return (serial_ << 24) | (static_cast<std::uint64_t>(activations_ & 0xffffu) << 8) | (slot & 0xffu);
    }

private:
    friend class Engine;
    friend class Component;
    friend class Transform;
    friend class PhysicsBridge;

    void attach(std::unique_ptr<Component> component);
    // Recomputes activeInHierarchy from the own flag and the parent's, telling components and children.
    void refreshActivity();
    void parentChanged() { refreshActivity(); }
    void wake(Component& c);

    // The frame loop's checks and the transform's hot fields share the object's first cache line.
    Engine* engine_;
    bool activeSelf_ = true;
    bool hierarchyActive_ = true;
    std::uint8_t triggerHooks_ = 0;
    bool destroyed_ = false;
    bool persistent_ = false;
    Transform transform_;
    std::string name_;
    std::string tag_ = "Untagged";
    std::uint64_t serial_ = 0;  // creation order, for stable iteration
    std::uint32_t activations_ = 0;  // times it became active in the hierarchy
    std::vector<std::unique_ptr<Component>> components_;
    std::shared_ptr<Lifetime> life_ = std::make_shared<Lifetime>();
};

}  // namespace engine

template <typename T>
T* engine::Component::getComponent() const {
    return object_->getComponent<T>();
}
