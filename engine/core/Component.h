#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>

#include "engine/core/Lifetime.h"
#include "engine/routine/Routine.h"

namespace engine {

class Engine;
class EventBus;
class GameObject;
class Transform;
class Collider;
struct Time;
class Input;

// Base of everything that gives an object behaviour. The engine calls the hooks below; each states when.
class Component {
public:
    Component() = default;
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    // Hooks ------------------------------------------------------------------------------------------------
    // Once, when the object first becomes active. Siblings added later, and other objects of a scene being
    // built, may not exist yet: look peers up in start().
    virtual void awake() {}
    // Each time the component becomes enabled and its object active (the first time right after awake).
    virtual void onEnable() {}
    // Each time it stops being enabled-and-active, and before onDestroy.
    virtual void onDisable() {}
    // Once, before the first update (or fixed step) after it was created; every object of the scene exists.
    virtual void start() {}
    // Every frame while enabled and active.
    virtual void update() {}
    // Every frame after all updates and routines, while enabled and active.
    virtual void lateUpdate() {}
    // Every fixed step of game time while enabled and active.
    virtual void fixedUpdate() {}
    // Trigger contacts of this object's colliders with other objects' colliders, after each fixed step.
    // The other collider may belong to an object destroyed later in the same frame.
    virtual void onTriggerEnter(Collider& /*other*/) {}
    virtual void onTriggerStay(Collider& /*other*/) {}
    virtual void onTriggerExit(Collider& /*other*/) {}
    // The application lost (paused = true) or regained focus.
    virtual void onApplicationPause(bool /*paused*/) {}
    // Right before the component is deleted (object destroyed, or scene unloaded).
    virtual void onDestroy() {}

    // State ------------------------------------------------------------------------------------------------
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const;
    bool isDestroyed() const { return destroyed_; }

    GameObject& gameObject() const { return *object_; }
    Transform& transform() const;
    Engine& engine() const;
    EventBus& bus() const;  // the current scene's bus
    const Time& time() const;
    const Input& input() const;

    template <typename T>
    T* getComponent() const;

    // The component's lifetime flag: subscriptions and references made with it lapse when it is destroyed.
    std::shared_ptr<Lifetime> weakLife() const { return life_; }

    template <typename T>
    WeakRef<T> weakAs() {
        return {static_cast<T*>(this), life_};
    }

    // Routines ---------------------------------------------------------------------------------------------
    // Runs the routine now until its first wait, then from the frame loop. It stops when this component is
    // disabled, its object deactivated, or it is destroyed.
    RoutineHandle startCoroutine(Routine routine);
    void stopCoroutine(RoutineHandle handle);
    void stopAllCoroutines();

    // Which per-frame hooks a component class overrides; the frame loop only visits those.
    enum Hook : std::uint8_t {
        kUpdate = 1,
        kLateUpdate = 2,
        kFixedUpdate = 4,
        kTriggerEnter = 8,
        kTriggerStay = 16,
        kTriggerExit = 32,
        kAllHooks = 63
    };
    template <typename T>
    static constexpr std::uint8_t hooksOf() {
        std::uint8_t m = 0;
        if constexpr (!std::is_same_v<decltype(&T::update), void (Component::*)()>) m |= kUpdate;
        if constexpr (!std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>) m |= kLateUpdate;
        if constexpr (!std::is_same_v<decltype(&T::fixedUpdate), void (Component::*)()>) m |= kFixedUpdate;
        using Trigger = void (Component::*)(Collider&);
        if constexpr (!std::is_same_v<decltype(&T::onTriggerEnter), Trigger>) m |= kTriggerEnter;
        if constexpr (!std::is_same_v<decltype(&T::onTriggerStay), Trigger>) m |= kTriggerStay;
        if constexpr (!std::is_same_v<decltype(&T::onTriggerExit), Trigger>) m |= kTriggerExit;
        return m;
    }

private:
    friend class GameObject;
    friend class Engine;
    friend class PhysicsBridge;

    std::uint8_t hooks_ = kAllHooks;

    GameObject* object_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool destroyed_ = false;
    bool enabledState_ = false;  // whether onEnable was the last of onEnable/onDisable called
    std::uint64_t wakeOrder_ = 0;  // awake() order: starts run in it
    std::shared_ptr<Lifetime> life_ = std::make_shared<Lifetime>();
};

}  // namespace engine

#include "engine/core/GameObject.h"
