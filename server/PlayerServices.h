#pragma once

// The game-services calls (POST /Services/<Call>), independent of HTTP: sign-in with a user name and a
// password, achievements, the all-time leaderboards, the cloud copy of the records and one-time auth
// codes for the tournament's LoginWithGoogleAccount. Each call takes the request object and answers the
// reply's data object or throws ApiError.

#include "server/Clock.h"
#include "server/Metrics.h"
#include "server/Passwords.h"
#include "server/PlayerCatalog.h"
#include "server/PlayerStore.h"
#include "server/RateLimiter.h"
#include "server/Store.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace hoplark::server {

struct PlayerServicesOptions {
    std::string titleId = "hoplark";
    std::int64_t maxScore = 1'000'000;
    std::chrono::hours sessionLifetime{24 * 30};
    std::chrono::seconds authCodeLifetime{300};
    std::chrono::minutes purgeInterval{10};
    PasswordHashParams passwordHash;
    // Failed sign-ins (and accounts made) per user name and per client address, as token buckets: a
    // sign-in takes a token before the password is checked and gives it back when the password was right.
    double failureRatePerAccount = 1.0 / 30, failureBurstPerAccount = 10;
    double failureRatePerAddress = 1.0 / 10, failureBurstPerAddress = 30;
    // Internal id -> platform identifier, for the entries whose identifier is not their internal id.
    std::map<std::string, std::string> achievementIds;
    std::map<std::string, std::string> leaderboardIds;
    std::vector<std::string> extraAchievements = PlayerCatalog::defaultExtraAchievementIds();
};

class PlayerServices {
  public:
    static constexpr std::size_t kMinPasswordBytes = 8;
    static constexpr std::size_t kMaxPasswordBytes = 128;
    static constexpr int kMaxLiveAuthCodes = 8;

    // Throws std::invalid_argument for bad identifiers or hash parameters.
    PlayerServices(Store& store, PlayerStore& players, Clock clock, PlayerServicesOptions options,
                   Metrics& metrics, RateLimiter& accountLimiter);

    static bool isKnownCall(const std::string& call);
    // Calls that take the password hash's time: they are run on threads of their own.
    static bool isSlowCall(const std::string& call) { return call == "SignIn"; }

    // `ticket` is the X-Authorization header (empty when absent); `addressKey` the caller's address as the
    // rate limits count it. Returns the reply's data object, serialized.
    std::string call(const std::string& call, const nlohmann::json& request, const std::string& ticket,
                     const std::string& addressKey);

    // The lower-case form user names are matched by.
    static std::string userKeyOf(const std::string& userName);

  private:
    std::int64_t now() const { return toUnixMillis(clock_()); }
    ServiceSession authenticate(const std::string& ticket);

    nlohmann::json signIn(const nlohmann::json& request, const std::string& addressKey);
    nlohmann::json player(const ServiceSession& session);
    nlohmann::json achievements(const ServiceSession& session);
    nlohmann::json unlockAchievement(const ServiceSession& session, const nlohmann::json& request);
    nlohmann::json submitScore(const ServiceSession& session, const nlohmann::json& request);
    nlohmann::json leaderboard(const ServiceSession& session, const nlohmann::json& request, bool around);
    nlohmann::json loadCloud(const ServiceSession& session);
    std::string saveCloud(const ServiceSession& session, const nlohmann::json& request); // serialized
    nlohmann::json serverAuthCode(const ServiceSession& session);

    std::size_t requireLeaderboard(const nlohmann::json& request) const;
    void purgeNowAndThen(std::int64_t nowMs);

    Store& store_;
    PlayerStore& players_;
    Clock clock_;
    PlayerServicesOptions options_;
    Metrics& metrics_;
    RateLimiter& accountLimiter_;
    PlayerCatalog catalog_;
    PasswordHasher hasher_;
    RateLimiter accountFailures_;
    RateLimiter addressFailures_;
    std::atomic<std::int64_t> lastPurgeMs_{0};
};

} // namespace hoplark::server
