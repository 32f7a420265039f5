#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace hoplark::server {

// A few threads for slow work (password hashes) that must not hold up the threads serving requests, with
// a bounded queue: when it is full, submit() refuses at once instead of letting waits grow without end.
class WorkerPool {
  public:
    WorkerPool(int threads, std::size_t maxQueued);
    // Runs every job already queued, then joins.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // False (and the job is dropped) when the queue is full or the pool is stopping. Jobs must not throw.
    bool submit(std::function<void()> job);
    std::size_t queued();

  private:
    void run();

    std::size_t maxQueued_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace hoplark::server
