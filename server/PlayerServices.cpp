/*
 * Answers the game-services calls as JSON text. call() is the way in: SignIn runs without a
 * ticket, while the other calls first pass authenticate() and the per-account rate limit and then
 * act for the session found. Handlers read the request fields, work on the stores and the catalog,
 * and refuse by throwing ApiError. Tickets and auth codes are handed to the client in clear, but
 * the stores get only their SHA-256 hashes. Between calls this object itself keeps just the
 * failed-sign-in limiters and the time of the last purge.
 */
#include "server/PlayerServices.h"

#include "server/ApiError.h"
#include "server/CloudCopy.h"
#include "server/Crypto.h"
#include "server/RequestFields.h"
#include "server/Text.h"

#include <limits>

namespace hoplark::server {
namespace {

using nlohmann::json;
using fields::isoTime;

constexpr int kMaxResultsCap = 100;
constexpr int kDefaultResultsCount = 10;

// Compact output. Invalid UTF-8 in a string becomes the replacement character; the library's
// default handler would throw and lose the whole reply.
std::string dump(const json& data) {
    return data.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Both sign-in limits share this one answer, so the caller is not told which of them ran out; the
// metrics keep them apart.
ApiError tooManyFailures(int wait) {
    return ApiError(429, "TooManySignInFailures",
                    "Too many failed sign-ins for this user name or from this address; try again later.", wait);
}

// DisplayName is left out, not sent empty, when the player has none.
json rowJson(const BoardRow& row) {
    json out = {{"PlayerId", row.playerId}, {"Value", row.score}, {"Position", row.position}};
    if (!row.displayName.empty()) out["DisplayName"] = row.displayName;
    return out;
}

} // namespace

// Members are initialised in the header's declaration order, so options_ is filled before the
// catalog, hasher and limiters read it. They must read options_, as the parameter has been moved
// from. Bad identifiers or hash costs throw from here.
PlayerServices::PlayerServices(Store& store, PlayerStore& players, Clock clock, PlayerServicesOptions options,
                               Metrics& metrics, RateLimiter& accountLimiter)
    : store_(store), players_(players), clock_(std::move(clock)), options_(std::move(options)),
      metrics_(metrics), accountLimiter_(accountLimiter),
      catalog_(options_.achievementIds, options_.leaderboardIds, options_.extraAchievements), hasher_(options_.passwordHash),
      accountFailures_(options_.failureRatePerAccount, options_.failureBurstPerAccount),
      addressFailures_(options_.failureRatePerAddress, options_.failureBurstPerAddress) {}

bool PlayerServices::isKnownCall(const std::string& call) {
    static const char* const calls[] = {"SignIn",         "SignOut",        "GetPlayer",
                                        "GetAchievements", "UnlockAchievement", "SubmitScore",
                                        "GetLeaderboard", "GetLeaderboardAroundPlayer", "LoadCloud",
                                        "SaveCloud",      "GetServerAuthCode"};
    for (const char* known : calls) {
        if (call == known) return true;
    }
    return false;
}

// Folds only A to Z, independent of the locale: "Bob_7" becomes "bob_7", while bytes of non-ASCII
// letters stay as they are. Accounts are looked up by this key, so a changed folding would miss
// existing accounts.
std::string PlayerServices::userKeyOf(const std::string& userName) {
    std::string key = userName;
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

std::string PlayerServices::call(const std::string& call, const json& request, const std::string& ticket,
                                 const std::string& addressKey) {
    if (!request.is_object()) throw ApiError(400, "InvalidRequest", "The request body must be a JSON object.");
    if (call == "SignIn") return dump(signIn(request, addressKey));
    // Comes before authentication, so an unknown name gets 404 whatever the ticket and costs no
    // session lookup.
    if (!isKnownCall(call)) throw ApiError(404, "UnknownCall", "There is no call named " + call + ".");

    const ServiceSession session = authenticate(ticket);
    // Keyed by account, not by ticket, so several sessions of one player share a single allowance.
    // SignOut takes a token as well.
    if (const auto wait = accountLimiter_.acquire("account:" + std::to_string(session.account.id))) {
        metrics_.recordRateLimited("account");
        throw ApiError(429, "TooManyRequests", "Too many requests for this account; retry later.", *wait);
    }
    if (call == "SignOut") {
        players_.closeSession(sha256Hex(ticket));
        return "{}";
    }
    if (call == "GetPlayer") return dump(player(session));
    if (call == "GetAchievements") return dump(achievements(session));
    if (call == "UnlockAchievement") return dump(unlockAchievement(session, request));
    if (call == "SubmitScore") return dump(submitScore(session, request));
    if (call == "GetLeaderboard") return dump(leaderboard(session, request, false));
    if (call == "GetLeaderboardAroundPlayer") return dump(leaderboard(session, request, true));
    if (call == "LoadCloud") return dump(loadCloud(session));
    if (call == "SaveCloud") return saveCloud(session, request);
    // What remains is GetServerAuthCode. A name added to isKnownCall needs its own branch above,
    // or it would be answered here with an auth code.
    return dump(serverAuthCode(session));
}

ServiceSession PlayerServices::authenticate(const std::string& ticket) {
    if (ticket.empty()) {
        throw ApiError(401, "NotAuthenticated",
                       "This call needs the service ticket of a sign-in in the X-Authorization header.");
    }
    // Read every time (no cache): a sign-out on any instance ends the session everywhere at once.
    auto session = players_.session(sha256Hex(ticket), options_.titleId, now());
    if (!session) {
        throw ApiError(401, "InvalidSessionTicket",
                       "The service ticket is unknown, has expired or was signed out; sign in again.");
    }
    return std::move(*session);
}

json PlayerServices::signIn(const json& request, const std::string& addressKey) {
    const std::string title = fields::requireString(request, "TitleId");
    if (!constantTimeEquals(title, options_.titleId)) {
        throw ApiError(400, "InvalidTitleId",
                       "This server does not host the title \"" + fields::shortened(title, 32) + "\".");
    }
    std::string whyNot;
    const auto userName = normalizeDisplayName(fields::requireString(request, "UserName"), whyNot);
    if (!userName) {
        // The display-name rules' wording, about a user name.
        throw ApiError(400, "InvalidUserName",
                       "The user name must be 3 to 25 characters long (not counting spaces at either end), "
                       "without control or invisible characters.");
    }
    const std::string password = fields::requireString(request, "Password");
    if (password.size() < kMinPasswordBytes || password.size() > kMaxPasswordBytes) {
        throw ApiError(400, "InvalidPassword", "The password must be 8 to 128 bytes long.");
    }
    const bool create = fields::optionalBool(request, "CreateAccount", true);
    const std::string key = userKeyOf(*userName);

    // Every attempt takes a token of both buckets before the password is looked at, so that parallel
    // guesses are bounded as well; a right password gives them back.
    const std::string accountBucket = "user:" + key;
    if (const auto wait = accountFailures_.acquire(accountBucket)) {
        metrics_.recordRateLimited("sign_in_account");
        throw tooManyFailures(*wait);
    }
    // The account token is returned here because the attempt ends without a password check; an
    // address over its limit thus does not use up the allowance of the user name.
    if (const auto wait = addressFailures_.acquire(addressKey)) {
        accountFailures_.giveBack(accountBucket);
        metrics_.recordRateLimited("sign_in_address");
        throw tooManyFailures(*wait);
    }

    const std::int64_t nowMs = now();
    purgeNowAndThen(nowMs);
    // 32 random bytes give a ticket of 64 hex digits. It is made before the account is looked up,
    // as both the new-account path and the ordinary sign-in store its hash and return it through
    // reply.
    const std::string ticket = toHex(randomBytes(32));
    const std::int64_t expires =
        nowMs + std::chrono::duration_cast<std::chrono::milliseconds>(options_.sessionLifetime).count();
    auto reply = [&](const AccountRecord& account, const std::string& registeredName, bool created) {
        json out = {{"PlayerId", account.playerId},   {"UserName", registeredName},
                    {"SessionTicket", ticket},        {"SessionExpires", isoTime(expires)},
                    {"NewlyCreated", created}};
        out["DisplayName"] = account.displayName.empty() ? registeredName : account.displayName;
        return out;
    };

    auto login = players_.passwordLogin(key);
    if (!login) {
        if (!create) throw ApiError(400, "AccountNotFound", "There is no account with this user name.");
        // Hashing is done before the store is called, so the slow work is over by the time the
        // account is created. The new account's session goes in with the same call: no openSession
        // follows on this path.
        const std::string hash = hasher_.hash(password);
        if (const auto account = players_.createPasswordAccount(key, *userName, hash, sha256Hex(ticket),
                                                                options_.titleId, nowMs, expires)) {
            // A new account is no failure, but it still counts against the address.
            accountFailures_.giveBack(accountBucket);
            metrics_.recordLogin(true);
            return reply(*account, *userName, true);
        }
        // Another sign-in registered the name meanwhile: this one is a sign-in to that account.
        login = players_.passwordLogin(key);
        if (!login) throw ApiError(503, "ServiceUnavailable", "The server is busy; retry shortly.", 1);
    }
    // Throwing leaves both tokens spent, which is how a failure is counted. An unknown user name
    // with CreateAccount false costs the same.
    if (!hasher_.verify(login->passwordHash, password)) {
        throw ApiError(401, "WrongPassword", "The password is not the one of this user name.");
    }
    accountFailures_.giveBack(accountBucket);
    addressFailures_.giveBack(addressKey);
    // The clear password is at hand only during a sign-in, so this is where a hash with other cost
    // settings can be renewed. It stays empty when the stored hash already matches, and
    // openSession receives it either way.
    std::optional<std::string> rehashed;
    if (hasher_.needsRehash(login->passwordHash)) rehashed = hasher_.hash(password);
    players_.openSession(login->account.id, sha256Hex(ticket), options_.titleId, expires, rehashed, nowMs);
    metrics_.recordLogin(false);
    return reply(login->account, login->userName, false);
}

json PlayerServices::player(const ServiceSession& session) {
    return json{{"PlayerId", session.account.playerId},
                {"UserName", session.userName},
                {"DisplayName", session.account.displayName.empty() ? session.userName : session.account.displayName},
                {"SessionExpires", isoTime(session.expiresAtMs)}};
}

json PlayerServices::achievements(const ServiceSession& session) {
    const auto unlocked = players_.unlocks(session.account.id);
    json list = json::array();
    int count = 0;
    // The catalog drives the list, so locked achievements appear too, in table order. A stored
    // unlock whose id is not in the catalog is neither listed nor counted.
    for (const auto& entry : catalog_.achievements()) {
        json item = {{"Id", entry.platformId}, {"Name", entry.id}, {"Unlocked", false}};
        for (const auto& u : unlocked) {
            if (u.achievement == entry.id) {
                item["Unlocked"] = true;
                item["UnlockedAt"] = isoTime(u.unlockedAtMs);
                ++count;
            }
        }
        list.push_back(std::move(item));
    }
    return json{{"Achievements", std::move(list)},
                {"UnlockedCount", count},
                {"Total", catalog_.achievements().size()}};
}

json PlayerServices::unlockAchievement(const ServiceSession& session, const json& request) {
    const std::string id = fields::requireString(request, "AchievementId");
    const auto index = catalog_.achievementIndex(id);
    if (!index) {
        throw ApiError(400, "UnknownAchievement",
                       "There is no achievement with the identifier \"" + fields::shortened(id) + "\".");
    }
    const auto& entry = catalog_.achievements()[*index];
    // Stored under the internal id, so changing a platform identifier in the settings keeps
    // earlier unlocks. The time in the reply is the one the store answers, not the time of this
    // request.
    const auto [at, newly] = players_.unlock(session.account.id, entry.id, now());
    return json{{"Id", entry.platformId},
                {"Name", entry.id},
                {"Unlocked", true},
                {"UnlockedAt", isoTime(at)},
                {"NewlyUnlocked", newly}};
}

std::size_t PlayerServices::requireLeaderboard(const json& request) const {
    const std::string id = fields::requireString(request, "LeaderboardId");
    const auto index = catalog_.leaderboardIndex(id);
    if (!index) {
        throw ApiError(400, "UnknownLeaderboard",
                       "There is no leaderboard with the identifier \"" + fields::shortened(id) + "\".");
    }
    return *index;
}

json PlayerServices::submitScore(const ServiceSession& session, const json& request) {
    const std::size_t board = requireLeaderboard(request);
    const json* value = fields::find(request, "Value");
    const std::string range = "from 0 to " + std::to_string(options_.maxScore);
    // -1 stands for anything unusable. A missing Value, a string or a fraction leaves it in place,
    // and so does 5.0, which the JSON library holds as a float; the range check below then refuses
    // them all alike.
    std::int64_t n = -1;
    if (value && value->is_number_integer()) {
        // The library holds large positive integers as unsigned. The comparison is made in that
        // type, before the conversion, because a number above the signed 64-bit range would turn
        // negative when cast.
        if (value->is_number_unsigned()) {
            n = value->get<std::uint64_t>() <= static_cast<std::uint64_t>(options_.maxScore)
                    ? static_cast<std::int64_t>(value->get<std::uint64_t>())
                    : -1;
        } else {
            n = value->get<std::int64_t>();
        }
    }
    if (n < 0 || n > options_.maxScore)
        throw ApiError(400, "InvalidScore", "Value must be an integer " + range + ".");
    const auto outcome =
        store_.postScore(PlayerCatalog::boardVersion(board), session.account, n, now());
    return json{{"LeaderboardId", catalog_.leaderboards()[board].platformId},
                {"Best", outcome.best},
                {"Improved", outcome.improved}};
}

json PlayerServices::leaderboard(const ServiceSession& session, const json& request, bool around) {
    const std::size_t board = requireLeaderboard(request);
    // An absent MaxResultsCount gives 10 rows. The accepted bounds are 1 to 100, so the narrowing
    // to int loses nothing.
    const int count = static_cast<int>(
        fields::optionalInteger(request, "MaxResultsCount", 1, kMaxResultsCap, true).value_or(kDefaultResultsCount));
    const std::int64_t version = PlayerCatalog::boardVersion(board);
    const auto rows = around ? store_.around(version, session.account.id, count) : store_.top(version, count);
    json list = json::array();
    for (const auto& row : rows)
        list.push_back(rowJson(row));
    return json{{"LeaderboardId", catalog_.leaderboards()[board].platformId}, {"Leaderboard", std::move(list)}};
}

json PlayerServices::loadCloud(const ServiceSession& session) {
    const auto stored = players_.cloudCopy(session.account.id);
    // Empty text means no stored copy, so the client gets a default CloudCopy in the usual reply
    // shape and not an error.
    const CloudCopy copy = stored.copy.empty() ? CloudCopy() : CloudCopy::fromStored(stored.copy);
    return json{{"Version", stored.version}, {"Copy", copy.toJson()}};
}

std::string PlayerServices::saveCloud(const ServiceSession& session, const json& request) {
    // The upper bound stops one short of the largest 64-bit value because the reply computes base
    // + 1, which would otherwise overflow.
    const auto base = fields::optionalInteger(request, "BaseVersion", 0, std::numeric_limits<std::int64_t>::max() - 1);
    if (!base) throw invalidParams("BaseVersion is required: the version of the last copy this device saw.");
    const json* upload = fields::find(request, "Copy");
    if (!upload) throw invalidParams("Copy is required.");
    const std::int64_t nowMs = now();
    // Checked whole before anything is read or written: one bad value refuses the upload.
    const auto values = CloudCopy::parseUpload(*upload, nowMs);

    // The merge runs here, outside the database's writer; the write then only takes if no other upload
    // moved the version meanwhile (compare and set), else this one is stale like any other.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto stored = players_.cloudCopy(session.account.id);
        CloudCopy copy = stored.copy.empty() ? CloudCopy() : CloudCopy::fromStored(stored.copy);
        if (stored.version != *base) {
            ApiError stale(409, "StaleVersion",
                           "The copy was saved from version " + std::to_string(*base) + ", but version " +
                               std::to_string(stored.version) +
                               " is current: merge the current copy (in data) and save again from it.");
            // The current version and copy travel with the error, so the client can merge and save
            // again without a LoadCloud in between.
            stale.data = dump(json{{"Version", stored.version}, {"Copy", copy.toJson()}});
            throw stale;
        }
        for (const auto& value : values)
            copy.merge(value);
        // Serialized once: the stored text is the reply's copy.
        const std::string text = copy.toStored();
        // The reply is joined by hand, so toStored() must yield valid JSON. It also reports base +
        // 1 without reading back, which relies on replaceCloudCopy raising the version by exactly
        // one.
        if (players_.replaceCloudCopy(session.account.id, *base, text, nowMs))
            return "{\"Copy\":" + text + ",\"Version\":" + std::to_string(*base + 1) + "}";
    }
    // Reached only when both replaces failed although each read had found the expected version.
    throw ApiError(503, "ServiceUnavailable", "The server is busy; retry shortly.", 1);
}

json PlayerServices::serverAuthCode(const ServiceSession& session) {
    const std::int64_t nowMs = now();
    const std::string code = toHex(randomBytes(32));
    const std::int64_t expires =
        nowMs + std::chrono::duration_cast<std::chrono::milliseconds>(options_.authCodeLifetime).count();
    // The store gets the hash, the expiry and the cap of 8 live codes per account; the clear code
    // exists only in this reply.
    players_.addAuthCode(session.account.id, sha256Hex(code), expires, nowMs, kMaxLiveAuthCodes);
    return json{{"ServerAuthCode", code}, {"Expires", isoTime(expires)}};
}

// Runs on the thread of a sign-in, so there is no timer: without sign-ins nothing is purged. The
// last time starts at 0, which makes the first sign-in after a start purge at once.
void PlayerServices::purgeNowAndThen(std::int64_t nowMs) {
    std::int64_t last = lastPurgeMs_.load();
    const auto interval = std::chrono::duration_cast<std::chrono::milliseconds>(options_.purgeInterval).count();
    // When several sign-ins see the interval elapsed together, the exchange succeeds for just one
    // of them; the others find the value changed and return. The time is claimed before the purge
    // runs, so a purge that throws is not tried again until the next interval.
    if (nowMs - last < interval || !lastPurgeMs_.compare_exchange_strong(last, nowMs)) return;
    players_.purgeExpired(nowMs);
}

} // namespace hoplark::server
