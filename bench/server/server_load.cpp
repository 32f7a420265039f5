// Load driver for hoplark-server, all on loopback in one run:
//  1. throughput at one client concurrency: a bare cpp-httplib handler returning a fixed JSON body (the
//     baseline), our top-100 read and our score post (SQLite, WAL, the server's default durability), as
//     ratios;
//  2. latency percentiles of a top-100 read, an around-the-player read and a post on a board of one
//     million players (built directly in the database, then served by the real server).
#include "bench/server/LoadDriver.h"
#include "server/Crypto.h"
#include "server/Server.h"
#include "server/Tournament.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using hoplark::server::ServerConfig;
using hoplark::server::TournamentServer;
using nlohmann::json;

const std::string kSecret = "bench-secret-0123456789abcdef0123456789abcdef";

// What a request maker hands to `drive` for one POST. An empty `ticket` means the X-Authorization
// header is left out, as for the bare handler.
struct Request {
    std::string path;
    std::string ticket;
    std::string body;
};

using hoplark::bench::LoadResult;

// The step of a client that posts what `next(thread, n)` makes, with its session ticket if it has one.
hoplark::bench::LoadStep posting(std::function<Request(int, std::uint64_t)> next) {
    return [next = std::move(next)](int t, httplib::Client& client, std::uint64_t n) {
        const Request r = next(t, n);
        httplib::Headers headers;
        if (!r.ticket.empty()) headers.emplace("X-Authorization", r.ticket);
        const auto reply = client.Post(r.path.c_str(), headers, r.body, "application/json");
        if (reply && reply->status == 200) return true;
        // Each phase runs its clients on threads of their own: this counts one client's failures.
        thread_local int failures = 0;
        if (++failures <= 3) {
            std::fprintf(stderr, "  failed: %s %s\n", r.path.c_str(),
                         reply ? (std::to_string(reply->status) + " " + reply->body).c_str()
                               : httplib::to_string(reply.error()).c_str());
        }
        return false;
    };
}

LoadResult drive(int port, int concurrency, double seconds, std::function<Request(int, std::uint64_t)> next) {
    return hoplark::bench::drive(port, concurrency, seconds, posting(std::move(next)));
}

// Both globals are filled by the command-line parser in `main`. `benchConfig` reads this one, so
// it must not be called before parsing is done.
std::string gSqliteSync = "normal";
std::string gThroughputDb;  // empty: a fresh SQLite file

ServerConfig benchConfig(const std::filesystem::path& db, int threads) {
    ServerConfig config;
    config.sqliteSynchronous = gSqliteSync;
    config.listenPort = 0;
    config.databaseUrl = "sqlite:" + db.string();
    config.secret = kSecret;
    config.ipRate = 0;
    config.accountRate = 0;
    config.threads = threads;
    config.accessLog = [](const std::string&) {};
    // These posts carry no run: kept unranked, they measure the write path of a post. Verified posts,
    // which re-run their replay first, are measured by hoplark-verify-bench.
    config.keepUnverified = true;
    return config;
}

// Returns the session ticket that later requests carry in X-Authorization. Any failure throws, and
// `main` does not catch it, so the run ends instead of measuring with a missing ticket.
std::string login(int port, const std::string& device) {
    httplib::Client client("127.0.0.1", port);
    const auto reply =
        client.Post("/Client/LoginWithAndroidDeviceID",
                    json{{"TitleId", "hoplark"}, {"AndroidDeviceId", device}}.dump(), "application/json");
    if (!reply || reply->status != 200) throw std::runtime_error("login failed");
    return json::parse(reply->body)["data"]["SessionTicket"];
}

// The doubled braces around "score" matter: they make the parameter an object, while a single pair
// would make it an array. A score of 107 yields
// {"FunctionName":"postScoreToDailyLeaderboard","FunctionParameter":{"score":107}}.
std::string postBody(std::int64_t score) {
    return json{{"FunctionName", "postScoreToDailyLeaderboard"}, {"FunctionParameter", {{"score", score}}}}
        .dump();
}

const std::string kTopBody = json{{"StatisticName", "Daily Tournament"}, {"MaxResultsCount", 100}}.dump();
const std::string kAroundBody = json{{"StatisticName", "Daily Tournament"}, {"MaxResultsCount", 10}}.dump();

// Runs one or more statements separated by semicolons and stops at the first that fails. SQLite
// allocates the error text, so it is copied into a string and released with sqlite3_free before
// the throw.
void exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "?";
        sqlite3_free(error);
        throw std::runtime_error(message);
    }
}

// A board player the load phases can act as. `ticket` is the plain value a client sends; the
// database gets only its hash. `score` is the best the player starts with.
struct Sampled {
    std::string ticket;
    std::int64_t score;
};

// Fills today's board with `players` accounts straight through SQLite (after the server has created the
// schema), with the rank histograms the server keeps, and opens sessions for a sample of them.
std::vector<Sampled> buildBoard(const std::filesystem::path& path, int players, int sampled,
                                std::int64_t version, std::int64_t nowMs) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    exec(db, "PRAGMA synchronous=OFF; BEGIN");
    sqlite3_stmt* account = nullptr;
    sqlite3_stmt* score = nullptr;
    sqlite3_stmt* session = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO accounts(id, player_id, display_name, created_at) VALUES(?, ?, ?, ?)",
                       -1, &account, nullptr);
    sqlite3_prepare_v2(
        db, "INSERT INTO scores(version, account_id, player_id, score, reached_at) VALUES(?, ?, ?, ?, ?)", -1,
        &score, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO sessions(ticket_hash, account_id, expires_at) VALUES(?, ?, ?)", -1,
                       &session, nullptr);
    // A fixed seed gives the same player ids and scores for the same player count, so runs can be
    // compared.
    std::mt19937_64 random(7);
    // Scores like a game's: most players in the low hundreds, a long tail of strong ones, many ties.
    std::lognormal_distribution<double> scoreOf(5.0, 1.0);
    std::vector<Sampled> sample;
    for (int i = 1; i <= players; ++i) {
        // Sixteen hex digits and the terminating zero.
        char id[17];
        std::snprintf(id, sizeof id, "%016llX", static_cast<unsigned long long>(random()));
        // The fraction is cut off, so a draw of 148.9 becomes 148, and draws below 1 are raised to
        // 1. The upper bound leaves room under the 1,000,000 cap that the post phase applies.
        const std::int64_t s =
            std::clamp<std::int64_t>(static_cast<std::int64_t>(scoreOf(random)), 1, 999'000);
        const std::string name = "Player " + std::to_string(i);
        // The loop index is the account's key, and the score and session rows below refer to the
        // same number.
        sqlite3_bind_int64(account, 1, i);
        // SQLITE_TRANSIENT makes SQLite copy the text. A binding outlives the reset, while this
        // buffer is gone at the end of the iteration.
        sqlite3_bind_text(account, 2, id, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(account, 3, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(account, 4, nowMs);
        sqlite3_step(account);
        sqlite3_reset(account);
        sqlite3_bind_int64(score, 1, version);
        sqlite3_bind_int64(score, 2, i);
        sqlite3_bind_text(score, 3, id, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(score, 4, s);
        // Spreads the times over the last hour, from 3,600,000 ms ago up to 1 ms ago, so that tied
        // scores mostly differ in when they were reached.
        sqlite3_bind_int64(score, 5, nowMs - 3'600'000 + static_cast<std::int64_t>(random() % 3'600'000));
        sqlite3_step(score);
        sqlite3_reset(score);
        // Takes sample players at even steps: 1,000,000 players and 2,000 samples give every 500th
        // id. The size check matters when the division rounds down: 3,000 players give a step of
        // 1, and sampling stops at id 2,000.
        if (i % (players / sampled) == 0 && static_cast<int>(sample.size()) < sampled) {
            const std::string ticket = hoplark::server::toHex(hoplark::server::randomBytes(32));
            const std::string hash = hoplark::server::sha256Hex(ticket);
            sqlite3_bind_text(session, 1, hash.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(session, 2, i);
            // The sessions last 24 hours from the start of the run, far longer than the default
            // phases take.
            sqlite3_bind_int64(session, 3, nowMs + 86'400'000);
            sqlite3_step(session);
            sqlite3_reset(session);
            sample.push_back({ticket, s});
        }
    }
    // The statements must be finalized first, since sqlite3_close refuses to close a connection
    // that still has any.
    sqlite3_finalize(account);
    sqlite3_finalize(score);
    sqlite3_finalize(session);
    // The histograms are computed in bulk from the finished rows. A block covers 1,024 scores:
    // 1,500 >> 10 is block 1 and 999,000 >> 10 is block 975. The checkpoint comes after COMMIT
    // because it cannot run inside the transaction; in WAL mode it moves the log into the database
    // file and empties it, so the server does not start on a huge log.
    exec(db, "INSERT INTO score_counts(version, score, n) SELECT version, score, COUNT(*) FROM scores GROUP "
             "BY version, score;"
             "INSERT INTO score_blocks(version, block, n) SELECT version, score >> 10, COUNT(*) FROM scores "
             "GROUP BY version, score >> 10; COMMIT; ANALYZE; PRAGMA wal_checkpoint(TRUNCATE);");
    sqlite3_close(db);
    return sample;
}

// Mean time the server itself spent per request of a route, from its /metrics.
double serverMeanMs(int port, const std::string& route) {
    httplib::Client client("127.0.0.1", port);
    const auto reply = client.Get("/metrics");
    if (!reply) return 0;
    // Finds the line `series{route="..."} ` and parses the number after it. The 11 is the length
    // of the fixed text around the names: 8 characters for `{route="` and 3 for `"} `. The route
    // must be the only label, or the search fails and the value is 0.
    auto value = [&](const std::string& series) {
        const auto at = reply->body.find(series + "{route=\"" + route + "\"} ");
        return at == std::string::npos
                   ? 0.0
                   : std::atof(reply->body.c_str() + at + series.size() + route.size() + 11);
    };
    // The sum is in seconds, hence the factor 1000. A count of 0, which also stands for a series
    // that was not found, returns 0 instead of dividing by it.
    const double count = value("hoplark_http_request_duration_seconds_count");
    return count > 0 ? 1000.0 * value("hoplark_http_request_duration_seconds_sum") / count : 0;
}

// Takes the result by non-const reference because `percentile` sorts it. The limit is strict: a
// p99 equal to `limitMs` prints MISSED.
void printLatency(const char* what, LoadResult& r, double limitMs) {
    std::printf(
        "  %-34s %8.0f req/s   p50 %6.2f ms   p99 %6.2f ms   max %7.2f ms   (limit p99 %.0f ms: %s)\n", what,
        r.perSecond(), r.percentile(50), r.percentile(99), r.percentile(100), limitMs,
        r.percentile(99) < limitMs ? "ok" : "MISSED");
}

} // namespace

int main(int argc, char** argv) {
    int concurrency = 8;
    double seconds = 5;
    int players = 1'000'000;
    int latencyConcurrency = 4;
    int threads = 0;
    std::string workDir = (std::filesystem::temp_directory_path() / "hoplark-server-bench").string();
    CLI::App app{"Load driver for hoplark-server on loopback (SQLite, WAL)"};
    app.add_option("--concurrency", concurrency, "Client connections for the throughput comparison")
        ->capture_default_str();
    app.add_option("--seconds", seconds, "Duration of each measured phase")->capture_default_str();
    app.add_option("--players", players, "Players on the board for the latency phase (0 skips it)")
        ->capture_default_str();
    app.add_option("--latency-concurrency", latencyConcurrency, "Client connections for the latency phase")
        ->capture_default_str();
    app.add_option("--threads", threads, "Server worker threads (0: the server's default)")
        ->capture_default_str();
    app.add_option("--sqlite-sync", gSqliteSync, "SQLite durability of the measured server (full, normal)")
        ->capture_default_str();
    app.add_option("--db", gThroughputDb,
                   "Database URL for the throughput phase instead of a fresh SQLite file, e.g. an empty "
                   "PostgreSQL database (the latency phase always uses SQLite)");
    app.add_option("--work-dir", workDir, "Directory for the benchmark databases (emptied first)")
        ->capture_default_str();
    CLI11_PARSE(app, argc, argv);

    std::filesystem::remove_all(workDir);
    std::filesystem::create_directories(workDir);
    const int serverThreads = threads > 0 ? threads : hoplark::server::defaultThreadCount();
    const std::int64_t nowMs = hoplark::server::toUnixMillis(std::chrono::system_clock::now());
    const std::int64_t version = hoplark::server::TournamentCalendar::versionAt(nowMs);
    std::printf(
        "hoplark-server load driver: %d client connections, %d server threads, %.0f s per phase, %u cores, "
        "SQLite synchronous=%s\n",
        concurrency, serverThreads, seconds, std::thread::hardware_concurrency(), gSqliteSync.c_str());

    // 1. Throughput: the bare handler first, then ours, at the same concurrency.
    double bare = 0;
    {
        hoplark::bench::BareServer server("/bare", serverThreads);
        const int port = server.port();
        auto r = drive(port, concurrency, seconds, [](int, std::uint64_t) {
            return Request{"/bare", "", "{}"};
        });
        bare = r.perSecond();
        std::printf("  %-34s %8.0f req/s   p50 %6.2f ms   p99 %6.2f ms   (baseline)\n",
                    "bare httplib, fixed JSON", bare, r.percentile(50), r.percentile(99));
    }
    {
        auto config = benchConfig(std::filesystem::path(workDir) / "throughput.db", serverThreads);
        if (!gThroughputDb.empty()) config.databaseUrl = gThroughputDb;
        TournamentServer server(config);
        const int port = server.start();
        std::vector<std::string> tickets;
        for (int i = 0; i < std::max(concurrency, 150); ++i)
            tickets.push_back(login(port, "bench-device-" + std::to_string(100000 + i)));
        for (int i = 0; i < 150; ++i) {
            httplib::Client c("127.0.0.1", port);
            c.Post("/Client/ExecuteCloudScript", {{"X-Authorization", tickets[static_cast<std::size_t>(i)]}},
                   postBody(100 + i * 7), "application/json");
        }
        auto reads = drive(port, concurrency, seconds, [&](int t, std::uint64_t) {
            return Request{"/Client/GetLeaderboard", tickets[static_cast<std::size_t>(t)], kTopBody};
        });
        std::printf("  %-34s %8.0f req/s   p50 %6.2f ms   p99 %6.2f ms   %5.1f%% of bare (target >= 50%%)\n",
                    "top-100 read", reads.perSecond(), reads.percentile(50), reads.percentile(99),
                    100.0 * reads.perSecond() / bare);
        std::printf("  %-34s %8.3f ms mean inside the server\n", "",
                    serverMeanMs(port, "/Client/GetLeaderboard"));
        // Every post raises the poster's best, so each one is a real write and a commit.
        auto posts = drive(port, concurrency, seconds, [&](int t, std::uint64_t n) {
            return Request{"/Client/ExecuteCloudScript", tickets[static_cast<std::size_t>(t)],
                           postBody(10'000 + static_cast<std::int64_t>(n))};
        });
        std::printf("  %-34s %8.0f req/s   p50 %6.2f ms   p99 %6.2f ms   %5.1f%% of bare (target >= 20%%)\n",
                    "score post (improving, unranked)", posts.perSecond(), posts.percentile(50), posts.percentile(99),
                    100.0 * posts.perSecond() / bare);
        if (reads.failed + posts.failed > 0)
            std::printf("  failed requests: %llu\n",
                        static_cast<unsigned long long>(reads.failed + posts.failed));
    }

    // 2. Latency on a board of `players`.
    if (players > 0) {
        const auto path = std::filesystem::path(workDir) / "million.db";
        { TournamentServer schema(benchConfig(path, 2)); } // creates and migrates the database
        const auto started = Clock::now();
        const auto sample = buildBoard(path, players, 2000, version, nowMs);
        std::printf("\n  board of %d players built in %.1f s; %d client connections\n", players,
                    std::chrono::duration<double>(Clock::now() - started).count(), latencyConcurrency);
        TournamentServer server(benchConfig(path, serverThreads));
        const int port = server.start();
        std::mt19937 random(11);
        std::vector<std::mt19937> perThread;
        for (int t = 0; t < latencyConcurrency; ++t)
            perThread.emplace_back(static_cast<unsigned>(t));
        auto top = drive(port, latencyConcurrency, seconds, [&](int t, std::uint64_t) {
            return Request{"/Client/GetLeaderboard",
                           sample[perThread[static_cast<std::size_t>(t)]() % sample.size()].ticket, kTopBody};
        });
        printLatency("top-100 read", top, 20);
        {
            // The same read with the in-memory top list turned off: every request walks the index.
            auto config = benchConfig(path, serverThreads);
            config.boardCacheMs = 0;
            TournamentServer uncached(config);
            const int uncachedPort = uncached.start();
            auto direct = drive(uncachedPort, latencyConcurrency, seconds, [&](int t, std::uint64_t) {
                return Request{"/Client/GetLeaderboard",
                               sample[perThread[static_cast<std::size_t>(t)]() % sample.size()].ticket,
                               kTopBody};
            });
            printLatency("top-100 read, no in-memory list", direct, 20);
        }
        auto around = drive(port, latencyConcurrency, seconds, [&](int t, std::uint64_t) {
            return Request{"/Client/GetLeaderboardAroundPlayer",
                           sample[perThread[static_cast<std::size_t>(t)]() % sample.size()].ticket,
                           kAroundBody};
        });
        printLatency("around-the-player read (10 rows)", around, 20);
        std::vector<std::atomic<std::int64_t>> best(sample.size());
        for (std::size_t i = 0; i < sample.size(); ++i)
            best[i] = sample[i].score;
        auto posts = drive(port, latencyConcurrency, seconds, [&](int t, std::uint64_t) {
            auto& r = perThread[static_cast<std::size_t>(t)];
            const std::size_t who = r() % sample.size();
            // Half the posts raise the player's best (a write), half do not (a read and a compare).
            const std::int64_t score =
                r() % 2 ? best[who].fetch_add(1 + static_cast<std::int64_t>(r() % 20)) + 21 : 1;
            return Request{"/Client/ExecuteCloudScript", sample[who].ticket,
                           postBody(std::min<std::int64_t>(score, 1'000'000))};
        });
        printLatency("score post (unranked)", posts, 10);
        if (top.failed + around.failed + posts.failed > 0) {
            std::printf("  failed requests: %llu\n",
                        static_cast<unsigned long long>(top.failed + around.failed + posts.failed));
        }
    }
    std::filesystem::remove_all(workDir);
    return 0;
}
