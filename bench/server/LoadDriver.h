#pragma once

// What the server load drivers share: keep-alive clients on loopback making requests for a while, the
// figures of such a phase, and the bare handler their throughput is measured against.

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

namespace hoplark::bench {

// A phase's requests: those that went through, with their latencies, and those that did not.
struct LoadResult {
    std::uint64_t ok = 0;
    std::uint64_t failed = 0;
    double seconds = 0;
    std::vector<double> latenciesMs;

    double perSecond() const { return seconds > 0 ? static_cast<double>(ok) / seconds : 0; }
    // Nearest-rank percentile (0 to 100) of the latencies; 0 without any. Sorts them.
    double percentile(double p);
};

// One request of a client on its own connection; says whether it went through. `thread` numbers the
// clients from 0, `n` counts the client's requests from 0.
using LoadStep = std::function<bool(int thread, httplib::Client& client, std::uint64_t n)>;

// `concurrency` keep-alive clients of 127.0.0.1:`port` (no Nagle delay, 30 s read timeout), released at
// once, each repeating `step` for `seconds`; the time is measured from the release to the last reply.
LoadResult drive(int port, int concurrency, double seconds, const LoadStep& step);

// A bare httplib server on a loopback port answering POSTs to `path` with a fixed JSON envelope, on
// `threads` threads: the reference a driver's throughput figures are ratios against. Serves while it lives.
class BareServer {
  public:
    BareServer(const std::string& path, int threads);
    ~BareServer();
    BareServer(const BareServer&) = delete;
    BareServer& operator=(const BareServer&) = delete;
    int port() const { return port_; }

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread serving_;
};

} // namespace hoplark::bench
