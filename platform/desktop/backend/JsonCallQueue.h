#pragma once

// JSON calls over HTTP on one worker thread: one keep-alive connection, calls sent one after another in the
// order they were queued, each reply read into a bounded buffer and no later than the request timeout after
// the call went out. The clients of our server (the tournament library, the game services) build on it.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace hoplark::backend {

struct JsonCallSettings {
    // Base address; a path after the host is kept as a prefix of every call's path.
    std::string serverAddress = "http://127.0.0.1:8077";
    std::chrono::milliseconds connectTimeout{5000};
    std::chrono::milliseconds requestTimeout{10000};
    std::size_t maxReplyBytes = 1 << 20;
    std::string userAgent = "hoplark";
};

// What came back for one call. `status` is 0 when no usable reply came; `failure` then names why
// (ConnectionError, Timeout, InvalidReply) and `failureMessage` says it for a log line. A reply whose body is
// not a JSON object is InvalidReply with its status kept.
struct JsonReply {
    int status = 0;
    std::string failure;
    std::string failureMessage;
    nlohmann::json envelope;  // the reply's JSON object when failure is empty
    std::string retryAfter;   // the Retry-After header, when given
    long long elapsedMs = 0;

    bool answered() const { return failure.empty(); }
};

class JsonCallQueue {
  public:
    struct Call {
        std::string name;  // for log lines
        std::string path;  // after the address's prefix, e.g. "/Client/GetAccountInfo"
        nlohmann::json body;
        // Run on the worker just before the call goes out: adds headers, or returns false to send nothing
        // (then `done` is not called either).
        std::function<bool(std::vector<std::pair<std::string, std::string>>& headers)> prepare;
        // Run on the worker with the outcome.
        std::function<void(const JsonReply&)> done;
    };

    explicit JsonCallQueue(JsonCallSettings settings);
    // Drops queued calls, aborts the one in flight and waits for the worker to end; `done` is not called
    // for a call cut short that way.
    ~JsonCallQueue();
    JsonCallQueue(const JsonCallQueue&) = delete;
    JsonCallQueue& operator=(const JsonCallQueue&) = delete;

    void enqueue(Call call);
    // Calls queued or in flight.
    std::size_t outstanding() const;
    const JsonCallSettings& settings() const { return settings_; }

  private:
    struct Worker;
    JsonCallSettings settings_;
    std::unique_ptr<Worker> worker_;
};

} // namespace hoplark::backend
