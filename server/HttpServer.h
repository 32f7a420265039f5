#pragma once

// The HTTP/1.1 layer of the tournament server: event-driven connections over one I/O context, so a
// client that sends or reads slowly holds a socket and a timer, never a thread. Every request must
// arrive whole within its deadline, headers and bodies are bounded before they are read, connections
// are capped in total and per client address, and a stop drains the requests already read.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hoplark::server {

struct HttpLimits {
    std::size_t maxHeaderBytes = 16 * 1024; // request line and header fields together (431)
    std::size_t maxHeaderFields = 64;       // (431)
    std::size_t maxTargetBytes = 8 * 1024;  // (414)
    std::size_t maxBodyBytes = 16 * 1024;   // after removing the chunked framing (413)
    // Paths whose bodies may be larger, up to largeBodyBytes (the handler decides which requests on
    // them may really be that large).
    std::vector<std::string> largeBodyPaths;
    std::size_t largeBodyBytes = 64 * 1024;
    // From the first byte of a request to its last: a client that trickles is cut off here.
    std::chrono::milliseconds requestTimeout{10'000};
    std::chrono::milliseconds writeTimeout{10'000};
    // How long an idle keep-alive connection may wait for its next request.
    std::chrono::milliseconds keepAliveIdle{5'000};
    std::size_t maxRequestsPerConnection = 1000;
    // Connections open at once: in total (bounded again by the descriptor limit) and per client address
    // (IPv6 clients counted per /64). Past three quarters of the total, keep-alive gives way: replies
    // close their connection and idle connections are closed.
    std::size_t maxConnections = 10'000;
    std::size_t maxConnectionsPerAddress = 256;
    // After stop(): how long requests that are still arriving may take before every connection closes.
    std::chrono::milliseconds drainTimeout{10'000};
    int threads = 4;
};

struct HttpRequest {
    std::string method;
    std::string path;  // percent-decoded, without the query
    std::string query; // after '?', as sent
    std::string body;
    std::string peer;          // the TCP peer's address
    std::string authorization; // X-Authorization
    std::string forwardedFor;  // every X-Forwarded-For line, joined with ',' in the order received
    bool head = false;         // HEAD: the reply is sent without its body
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // For the access log and metrics: who asked (after X-Forwarded-For) and which route it was.
    std::string client;
    std::string route;
};

// One answered (or refused) request, as the access log and the metrics see it.
struct HttpExchange {
    std::string client;
    std::string method;
    std::string route;
    int status = 0;
    std::size_t bytes = 0;
    double seconds = 0;
};

struct HttpHooks {
    std::function<HttpResponse(const HttpRequest&)> handle;
    // Optional, asked first: takes a request that is answered later, from any thread, by calling `reply`
    // exactly once (true), or leaves it to `handle` (false). Slow work then holds no I/O thread.
    std::function<bool(const HttpRequest&, std::function<void(HttpResponse)> reply)> handleLater;
    // Builds the reply to a request refused by this layer (400, 413, 414, 415, 431, 501, 503).
    std::function<HttpResponse(int status, std::string_view code, std::string_view message)> refuse;
    std::function<void(const HttpExchange&)> exchanged;
    // Counts a refusal by kind: "connections", "connections_per_address", "request_timeout",
    // "header_too_large", "body_too_large", "unsupported_coding", "bad_request".
    std::function<void(std::string_view kind)> refused;
    // Peers that are not held to the per-address cap (trusted proxies carry many clients).
    std::function<bool(const std::string& peer)> exemptFromAddressCap;
};

class HttpServer {
  public:
    HttpServer(HttpLimits limits, HttpHooks hooks);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and listens; returns the port. Throws std::runtime_error when the address cannot be used.
    int bind(const std::string& host, int port);
    // Serves on `limits.threads` threads (the caller's among them) until stop() has drained.
    void serve();
    // Stops accepting, closes idle connections, answers requests already read, and closes whatever is
    // left after the drain timeout. Any thread; returns at once (serve() returns when done).
    void stop();

    std::size_t openConnections() const;
    bool draining() const;

    struct Impl; // shared with the connections, which outlive no part of it

  private:
    std::shared_ptr<Impl> impl_;
};

} // namespace hoplark::server
