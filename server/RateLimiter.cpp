/*
 * Limits how often a key may act, refilling its bucket from elapsed time when the key is next
 * used. Keys are hashed onto shards with a mutex each, so different keys seldom wait for one
 * another.
 */
#include "server/RateLimiter.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace hoplark::server {

// A burst below 1 would never hold a whole token and so refuse every call.
RateLimiter::RateLimiter(double ratePerSecond, double burst)
    : rate_(std::max(0.0, ratePerSecond)), burst_(std::max(1.0, burst)) {}

std::optional<int> RateLimiter::acquire(const std::string& key, TimePoint now) {
    if (!enabled()) return std::nullopt;
    Shard& shard = shards_[std::hash<std::string>{}(key) % kShards];
    std::lock_guard lock(shard.mutex);
    if (shard.buckets.size() >= kSweepThreshold) sweep(shard, now);
    auto [it, inserted] = shard.buckets.try_emplace(key, Bucket{burst_, now});
    Bucket& bucket = it->second;
    if (!inserted) {
        const double elapsed = std::chrono::duration<double>(now - bucket.updated).count();
        // With rate 0.5, burst 5 and 1 token left, 4 seconds give 3 tokens. Time running backwards
        // adds nothing.
        bucket.tokens = std::min(burst_, bucket.tokens + std::max(0.0, elapsed) * rate_);
        bucket.updated = now;
    }
    if (bucket.tokens >= 1.0) {
        bucket.tokens -= 1.0;
        return std::nullopt;
    }
    // At rate 0.5 with 0.25 tokens, the wait is 1.5 seconds, reported as 2.
    const double wait = (1.0 - bucket.tokens) / rate_;
    return std::max(1, static_cast<int>(std::ceil(wait)));
}

void RateLimiter::giveBack(const std::string& key) {
    if (!enabled()) return;
    Shard& shard = shards_[std::hash<std::string>{}(key) % kShards];
    std::lock_guard lock(shard.mutex);
    const auto found = shard.buckets.find(key);
    // A swept bucket counts as full, so nothing is owed.
    if (found != shard.buckets.end()) found->second.tokens = std::min(burst_, found->second.tokens + 1.0);
}

void RateLimiter::sweep(Shard& shard, TimePoint now) {
    // At most one sweep a second per shard, so a flood of new keys cannot make every call a full scan.
    if (now - shard.lastSweep < std::chrono::seconds(1)) return;
    shard.lastSweep = now;
    std::erase_if(shard.buckets, [&](const auto& entry) {
        const double elapsed = std::chrono::duration<double>(now - entry.second.updated).count();
        return entry.second.tokens + elapsed * rate_ >= burst_;
    });
}

} // namespace hoplark::server
