#pragma once

// Re-running submitted runs. The server never reads a replay itself: it hands the bytes to the game's
// headless verifier (`hoplark-sim verify`) in a child process with a CPU and address-space cap, a
// wall-clock deadline and a kill, on a bounded pool of workers fed by a bounded queue. A full queue is
// refused at once, so a burst of posts never holds the threads that serve everyone else.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace hoplark::server {

struct VerifierOptions {
    // The verifier program; it is run as `PATH verify FILE --expect-score N --expect-seed S
    // --cpu-seconds C --json`.
    std::string program;
    int workers = 2;            // verifications running at once
    std::size_t queueCapacity = 32; // waiting beyond the running ones; past it, posts are refused
    double cpuSeconds = 3;      // CPU time one verification may use (the child's RLIMIT_CPU too)
    std::int64_t memoryBytes = 1024ll * 1024 * 1024; // the child's address space (RLIMIT_AS)
    std::chrono::milliseconds deadline{8000};         // wall-clock time before the child is killed
    // The child runs at this nice level, so that reads and other requests go first on a busy machine.
    int niceness = 10;
};

struct VerifyRequest {
    std::string replay; // the replay's bytes, as the client sent them
    std::int64_t expectScore = 0;
    std::int64_t expectSeed = 0;
};

struct VerifyOutcome {
    enum class Kind {
        Verified, // the replay gives the claimed score with the expected seed
        Refused,  // it does not, or it is damaged, or it ran past a cap: `reason` says why
        Failed,   // the verifier could not be run at all (server fault): `reason` says why
    };
    Kind kind = Kind::Failed;
    std::string reason;
    // As the verifier reported them (absent when it did not).
    std::optional<std::int64_t> score;
    std::optional<std::int64_t> seed;
    std::string mode;
    std::optional<double> gameSeconds;
    std::optional<std::int64_t> ticks;
};

// Runs one verification in a child process and waits for it (at most the deadline). Any thread.
VerifyOutcome runVerifier(const VerifierOptions& options, const VerifyRequest& request);

class VerifierPool {
  public:
    using Done = std::function<void(VerifyOutcome)>;

    explicit VerifierPool(VerifierOptions options);
    // Refuses what is still queued (as Failed, "shutting down") and waits for the running ones.
    ~VerifierPool();
    VerifierPool(const VerifierPool&) = delete;
    VerifierPool& operator=(const VerifierPool&) = delete;

    // Queues a verification; `done` runs later on a worker thread. False, without queueing, when the
    // queue is full.
    bool submit(VerifyRequest request, Done done);

    std::size_t queued() const;
    std::size_t running() const;
    const VerifierOptions& options() const { return options_; }

  private:
    struct Job {
        VerifyRequest request;
        Done done;
    };
    void work();

    VerifierOptions options_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    std::size_t running_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace hoplark::server
