#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "server/Clock.h"
#include "server/Metrics.h"
#include "server/RateLimiter.h"
#include "server/Store.h"
#include "server/Tournament.h"

namespace hoplark::server {

struct ServiceOptions {
    std::string titleId = "hoplark";
    std::string statisticName = "Daily Tournament";
    std::int64_t maxScore = 1'000'000;
    std::chrono::hours sessionLifetime{24};
    std::chrono::minutes sessionPurgeInterval{10};
};

// The calls of the client API, independent of HTTP: each takes the request object and answers the
// reply's data object or throws ApiError.
class Service {
public:
    Service(Store& store, TournamentCalendar& calendar, Clock clock, ServiceOptions options, Metrics& metrics,
            RateLimiter& accountLimiter);

    static bool isKnownCall(const std::string& call);

    // `ticket` is the X-Authorization header (empty when absent); the logins do not need one.
    nlohmann::json call(const std::string& call, const nlohmann::json& request, const std::string& ticket);

private:
    std::int64_t now() const { return toUnixMillis(clock_()); }
    AccountRecord authenticate(const std::string& ticket);

    nlohmann::json loginWithAndroidDeviceId(const nlohmann::json& request);
    nlohmann::json loginWithGoogleAccount(const nlohmann::json& request);
    nlohmann::json getAccountInfo(const AccountRecord& account);
    nlohmann::json updateDisplayName(const AccountRecord& account, const nlohmann::json& request);
    nlohmann::json executeCloudScript(const AccountRecord& account, const nlohmann::json& request);
    nlohmann::json getLeaderboard(const nlohmann::json& request);
    nlohmann::json getLeaderboardAroundPlayer(const AccountRecord& account, const nlohmann::json& request);

    void checkTitle(const nlohmann::json& request) const;
    std::int64_t requestedVersion(const nlohmann::json& request, std::int64_t current) const;
    void checkStatistic(const nlohmann::json& request) const;
    nlohmann::json boardReply(const std::vector<BoardRow>& rows, std::int64_t version, std::int64_t current) const;
    void purgeSessionsNowAndThen(std::int64_t nowMs);

    Store& store_;
    TournamentCalendar& calendar_;
    Clock clock_;
    ServiceOptions options_;
    Metrics& metrics_;
    RateLimiter& accountLimiter_;
    std::atomic<std::int64_t> lastPurgeMs_{0};
};

}  // namespace hoplark::server
