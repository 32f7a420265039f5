#pragma once

#include "server/Clock.h"
#include "server/PlayerCatalog.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hoplark::server {

// Everything a server instance needs; apps/hoplark-server fills it from the command line.
struct ServerConfig {
    std::string listenHost = "127.0.0.1";
    int listenPort = 8077; // 0 picks a free port (tests)

    std::string databaseUrl; // sqlite:PATH or postgresql://...
    std::string titleId = "hoplark";
    std::string secret; // see loadOrCreateServerSecret

    std::int64_t maxScore = 1'000'000;
    int sessionHours = 24;
    // Longest time a top list is served from memory (0: never); see ServiceOptions::boardCacheTtl.
    int boardCacheMs = 1000;

    // Token buckets: requests per second and burst; a rate of 0 turns the limit off.
    double ipRate = 30, ipBurst = 120;
    double accountRate = 5, accountBurst = 30;
    std::vector<std::string> trustedProxies; // CIDR ranges whose X-Forwarded-For is believed

    // Game services. Sessions of a password sign-in, and one-time auth codes for the tournament login.
    int serviceSessionDays = 30;
    int authCodeSeconds = 300;
    // Argon2id cost of a password hash.
    unsigned long long passwordPasses = 3;
    std::size_t passwordMemoryKiB = 64 * 1024;
    // Failed sign-ins: token buckets per user name and per client address (per minute, burst).
    double signInFailuresPerMinutePerAccount = 2, signInFailureBurstPerAccount = 10;
    double signInFailuresPerMinutePerAddress = 6, signInFailureBurstPerAddress = 30;
    // Threads for password hashes, and sign-ins that may wait for one (more get 503).
    int signInThreads = 0; // 0: a quarter of the cores, 2 to 8
    std::size_t signInQueue = 256;
    // Internal id -> platform identifier of achievements and of the two all-time leaderboards.
    std::map<std::string, std::string> achievementIds;
    std::map<std::string, std::string> leaderboardIds;
    // Achievements beyond the game's fixed table (those of the character skins), by id.
    std::vector<std::string> extraAchievements = PlayerCatalog::defaultExtraAchievementIds();

    // /isgdpr: longest matching range decides; addresses in no range get the default.
    bool gdprDefault = true;
    std::vector<std::pair<std::string, bool>> gdprRanges;

    int threads = 0; // 0: a default from the number of cores
    int keepAliveSeconds = 5;
    // Whole-request deadline (first byte to last) and the time a client has to take its reply.
    int ioTimeoutSeconds = 10;
    // After SIGTERM: how long requests still arriving may take before every connection is closed.
    int drainSeconds = 10;
    std::size_t maxBodyBytes = 16 * 1024;
    std::size_t maxConnections = 10'000;
    std::size_t maxConnectionsPerAddress = 256; // IPv6: per /64; trusted proxies are exempt
    std::string sqliteSynchronous = "normal";
    int databaseConnections = 0; // 0: as many as threads
    std::int64_t sqliteWalLimitBytes = 64ll * 1024 * 1024;
    // How often the health check reads and writes the database in the background.
    int healthIntervalMs = 1000;

    // Daily posts are re-run by this program (`hoplark-sim verify`); empty: none, so no post verifies.
    std::string verifierPath;
    int verifyWorkers = 0;           // verifications at once; 0: one per core
    std::size_t verifyQueue = 0;     // posts waiting beyond those; 0: eight per worker
    double verifyCpuSeconds = 3;     // CPU cap of one verification
    std::int64_t verifyMemoryMb = 1024; // address-space cap of the verifier; 0: none
    int verifyDeadlineMs = 8000;     // wall-clock time before a verifier is killed
    int verifyNice = 10;             // nice level of the verifier processes (0 to 19)
    // A post that is not verified is refused, or with this set kept apart from the board, unranked.
    bool keepUnverified = false;
    // Slack allowed between a run's game time and the time since its player was handed the seed.
    int handoutMarginSeconds = 60;
    // The score post carries its replay: ExecuteCloudScript bodies may be this large, posts only.
    std::size_t scorePostBodyBytes = 64 * 1024;

    // Test hook: the wall clock that decides the day, score times and ticket expiry.
    Clock clock = systemClock();
    // The access log: "-" (stderr), "off", or a file appended to and reopened on reopenLogs().
    std::string accessLogPath = "-";
    // Test hook: receives each access log line instead of accessLogPath.
    std::function<void(const std::string&)> accessLog;
};

// "HOST:PORT", "[V6]:PORT" or ":PORT"/"PORT" (all interfaces is never implied: ":PORT" means loopback).
std::optional<std::pair<std::string, int>> parseListenAddress(const std::string& text);

// "CIDR=true" / "CIDR=false" (also yes/no, 1/0).
std::optional<std::pair<std::string, bool>> parseGdprRule(const std::string& text);
std::optional<bool> parseBool(const std::string& text);

// Reads ranges from a file: one "CIDR true|false" per line, '#' comments. Throws with the line number.
std::vector<std::pair<std::string, bool>> readGdprRangesFile(const std::filesystem::path& file);

// $XDG_DATA_HOME/hoplark, else ~/.local/share/hoplark.
std::filesystem::path defaultDataDir();

int defaultThreadCount();
int defaultSignInThreadCount();

} // namespace hoplark::server
