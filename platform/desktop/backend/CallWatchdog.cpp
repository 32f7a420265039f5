/*
 * Runs one thread that sleeps until a deadline is set, then until it passes, and from then on
 * calls the abort function repeatedly until disarm clears the deadline. The mutex guards the
 * deadline and both flags.
 */
#include "platform/desktop/backend/CallWatchdog.h"

namespace hoplark::backend {

CallWatchdog::CallWatchdog(std::function<void()> abort) : abort_(std::move(abort)) {
    thread_ = std::thread([this] { watch(); });
}

CallWatchdog::~CallWatchdog() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void CallWatchdog::arm(std::chrono::steady_clock::time_point deadline) {
    {
        std::lock_guard lock(mutex_);
        deadline_ = deadline;
        expired_ = false;
    }
    wake_.notify_all();
}

bool CallWatchdog::disarm() {
    std::lock_guard lock(mutex_);
    deadline_.reset();
    return expired_;
}

void CallWatchdog::watch() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
        // Each wake-up starts the loop over, so spurious wake-ups and a deadline changed by arm
        // are handled alike.
        if (!deadline_) {
            wake_.wait(lock);
            continue;
        }
        if (std::chrono::steady_clock::now() < *deadline_) {
            wake_.wait_until(lock, *deadline_);
            continue;
        }
        expired_ = true;
        // The callback runs without the lock, so disarm can get in between.
        lock.unlock();
        abort_();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        lock.lock();
    }
}

} // namespace hoplark::backend
