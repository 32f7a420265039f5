#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace engine {

// Runs work posted from other threads on the game thread, at the start of the next frame.
// post() may be called from any thread; drain() only from the game thread (Engine::step calls it).
class Dispatcher {
public:
    void post(std::function<void()> work) {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(work));
    }

    // Runs everything posted so far, in posting order. Work posted while draining runs next frame.
    std::size_t drain() {
        std::vector<std::function<void()>> batch;
        {
            std::lock_guard lock(mutex_);
            batch.swap(pending_);
        }
        for (auto& work : batch) work();
        return batch.size();
    }

    std::size_t pendingCount() const {
        std::lock_guard lock(mutex_);
        return pending_.size();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
};

}  // namespace engine
