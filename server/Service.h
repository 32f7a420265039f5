#pragma once

#include "server/Clock.h"
#include "server/Metrics.h"
#include "server/RateLimiter.h"
#include "server/Store.h"
#include "server/Tournament.h"
#include "server/Verifier.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include <nlohmann/json.hpp>

namespace hoplark::server {

struct ServiceOptions {
    std::string titleId = "hoplark";
    std::string statisticName = "Daily Tournament";
    std::int64_t maxScore = 1'000'000;
    std::chrono::hours sessionLifetime{24};
    std::chrono::minutes sessionPurgeInterval{10};
    // How long a top-of-board reply may be served from memory. Posts to this instance that can change it
    // drop it at once; the limit bounds how long posts made through other instances stay unseen.
    std::chrono::milliseconds boardCacheTtl{1000};
    // A daily post that is not verified (no replay, a replay that does not give the score, a failed
    // check) is refused, or with this set kept apart from the board.
    bool keepUnverified = false;
    // Slack between the run's game time and the time since the player was first handed the day's seed
    // (clocks of several instances, the moment between the seed reply and the run's first tick).
    std::chrono::seconds handoutMargin{60};
};

// The calls of the client API, independent of HTTP: each takes the request object and answers the
// reply's data object or throws ApiError.
class Service {
  public:
    // `verifier` may be null: then no post can be verified.
    Service(Store& store, TournamentCalendar& calendar, Clock clock, ServiceOptions options, Metrics& metrics,
            RateLimiter& accountLimiter, VerifierPool* verifier = nullptr);

    static bool isKnownCall(const std::string& call);

    // Top lists held in memory: at most kMaxCachedBoards, of today's and yesterday's tournaments only.
    static constexpr std::size_t kMaxCachedBoards = 256;
    std::size_t cachedBoards();

    // A reply that is not ready when call() returns: `finish` gives the data object (or throws ApiError)
    // and is handed to the completion on a verifier thread.
    using Deferred = std::function<std::string()>;
    using Completion = std::function<void(Deferred finish)>;

    // `ticket` is the X-Authorization header (empty when absent); the logins do not need one. Returns the
    // reply's data object, serialized, or nothing when the reply comes later through `later` (a post
    // waiting for its verification). Without `later`, call() waits for such a reply itself.
    std::optional<std::string> call(const std::string& call, const nlohmann::json& request,
                                    const std::string& ticket, const Completion& later);
    std::string call(const std::string& call, const nlohmann::json& request, const std::string& ticket);

  private:
    // What a session ticket stands for; all of it is fixed for the life of the session, so it is cached.
    struct Identity {
        std::int64_t accountId = 0;
        std::string playerId;
        std::int64_t createdAtMs = 0;
        std::int64_t expiresAtMs = 0;
    };
    struct CachedBoard {
        std::shared_ptr<const std::string> text;
        std::chrono::steady_clock::time_point built;
        std::int64_t current = 0;     // the tournament in force when it was built (it decides NextReset)
        std::int64_t lowestScore = 0; // of the last row
        bool full = false;            // as many rows as were asked for
    };

    std::int64_t now() const { return toUnixMillis(clock_()); }
    Identity authenticate(const std::string& ticket);
    void rememberSession(const std::string& ticketHash, Identity identity);
    AccountRecord accountOf(const Identity& identity);
    void boardChanged(std::int64_t version, std::int64_t score);

    nlohmann::json loginWithAndroidDeviceId(const nlohmann::json& request);
    nlohmann::json loginWithGoogleAccount(const nlohmann::json& request, const std::string& previousTicket);
    nlohmann::json getAccountInfo(const Identity& identity);
    nlohmann::json updateDisplayName(const Identity& identity, const nlohmann::json& request);
    std::optional<nlohmann::json> executeCloudScript(const Identity& identity, const nlohmann::json& request,
                                                     const Completion& later);
    std::optional<nlohmann::json> postScore(const Identity& identity, const nlohmann::json& parameter,
                                            std::int64_t version, const Completion& later);
    nlohmann::json settleVerified(const Identity& identity, std::int64_t version, std::int64_t score,
                                  const RunRecord& run, std::int64_t handedAtMs, const VerifyOutcome& outcome);
    nlohmann::json unverified(const Identity& identity, std::int64_t version, std::int64_t score,
                              const std::string& reason);
    void noteSeedHandout(const Identity& identity, std::int64_t version, std::int64_t nowMs);
    nlohmann::json getLeaderboardReplay(const nlohmann::json& request);
    std::string getLeaderboard(const nlohmann::json& request);
    nlohmann::json getLeaderboardAroundPlayer(const Identity& identity, const nlohmann::json& request);
    nlohmann::json writeAnalyticsEvents(const nlohmann::json& request);
    nlohmann::json getAnalyticsSummary(const nlohmann::json& request);
    std::string requireInstallId(const nlohmann::json& request);

    void checkTitle(const nlohmann::json& request) const;
    std::int64_t requestedVersion(const nlohmann::json& request, std::int64_t current) const;
    void checkStatistic(const nlohmann::json& request) const;
    nlohmann::json boardReply(const std::vector<BoardRow>& rows, std::int64_t version,
                              std::int64_t current) const;
    void purgeSessionsNowAndThen(std::int64_t nowMs);

    Store& store_;
    TournamentCalendar& calendar_;
    Clock clock_;
    ServiceOptions options_;
    Metrics& metrics_;
    RateLimiter& accountLimiter_;
    std::atomic<std::int64_t> lastPurgeMs_{0};

    std::mutex sessionsMutex_;
    std::unordered_map<std::string, Identity> sessions_; // by ticket hash

    std::mutex boardsMutex_;
    std::map<std::pair<std::int64_t, std::int64_t>, CachedBoard> boards_; // by (version, row count)
    std::uint64_t boardGeneration_ = 0; // bumped whenever a post may have changed a top list

    VerifierPool* verifier_;
    // (version, account) pairs whose first seed handout is known to be recorded.
    std::mutex handoutsMutex_;
    std::set<std::pair<std::int64_t, std::int64_t>> handedOut_;
};

} // namespace hoplark::server
