#pragma once

// A loopback HTTP client that writes exactly the bytes it is given, for requests no well-behaved client
// library would send (slow, pipelined, oversized, malformed). It can connect from any 127.x.y.z address,
// so that tests can stand for many clients.

#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace hoplark::testing {

struct RawReply {
    int status = 0;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
};

class RawClient {
  public:
    RawClient(int port, const std::string& source = "127.0.0.1");
    ~RawClient();
    RawClient(RawClient&& other) noexcept;
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;
    RawClient& operator=(RawClient&&) = delete;

    bool connected() const { return fd_ >= 0; }
    // False once the server has closed or reset the connection.
    bool send(std::string_view bytes);
    // Whether reply bytes (or a close) are waiting.
    bool readable(std::chrono::milliseconds wait = std::chrono::milliseconds(0)) const;
    // Reads until `count` whole replies have arrived, the server closes, or `timeout` passes.
    std::vector<RawReply> replies(std::size_t count, std::chrono::milliseconds timeout);
    // True when the server closes the connection within `timeout` (any reply bytes are read on the way).
    bool closedWithin(std::chrono::milliseconds timeout);
    void close();

    // Raises this process's descriptor limit to at least `wanted` (as far as the hard limit allows);
    // false when that is not enough.
    static bool raiseDescriptorLimit(std::size_t wanted);

  private:
    bool parseOne(RawReply& reply);

    int fd_ = -1;
    std::string pending_;
};

} // namespace hoplark::testing
