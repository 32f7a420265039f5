/*
 * Keeps each component's enabled state in step with whether its object is active in the hierarchy.
 * Attaching or activating leads to the engine's wakeComponent, and deactivating stops routines and
 * calls onDisable(); refreshActivity carries a change down through the children.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Engine.h"

namespace engine {

GameObject::GameObject(Engine& engine, std::string name)
    : engine_(&engine), transform_(*this), name_(std::move(name)) {}

GameObject::~GameObject() { life_->alive = false; }

void GameObject::attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    c.object_ = this;
    triggerHooks_ |= c.hooks_ & (Component::kTriggerEnter | Component::kTriggerStay | Component::kTriggerExit);
    components_.push_back(std::move(component));
    // Registered even if the object is inactive; the engine's frame loops skip the entry until the
    // component has started.
    engine_->registerHooks(c);
    wake(c);
}

void GameObject::wake(Component& c) {
    if (engine_->buildDepth_ > 0) {
        engine_->pendingWakes_.push_back(&c);
        return;
    }
    engine_->wakeComponent(c);
}

void GameObject::setActive(bool active) {
    if (active == activeSelf_) return;
    activeSelf_ = active;
    refreshActivity();
}

void GameObject::refreshActivity() {
    const Transform* parent = transform_.parent();
    bool now = activeSelf_ && (parent == nullptr || parent->gameObject().hierarchyActive_);
    if (now == hierarchyActive_) return;  // nothing below changes either
    // Stored before any handler or child runs, because wakeComponent and the children's own
    // refresh read it.
    hierarchyActive_ = now;
    if (now) ++activations_;
    if (!destroyed_) {
        if (now) {
            for (std::size_t i = 0; i < components_.size(); ++i) engine_->wakeComponent(*components_[i]);
        } else {
            for (std::size_t i = 0; i < components_.size(); ++i) {
                Component& c = *components_[i];
                // Components that never received onEnable() are passed over, so the two calls stay
                // paired.
                if (c.enabledState_) {
                    c.enabledState_ = false;
                    engine_->stopRoutines(c);
                    c.onDisable();
                }
            }
        }
    }
    // Index loop: a handler above may have re-parented something.
    for (std::size_t i = 0; i < transform_.children().size(); ++i) transform_.children()[i]->gameObject().refreshActivity();
}

}  // namespace engine
