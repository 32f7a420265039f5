/*
 * Keeps a component's enabled state in step with its hooks and routines, reaches engine services
 * through the owning object, and supplies memory for routines. RoutineMemory's take() and give()
 * recycle blocks through per-thread free lists grouped by size.
 */
#include "engine/core/Component.h"

#include <array>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/log/Log.h"

namespace engine {

Component::~Component() { life_->alive = false; }

// These shortcuts go through object_, which is null until the component is attached, so a
// constructor cannot use them.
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
    // Before awake only the flag is recorded.
    if (!awoken_) return;
    if (enabled) {
        // A component disabled until now may not have started yet.
        if (!started_ && isActiveAndEnabled()) engine().noteStartable(*this);
        if (!enabledState_ && isActiveAndEnabled()) {
            enabledState_ = true;
            onEnable();
        }
    } else if (enabledState_) {
        // Cleared before the hook, so a nested setEnabled() call sees the new state.
        enabledState_ = false;
        engine().stopRoutines(*this);
        onDisable();
    }
}

RoutineHandle Component::startCoroutine(Routine routine) { return engine().startRoutine(*this, std::move(routine)); }
void Component::stopCoroutine(RoutineHandle handle) { engine().stopRoutine(handle); }
void Component::stopAllCoroutines() { engine().stopRoutines(*this); }

namespace {
constexpr std::size_t kRoutineGrain = 64;
constexpr std::size_t kRoutineClasses = 64;  // up to 4 KiB; larger frames go to the heap each time
struct RoutineFreeLists {
    std::array<std::vector<void*>, kRoutineClasses> lists;
    // Some blocks of the common sizes from the start, so that the first routine of a size in play finds one.
    RoutineFreeLists() {
        for (std::size_t c = 1; c <= 16; ++c) {
            lists[c].reserve(64);
            for (int i = 0; i < 8; ++i) lists[c].push_back(::operator new(c * kRoutineGrain));
        }
    }
    RoutineFreeLists(const RoutineFreeLists&) = delete;
    RoutineFreeLists& operator=(const RoutineFreeLists&) = delete;
    ~RoutineFreeLists() {
        for (auto& l : lists)
            for (void* p : l) ::operator delete(p);
    }
};
RoutineFreeLists& routineFreeLists() {
    static thread_local RoutineFreeLists f;
    return f;
}
// Rounds up: 100 bytes fall in class 2, a 128-byte block.
std::size_t routineClass(std::size_t size) { return (size + kRoutineGrain - 1) / kRoutineGrain; }
}  // namespace

void RoutineMemory::warm() { (void)routineFreeLists(); }

void* RoutineMemory::take(std::size_t size) {
    const std::size_t c = routineClass(size);
    if (c >= kRoutineClasses) return ::operator new(size);
    auto& list = routineFreeLists().lists[c];
    // Allocates the full class size, so the block can later serve any request of its class.
    if (list.empty()) return ::operator new(c * kRoutineGrain);
    void* p = list.back();
    list.pop_back();
    return p;
}

// The size must match the one passed to take(), as it selects the list. The block joins the
// calling thread's list.
void RoutineMemory::give(void* p, std::size_t size) noexcept {
    if (p == nullptr) return;
    const std::size_t c = routineClass(size);
    if (c >= kRoutineClasses) {
        ::operator delete(p);
        return;
    }
    auto& list = routineFreeLists().lists[c];
    try {
        // Growing the list can throw, which must not leave a noexcept function; the block is freed
        // instead.
        list.push_back(p);
    } catch (...) {
        ::operator delete(p);
    }
}

void Routine::promise_type::unhandled_exception() {
    if (state != nullptr) state->failed = true;
    try {
        // Rethrows the current exception to tell its type; both handlers log it and let nothing
        // escape.
        throw;
    } catch (const std::exception& e) {
        log::error("Routine", "A routine stopped on an error: {}", e.what());
    } catch (...) {
        log::error("Routine", "A routine stopped on an unknown error");
    }
}

}  // namespace engine
