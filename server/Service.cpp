/*
 * Answers the client calls of a tournament server. call() checks the request, serves logins and
 * analytics without authentication, and turns the ticket into an Identity before the rest. A
 * ranked score takes several steps: getSeed records when the player got the seed, postScore queues
 * the replay for the verifier, and settleVerified compares the outcome and writes the score.
 * Sessions, top lists and seed handouts are remembered in memory, under a mutex for each kind, in
 * front of the store. Code that changes board rows writes to the store first, then drops cached
 * lists and raises boardGeneration_, which getLeaderboard compares before and after its read.
 */
#include "server/Service.h"

#include "common/Base64.h"
#include "server/ApiError.h"
#include "server/Crypto.h"
#include "server/RequestFields.h"
#include "server/Text.h"

#include <cstdio>
#include <future>
#include <ctime>
#include <limits>

namespace hoplark::server {
namespace {

using nlohmann::json;

constexpr int kMaxResultsCap = 100;
constexpr int kDefaultResultsCount = 10;
constexpr const char* kDeviceProvider = "android_device";

using fields::isoTime;
using fields::optionalBool;
using fields::optionalInteger;
using fields::requireString;
// The result points into the request, so it must not outlive it; callers test it for null before
// use.
const json* field(const json& request, const char* name) { return fields::find(request, name); }

json rowJson(const BoardRow& row) {
    json out = {{"PlayFabId", row.playerId}, {"StatValue", row.score}, {"Position", row.position}};
    // A player without a name gets no DisplayName field at all, rather than an empty one.
    if (!row.displayName.empty()) out["DisplayName"] = row.displayName;
    return out;
}

} // namespace

// The store, calendar, metrics, limiter and verifier are held by reference or pointer, so they
// must outlive the service; the clock and options are its own.
Service::Service(Store& store, TournamentCalendar& calendar, Clock clock, ServiceOptions options,
                 Metrics& metrics, RateLimiter& accountLimiter, VerifierPool* verifier)
    : store_(store), calendar_(calendar), clock_(std::move(clock)), options_(std::move(options)),
      metrics_(metrics), accountLimiter_(accountLimiter), verifier_(verifier) {}

// Must stay in step with the dispatch in call(): a name listed here but not handled there would
// fall through to the last branch and be answered as GetLeaderboardAroundPlayer.
bool Service::isKnownCall(const std::string& call) {
    static const char* const calls[] = {
        "LoginWithAndroidDeviceID",   "LoginWithGoogleAccount", "GetAccountInfo",
        "UpdateUserTitleDisplayName", "ExecuteCloudScript",     "GetLeaderboard",
        "GetLeaderboardAroundPlayer", "WriteAnalyticsEvents",   "GetAnalyticsSummary",
        "GetLeaderboardReplay"};
    for (const char* known : calls) {
        if (call == known) return true;
    }
    return false;
}

// The blocking form. A reply that is ready comes back directly; otherwise this thread waits until
// the completion hands over the finish function.
std::string Service::call(const std::string& call, const json& request, const std::string& ticket) {
    std::promise<Deferred> promise;
    auto future = promise.get_future();
    // The parameter named call hides the method, hence this->. Only the finish function travels
    // through the promise, not its result.
    if (auto data = this->call(call, request, ticket, [&promise](Deferred finish) { promise.set_value(finish); }))
        return *data;
    // The finish function runs here, on the waiting thread, so its store writes happen here and an
    // ApiError it throws reaches this caller like one thrown directly.
    return future.get()();
}

std::optional<std::string> Service::call(const std::string& call, const json& request, const std::string& ticket,
                                         const Completion& later) {
    // With the replace handler, invalid UTF-8 in a string is written as the replacement character;
    // the default handler would throw and lose the whole reply.
    auto text = [](const json& data) { return data.dump(-1, ' ', false, json::error_handler_t::replace); };
    if (!request.is_object())
        throw ApiError(400, "InvalidRequest", "The request body must be a JSON object.");
    // These calls come before authenticate(), so they work without a ticket and do not count
    // against the account limiter. The Google login still receives the ticket, because it may link
    // that session's account.
    if (call == "LoginWithAndroidDeviceID") return text(loginWithAndroidDeviceId(request));
    if (call == "LoginWithGoogleAccount") return text(loginWithGoogleAccount(request, ticket));
    if (call == "WriteAnalyticsEvents") return text(writeAnalyticsEvents(request));
    if (call == "GetAnalyticsSummary") return text(getAnalyticsSummary(request));
    // Checked before the ticket, so a misspelled call gets 404 and not 401, and neither the store
    // nor the limiter is touched for it.
    if (!isKnownCall(call)) throw ApiError(404, "UnknownCall", "There is no call named " + call + ".");

    const Identity identity = authenticate(ticket);
    // The limit is per account, so it can only be applied once the ticket has been resolved; a
    // value from acquire() means the call is turned away, and that wait goes into the error.
    if (const auto wait = accountLimiter_.acquire("account:" + std::to_string(identity.accountId))) {
        metrics_.recordRateLimited("account");
        throw ApiError(429, "TooManyRequests", "Too many requests for this account; retry later.", *wait);
    }
    if (call == "GetAccountInfo") return text(getAccountInfo(identity));
    if (call == "UpdateUserTitleDisplayName") return text(updateDisplayName(identity, request));
    if (call == "ExecuteCloudScript") {
        auto data = executeCloudScript(identity, request, later);
        // Nothing here means the verifier has the post and the reply will go through later; the
        // caller must not answer yet.
        if (!data) return std::nullopt;
        return text(*data);
    }
    // Already serialized, since it may come straight from the cache; passing it through text()
    // would encode it a second time as a JSON string.
    if (call == "GetLeaderboard") return getLeaderboard(request);
    if (call == "GetLeaderboardReplay") return text(getLeaderboardReplay(request));
    return text(getLeaderboardAroundPlayer(identity, request));
}

// Looks in memory first, then in the store, and remembers what the store returns. Both are keyed
// by the hash of the ticket, so the ticket itself is kept in neither.
Service::Identity Service::authenticate(const std::string& ticket) {
    if (ticket.empty()) {
        throw ApiError(401, "NotAuthenticated",
                       "This call needs the session ticket of a login in the X-Authorization header.");
    }
    const std::string hash = sha256Hex(ticket);
    const std::int64_t nowMs = now();
    {
        // The lock covers only the map lookup. It must be released before rememberSession() below,
        // which takes the same non-recursive mutex.
        std::lock_guard lock(sessionsMutex_);
        const auto found = sessions_.find(hash);
        if (found != sessions_.end()) {
            // A session whose expiry equals the current time counts as expired, matching the <= in
            // the sweep of rememberSession().
            if (found->second.expiresAtMs > nowMs) return found->second;
            // An expired entry is dropped and the store is asked anyway, with the same time, so
            // both kinds of miss end in one place.
            sessions_.erase(found);
        }
    }
    const auto session = store_.session(hash, options_.titleId, nowMs);
    if (!session) {
        throw ApiError(401, "InvalidSessionTicket",
                       "The session ticket is unknown or has expired; log in again.");
    }
    Identity identity{session->account.id, session->account.playerId, session->account.createdAtMs,
                      session->expiresAtMs};
    rememberSession(hash, identity);
    return identity;
}

void Service::rememberSession(const std::string& ticketHash, Identity identity) {
    // Sessions are never revoked before they expire, so a remembered one stays right; the bound only
    // keeps memory in check, and a forgotten session is simply read from the database again.
    constexpr std::size_t kMaxRemembered = 200'000;
    std::lock_guard lock(sessionsMutex_);
    // Expired sessions go first, in a scan of the whole map under the lock. If 200,000 are still
    // live the map is emptied, and the next call of each session costs one store read.
    if (sessions_.size() >= kMaxRemembered) {
        const std::int64_t nowMs = now();
        std::erase_if(sessions_, [&](const auto& entry) { return entry.second.expiresAtMs <= nowMs; });
        if (sessions_.size() >= kMaxRemembered) sessions_.clear();
    }
    sessions_[ticketHash] = std::move(identity);
}

// Used where the answer needs current account data; the cached Identity holds only ids and times,
// so it has no name to show.
AccountRecord Service::accountOf(const Identity& identity) {
    // Read afresh: the display name may have been changed through another instance.
    const auto account = store_.account(identity.accountId);
    if (!account)
        throw ApiError(401, "InvalidSessionTicket", "The account of this session no longer exists.");
    return *account;
}

// Drops the cached lists of one version that a new score could alter. Call it after the store
// write: a list read before the write is then caught by the changed generation, and one read after
// it contains the new row.
void Service::boardChanged(std::int64_t version, std::int64_t score) {
    std::lock_guard lock(boardsMutex_);
    // Raised even if no cached list is dropped, because another thread may be reading rows for a
    // list that is not in the cache yet.
    ++boardGeneration_;
    // Keys sort by version, then row count, and counts start at 1, so {version, 0} lands on the
    // first list of this version.
    for (auto it = boards_.lower_bound({version, 0}); it != boards_.end() && it->first.first == version;) {
        // A post below the last row of a full list cannot enter it.
        if (!it->second.full || score >= it->second.lowestScore) {
            // With a full list whose last row has 500, a post of 499 leaves it alone while 500 or
            // more drops it. A tie counts, as the order of equal scores is up to the store. A list
            // that is not full is dropped for any score.
            it = boards_.erase(it);
        } else {
            ++it;
        }
    }
}

void Service::checkTitle(const json& request) const {
    const std::string title = requireString(request, "TitleId");
    // The title sent by the client is cut to 32 bytes in the message, so a huge value is not
    // echoed back whole.
    if (!constantTimeEquals(title, options_.titleId)) {
        throw ApiError(400, "InvalidTitleId",
                       "This server does not host the title \"" +
                           (title.size() <= 32 ? title : title.substr(0, 32) + "...") + "\".");
    }
}

json Service::loginWithAndroidDeviceId(const json& request) {
    checkTitle(request);
    const std::string deviceId = requireString(request, "AndroidDeviceId");
    if (!isValidDeviceId(deviceId)) {
        throw ApiError(400, "InvalidDeviceId",
                       "AndroidDeviceId must be 10 to 128 printable ASCII characters.");
    }
    // A client that leaves CreateAccount out gets an account on first login; only an explicit
    // false can lead to AccountNotFound below.
    const bool create = optionalBool(request, "CreateAccount", true);

    const std::int64_t nowMs = now();
    // 32 random bytes give a ticket of 64 hex characters. The client gets this text, while the
    // store and the session map get its SHA-256.
    const std::string ticket = toHex(randomBytes(32));
    const std::int64_t expires =
        nowMs + std::chrono::duration_cast<std::chrono::milliseconds>(options_.sessionLifetime).count();
    // Device identifiers are stored only as a hash: the database alone cannot tell which device is whose.
    const auto outcome = store_.login(kDeviceProvider, sha256Hex(std::string("android-device\n") + deviceId),
                                      create, sha256Hex(ticket), options_.titleId, nowMs, expires);
    if (!outcome) {
        throw ApiError(400, "AccountNotFound",
                       "No account is linked to this device and CreateAccount is false.");
    }
    metrics_.recordLogin(outcome->newlyCreated);
    // Remembered right away, so the first call after the login needs no session read from the
    // store.
    rememberSession(sha256Hex(ticket), Identity{outcome->account.id, outcome->account.playerId,
                                                outcome->account.createdAtMs, expires});
    // Expired rows are cleaned up as a side effect of device logins; there is no timer for it
    // here.
    purgeSessionsNowAndThen(nowMs);
    return json{{"PlayFabId", outcome->account.playerId},
                {"SessionTicket", ticket},
                {"NewlyCreated", outcome->newlyCreated},
                {"SessionExpires", isoTime(expires)}};
}

// The platform account is the player's game-services account: its one-time code (GetServerAuthCode) opens a
// tournament session on that very account, so the player has one id, name and board row on every computer.
json Service::loginWithGoogleAccount(const json& request, const std::string& previousTicket) {
    checkTitle(request);
    const std::string code = requireString(request, "ServerAuthCode");
    // One error object serves both the format check and the store's refusal, so the client sees
    // the same answer for a malformed code and for a used one.
    const ApiError invalid(400, "InvalidServerAuthCode",
                           "The server auth code is unknown, used or expired; ask the game services for a new one.");
    // A code must be exactly 64 lowercase hex digits; anything else is refused before the old
    // session or the store is looked at.
    if (code.size() != 64 || code.find_first_not_of("0123456789abcdef") != std::string::npos) throw invalid;
    optionalBool(request, "CreateAccount", true); // an account always exists: accepted and ignored

    // The caller's previous session (a device login of this computer), if it sent one: that account is
    // linked to the code's. A ticket that no longer works is simply not linked.
    std::optional<std::int64_t> previous;
    if (!previousTicket.empty()) {
        try {
            // Only ApiError is swallowed, so an expired ticket does not stop the login, while
            // another kind of exception still ends it.
            previous = authenticate(previousTicket).accountId;
        } catch (const ApiError&) {
        }
    }
    const std::int64_t nowMs = now();
    const std::string ticket = toHex(randomBytes(32));
    const std::int64_t expires =
        nowMs + std::chrono::duration_cast<std::chrono::milliseconds>(options_.sessionLifetime).count();
    // The code, like the ticket, reaches the store only as a hash. With previous empty there is no
    // account to link.
    const auto login =
        store_.loginWithAuthCode(sha256Hex(code), sha256Hex(ticket), options_.titleId, nowMs, expires, previous);
    if (!login) throw invalid;
    const AccountRecord* account = &login->account;
    if (login->linked) {
        // Rows moved between accounts: no top list in memory may still show the old ones.
        std::lock_guard lock(boardsMutex_);
        // The whole cache goes, because moved rows may belong to more than one version. The new
        // generation also keeps out a list whose rows are being read at this moment.
        boards_.clear();
        ++boardGeneration_;
    }
    // This login never creates an account, so it is counted as not newly created, in line with the
    // reply.
    metrics_.recordLogin(false);
    rememberSession(sha256Hex(ticket), Identity{account->id, account->playerId, account->createdAtMs, expires});
    return json{{"PlayFabId", account->playerId},
                {"SessionTicket", ticket},
                {"NewlyCreated", false},
                {"SessionExpires", isoTime(expires)}};
}

json Service::getAccountInfo(const Identity& identity) {
    const AccountRecord account = accountOf(identity);
    json titleInfo = {{"Created", isoTime(account.createdAtMs)}};
    if (!account.displayName.empty()) titleInfo["DisplayName"] = account.displayName;
    return json{{"AccountInfo",
                 {{"PlayFabId", account.playerId},
                  {"Created", isoTime(account.createdAtMs)},
                  {"TitleInfo", titleInfo}}}};
}

// Normalizes the name, stores it and returns the stored form, which may differ from what was sent.
json Service::updateDisplayName(const Identity& identity, const json& request) {
    const std::string raw = requireString(request, "DisplayName");
    std::string whyNot;
    const auto name = normalizeDisplayName(raw, whyNot);
    if (!name) throw ApiError(400, "InvalidDisplayName", whyNot);
    // The write must come before the cache is cleared; the other way round, a reader could fetch
    // the old name after the clearing and cache it under the new generation.
    store_.setDisplayName(identity.accountId, *name);
    // Names appear in cached top lists.
    std::lock_guard lock(boardsMutex_);
    boards_.clear();
    ++boardGeneration_;
    return json{{"DisplayName", *name}};
}

std::optional<json> Service::executeCloudScript(const Identity& identity, const json& request,
                                               const Completion& later) {
    const std::string function = requireString(request, "FunctionName");
    const std::int64_t nowMs = now();
    // Read once and passed on, so a post keeps the tournament it arrived in, even if the next one
    // starts while its replay waits for the verifier.
    const std::int64_t version = calendar_.currentVersion(nowMs);
    // Copies the function name, because for a score post this wrapper runs after
    // executeCloudScript() has returned.
    auto reply = [function](json result) {
        return json{{"FunctionName", function}, {"Revision", 1}, {"FunctionResult", std::move(result)}};
    };
    if (function == "getSeed") {
        // Recorded before the seed is sent, so a player who holds the seed has a handout time for
        // postScore() to find.
        noteSeedHandout(identity, version, nowMs);
        // Sent as text, so a client that reads JSON numbers as doubles does not lose digits above
        // 2^53.
        return reply({{"seed", std::to_string(calendar_.seedFor(version))}});
    }
    if (function == "postScoreToDailyLeaderboard") {
        const json* parameter = field(request, "FunctionParameter");
        if (!parameter) throw invalidParams("FunctionParameter is required.");
        if (!parameter->is_object()) throw invalidParams("FunctionParameter must be an object.");
        // A queued post could never be answered without a completion, so this is treated as a
        // programming error and not as a bad request.
        if (!later) throw std::logic_error("a score post needs a completion");
        // Adds the function envelope to a late reply: the inner finish gives serialized data,
        // which is parsed, wrapped and serialized again. An ApiError from the inner finish passes
        // through unchanged.
        auto settled = postScore(identity, *parameter, version, [later, reply](Deferred finish) {
            later([finish = std::move(finish), reply] {
                return reply(json::parse(finish())).dump(-1, ' ', false, json::error_handler_t::replace);
            });
        });
        if (!settled) return std::nullopt;
        return reply(std::move(*settled));
    }
    throw ApiError(400, "UnknownFunction",
                   "There is no cloud function named \"" +
                       (function.size() <= 64 ? function : function.substr(0, 64) + "...") + "\".");
}

// Makes sure the handout is recorded while sparing the store repeated calls for the same player
// and version.
void Service::noteSeedHandout(const Identity& identity, std::int64_t version, std::int64_t nowMs) {
    constexpr std::size_t kMaxRemembered = 1'000'000;
    const auto key = std::make_pair(version, identity.accountId);
    {
        // Released before the store call, so a slow write does not hold up other players. Two
        // requests of one player may then both reach the store.
        std::lock_guard lock(handoutsMutex_);
        if (handedOut_.contains(key)) return;
    }
    // The first handout of the day is what counts; a later one (or one through another instance) keeps it.
    store_.recordSeedHandout(version, identity.accountId, nowMs);
    // Reached only if the store call did not throw, so a failed write is tried again at the next
    // getSeed. Pairs sort by version, which puts those of past tournaments at the front.
    std::lock_guard lock(handoutsMutex_);
    while (!handedOut_.empty() && handedOut_.begin()->first < version)
        handedOut_.erase(handedOut_.begin());
    // Forgetting the pairs costs only a repeated store call per player.
    if (handedOut_.size() >= kMaxRemembered) handedOut_.clear();
    handedOut_.insert(key);
}

// Checks the post and queues its replay. Returns data when the post is settled at once as
// unverified, nothing when later will be called, and throws for malformed input or a full queue.
std::optional<json> Service::postScore(const Identity& identity, const json& parameter, std::int64_t version,
                                       const Completion& later) {
    const json* score = field(parameter, "score");
    const std::string range = "from 1 to " + std::to_string(options_.maxScore);
    if (!score)
        throw ApiError(400, "InvalidScore", "FunctionParameter.score is required: an integer " + range + ".");
    std::int64_t value = 0;
    // False for text and for fractions, including 5.0, which the JSON library holds as a
    // floating-point number.
    bool valid = score->is_number_integer();
    // Compared as unsigned before the cast: 9223372036854775808 would turn negative as a signed
    // 64-bit value, but here it exceeds maxScore and is refused. Negative numbers take the signed
    // branch and fail the check against 1.
    if (valid && score->is_number_unsigned()) {
        valid = score->get<std::uint64_t>() <= static_cast<std::uint64_t>(options_.maxScore);
        value = valid ? static_cast<std::int64_t>(score->get<std::uint64_t>()) : 0;
    } else if (valid) {
        value = score->get<std::int64_t>();
    }
    if (!valid || value < 1 || value > options_.maxScore) {
        throw ApiError(400, "InvalidScore", "The score must be an integer " + range + ".");
    }

    const json* replayField = field(parameter, "replay");
    // A missing replay is handled by the unverified policy and may be kept; a replay that is
    // present but malformed is always an error. The score is already in range here, so no invalid
    // one is kept.
    if (!replayField) return unverified(identity, version, value, "the post carries no replay");
    if (!replayField->is_string())
        throw ApiError(400, "InvalidReplay", "FunctionParameter.replay must be the replay's bytes in base64.");
    RunRecord run;
    run.replayBase64 = replayField->get<std::string>();
    auto bytes = base64::decode(run.replayBase64);
    if (!bytes || bytes->empty())
        throw ApiError(400, "InvalidReplay", "FunctionParameter.replay is not base64 text of a replay.");
    // Hashed over the decoded bytes, so the hash depends on the run and not on how its base64 was
    // written. It must be taken before the bytes are moved into the job.
    run.replayHash = sha256Hex(*bytes);

    const auto handedAt = store_.seedHandedAt(version, identity.accountId);
    if (!handedAt) return unverified(identity, version, value, "today's seed was never handed to this player");
    if (!verifier_) return unverified(identity, version, value, "this server has no verifier");

    // The job takes the decoded bytes, while run keeps the base64 text and the hash for the store.
    VerifyRequest job{std::move(*bytes), value, calendar_.seedFor(version)};
    // The verifier's callback only hands on a closure; settleVerified() and its store writes run
    // where that closure is called. It holds this, so the service must outlive queued jobs, and
    // copies of the other values, as the request is gone by then.
    const bool queued = verifier_->submit(std::move(job), [this, identity, version, value, run = std::move(run),
                                                           handedAt = *handedAt, later](VerifyOutcome outcome) {
        later([this, identity, version, value, run, handedAt, outcome = std::move(outcome)] {
            return settleVerified(identity, version, value, run, handedAt, outcome)
                .dump(-1, ' ', false, json::error_handler_t::replace);
        });
    });
    // Nothing has been written for this post yet, so the client can send the same one again.
    if (!queued) {
        metrics_.recordVerification("busy");
        throw ApiError(429, "VerifierBusy",
                       "The server is checking many runs right now; send the post again in a moment.", 2);
    }
    return std::nullopt;
}

// Decides a checked post. Each comparison uses the version fixed when the post arrived, and the
// first mismatch gives the reason for the refusal.
json Service::settleVerified(const Identity& identity, std::int64_t version, std::int64_t score, const RunRecord& run,
                             std::int64_t handedAtMs, const VerifyOutcome& outcome) {
    // A failed check says nothing about the run, so it is answered with an error to retry and is
    // not kept as unverified.
    if (outcome.kind == VerifyOutcome::Kind::Failed) {
        metrics_.recordVerification("failed");
        throw ApiError(503, "ServiceUnavailable", "The server cannot check runs right now; retry later.", 5);
    }
    auto refuse = [&](const std::string& reason) {
        // Counted first, since unverified() throws when unverified posts are not kept.
        metrics_.recordVerification("refused");
        return unverified(identity, version, score, reason);
    };
    if (outcome.kind == VerifyOutcome::Kind::Refused) return refuse(outcome.reason);
    const std::int64_t seed = calendar_.seedFor(version);
    if (outcome.mode != "daily") return refuse("the replay is not of a daily tournament run");
    if (outcome.seed != seed) return refuse("the replay was not played with today's seed");
    if (outcome.score != score) return refuse("the replay does not give this score");
    if (!outcome.gameSeconds) return refuse("the verifier did not report the run's game time");
    const std::int64_t nowMs = now();
    // A run cannot last longer than the time its seed has been known. Handed out 600 s ago with a
    // margin of 60 s, a run of 660 s passes and one of 661 s is refused. Time spent in the
    // verifier's queue counts towards the allowance.
    const double since = static_cast<double>(nowMs - handedAtMs) / 1000.0;
    const double allowed = since + static_cast<double>(options_.handoutMargin.count());
    if (*outcome.gameSeconds > allowed) {
        char text[200];
        // Clocks of different instances can make since negative; the message shows 0 then, though
        // the comparison used the real value. snprintf cuts the text to fit the buffer.
        std::snprintf(text, sizeof text,
                      "the run lasts %.0f s of game time, longer than the %.0f s since this player was first "
                      "handed today's seed",
                      *outcome.gameSeconds, std::max(0.0, since));
        return refuse(text);
    }
    AccountRecord account;
    account.id = identity.accountId;
    account.playerId = identity.playerId;
    const PostOutcome posted = store_.postScore(version, account, score, nowMs, &run);
    // Known only after the store has compared the replay with earlier posts, so this refusal comes
    // last, before anything is counted as verified.
    if (posted.replayOfAnother) return refuse("this run was already posted by another player");
    metrics_.recordVerification("verified");
    metrics_.recordScorePost(posted.improved);
    // A post that improved nothing leaves the cached lists as they are.
    if (posted.improved) boardChanged(version, posted.best);
    // The score in the reply is posted.best, which need not be the score just sent.
    return json{{"Version", version},
                {"score", posted.best},
                {"improved", posted.improved},
                {"verified", true},
                {"ranked", true}};
}

// The common end of posts that cannot be ranked: an error by default, or with keepUnverified a
// record apart from the board and a reply that says why.
json Service::unverified(const Identity& identity, std::int64_t version, std::int64_t score,
                         const std::string& reason) {
    if (!options_.keepUnverified) throw ApiError(400, "ScoreNotVerified", "The score was not verified: " + reason + ".");
    store_.keepUnranked(version, identity.accountId, score, reason, now());
    // Asks for a single row around the player to report the score that stands on the board, or 0
    // when there is none.
    const auto own = store_.around(version, identity.accountId, 1);
    return json{{"Version", version},
                {"score", own.empty() ? 0 : own.front().score},
                {"improved", false},
                {"verified", false},
                {"ranked", false},
                {"reason", reason}};
}

json Service::getLeaderboardReplay(const json& request) {
    checkStatistic(request);
    const std::string playerId = requireString(request, "PlayFabId");
    const std::int64_t current = calendar_.currentVersion(now());
    const std::int64_t version = requestedVersion(request, current);
    // An id longer than 64 characters is not looked up and gets the same 404 as an unknown player.
    const auto found = playerId.size() <= 64 ? store_.replayOf(version, playerId) : std::nullopt;
    if (!found) {
        throw ApiError(404, "ReplayNotFound",
                       "That player has no ranked score with a replay in this tournament.");
    }
    return json{{"PlayFabId", found->playerId},
                {"Version", version},
                {"StatValue", found->score},
                {"Replay", found->replayBase64}};
}

void Service::checkStatistic(const json& request) const {
    const std::string name = requireString(request, "StatisticName");
    if (name != options_.statisticName) {
        throw ApiError(400, "StatisticNotFound", "The only statistic is \"" + options_.statisticName + "\".");
    }
}

// Accepts 0 to 2147483647 and does not compare with the current version, so callers must cope with
// past and future ones.
std::int64_t Service::requestedVersion(const json& request, std::int64_t current) const {
    const auto version = optionalInteger(request, "Version", 0, std::numeric_limits<std::int32_t>::max());
    return version ? *version : current;
}

json Service::boardReply(const std::vector<BoardRow>& rows, std::int64_t version,
                         std::int64_t current) const {
    // Starts as an array, so an empty board is sent as [] and not as null.
    json list = json::array();
    for (const auto& row : rows)
        list.push_back(rowJson(row));
    json reply = {{"Leaderboard", std::move(list)}, {"Version", version}};
    // With version 20 current, a reply for 20 carries the start of 21, while one for 19 is over
    // and has no NextReset.
    if (version >= current) reply["NextReset"] = isoTime(TournamentCalendar::startOf(version + 1));
    return reply;
}

// Serves the top rows from memory or reads and caches them. The lock is released during the store
// read, so several requests may miss together and each read the rows.
std::string Service::getLeaderboard(const json& request) {
    checkStatistic(request);
    const auto count =
        optionalInteger(request, "MaxResultsCount", 1, kMaxResultsCap, true).value_or(kDefaultResultsCount);
    const std::int64_t current = calendar_.currentVersion(now());
    const std::int64_t version = requestedVersion(request, current);

    // The top of the board is what every player reads; serve it from memory while it cannot have changed.
    // Only today's and yesterday's lists are kept, so reads of other versions or counts cannot grow it.
    const bool cacheable = options_.boardCacheTtl.count() > 0 && version <= current && version >= current - 1;
    // The count is the one after defaulting, so a request without MaxResultsCount shares its list
    // with one that asks for 10.
    const auto key = std::make_pair(version, count);
    std::uint64_t generation = 0;
    if (cacheable) {
        std::lock_guard lock(boardsMutex_);
        const auto found = boards_.find(key);
        // A list built under an earlier current version is not used even when it is fresh, because
        // its NextReset would be out of date.
        if (found != boards_.end() && found->second.current == current &&
            std::chrono::steady_clock::now() - found->second.built < options_.boardCacheTtl) {
            return *found->second.text;
        }
        // Must be read before the rows are; taken afterwards, it would miss a post that landed
        // during the read.
        generation = boardGeneration_;
    }
    const auto rows = store_.top(version, static_cast<int>(count));
    auto text = std::make_shared<const std::string>(
        boardReply(rows, version, current).dump(-1, ' ', false, json::error_handler_t::replace));
    if (cacheable) {
        std::lock_guard lock(boardsMutex_);
        // A post that landed while the rows were read may not be in them: keep such a list out of the cache.
        if (generation == boardGeneration_) {
            // Finished days and stale lists go first; if that is not enough, the oldest list.
            if (boards_.size() >= kMaxCachedBoards && !boards_.contains(key)) {
                const auto now = std::chrono::steady_clock::now();
                std::erase_if(boards_, [&](const auto& entry) {
                    return entry.first.first < current - 1 || now - entry.second.built >= options_.boardCacheTtl;
                });
                if (boards_.size() >= kMaxCachedBoards) {
                    // A linear scan is enough here, as the map holds at most kMaxCachedBoards
                    // lists.
                    auto oldest = boards_.begin();
                    for (auto it = boards_.begin(); it != boards_.end(); ++it) {
                        if (it->second.built < oldest->second.built) oldest = it;
                    }
                    boards_.erase(oldest);
                }
            }
            // The last score and the full flag are what boardChanged() needs to tell whether a
            // post can enter. An empty list is never full, since count is at least 1, so its 0 is
            // not relied on.
            boards_[key] = CachedBoard{text, std::chrono::steady_clock::now(), current,
                                       rows.empty() ? 0 : rows.back().score,
                                       static_cast<std::int64_t>(rows.size()) == count};
        }
    }
    return *text;
}

// Read from the store each time, as the rows depend on the player asking.
json Service::getLeaderboardAroundPlayer(const Identity& identity, const json& request) {
    checkStatistic(request);
    const auto count =
        optionalInteger(request, "MaxResultsCount", 1, kMaxResultsCap, true).value_or(kDefaultResultsCount);
    const std::int64_t current = calendar_.currentVersion(now());
    const std::int64_t version = requestedVersion(request, current);
    return boardReply(store_.around(version, identity.accountId, static_cast<int>(count)), version, current);
}

// Counts lists past their lifetime too, as they stay until replaced, evicted or dropped by a
// change.
std::size_t Service::cachedBoards() {
    std::lock_guard lock(boardsMutex_);
    return boards_.size();
}

// Runs at most one purge per interval in this instance. lastPurgeMs_ starts at 0, so the first
// device login after a start triggers one.
void Service::purgeSessionsNowAndThen(std::int64_t nowMs) {
    std::int64_t last = lastPurgeMs_.load();
    const auto interval =
        std::chrono::duration_cast<std::chrono::milliseconds>(options_.sessionPurgeInterval).count();
    // Of several logins that find the interval over, the exchange lets one through and the others
    // return. The time is set before the purge, so a purge that throws is not tried again until
    // the next interval.
    if (nowMs - last < interval || !lastPurgeMs_.compare_exchange_strong(last, nowMs)) return;
    store_.purgeExpiredSessions(nowMs);
}

} // namespace hoplark::server
