/*
 * Connects a component to its object and engine, and turns changes of the enabled flag into
 * onEnable and onDisable calls that alternate. Also handles exceptions escaping a routine, which
 * are logged rather than passed on.
 */
#include "engine/core/Component.h"

#include "engine/core/Engine.h"
#include "engine/log/Log.h"

namespace engine {

// Holders of the shared flag can still read it after the component is gone.
Component::~Component() { life_->alive = false; }

Transform& Component::transform() const { return object_->transform(); }
Engine& Component::engine() const { return object_->engine(); }
EventBus& Component::bus() const { return engine().bus(); }
const Time& Component::time() const { return engine().time(); }
const Input& Component::input() const { return engine().input(); }

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && object_ != nullptr && object_->activeInHierarchy();
}

void Component::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // Before awake only the flag is stored; no hook runs.
    if (!awoken_) return;
    if (enabled) {
        if (!started_ && isActiveAndEnabled()) engine().noteStartable(*this);
        if (!enabledState_ && isActiveAndEnabled()) {
            // Set before the hook, so an onEnable that disables its own component still gets its
            // onDisable.
            enabledState_ = true;
            onEnable();
        }
    } else if (enabledState_) {
        enabledState_ = false;
        engine().stopRoutines(*this);
        onDisable();
    }
}

RoutineHandle Component::startCoroutine(Routine routine) { return engine().startRoutine(*this, std::move(routine)); }
void Component::stopCoroutine(RoutineHandle handle) { engine().stopRoutine(handle); }
void Component::stopAllCoroutines() { engine().stopRoutines(*this); }

void Routine::promise_type::unhandled_exception() {
    if (state != nullptr) state->failed = true;
    try {
        // Rethrows the current exception so the handlers below can tell its type.
        throw;
    } catch (const std::exception& e) {
        log::error("Routine", "A routine stopped on an error: {}", e.what());
    } catch (...) {
        log::error("Routine", "A routine stopped on an unknown error");
    }
}

}  // namespace engine
