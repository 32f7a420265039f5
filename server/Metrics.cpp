/*
 * Counts server events in memory and writes them out as Prometheus text. The record methods add to
 * counters and latency histograms from whichever thread saw the event, and render() turns the
 * totals into one string. A single mutex guards both sides, so a scrape sees no half-recorded
 * request, and recording waits while a scrape is being built. Gauges work the other way round: a
 * callback is registered once and asked for its value at each render.
 */
#include "server/Metrics.h"

#include <spdlog/fmt/fmt.h>

namespace hoplark::server {

void Metrics::recordRequest(const std::string& route, int status, double seconds) {
    std::lock_guard lock(mutex_);
    ++requests_[{route, status}];
    // Latency is keyed by route alone, so replies with different status codes share one histogram.
    // The first request on a route creates its entry.
    auto& h = latency_[route];
    for (std::size_t i = 0; i < kLatencyBuckets.size(); ++i) {
        // Buckets are cumulative as they are stored: a sample raises each bucket whose bound is at
        // least its duration. If the bounds were 0.1, 0.5 and 1, a 0.3 s request would raise the
        // last two. A sample above the largest bound raises none and shows only in count and sum.
        if (seconds <= kLatencyBuckets[i]) ++h.buckets[i];
    }
    ++h.count;
    h.sum += seconds;
}

void Metrics::recordRateLimited(const std::string& scope) {
    std::lock_guard lock(mutex_);
    ++rateLimited_[scope];
}

void Metrics::recordRefusal(const std::string& kind) {
    std::lock_guard lock(mutex_);
    ++refused_[kind];
}

void Metrics::recordLogin(bool created) {
    std::lock_guard lock(mutex_);
    // The conditional yields the member itself, not a copy, so the increment lands on the chosen
    // counter.
    ++(created ? loginsCreated_ : loginsExisting_);
}

void Metrics::recordScorePost(bool improved) {
    std::lock_guard lock(mutex_);
    ++(improved ? postsImproved_ : postsUnchanged_);
}

void Metrics::recordVerification(const std::string& outcome) {
    std::lock_guard lock(mutex_);
    ++verifications_[outcome];
}

// Both totals change under one lock, so a render shows a batch entirely or not at all.
void Metrics::recordAnalyticsEvents(std::uint64_t stored, std::uint64_t duplicates) {
    std::lock_guard lock(mutex_);
    analyticsStored_ += stored;
    analyticsDuplicates_ += duplicates;
}

void Metrics::addGauge(std::string name, std::string help, std::function<double()> read) {
    std::lock_guard lock(mutex_);
    // Registering a name again replaces the earlier gauge. The callback is kept, so whatever it
    // refers to must stay alive for as long as render() may run.
    gauges_[std::move(name)] = Gauge{std::move(help), std::move(read)};
}

std::string Metrics::render() const {
    std::lock_guard lock(mutex_);
    std::string out;
    auto line = [&out](const std::string& text) {
        out += text;
        out += '\n';
    };
    line("# HELP hoplark_http_requests_total HTTP requests answered, by route and status code.");
    line("# TYPE hoplark_http_requests_total counter");
    for (const auto& [key, count] : requests_) {
        // Doubled braces are fmt's escape for literal ones. Label values go in as they are, so
        // they must hold no quotes, backslashes or line breaks.
        line(fmt::format("hoplark_http_requests_total{{route=\"{}\",code=\"{}\"}} {}", key.first, key.second,
                         count));
    }
    line("# HELP hoplark_http_request_duration_seconds Time from reading the request to writing the reply.");
    line("# TYPE hoplark_http_request_duration_seconds histogram");
    for (const auto& [route, h] : latency_) {
        for (std::size_t i = 0; i < kLatencyBuckets.size(); ++i) {
            // The stored buckets are already cumulative; summing them here would count samples
            // twice.
            line(fmt::format("hoplark_http_request_duration_seconds_bucket{{route=\"{}\",le=\"{}\"}} {}",
                             route, kLatencyBuckets[i], h.buckets[i]));
        }
        // The +Inf bucket must equal the total count, so it is printed from count rather than
        // stored.
        line(fmt::format("hoplark_http_request_duration_seconds_bucket{{route=\"{}\",le=\"+Inf\"}} {}", route,
                         h.count));
        line(fmt::format("hoplark_http_request_duration_seconds_sum{{route=\"{}\"}} {}", route, h.sum));
        line(fmt::format("hoplark_http_request_duration_seconds_count{{route=\"{}\"}} {}", route, h.count));
    }
    line("# HELP hoplark_rate_limited_total Requests refused with 429, by the limit that refused them.");
    line("# TYPE hoplark_rate_limited_total counter");
    for (const auto& [scope, count] : rateLimited_) {
        line(fmt::format("hoplark_rate_limited_total{{scope=\"{}\"}} {}", scope, count));
    }
    line("# HELP hoplark_http_refused_total Requests and connections refused by the HTTP layer, by reason.");
    line("# TYPE hoplark_http_refused_total counter");
    for (const auto& [kind, count] : refused_) {
        line(fmt::format("hoplark_http_refused_total{{reason=\"{}\"}} {}", kind, count));
    }
    line("# HELP hoplark_logins_total Successful logins, by whether they created the account.");
    line("# TYPE hoplark_logins_total counter");
    // Plain counters are printed even at zero, while the map-backed series appear only after their
    // first event.
    line(fmt::format("hoplark_logins_total{{created=\"false\"}} {}", loginsExisting_));
    line(fmt::format("hoplark_logins_total{{created=\"true\"}} {}", loginsCreated_));
    line("# HELP hoplark_score_posts_total Accepted score posts, by whether they raised the player's best.");
    line("# TYPE hoplark_score_posts_total counter");
    line(fmt::format("hoplark_score_posts_total{{improved=\"false\"}} {}", postsUnchanged_));
    line(fmt::format("hoplark_score_posts_total{{improved=\"true\"}} {}", postsImproved_));
    line("# HELP hoplark_verifications_total Posted runs checked by the verifier, by outcome.");
    line("# TYPE hoplark_verifications_total counter");
    for (const auto& [outcome, count] : verifications_) {
        line(fmt::format("hoplark_verifications_total{{outcome=\"{}\"}} {}", outcome, count));
    }
    line("# HELP hoplark_analytics_events_total Analytics events received, by whether they were new.");
    line("# TYPE hoplark_analytics_events_total counter");
    line(fmt::format("hoplark_analytics_events_total{{outcome=\"stored\"}} {}", analyticsStored_));
    line(fmt::format("hoplark_analytics_events_total{{outcome=\"duplicate\"}} {}", analyticsDuplicates_));
    line("# HELP hoplark_http_requests_in_flight Requests being handled right now.");
    line("# TYPE hoplark_http_requests_in_flight gauge");
    line(fmt::format("hoplark_http_requests_in_flight {}", inFlight.load()));
    for (const auto& [name, gauge] : gauges_) {
        line(fmt::format("# HELP {} {}", name, gauge.help));
        line(fmt::format("# TYPE {} gauge", name));
        // The callback runs with mutex_ held: it must not call back into a method that locks it,
        // and a slow one delays every recording thread.
        line(fmt::format("{} {}", name, gauge.read()));
    }
    return out;
}

} // namespace hoplark::server
