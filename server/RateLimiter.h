#pragma once

#include <array>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace hoplark::server {

// Token buckets keyed by client address or account. A bucket holds up to `burst` tokens and refills at
// `ratePerSecond`; a rate of 0 turns the limiter off. Idle buckets are forgotten, since a full bucket is
// the same as none.
class RateLimiter {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;

    RateLimiter(double ratePerSecond, double burst);

    bool enabled() const { return rate_ > 0; }

    // Takes a token. Returns nothing when allowed, else the whole seconds to wait before a retry (>= 1).
    std::optional<int> acquire(const std::string& key, TimePoint now = std::chrono::steady_clock::now());
    // Returns a token taken by acquire() (a reserved attempt that turned out not to count).
    void giveBack(const std::string& key);

  private:
    struct Bucket {
        double tokens;
        TimePoint updated;
    };
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string, Bucket> buckets;
        TimePoint lastSweep{};
    };
    static constexpr std::size_t kShards = 16;
    static constexpr std::size_t kSweepThreshold = 4096;

    void sweep(Shard& shard, TimePoint now);

    double rate_;
    double burst_;
    std::array<Shard, kShards> shards_;
};

} // namespace hoplark::server
