// Drives a hoplark-server that is already running on loopback (this build's or another one's), so that
// two builds can be measured side by side with the same client:
//   throughput  reads (top 100) and improving score posts at one client concurrency
//   slow        latency of a well-behaved client while N slow connections trickle header bytes
//   attacks     the hostile requests of the test suite, many at once, sampling the server's memory
//   storm       improving posts (and reads) for a while, sampling the SQLite write-ahead log's size
//   sigterm     load, then SIGTERM: every reply complete, and the time the process took to exit
//   bare        a bare HTTP handler in this process, the reference the throughput ratios are against
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <CLI/CLI.hpp>
#include <httplib.h>
#include <nlohmann/json.hpp>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

int gPort = 8077;
int gPid = 0;

struct Stats {
    std::uint64_t ok = 0, failed = 0;
    double seconds = 0;
    std::vector<double> ms;
    void add(const Stats& o) {
        ok += o.ok;
        failed += o.failed;
        ms.insert(ms.end(), o.ms.begin(), o.ms.end());
    }
    double pct(double p) {
        if (ms.empty()) return 0;
        std::sort(ms.begin(), ms.end());
        const auto i = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(ms.size()))) - 1;
        return ms[std::min(i, ms.size() - 1)];
    }
    void print(const char* what) {
        std::printf("  %-30s %9.0f req/s  p50 %6.2f ms  p99 %6.2f ms  max %7.2f ms  failed %llu\n", what,
                    seconds > 0 ? static_cast<double>(ok) / seconds : 0, pct(50), pct(99), pct(100),
                    static_cast<unsigned long long>(failed));
    }
};

long residentKb(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

// Samples the server's resident memory until stopped; keeps the peak.
struct MemorySampler {
    std::atomic<bool> run{true};
    std::atomic<long> peakKb{0};
    std::thread thread;
    MemorySampler() {
        if (gPid <= 0) return;
        thread = std::thread([this] {
            while (run.load()) {
                peakKb.store(std::max(peakKb.load(), residentKb(gPid)));
                std::this_thread::sleep_for(20ms);
            }
        });
    }
    long stop() {
        run.store(false);
        if (thread.joinable()) thread.join();
        return peakKb.load();
    }
};

std::string login(const std::string& device) {
    httplib::Client c("127.0.0.1", gPort);
    for (int attempt = 0; attempt < 20; ++attempt) {
        const auto r = c.Post("/Client/LoginWithAndroidDeviceID",
                              json{{"TitleId", "hoplark"}, {"AndroidDeviceId", device}}.dump(), "application/json");
        if (r && r->status == 200) return json::parse(r->body)["data"]["SessionTicket"];
        std::this_thread::sleep_for(100ms);
    }
    throw std::runtime_error("login failed");
}

std::string postBody(std::int64_t score) {
    return json{{"FunctionName", "postScoreToDailyLeaderboard"}, {"FunctionParameter", {{"score", score}}}}.dump();
}
const std::string kTop = json{{"StatisticName", "Daily Tournament"}, {"MaxResultsCount", 100}}.dump();

// `threads` keep-alive clients, each sending what `next(thread, n)` makes, for `seconds`.
Stats drive(int port, int threads, double seconds,
            const std::function<std::pair<std::string, std::string>(int, std::uint64_t)>& next,
            const std::vector<std::string>& tickets) {
    std::vector<Stats> each(static_cast<std::size_t>(threads));
    std::vector<std::thread> pool;
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            httplib::Client c("127.0.0.1", port);
            c.set_keep_alive(true);
            c.set_tcp_nodelay(true);
            c.set_read_timeout(10, 0);
            const httplib::Headers headers = {
                {"X-Authorization", tickets.empty() ? "" : tickets[static_cast<std::size_t>(t) % tickets.size()]}};
            auto& mine = each[static_cast<std::size_t>(t)];
            for (std::uint64_t n = 0; Clock::now() < until; ++n) {
                const auto [path, body] = next(t, n);
                const auto started = Clock::now();
                const auto r = c.Post(path, headers, body, "application/json");
                if (r && r->status == 200) {
                    ++mine.ok;
                    mine.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
                } else {
                    ++mine.failed;
                }
            }
        });
    }
    for (auto& t : pool)
        t.join();
    Stats all;
    for (auto& s : each)
        all.add(s);
    all.seconds = seconds;
    return all;
}

std::vector<std::string> tickets(int n, const std::string& prefix) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
        out.push_back(login(prefix + std::to_string(100000 + i)));
    return out;
}

// A socket from a chosen 127.x.y.z address (one address stands for one client).
int connectFrom(const std::string& source) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(gPort));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

void raiseFiles() {
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
}

// Connections that send a header byte now and then and never finish; reopened when the server closes them.
struct Tricklers {
    std::vector<int> fds;
    std::atomic<bool> run{true};
    std::thread thread;
    explicit Tricklers(int n) {
        for (int i = 0; i < n; ++i)
            fds.push_back(open(i));
        thread = std::thread([this] {
            while (run.load()) {
                for (std::size_t i = 0; i < fds.size(); ++i) {
                    if (fds[i] < 0 || ::send(fds[i], "a", 1, MSG_NOSIGNAL) != 1) {
                        if (fds[i] >= 0) ::close(fds[i]);
                        fds[i] = open(static_cast<int>(i));
                    }
                }
                std::this_thread::sleep_for(1s);
            }
        });
    }
    static int open(int i) {
        const int fd = connectFrom("127.0." + std::to_string(10 + i / 200) + "." + std::to_string(1 + i % 200));
        const std::string head = "GET /isgdpr HTTP/1.1\r\nHost: x\r\nX-Slow: ";
        if (fd >= 0) ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
        return fd;
    }
    int open() const {
        return static_cast<int>(std::count_if(fds.begin(), fds.end(), [](int fd) { return fd >= 0; }));
    }
    ~Tricklers() {
        run.store(false);
        thread.join();
        for (int fd : fds) {
            if (fd >= 0) ::close(fd);
        }
    }
};

void throughput(int concurrency, double seconds) {
    const auto t = tickets(std::max(concurrency, 150), "drive-device-");
    for (int i = 0; i < 150; ++i) {
        httplib::Client c("127.0.0.1", gPort);
        c.Post("/Client/ExecuteCloudScript", {{"X-Authorization", t[static_cast<std::size_t>(i)]}}, postBody(100 + i * 7),
               "application/json");
    }
    auto reads = drive(gPort, concurrency, seconds, [](int, std::uint64_t) {
        return std::make_pair(std::string("/Client/GetLeaderboard"), kTop);
    }, t);
    reads.print("top-100 read");
    auto posts = drive(gPort, concurrency, seconds, [](int, std::uint64_t n) {
        return std::make_pair(std::string("/Client/ExecuteCloudScript"), postBody(10'000 + static_cast<std::int64_t>(n)));
    }, t);
    posts.print("score post (improving)");
}

void slow(int connections, double seconds) {
    raiseFiles();
    const auto t = tickets(4, "slow-device-");
    MemorySampler memory;
    Tricklers tricklers(connections);
    std::this_thread::sleep_for(1s);
    std::printf("  %d slow connections open\n", tricklers.open());
    auto reads = drive(gPort, 4, seconds, [](int, std::uint64_t) {
        return std::make_pair(std::string("/Client/GetLeaderboard"), kTop);
    }, t);
    reads.print("top-100 read beside them");
    std::printf("  %d slow connections still open (reopened as the server cuts them); peak resident %ld MB\n",
                tricklers.open(), memory.stop() / 1024);
}

// Sends `head`, then `repeated` until `limit` bytes or an answer; returns the status (0: none).
int attack(const std::string& head, const std::string& repeated, std::size_t limit) {
    const int fd = connectFrom("127.0.5.1");
    if (fd < 0) return -1;
    ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    pollfd p{fd, POLLIN, 0};
    for (std::size_t sent = 0; sent < limit && ::poll(&p, 1, 0) == 0; sent += repeated.size()) {
        if (::send(fd, repeated.data(), repeated.size(), MSG_NOSIGNAL) <= 0) break;
    }
    char buffer[64];
    int status = 0;
    if (::poll(&p, 1, 5000) > 0 && ::recv(fd, buffer, sizeof buffer, 0) >= 12) status = std::atoi(buffer + 9);
    ::close(fd);
    return status;
}

void attacks(double seconds) {
    raiseFiles();
    const auto t = tickets(1, "attack-device-");
    const std::string auth = "X-Authorization: " + t[0] + "\r\n";
    MemorySampler memory;
    std::mutex printMutex;
    std::map<std::string, std::map<int, int>> answers;
    auto record = [&](const std::string& what, int status) {
        std::lock_guard lock(printMutex);
        ++answers[what][status];
    };
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    std::vector<std::thread> threads;
    const std::string chunk = "10000\r\n" + std::string(65536, 'x') + "\r\n";
    for (int i = 0; i < 12; ++i) {
        threads.emplace_back([&] {
            while (Clock::now() < until) {
                record("64 MiB chunked", attack("POST /Client/GetLeaderboard HTTP/1.1\r\nHost: x\r\n" + auth +
                                                     "Transfer-Encoding: chunked\r\n\r\n", chunk, 64u << 20));
                record("gzip body", attack("POST /Client/GetLeaderboard HTTP/1.1\r\nHost: x\r\nContent-Encoding: gzip\r\n"
                                           "Content-Length: 279\r\n\r\n" + std::string(279, '\x1f'), "", 0));
                record("100,000 header lines", attack("GET /isgdpr HTTP/1.1\r\nHost: x\r\n", "X-Pad: a\r\n", 1'000'000));
                record("50 MB of headers", attack("GET /isgdpr HTTP/1.1\r\nHost: x\r\nX-Pad: ", std::string(65536, 'a'),
                                                  50'000'000));
                record("Content-Length 10^12", attack("POST /Client/GetLeaderboard HTTP/1.1\r\nHost: x\r\n"
                                                      "Content-Length: 1000000000000\r\n\r\n{}", "", 0));
            }
        });
    }
    // Distinct board reads: every (Version, MaxResultsCount) there is.
    threads.emplace_back([&] {
        httplib::Client c("127.0.0.1", gPort);
        c.set_keep_alive(true);
        c.set_tcp_nodelay(true);
        int n = 0;
        for (; Clock::now() < until; ++n) {
            const auto r = c.Post("/Client/GetLeaderboard", {{"X-Authorization", t[0]}},
                                  json{{"StatisticName", "Daily Tournament"}, {"Version", n / 100},
                                       {"MaxResultsCount", 1 + n % 100}}.dump(), "application/json");
            if (!r || r->status != 200) record("distinct board reads", r ? r->status : -1);
        }
        record("distinct board reads (count)", n);
    });
    {
        Tricklers tricklers(2000);
        for (auto& th : threads)
            th.join();
    }
    const long peak = memory.stop();
    for (const auto& [what, statuses] : answers) {
        std::printf("  %-30s", what.c_str());
        for (const auto& [status, count] : statuses)
            std::printf("  %d x%d", status, count);
        std::printf("\n");
    }
    std::printf("  peak resident memory of the server: %ld MB (limit 200 MB)\n", peak / 1024);
}

void storm(double seconds, const std::string& wal) {
    const auto t = tickets(16, "storm-device-");
    std::atomic<bool> run{true};
    std::atomic<std::uint64_t> posts{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 16; ++i) {
        threads.emplace_back([&, i] {
            httplib::Client c("127.0.0.1", gPort);
            c.set_keep_alive(true);
            c.set_tcp_nodelay(true);
            for (std::int64_t score = 1; run.load(); ++score) {
                const auto r = c.Post("/Client/ExecuteCloudScript", {{"X-Authorization", t[static_cast<std::size_t>(i)]}},
                                      postBody(score), "application/json");
                if (r && r->status == 200) ++posts;
                if (score % 3 == 0)
                    c.Post("/Client/GetLeaderboardAroundPlayer", {{"X-Authorization", t[static_cast<std::size_t>(i)]}},
                           json{{"StatisticName", "Daily Tournament"}, {"MaxResultsCount", 10}}.dump(), "application/json");
            }
        });
    }
    std::uintmax_t peak = 0;
    const auto started = Clock::now();
    for (int second = 1; second <= static_cast<int>(seconds); ++second) {
        std::this_thread::sleep_until(started + std::chrono::seconds(second));
        std::error_code e;
        const auto size = std::filesystem::file_size(wal, e);
        peak = std::max(peak, size);
        if (second % 10 == 0)
            std::printf("  %4d s  %8llu posts  log %7.1f MB\n", second, static_cast<unsigned long long>(posts.load()),
                        static_cast<double>(size) / 1e6);
    }
    run.store(false);
    for (auto& th : threads)
        th.join();
    std::printf("  during the storm: largest log %.1f MB, %.0f posts/s\n", static_cast<double>(peak) / 1e6,
                static_cast<double>(posts.load()) / seconds);
    for (int s : {1, 5, 10}) {
        std::this_thread::sleep_until(Clock::now() + std::chrono::seconds(s == 1 ? 1 : s == 5 ? 4 : 5));
        std::error_code e;
        std::printf("  %2d s after: log %.1f MB\n", s, static_cast<double>(std::filesystem::file_size(wal, e)) / 1e6);
    }
}

void sigterm(int concurrency, double drainLimit) {
    const auto t = tickets(concurrency, "term-device-");
    std::atomic<std::uint64_t> complete{0}, broken{0}, refused{0};
    std::atomic<bool> run{true};
    std::vector<std::thread> threads;
    for (int i = 0; i < concurrency; ++i) {
        threads.emplace_back([&, i] {
            httplib::Client c("127.0.0.1", gPort);
            c.set_keep_alive(true);
            c.set_tcp_nodelay(true);
            c.set_connection_timeout(1, 0);
            for (std::int64_t n = 1; run.load(); ++n) {
                const auto r = i % 2 ? c.Post("/Client/GetLeaderboard", {{"X-Authorization", t[static_cast<std::size_t>(i)]}},
                                              kTop, "application/json")
                                     : c.Post("/Client/ExecuteCloudScript",
                                              {{"X-Authorization", t[static_cast<std::size_t>(i)]}}, postBody(n),
                                              "application/json");
                if (r && (r->status == 200)) {
                    ++complete;
                } else if (r) {
                    ++broken; // a reply, but not the answer
                } else {
                    ++refused; // no reply: the connection was closed before the request was read
                    if (r.error() == httplib::Error::Connection) break;
                }
            }
        });
    }
    std::this_thread::sleep_for(2s);
    const std::uint64_t before = complete.load();
    const auto signalled = Clock::now();
    ::kill(gPid, SIGTERM);
    while (::kill(gPid, 0) == 0 && Clock::now() - signalled < std::chrono::duration<double>(drainLimit + 5))
        std::this_thread::sleep_for(5ms);
    const double took = std::chrono::duration<double>(Clock::now() - signalled).count();
    run.store(false);
    for (auto& th : threads)
        th.join();
    std::printf("  %llu replies in all: %llu answered before SIGTERM, %llu after it; %llu non-200 replies; %llu requests without a reply; "
                "exited %.2f s after SIGTERM (drain deadline %.0f s)\n",
                static_cast<unsigned long long>(complete.load() + broken.load()),
                static_cast<unsigned long long>(before), static_cast<unsigned long long>(complete.load() - before),
                static_cast<unsigned long long>(broken.load()), static_cast<unsigned long long>(refused.load()), took,
                drainLimit);
}

void bare(int concurrency, double seconds, int threads) {
    httplib::Server server;
    server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    server.set_tcp_nodelay(true);
    server.set_keep_alive_max_count(1000);
    const std::string fixed = R"({"code":200,"status":"OK","data":{}})";
    server.Post("/bare", [&](const httplib::Request&, httplib::Response& res) { res.set_content(fixed, "application/json"); });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(1ms);
    auto r = drive(port, concurrency, seconds, [](int, std::uint64_t) { return std::make_pair(std::string("/bare"), std::string("{}")); }, {});
    r.print("bare handler, fixed JSON");
    server.stop();
    serving.join();
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Drives a running hoplark-server on loopback"};
    std::string mode;
    int concurrency = 8;
    double seconds = 5;
    int connections = 2000;
    std::string wal;
    double drain = 10;
    int threads = 60;
    app.add_option("mode", mode, "throughput, slow, attacks, storm, sigterm or bare")->required();
    app.add_option("--port", gPort, "Port of the server")->capture_default_str();
    app.add_option("--pid", gPid, "Process id of the server (memory, SIGTERM)");
    app.add_option("--concurrency", concurrency, "Client connections")->capture_default_str();
    app.add_option("--seconds", seconds, "Length of the measured phase")->capture_default_str();
    app.add_option("--connections", connections, "Slow connections (slow)")->capture_default_str();
    app.add_option("--wal", wal, "The SQLite write-ahead log file to watch (storm)");
    app.add_option("--drain", drain, "The server's drain deadline in seconds (sigterm)")->capture_default_str();
    app.add_option("--threads", threads, "Threads of the bare handler (bare)")->capture_default_str();
    CLI11_PARSE(app, argc, argv);
    std::signal(SIGPIPE, SIG_IGN);
    try {
        if (mode == "throughput") throughput(concurrency, seconds);
        else if (mode == "slow") slow(connections, seconds);
        else if (mode == "attacks") attacks(seconds);
        else if (mode == "storm") storm(seconds, wal);
        else if (mode == "sigterm") sigterm(concurrency, drain);
        else if (mode == "bare") bare(concurrency, seconds, threads);
        else throw std::runtime_error("unknown mode " + mode);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "hoplark-server-drive: %s\n", e.what());
        return 1;
    }
    return 0;
}
