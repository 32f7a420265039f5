// Load driver for verified daily posts: the top-100 read alone, then the same reads beside a stream of
// score posts that the server re-runs through its verifier (hoplark-sim verify), on loopback. Reports the
// reads' throughput in both phases (the ratio is the figure), the verified posts per second and per core,
// and the verifier's CPU time per post. Run it under `taskset -c 0-3` to give the whole run four cores.
//
//   hoplark-verify-bench [--verifier PATH] [--replay FILE --score N] [--seconds S] ...
//
// Without --replay, the verifier records one first: a bot's daily run of today's seed, at most
// --run-seconds long (`hoplark-sim --mode daily --seed S --input bot --seconds T --record FILE --json`).
#include "bench/server/LoadDriver.h"
#include "common/Base64.h"
#include "server/Server.h"
#include "server/Tournament.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/resource.h>

#include <CLI/CLI.hpp>
#include <httplib.h>
#include <nlohmann/json.hpp>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

// Shared by the server's config and the calendar in main. The seed worked out there matches the
// server's only while both use the same secret.
const std::string kSecret = "bench-secret-0123456789abcdef0123456789abcdef";
// Serialised once, so the read loop spends no client time on building JSON.
const std::string kTopBody = json{{"StatisticName", "Daily Tournament"}, {"MaxResultsCount", 100}}.dump();

// Counts the CPUs this process may run on, not those of the machine: under `taskset -c 0-3` it
// gives 4 on a machine with 16. The default workers, posters and post rate all follow from it.
int coresAvailable() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return static_cast<int>(std::thread::hardware_concurrency());
    return CPU_COUNT(&set);
}

// User plus system time of child processes that have ended and been waited for; one still running
// adds nothing. The total grows over the life of the process, so main takes the difference of two
// readings.
double childCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Without a reply, status becomes -1 and the result is null. A body that is not JSON gives a
// discarded value instead of an exception. status may be null if the caller has no use for it.
json call(httplib::Client& c, const std::string& path, const json& body, const std::string& ticket, int* status) {
    httplib::Headers headers;
    if (!ticket.empty()) headers.emplace("X-Authorization", ticket);
    const auto reply = c.Post(path.c_str(), headers, body.dump(), "application/json");
    if (status) *status = reply ? reply->status : -1;
    if (!reply) return json();
    return json::parse(reply->body, nullptr, false);
}

// A file that is missing or can't be read gives an empty string, which main checks for. Binary
// mode keeps the replay's bytes as they are.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Clients reading the top 100 with one session for `seconds`.
hoplark::bench::LoadResult driveReads(int port, int concurrency, double seconds, const std::string& ticket) {
    // Looks at the status and does not parse the body, which keeps the client's share of the CPU
    // small beside the server's.
    return hoplark::bench::drive(port, concurrency, seconds, [&](int, httplib::Client& c, std::uint64_t) {
        const auto r = c.Post("/Client/GetLeaderboard", {{"X-Authorization", ticket}}, kTopBody, "application/json");
        return r && r->status == 200;
    });
}

} // namespace

int main(int argc, char** argv) {
    std::string verifier;
    std::string replayFile;
    std::int64_t replayScore = 0;
    double seconds = 10;
    double runSeconds = 600;
    int readConcurrency = 8;
    int postConcurrency = 0;
    int workers = 0;
    int threads = 0;
    // Negative means not given, because 0 is a valid choice: posting without pacing.
    double postRate = -1;
    int nice = 10;
    std::string workDir = (std::filesystem::temp_directory_path() / "hoplark-verify-bench").string();
    CLI::App app{"Verified daily posts beside reads, on loopback (SQLite)"};
    app.add_option("--verifier", verifier, "The verifier program (default: hoplark-sim of this build tree)");
    app.add_option("--replay", replayFile, "A daily run's replay to post (recorded with today's bench seed)");
    app.add_option("--score", replayScore, "The score that replay gives");
    app.add_option("--seconds", seconds, "Duration of each measured phase")->capture_default_str();
    app.add_option("--run-seconds", runSeconds, "Longest run to record when no --replay is given")
        ->capture_default_str();
    app.add_option("--read-concurrency", readConcurrency, "Clients reading the top 100")->capture_default_str();
    app.add_option("--post-concurrency", postConcurrency, "Clients posting (0: twice the workers)")
        ->capture_default_str();
    app.add_option("--post-rate", postRate,
                   "Posts sent per second in all (default: 4 per available core, the target; 0: as fast as "
                   "the server takes them)");
    app.add_option("--verify-nice", nice, "Nice level of the verifiers (the server's --verify-nice)")
        ->capture_default_str();
    app.add_option("--workers", workers, "Verifier workers (0: one per available core)")->capture_default_str();
    app.add_option("--threads", threads, "Server I/O threads (0: the server's default)")->capture_default_str();
    app.add_option("--work-dir", workDir, "Directory for the database and the replay (emptied first)")
        ->capture_default_str();
    CLI11_PARSE(app, argc, argv);

    const int cores = coresAvailable();
    // The order matters, as each default builds on the one before. With 4 cores: 4 workers, 8
    // posters and 16 posts per second. Two posters per worker keep a post waiting while another is
    // being verified.
    if (workers <= 0) workers = cores;
    if (postConcurrency <= 0) postConcurrency = 2 * workers;
    if (postRate < 0) postRate = 4.0 * cores;
    if (verifier.empty()) {
        // Climbs from the executable's directory to the root of the build tree:
        // <build>/bench/server becomes <build>, then apps/hoplark-sim/hoplark-sim is added. A
        // binary moved elsewhere needs --verifier.
        const auto self = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        verifier = (self.parent_path().parent_path() / "apps" / "hoplark-sim" / "hoplark-sim").string();
    }
    // Happens before the replay is read, so a file given with --replay must lie outside this
    // directory.
    std::filesystem::remove_all(workDir);
    std::filesystem::create_directories(workDir);
    // The seed depends on the secret, the title and the version in force now. The title must be
    // the one the login below sends.
    const std::int64_t nowMs = hoplark::server::toUnixMillis(std::chrono::system_clock::now());
    const std::int64_t version = hoplark::server::TournamentCalendar::versionAt(nowMs);
    const std::int32_t seed = hoplark::server::TournamentCalendar(kSecret, "hoplark").seedFor(version);

    if (replayFile.empty()) {
        replayFile = (std::filesystem::path(workDir) / "run.replay").string();
        // The quotes keep paths with spaces whole in the shell. The verifier's JSON output goes to
        // run.json, from which the score is read afterwards.
        const std::string command = "'" + verifier + "' --mode daily --seed " + std::to_string(seed) +
                                    " --input bot --seconds " + std::to_string(runSeconds) + " --record '" +
                                    replayFile + "' --json > '" + workDir + "/run.json'";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "recording a run failed: %s\n", command.c_str());
            return 1;
        }
        replayScore = json::parse(readFile(std::filesystem::path(workDir) / "run.json")).at("score").get<std::int64_t>();
    }
    const std::string replay = readFile(replayFile);
    // Also catches a --replay given without --score, since the score then stays 0.
    if (replay.empty() || replayScore <= 0) {
        std::fprintf(stderr, "a replay and its score are needed (--replay FILE --score N)\n");
        return 2;
    }

    hoplark::server::ServerConfig config;
    config.listenPort = 0;
    config.databaseUrl = "sqlite:" + (std::filesystem::path(workDir) / "bench.db").string();
    config.secret = kSecret;
    config.ipRate = 0;
    config.accountRate = 0;
    config.threads = threads;
    config.accessLog = [](const std::string&) {};
    config.verifierPath = verifier;
    config.verifyWorkers = workers;
    config.verifyNice = nice;
    // The bench posts a recorded run at once: the handout check is not what is measured here.
    config.handoutMarginSeconds = 86400;
    hoplark::server::TournamentServer server(config);
    const int port = server.start();

    httplib::Client setup("127.0.0.1", port);
    int status = 0;
    const json login = call(setup, "/Client/LoginWithAndroidDeviceID",
                            {{"TitleId", "hoplark"}, {"AndroidDeviceId", "bench-verify-device-1"}}, "", &status);
    const std::string ticket = login["data"]["SessionTicket"];
    // Asks for the seed before the first post, as a game would. The reply is not used, because the
    // seed is already known.
    call(setup, "/Client/ExecuteCloudScript", {{"FunctionName", "getSeed"}}, ticket, &status);
    // Base64, because a JSON string can't hold arbitrary bytes. Built once and then only read, so
    // the posters can share it without a lock.
    const json post = {{"FunctionName", "postScoreToDailyLeaderboard"},
                       {"FunctionParameter", {{"score", replayScore}, {"replay", hoplark::base64::encode(replay)}}}};
    // One trial post before anything is measured, so a wrong score, seed or verifier path ends the
    // run here instead of showing up as a phase full of refusals.
    const json first = call(setup, "/Client/ExecuteCloudScript", post, ticket, &status);
    if (status != 200) {
        std::fprintf(stderr, "the replay does not verify: %s\n", first.dump().c_str());
        return 1;
    }
    std::printf("hoplark-server verified posts: %d cores available, %d verifier workers, %d readers, %d posters "
                "(%s), %.0f s per phase\n  replay: %zu bytes, score %lld, %s\n",
                cores, workers, readConcurrency, postConcurrency,
                postRate > 0 ? (std::to_string(postRate) + " posts/s offered").c_str() : "as fast as taken", seconds,
                replay.size(),
                static_cast<long long>(replayScore), verifier.c_str());

    // Has to finish before the posters start, as it is the baseline for the ratio.
    const auto alone = driveReads(port, readConcurrency, seconds, ticket);
    std::printf("  %-40s %9.0f req/s\n", "top-100 read alone", alone.perSecond());

    std::atomic<std::uint64_t> verified{0}, busy{0}, refused{0};
    std::atomic<std::uint64_t> sent{0}; // paced: post n goes out at started + n / postRate
    std::atomic<bool> stop{false};
    std::vector<std::thread> posters;
    // Read after the recording and the trial post, so that their CPU time stays out of the figure
    // per post.
    const double cpuBefore = childCpuSeconds();
    const auto started = Clock::now();
    for (int t = 0; t < postConcurrency; ++t) {
        posters.emplace_back([&] {
            httplib::Client c("127.0.0.1", port);
            c.set_keep_alive(true);
            // A post is answered only after its replay has been run again, which can take long. A
            // timeout would come back as status -1 and be counted as refused.
            c.set_read_timeout(30, 0);
            while (!stop.load()) {
                if (postRate > 0) {
                    // All posters draw from one numbered schedule, so the rate holds for them
                    // together: at 16 posts/s, post 40 is due 2.5 s after the start. A poster that
                    // is late finds its time already past and sends at once.
                    const auto n = sent.fetch_add(1);
                    const auto due = started + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(static_cast<double>(n) / postRate));
                    // Sleeps in slices of at most 20 ms so that a poster waiting for a distant
                    // slot soon notices stop.
                    while (!stop.load() && Clock::now() < due)
                        std::this_thread::sleep_for(std::min<Clock::duration>(due - Clock::now(), 20ms));
                    // A post still waiting for its time when the phase ends is not sent.
                    if (stop.load()) break;
                }
                int s = 0;
                const json reply = call(c, "/Client/ExecuteCloudScript", post, ticket, &s);
                if (s == 200) {
                    verified.fetch_add(1);
                } else if (s == 429) {
                    // A busy server is an expected answer under this load, so it is counted apart
                    // from other refusals. The short pause avoids hammering it; the post's number
                    // is used up and not tried again.
                    busy.fetch_add(1);
                    std::this_thread::sleep_for(50ms);
                } else {
                    refused.fetch_add(1);
                    // The counter takes them all, but only the first few are printed, so a lasting
                    // error does not flood the terminal.
                    if (refused.load() <= 3) std::fprintf(stderr, "  post: %d %s\n", s, reply.dump().c_str());
                }
            }
        });
    }
    // Runs on the main thread for as long as the baseline did; its end also ends the posting.
    const auto beside = driveReads(port, readConcurrency, seconds, ticket);
    stop.store(true);
    for (auto& t : posters)
        t.join();
    // Taken after the join, because posts under way at the stop still finish and count. With 168
    // verified in 10.5 s this gives 16 posts/s, or 4.00 per core on 4 cores.
    const double postSeconds = std::chrono::duration<double>(Clock::now() - started).count();
    // Also read after the join, when the last posts have been answered. The server runs in this
    // process, so the verifiers it starts count as its children.
    const double cpu = childCpuSeconds() - cpuBefore;
    const double perSecond = static_cast<double>(verified.load()) / postSeconds;
    std::printf("  %-40s %9.0f req/s   %5.1f%% of alone\n", "top-100 read beside verified posts",
                beside.perSecond(), 100.0 * beside.perSecond() / alone.perSecond());
    std::printf("  %-40s %9.2f posts/s   %.2f per core (target >= 4)   %llu refused as busy, %llu other\n",
                "verified posts", perSecond, perSecond / cores, static_cast<unsigned long long>(busy.load()),
                static_cast<unsigned long long>(refused.load()));
    // With nothing verified the figure is 0 instead of a division by zero.
    std::printf("  %-40s %9.3f s CPU per verified post\n", "verifier", verified.load() ? cpu / static_cast<double>(verified.load()) : 0.0);
    // The server has its database open in workDir, so it stops before the directory is removed.
    server.stop();
    std::filesystem::remove_all(workDir);
    return 0;
}
