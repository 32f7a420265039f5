// hoplark-server: the daily tournament backend and the consent check, over HTTP + JSON.
#include "server/Config.h"
#include "server/AccessLog.h"
#include "server/AddressRanges.h"
#include "server/Secret.h"
#include "server/Server.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>
#include <tuple>

#include <CLI/CLI.hpp>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

namespace {

using hoplark::server::ServerConfig;

constexpr int kExitUsage = 2;
constexpr int kExitFailure = 1;

void setUpLogging(const std::string& level) {
    auto main = spdlog::stderr_logger_mt("hoplark-server");
    main->set_pattern("%Y-%m-%dT%H:%M:%S.%eZ %^%l%$ %v", spdlog::pattern_time_type::utc);
    main->set_level(spdlog::level::from_str(level));
    spdlog::set_default_logger(main);
}

// Every connection is a descriptor: take the whole allowance the system grants.
void raiseDescriptorLimit() {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
}

// hoplark-sim of the same installation or build: the program beside this one, else in the sibling
// folder of a build tree (apps/hoplark-sim).
std::string defaultVerifierPath(const char* argv0) {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) self = std::filesystem::absolute(argv0, ec);
    const auto dir = self.parent_path();
    for (const auto& candidate : {dir / "hoplark-sim", dir.parent_path() / "hoplark-sim" / "hoplark-sim"}) {
        if (std::filesystem::exists(candidate, ec)) return candidate.string();
    }
    return (dir / "hoplark-sim").string();
}

} // namespace

int main(int argc, char** argv) {
    ServerConfig config;
    std::string listen = "127.0.0.1:8077";
    std::string database;
    std::string dataDir = hoplark::server::defaultDataDir().string();
    std::string secretFile;
    std::string gdprDefault = "true";
    std::vector<std::string> gdprRules;
    std::string gdprFile;
    std::string logLevel = "info";

    CLI::App app{
        "hoplark-server " HOPLARK_VERSION
        ": the Hoplark daily tournament backend and consent check (HTTP + JSON).\n"
        "Serves POST /Client/<Call> and /Services/<Call>, the boards' page at GET /, GET /isgdpr, GET /healthz\n"
        "and GET /metrics. Every option can also be given in a config file (--config); see docs/server.md\n"
        "for deploying one or several instances."};
    app.set_version_flag("--version", "hoplark-server " HOPLARK_VERSION);
    app.set_config("--config", "", "Read options from this INI/TOML file (command-line options win)");
    // A misspelt key in the file must not be dropped without a word: the server would run on a default.
    app.allow_config_extras(CLI::config_extras_mode::error);
    app.option_defaults()->always_capture_default();

    app.add_option("--listen", listen,
                   "Address and port to listen on: HOST:PORT, [IPV6]:PORT; port 0 picks one")
        ->capture_default_str();
    app.add_option(
           "--db", database,
           "Database: sqlite:PATH (default DATA_DIR/server.db) or postgresql://USER[:PASS]@HOST[:PORT]/DB "
           "for several instances on one database")
        ->envname("HOPLARK_SERVER_DB");
    app.add_option("--data-dir", dataDir, "Directory for the default SQLite database and the secret file")
        ->capture_default_str();
    app.add_option("--title-id", config.titleId, "Title id that logins must send as TitleId")
        ->capture_default_str();
    app.add_option(
        "--secret-file", secretFile,
        "File holding the secret that daily seeds are derived from (default DATA_DIR/server-secret, "
        "created with mode 0600 on first start; instances of one tournament need the same secret). "
        "The environment variable HOPLARK_SERVER_SECRET, if set, is used instead");
    app.add_option("--max-score", config.maxScore, "Highest score a post may carry")
        ->check(CLI::Range(std::int64_t{1}, std::int64_t{2147483647}))
        ->capture_default_str();
    app.add_option("--session-hours", config.sessionHours, "Lifetime of a session ticket in hours")
        ->check(CLI::Range(1, 24 * 365))
        ->capture_default_str();
    app.add_option(
           "--board-cache-ms", config.boardCacheMs,
           "Milliseconds a top list may be served from memory (0: never). Posts to this instance refresh "
           "it at once; with several instances it bounds how long their posts stay unseen here")
        ->check(CLI::Range(0, 60000))
        ->capture_default_str();
    app.add_option("--ip-rate", config.ipRate, "Requests per second allowed per client address (0: no limit)")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    app.add_option("--ip-burst", config.ipBurst, "Burst of requests allowed per client address")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    app.add_option("--account-rate", config.accountRate,
                   "Requests per second allowed per account (0: no limit)")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    app.add_option("--account-burst", config.accountBurst, "Burst of requests allowed per account")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    // Game services.
    std::size_t passwordMemoryMib = config.passwordMemoryKiB / 1024;
    std::vector<std::string> achievementIds;
    std::vector<std::string> leaderboardIds;
    std::vector<std::string> extraAchievements;
    app.add_option("--service-session-days", config.serviceSessionDays,
                   "Lifetime of a game-services sign-in (service ticket) in days")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    app.add_option("--auth-code-seconds", config.authCodeSeconds,
                   "Lifetime of a one-time server auth code for the tournament login")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    app.add_option("--password-passes", config.passwordPasses, "Argon2id passes of a password hash")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    app.add_option("--password-memory-mib", passwordMemoryMib, "Argon2id memory of a password hash in MiB")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    app.add_option("--sign-in-account-rate", config.signInFailuresPerMinutePerAccount,
                   "Failed sign-ins per minute allowed per user name, after the burst (0: no limit)")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    app.add_option("--sign-in-account-burst", config.signInFailureBurstPerAccount,
                   "Failed sign-ins in a row allowed per user name")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    app.add_option("--sign-in-address-rate", config.signInFailuresPerMinutePerAddress,
                   "Failed sign-ins and new accounts per minute allowed per client address, after the burst "
                   "(0: no limit)")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    app.add_option("--sign-in-address-burst", config.signInFailureBurstPerAddress,
                   "Failed sign-ins and new accounts in a row allowed per client address")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    app.add_option("--sign-in-threads", config.signInThreads,
                   "Threads computing password hashes (0: a quarter of the cores, 2 to 8)")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    app.add_option("--achievement-id", achievementIds,
                   "NAME=ID: platform identifier of an achievement (default: its name, e.g. Score50); "
                   "repeatable");
    std::string shippedExtras;
    for (const auto& id : config.extraAchievements) shippedExtras += (shippedExtras.empty() ? "" : ", ") + id;
    app.add_option("--extra-achievement", extraAchievements,
                   "ID: an achievement beyond the game's table (a character skin's); repeatable, the ones given "
                   "replace the default (" + shippedExtras + ")");
    app.add_option("--leaderboard-id", leaderboardIds,
                   "NAME=ID: platform identifier of the leaderboard HighScore or HighestLeap (default: its "
                   "name); repeatable");
    app.add_option("--trusted-proxy", config.trustedProxies,
                   "Address range (CIDR) of a load balancer whose X-Forwarded-For header names the client; "
                   "repeatable. Without it the peer address is the client");
    app.add_option("--gdpr-default", gdprDefault,
                   "Answer of /isgdpr for addresses in no configured range (true: consent rules apply)")
        ->capture_default_str();
    app.add_option("--gdpr-range", gdprRules,
                   "CIDR=true|false: /isgdpr answer for clients in this range; the longest matching range "
                   "wins; repeatable");
    app.add_option("--gdpr-ranges-file", gdprFile,
                   "File of ranges for /isgdpr, one \"CIDR true|false\" per line, # comments")
        ->check(CLI::ExistingFile);
    app.add_option("--threads", config.threads,
                   "Threads serving requests; connections are event-driven, so slow clients hold none "
                   "(0: four per core, 16 to 256)")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    app.add_option("--keep-alive", config.keepAliveSeconds,
                   "Seconds an idle keep-alive connection stays open")
        ->check(CLI::Range(0, 300))
        ->capture_default_str();
    app.add_option("--io-timeout", config.ioTimeoutSeconds,
                   "Seconds a request may take from its first byte to its last, and a client to take its "
                   "reply")
        ->check(CLI::Range(1, 300))
        ->capture_default_str();
    app.add_option("--drain-timeout", config.drainSeconds,
                   "Seconds after SIGTERM for requests still arriving; then every connection is closed")
        ->check(CLI::Range(0, 300))
        ->capture_default_str();
    app.add_option("--max-connections", config.maxConnections,
                   "Client connections open at once (also bounded by the descriptor limit); past three "
                   "quarters of it keep-alive gives way")
        ->check(CLI::Range(std::size_t{1}, std::size_t{1'000'000}))
        ->capture_default_str();
    app.add_option("--max-connections-per-address", config.maxConnectionsPerAddress,
                   "Connections open at once from one client address (IPv6: one /64); trusted proxies are "
                   "exempt")
        ->check(CLI::Range(std::size_t{1}, std::size_t{1'000'000}))
        ->capture_default_str();
    app.add_option(
           "--sqlite-sync", config.sqliteSynchronous,
           "SQLite durability; posts are acknowledged after their commit either way. normal: a crash or "
           "kill of the server loses no acknowledged post, a power loss about the last quarter second; "
           "full: flushes every commit, so not even a power loss does (about half the post throughput); "
           "extra: as full, and flushes the directory too")
        ->check(CLI::IsMember({"full", "normal", "extra"}))
        ->capture_default_str();
    int walLimitMb = 64;
    app.add_option("--sqlite-wal-limit", walLimitMb,
                   "MiB the SQLite write-ahead log may reach before a checkpoint waits for readers and "
                   "truncates it")
        ->check(CLI::Range(1, 65536))
        ->capture_default_str();
    app.add_option("--db-connections", config.databaseConnections,
                   "Most database connections per instance (0: as many as threads)")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    app.add_option("--access-log", config.accessLogPath,
                   "Access log, one JSON line per request: - (stderr), off, or a file to append to "
                   "(reopened on SIGHUP)")
        ->capture_default_str();
    std::string verifier = defaultVerifierPath(argv[0]);
    app.add_option("--verifier", verifier,
                   "The program that re-runs each posted daily run (hoplark-sim; default: beside this "
                   "server). Only runs it verifies rank")
        ->capture_default_str();
    app.add_option("--verify-workers", config.verifyWorkers,
                   "Verifications running at once (0: one per core)")
        ->check(CLI::Range(0, 1024))
        ->capture_default_str();
    app.add_option("--verify-queue", config.verifyQueue,
                   "Posts that may wait for a verifier; past it posts are refused with VerifierBusy "
                   "(0: eight per worker)")
        ->check(CLI::Range(std::size_t{0}, std::size_t{100000}))
        ->capture_default_str();
    app.add_option("--verify-cpu-seconds", config.verifyCpuSeconds, "CPU seconds one verification may use")
        ->check(CLI::Range(0.1, 600.0))
        ->capture_default_str();
    app.add_option("--verify-memory-mb", config.verifyMemoryMb,
                   "Address space of a verifier process in MiB (0: no cap)")
        ->check(CLI::Range(std::int64_t{0}, std::int64_t{1} << 20))
        ->capture_default_str();
    app.add_option("--verify-deadline-ms", config.verifyDeadlineMs,
                   "Wall-clock milliseconds before a verifier is killed and its run refused")
        ->check(CLI::Range(100, 600000))
        ->capture_default_str();
    app.add_option("--verify-nice", config.verifyNice,
                   "Nice level of the verifier processes: 10 lets requests go first on a busy machine, 0 "
                   "gives verifications an equal share")
        ->check(CLI::Range(0, 19))
        ->capture_default_str();
    std::string unverified = "refuse";
    app.add_option("--unverified-posts", unverified,
                   "What a daily post that is not verified gets: refuse (ScoreNotVerified), or unranked "
                   "(kept apart from the board)")
        ->check(CLI::IsMember({"refuse", "unranked"}))
        ->capture_default_str();
    app.add_option("--handout-margin", config.handoutMarginSeconds,
                   "Seconds a run's game time may exceed the time since its player was first handed the "
                   "day's seed")
        ->check(CLI::Range(0, 86400))
        ->capture_default_str();
    app.add_option("--log-level", logLevel, "Server log level")
        ->check(CLI::IsMember({"trace", "debug", "info", "warn", "error", "critical", "off"}))
        ->capture_default_str();

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ConfigError& e) {
        std::string what = e.what();
        const std::string unknown = "INI was not able to parse ";
        if (what.rfind(unknown, 0) == 0) what = "unknown setting \"" + what.substr(unknown.size()) + "\"";
        std::cerr << "hoplark-server: --config: " << what << "\n";
        return kExitUsage;
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return kExitUsage;
    }

    auto usage = [](const std::string& message) {
        std::cerr << "hoplark-server: " << message << "\n";
        return kExitUsage;
    };
    const auto address = hoplark::server::parseListenAddress(listen);
    if (!address) return usage("--listen expects HOST:PORT or [IPV6]:PORT, got \"" + listen + "\"");
    config.sqliteWalLimitBytes = static_cast<std::int64_t>(walLimitMb) * 1024 * 1024;
    config.verifierPath = verifier;
    config.keepUnverified = unverified == "unranked";
    config.listenHost = address->first;
    config.listenPort = address->second;
    const auto defaultAnswer = hoplark::server::parseBool(gdprDefault);
    if (!defaultAnswer) return usage("--gdpr-default expects true or false");
    config.gdprDefault = *defaultAnswer;
    for (const auto& rule : gdprRules) {
        const auto parsed = hoplark::server::parseGdprRule(rule);
        if (!parsed) return usage("--gdpr-range expects CIDR=true|false, got \"" + rule + "\"");
        config.gdprRanges.push_back(*parsed);
    }
    for (const auto& proxy : config.trustedProxies) {
        if (!hoplark::server::AddressRange::parse(proxy))
            return usage("--trusted-proxy expects an address range (CIDR), got \"" + proxy + "\"");
    }

    config.passwordMemoryKiB = passwordMemoryMib * 1024;
    if (app.count("--extra-achievement") > 0) config.extraAchievements = extraAchievements;
    for (auto [list, target, option] :
         {std::tuple{&achievementIds, &config.achievementIds, "--achievement-id"},
          std::tuple{&leaderboardIds, &config.leaderboardIds, "--leaderboard-id"}}) {
        for (const auto& pair : *list) {
            const auto equals = pair.find('=');
            if (equals == std::string::npos || equals == 0 || equals + 1 == pair.size())
                return usage(std::string(option) + " expects NAME=ID, got \"" + pair + "\"");
            (*target)[pair.substr(0, equals)] = pair.substr(equals + 1);
        }
    }

    setUpLogging(logLevel);
    raiseDescriptorLimit();

    // Signals are taken by one thread with sigwait, so that stopping runs outside a signal handler.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    try {
        if (!gdprFile.empty()) {
            for (auto& rule : hoplark::server::readGdprRangesFile(gdprFile))
                config.gdprRanges.push_back(rule);
        }
        const std::filesystem::path data(dataDir);
        config.databaseUrl = database.empty() ? "sqlite:" + (data / "server.db").string() : database;
        std::string warning;
        const char* envSecret = std::getenv("HOPLARK_SERVER_SECRET");
        config.secret = hoplark::server::loadOrCreateServerSecret(
            envSecret ? envSecret : "",
            secretFile.empty() ? data / "server-secret" : std::filesystem::path(secretFile), warning);
        if (!warning.empty()) spdlog::warn("{}", warning);

        std::unique_ptr<hoplark::server::TournamentServer> created;
        try {
            created = std::make_unique<hoplark::server::TournamentServer>(config);
        } catch (const hoplark::server::AccessLogError& e) {
            std::cerr << "hoplark-server: cannot open the access log: " << e.what() << "\n";
            return kExitUsage;
        }
        auto& server = *created;
        std::error_code missing;
        if (!std::filesystem::exists(config.verifierPath, missing))
            spdlog::warn("the verifier {} does not exist: no daily post can be verified", config.verifierPath);
        const int port = server.bind();
        spdlog::info("hoplark-server {} listening on {}:{} (database {}, schema version {}, title \"{}\")",
                     HOPLARK_VERSION, config.listenHost, port, server.describeDatabase(),
                     server.schemaVersion(), config.titleId);

        std::atomic<bool> served{false};
        std::thread signalWaiter([&] {
            while (true) {
                int received = 0;
                sigwait(&signals, &received);
                if (received == SIGHUP && !served.load()) {
                    server.reopenLogs();
                    continue;
                }
                if (received == 0 || served.load()) return;
                spdlog::info("received {}: answering the requests already read, then stopping (at most {} s)",
                             received == SIGTERM ? "SIGTERM" : "SIGINT", config.drainSeconds);
                server.stop();
                return;
            }
        });
        server.serve();
        // serve() also returns when listening fails; make sure the waiter ends either way.
        served.store(true);
        pthread_kill(signalWaiter.native_handle(), SIGTERM);
        signalWaiter.join();
        spdlog::info("stopped");
        return 0;
    } catch (const std::exception& e) {
        spdlog::critical("{}", e.what());
        return kExitFailure;
    }
}
