#pragma once

// How the desktop game services reach their server: one call at a time, named, with a JSON body and the
// player's session ticket, the reply delivered later on the game thread. HttpServiceTransport is the real
// one (over the backend library's call queue, bounded in time and size).

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {
class Dispatcher;
}

namespace hoplark::gameservices {

struct ServiceReply {
    int status = 0;        // HTTP status; 0 when no reply came
    std::string error;     // the server's error code, or ConnectionError, Timeout, InvalidReply
    std::string message;   // for log lines; never holds a ticket or a password
    nlohmann::json data;   // the reply's data on success (and on a refusal that carries some)
    int retryAfterSeconds = 0;

    bool ok() const { return status == 200 && error.empty(); }
    // The server could not be reached or answered with nothing usable: worth trying again later.
    bool unreachable() const { return status == 0 || status == 503; }
};

class ServiceTransport {
  public:
    virtual ~ServiceTransport() = default;
    // Sends one call; onReply runs later on the game thread (never inside call()), unless the transport is
    // destroyed first. An empty ticket sends none.
    virtual void call(const std::string& name, nlohmann::json body, const std::string& ticket,
                      std::function<void(const ServiceReply&)> onReply) = 0;
    // Calls sent and not yet answered on the game thread.
    virtual std::size_t outstanding() const = 0;
};

struct HttpServiceSettings {
    std::string serverAddress = "http://127.0.0.1:8077";
    std::chrono::milliseconds connectTimeout{5000};
    std::chrono::milliseconds requestTimeout{10000};
    std::size_t maxReplyBytes = 256 * 1024;  // a copy of the records is a few kilobytes, a board of 100 rows ~10
};

class HttpServiceTransport final : public ServiceTransport {
  public:
    // The dispatcher must outlive the transport.
    HttpServiceTransport(HttpServiceSettings settings, engine::Dispatcher& dispatcher);
    ~HttpServiceTransport() override;
    void call(const std::string& name, nlohmann::json body, const std::string& ticket,
              std::function<void(const ServiceReply&)> onReply) override;
    std::size_t outstanding() const override;
    const HttpServiceSettings& settings() const { return settings_; }

  private:
    struct Impl;
    HttpServiceSettings settings_;
    std::unique_ptr<Impl> impl_;
};

} // namespace hoplark::gameservices
