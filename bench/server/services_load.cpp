// Load driver for the game services of hoplark-server, all on loopback in one run (SQLite, WAL, the server's
// default durability and password-hash cost):
//  1. cloud saves: every request a SaveCloud from the version the client last saw, with values that change,
//     so each one is a merge, a compare-and-set and a commit; beside it, LoadCloud and a bare cpp-httplib
//     handler as references at the same client concurrency;
//  2. sign-ins: their latency (the password hash's time by design), and the throughput of a cheap read
//     (GetPlayer) alone and then while sign-ins keep every hash thread busy, to show that hashing holds up
//     no other call.
#include "bench/server/LoadDriver.h"
#include "server/Config.h"
#include "server/Server.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>
#include <httplib.h>
#include <nlohmann/json.hpp>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using hoplark::server::ServerConfig;
using hoplark::server::TournamentServer;
using nlohmann::json;

using hoplark::bench::drive;
using Result = hoplark::bench::LoadResult;

// An empty ticket leaves the X-Authorization header out, which is what SignIn and the bare handler
// get. The result is empty when no reply came, so callers test it before they read the status.
httplib::Result post(httplib::Client& client, const std::string& call, const std::string& ticket,
                     const std::string& body) {
    httplib::Headers headers;
    if (!ticket.empty()) headers.emplace("X-Authorization", ticket);
    return client.Post(("/Services/" + call).c_str(), headers, body, "application/json");
}

// The failed line appears only when something failed; its empty label keeps the number under the
// rate column.
void report(const char* what, Result& r, const char* note = "") {
    std::printf("  %-40s %8.0f req/s   p50 %7.2f ms   p99 %7.2f ms   %s\n", what, r.perSecond(), r.percentile(50),
                r.percentile(99), note);
    if (r.failed > 0) std::printf("  %-40s %8llu failed\n", "", static_cast<unsigned long long>(r.failed));
}

} // namespace

int main(int argc, char** argv) {
    int concurrency = 32;
    double seconds = 5;
    int threads = 0;
    int signInConcurrency = 16;
    std::string workDir = (std::filesystem::temp_directory_path() / "hoplark-services-bench").string();
    CLI::App app{"Load driver for the game services of hoplark-server on loopback (SQLite, WAL)"};
    app.add_option("--concurrency", concurrency, "Client connections of the cloud-save and read phases")
        ->capture_default_str();
    app.add_option("--sign-in-concurrency", signInConcurrency, "Clients signing in at once beside the reads")
        ->capture_default_str();
    app.add_option("--seconds", seconds, "Duration of each measured phase")->capture_default_str();
    app.add_option("--threads", threads, "Server worker threads (0: the server's default)")->capture_default_str();
    int hashThreads = 0;
    app.add_option("--sign-in-threads", hashThreads, "Server threads for password hashes (0: the server's default)")
        ->capture_default_str();
    app.add_option("--work-dir", workDir, "Directory for the benchmark database (emptied first)")->capture_default_str();
    CLI11_PARSE(app, argc, argv);

    // The old database has to go, because the save phase starts its clients at version 0, which
    // fits accounts that have never saved. The directory is deleted with all it holds, here and
    // again at the end.
    std::filesystem::remove_all(workDir);
    std::filesystem::create_directories(workDir);
    ServerConfig config;
    // Port 0 lets the system choose a free port; start() returns the one to connect to.
    config.listenPort = 0;
    config.databaseUrl = "sqlite:" + (std::filesystem::path(workDir) / "services.db").string();
    config.secret = "bench-secret-0123456789abcdef0123456789abcdef";
    config.ipRate = 0;
    config.accountRate = 0;
    config.signInFailuresPerMinutePerAccount = 0;
    config.signInFailuresPerMinutePerAddress = 0;
    config.threads = threads;
    config.accessLog = [](const std::string&) {};
    config.signInThreads = hashThreads;
    // Used for the banner alone. The config keeps the raw option, where 0 stands for the server's
    // default.
    const int signInThreads = hashThreads > 0 ? hashThreads : hoplark::server::defaultSignInThreadCount();
    std::printf("hoplark-server game-services load driver: %u cores, %d server threads, %d hash threads "
                "(Argon2id, %llu passes, %zu MiB), %.0f s per phase\n",
                std::thread::hardware_concurrency(),
                threads > 0 ? threads : hoplark::server::defaultThreadCount(), signInThreads,
                config.passwordPasses, config.passwordMemoryKiB / 1024, seconds);

    // The reference: a bare handler with a fixed JSON body, at the same concurrency.
    double bare = 0;
    {
        // Uses the same number of threads as the real server, so that the percentages compare like
        // with like. The block ends its life before the game server starts, so the two never
        // compete for cores.
        hoplark::bench::BareServer server("/Services/Bare",
                                          threads > 0 ? threads : hoplark::server::defaultThreadCount());
        const int port = server.port();
        // The step's return value tells drive whether the request succeeded; a missing reply
        // counts as a failure just as a wrong status does.
        auto r = drive(port, concurrency, seconds, [](int, httplib::Client& c, std::uint64_t) {
            const auto reply = post(c, "Bare", "", "{}");
            return reply && reply->status == 200;
        });
        // Kept as the divisor for the cloud save and cloud load percentages.
        bare = r.perSecond();
        report("bare httplib, fixed JSON", r, "(reference)");
    }

    TournamentServer server(config);
    const int port = server.start();
    std::vector<std::string> tickets;
    {
        httplib::Client client("127.0.0.1", port);
        // Signs in one account per client, in order, so that tickets[i] belongs to bench<i>. The
        // database is new, so this relies on SignIn accepting names it has not seen.
        for (int i = 0; i < concurrency; ++i) {
            const auto reply = post(client, "SignIn", "",
                                    json{{"TitleId", "hoplark"},
                                         {"UserName", "bench" + std::to_string(i)},
                                         {"Password", "bench password"}}
                                        .dump());
            // Later phases index tickets by client number, so one missing ticket would shift or
            // overrun them; the run ends here instead.
            if (!reply || reply->status != 200) {
                std::fprintf(stderr, "sign-in failed\n");
                return 1;
            }
            tickets.push_back(json::parse(reply->body)["data"]["SessionTicket"]);
        }
    }

    // 1. Cloud saves: each client saves its account's copy from the version it saw last, raising a record,
    //    counting a run and writing a keep-latest value, as a game does at the end of a run.
    {
        // One slot per client number. The vector is never resized during the run and a step
        // touches just its own slot, so no lock is needed as long as drive runs a client's steps
        // one after another.
        std::vector<std::int64_t> versions(static_cast<std::size_t>(concurrency), 0);
        std::atomic<std::uint64_t> stale{0};
        auto r = drive(port, concurrency, seconds, [&](int t, httplib::Client& c, std::uint64_t n) {
            // Stamps and values both follow the step counter, so a later step brings newer stamps
            // and changed values. At n = 1203 the stamp ends in 1203, the play time is 72180 and
            // LastRunScore is 1203 % 500 = 203.
            const auto stamp = static_cast<std::int64_t>(1'700'000'000'000 + n);
            const json body = {
                {"BaseVersion", versions[static_cast<std::size_t>(t)]},
                {"Copy",
                 {{"variables",
                   {{"HighestNormalModeScore", static_cast<std::int64_t>(n)},
                    {"TotalRunCount", static_cast<std::int64_t>(n)},
                    {"PlaytimeSecondsTotal", static_cast<std::int64_t>(n * 60)},
                    {"LastRunScore", static_cast<std::int64_t>(n % 500)},
                    {"InitializedCloudSave", true}}},
                  {"stamps",
                   {{"HighestNormalModeScore", stamp}, {"TotalRunCount", stamp}, {"PlaytimeSecondsTotal", stamp},
                    {"LastRunScore", stamp}, {"InitializedCloudSave", stamp}}}}}};
            const auto reply = post(c, "SaveCloud", tickets[static_cast<std::size_t>(t)], body.dump());
            if (!reply) return false;
            // A 409 also carries the server's current version. Taking it over lets the client's
            // next save start from there; without that it would keep sending the same old base
            // version.
            if (reply->status == 200 || reply->status == 409) {
                const auto answer = json::parse(reply->body, nullptr, false);
                versions[static_cast<std::size_t>(t)] = answer["data"]["Version"].get<std::int64_t>();
                // Atomic because all clients share the counter. A stale save also returns false
                // below, since only a 200 counts as a save.
                if (reply->status == 409) ++stale;
            }
            return reply->status == 200;
        });
        char note[96];
        // For example, 6000 saves/s against 24000 bare requests/s prints 25.0%.
        std::snprintf(note, sizeof note, "%5.1f%% of bare (target >= 5000/s)", 100.0 * r.perSecond() / bare);
        report("cloud save (merge + commit)", r, note);
        if (stale > 0) std::printf("  %-40s %8llu stale\n", "", static_cast<unsigned long long>(stale.load()));
        // Runs after the saves and with the same tickets, so the accounts already have copies to
        // load.
        auto loads = drive(port, concurrency, seconds, [&](int t, httplib::Client& c, std::uint64_t) {
            const auto reply = post(c, "LoadCloud", tickets[static_cast<std::size_t>(t)], "{}");
            return reply && reply->status == 200;
        });
        std::snprintf(note, sizeof note, "%5.1f%% of bare", 100.0 * loads.perSecond() / bare);
        report("cloud load", loads, note);
    }

    // 2. Sign-ins and reads side by side.
    auto reads = [&](int t, httplib::Client& c, std::uint64_t) {
        // Uses the tickets from the setup, so they must stay valid while the same accounts sign in
        // again beside the reads.
        const auto reply = post(c, "GetPlayer", tickets[static_cast<std::size_t>(t)], "{}");
        return reply && reply->status == 200;
    };
    // The modulo maps clients onto existing accounts when there are more sign-in clients than
    // accounts: with 32 accounts, client 40 signs in as bench8.
    auto signInStep = [&](int t, httplib::Client& c, std::uint64_t) {
        const auto reply = post(c, "SignIn", "",
                                json{{"TitleId", "hoplark"},
                                     {"UserName", "bench" + std::to_string(t % concurrency)},
                                     {"Password", "bench password"}}
                                    .dump());
        return reply && reply->status == 200;
    };
    {
        httplib::Client c("127.0.0.1", port);
        Result one;
        for (int i = 0; i < 20; ++i) { // alone: one sign-in at a time
            // The time covers the whole loopback request, not the hash alone. A failed sign-in
            // adds no sample.
            const auto started = Clock::now();
            if (signInStep(0, c, 0)) {
                ++one.ok;
                one.latenciesMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
            }
        }
        std::printf("  %-40s %8s         p50 %7.2f ms   p99 %7.2f ms   (the hash's time, by design)\n",
                    "sign-in, one at a time", "", one.percentile(50), one.percentile(99));
    }
    auto alone = drive(port, concurrency, seconds, reads);
    report("GetPlayer alone", alone);
    Result signIns;
    Result beside;
    {
        // drive blocks until its phase is over, so the sign-ins need a thread of their own.
        // signIns is written there and may be read only after the join.
        std::thread signing([&] { signIns = drive(port, signInConcurrency, seconds, signInStep); });
        // Gives the sign-ins time to fill the hash threads before the reads are measured.
        std::this_thread::sleep_for(200ms);
        // Shortened so that the reads lie inside the sign-in phase: with 5 s they run from about
        // 0.2 s to 4.8 s. The duration must therefore be above 0.4 s.
        beside = drive(port, concurrency, seconds - 0.4, reads);
        signing.join();
    }
    char note[96];
    // Close to 100% means that the sign-ins took nothing from the reads.
    std::snprintf(note, sizeof note, "%5.1f%% of the reads alone", 100.0 * beside.perSecond() / alone.perSecond());
    report("GetPlayer beside sign-ins", beside, note);
    std::snprintf(note, sizeof note, "%d clients signing in at once", signInConcurrency);
    report("sign-ins meanwhile", signIns, note);
    std::filesystem::remove_all(workDir);
    return 0;
}
