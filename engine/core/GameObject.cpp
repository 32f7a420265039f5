#include "engine/core/GameObject.h"

#include "engine/core/Engine.h"

namespace engine {

GameObject::GameObject(Engine& engine, std::string name)
    : engine_(&engine), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() { life_->alive = false; }

bool GameObject::activeInHierarchy() const {
    for (const Transform* t = &transform_; t != nullptr; t = t->parent())
        if (!t->gameObject().activeSelf_) return false;
    return true;
}

void GameObject::attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    c.object_ = this;
    components_.push_back(std::move(component));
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
    bool was = activeInHierarchy();
    activeSelf_ = active;
    propagateActivity(was);
}

void GameObject::propagateActivity(bool wasActive) {
    bool now = activeInHierarchy();
    if (now != wasActive && !destroyed_) {
        if (now) {
            for (std::size_t i = 0; i < components_.size(); ++i) engine_->wakeComponent(*components_[i]);
        } else {
            for (std::size_t i = 0; i < components_.size(); ++i) {
                Component& c = *components_[i];
                if (c.enabledState_) {
                    c.enabledState_ = false;
                    engine_->stopRoutines(c);
                    c.onDisable();
                }
            }
        }
    }
    // Children whose own flag is set change with us; a child switched off itself stays off.
    for (Transform* child : transform_.children()) {
        GameObject& g = child->gameObject();
        if (g.activeSelf_) g.propagateActivity(wasActive);
    }
}

}  // namespace engine
