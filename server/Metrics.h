#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace hoplark::server {

// Counters and latency histograms exposed at /metrics in the Prometheus text format. Label values come
// from fixed sets (call names, status codes), never from request text, so the series count stays bounded.
class Metrics {
  public:
    static constexpr std::array<double, 12> kLatencyBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                               0.05,   0.1,   0.25,   0.5,   1.0,  2.5};

    void recordRequest(const std::string& route, int status, double seconds);
    void recordRateLimited(const std::string& scope);
    // A request or connection the HTTP layer refused before it reached a handler, by kind.
    void recordRefusal(const std::string& kind);
    void recordLogin(bool created);
    void recordScorePost(bool improved);
    // A run handed to the verifier, by outcome: "verified", "refused" (the replay or a check failed),
    // "busy" (queue full), "failed" (the verifier could not run).
    void recordVerification(const std::string& outcome);
    // Analytics events of accepted batches: newly stored, and already stored before (sent again).
    void recordAnalyticsEvents(std::uint64_t stored, std::uint64_t duplicates);

    std::atomic<std::int64_t> inFlight{0};

    // Gauges read when /metrics is served: name -> (help, value source).
    void addGauge(std::string name, std::string help, std::function<double()> read);

    std::string render() const;

  private:
    struct Histogram {
        std::array<std::uint64_t, kLatencyBuckets.size()> buckets{};
        std::uint64_t count = 0;
        double sum = 0;
    };
    struct Gauge {
        std::string help;
        std::function<double()> read;
    };

    mutable std::mutex mutex_;
    std::map<std::pair<std::string, int>, std::uint64_t> requests_;
    std::map<std::string, Histogram> latency_;
    std::map<std::string, std::uint64_t> rateLimited_;
    std::map<std::string, std::uint64_t> refused_;
    std::map<std::string, std::uint64_t> verifications_;
    std::uint64_t loginsExisting_ = 0;
    std::uint64_t loginsCreated_ = 0;
    std::uint64_t postsImproved_ = 0;
    std::uint64_t postsUnchanged_ = 0;
    std::uint64_t analyticsStored_ = 0;
    std::uint64_t analyticsDuplicates_ = 0;
    std::map<std::string, Gauge> gauges_;
};

} // namespace hoplark::server
