#include "bench/server/LoadDriver.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

namespace hoplark::bench {

using Clock = std::chrono::steady_clock;

double LoadResult::percentile(double p) {
    if (latenciesMs.empty()) return 0;
    std::sort(latenciesMs.begin(), latenciesMs.end());
    const auto rank =
        static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(latenciesMs.size())));
    return latenciesMs[std::min(rank == 0 ? 0 : rank - 1, latenciesMs.size() - 1)];
}

LoadResult drive(int port, int concurrency, double seconds, const LoadStep& step) {
    std::vector<LoadResult> perThread(static_cast<std::size_t>(concurrency));
    std::atomic<bool> go{false};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < concurrency; ++t) {
        threads.emplace_back([&, t] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            client.set_read_timeout(30, 0);
            auto& mine = perThread[static_cast<std::size_t>(t)];
            // Room for a phase's latencies up front: no reallocation inside the measured loop.
            mine.latenciesMs.reserve(200000);
            while (!go.load())
                std::this_thread::yield();
            for (std::uint64_t n = 0; !stop.load(); ++n) {
                const auto started = Clock::now();
                const bool ok = step(t, client, n);
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
                if (ok) {
                    ++mine.ok;
                    mine.latenciesMs.push_back(ms);
                } else {
                    ++mine.failed;
                }
            }
        });
    }
    const auto started = Clock::now();
    go.store(true);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop.store(true);
    for (auto& t : threads)
        t.join();
    LoadResult total;
    total.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    for (auto& r : perThread) {
        total.ok += r.ok;
        total.failed += r.failed;
        total.latenciesMs.insert(total.latenciesMs.end(), r.latenciesMs.begin(), r.latenciesMs.end());
    }
    return total;
}

BareServer::BareServer(const std::string& path, int threads) {
    server_.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    server_.set_tcp_nodelay(true);
    server_.set_keep_alive_max_count(1000);
    server_.Post(path, [](const httplib::Request&, httplib::Response& res) {
        static const std::string fixed = R"({"code":200,"status":"OK","data":{}})";
        res.set_content(fixed, "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    serving_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

BareServer::~BareServer() {
    server_.stop();
    serving_.join();
}

} // namespace hoplark::bench
