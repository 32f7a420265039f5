#pragma once

// Routines: C++20 coroutines that wait a frame, some seconds of game or real time, a condition, or another
// routine, and resume on the game thread from the frame loop. Timed waits never read a clock: they compare
// against the Time the engine steps, so tests advance them frame by frame.
//
// A running routine is a stack of coroutine frames (a routine may co_await a child routine). The stack shares
// one RoutineState that holds the innermost frame and what it waits for; the scheduler resumes that frame,
// and a finished child hands control straight back to its parent.

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

#include "engine/core/Time.h"

namespace engine {

enum class WaitKind : std::uint8_t { None, NextFrame, ScaledTime, RealTime, Condition };

// Memory for routine frames and states, kept per thread by size class and reused: starting a routine in
// steady play allocates nothing once a routine of its size has run before.
struct RoutineMemory {
    static void* take(std::size_t size);
    static void give(void* p, std::size_t size) noexcept;
    // Makes this thread's lists now (engines call it when they are made).
    static void warm();
};

struct RoutineState {
    static void* operator new(std::size_t size) { return RoutineMemory::take(size); }
    static void operator delete(void* p, std::size_t size) noexcept { RoutineMemory::give(p, size); }
    std::coroutine_handle<> current;  // innermost frame to resume
    WaitKind wait = WaitKind::None;
    float until = 0.0f;
    long long waitFrame = 0;  // frame on which the wait began: resuming needs a later frame
    std::function<bool()> condition;
    const Time* time = nullptr;
    bool failed = false;
};

class Routine {
public:
    struct promise_type {
        RoutineState* state = nullptr;
        std::coroutine_handle<> parent;

        static void* operator new(std::size_t size) { return RoutineMemory::take(size); }
        static void operator delete(void* p, std::size_t size) noexcept { RoutineMemory::give(p, size); }

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto& p = h.promise();
                if (p.parent) {
                    p.state->current = p.parent;
                    return p.parent;
                }
                p.state->current = nullptr;
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    ~Routine() { reset(); }

    bool valid() const { return static_cast<bool>(handle_); }
    Handle handle() const { return handle_; }

    // co_await routine: runs the child at once until it waits; the parent continues when it finishes.
    struct ChildAwaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        template <typename P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
            auto& cp = child.promise();
            cp.state = parent.promise().state;
            cp.parent = parent;
            cp.state->current = child;
            cp.state->wait = WaitKind::None;
            return child;
        }
        void await_resume() const noexcept {}
    };
    ChildAwaiter operator co_await() && noexcept { return {handle_}; }

private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

namespace detail {
struct WaitAwaiter {
    WaitKind kind;
    float amount = 0.0f;
    std::function<bool()> condition;

    bool await_ready() const noexcept { return kind == WaitKind::Condition && condition && condition(); }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) noexcept {
        RoutineState& s = *h.promise().state;
        s.wait = kind;
        s.waitFrame = s.time->frameCount;
        if (kind == WaitKind::ScaledTime) s.until = s.time->time + amount;
        if (kind == WaitKind::RealTime) s.until = s.time->unscaledTime + amount;
        s.condition = std::move(condition);
    }
    void await_resume() const noexcept {}
};
}  // namespace detail

// Resume on the next frame.
inline detail::WaitAwaiter nextFrame() { return {WaitKind::NextFrame, 0.0f, {}}; }
// Resume once this many seconds of game (scaled) time have passed; frozen while the time scale is 0.
inline detail::WaitAwaiter seconds(float t) { return {WaitKind::ScaledTime, t, {}}; }
// Resume once this many seconds of real (unscaled) time have passed; runs while paused.
inline detail::WaitAwaiter realSeconds(float t) { return {WaitKind::RealTime, t, {}}; }
// Resume on the first frame the predicate holds (checked once per frame; at once if it holds already).
inline detail::WaitAwaiter until(std::function<bool()> predicate) {
    return {WaitKind::Condition, 0.0f, std::move(predicate)};
}

using RoutineHandle = std::uint64_t;

// Whether a waiting routine may resume now.
inline bool routineReady(const RoutineState& s, const Time& t) {
    switch (s.wait) {
    case WaitKind::None: return true;
    case WaitKind::NextFrame: return t.frameCount > s.waitFrame;
    case WaitKind::ScaledTime: return t.frameCount > s.waitFrame && t.time >= s.until;
    case WaitKind::RealTime: return t.frameCount > s.waitFrame && t.unscaledTime >= s.until;
    case WaitKind::Condition: return !s.condition || s.condition();
    }
    return true;
}

}  // namespace engine
