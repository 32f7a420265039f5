// The calls of HttpBackendClient go out through a JsonCallQueue (one thread, one keep-alive connection,
// calls in order, bounded replies). Replies are parsed on the worker so that the game thread only runs the
// callbacks.
#include "platform/desktop/backend/HttpBackendClient.h"

#include "common/Base64.h"
#include "engine/log/Log.h"
#include "platform/desktop/backend/JsonCallQueue.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <cstdint>
#include <limits>

namespace hoplark::backend {
namespace {

using nlohmann::json;
constexpr const char* kTag = "BACKEND";

// A missing field and one of another type both read as empty text, so this suits optional fields
// and those the caller checks for emptiness.
std::string stringField(const json& object, const char* name) {
    const auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// An integer field the game keeps as an int: a value outside that range (a score past 2^31 - 1, say) is a
// reply the game cannot show and is refused, never wrapped into another number.
int intField(const json& object, const char* name) {
    // Throws a json exception for a missing field or a number with a fraction part, such as 5.0.
    // During parsing on the worker, finish catches it and reports InvalidReply.
    const auto it = object.find(name);
    if (it == object.end() || !it->is_number_integer())
        throw json::other_error::create(501, std::string("missing ") + name, nullptr);
    // Non-negative numbers are parsed as unsigned and have to be compared as such: a huge one read
    // as int64 would turn negative first. So 2147483647 passes and 2147483648 is refused, while -1
    // takes the signed branch.
    const bool fits = it->is_number_unsigned()
                          ? it->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())
                          : it->get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                                it->get<std::int64_t>() <= std::numeric_limits<int>::max();
    if (!fits) throw json::out_of_range::create(406, std::string(name) + " is out of range", nullptr);
    return static_cast<int>(it->get<std::int64_t>());
}

// The server's own words are kept to a sane length (cut at a character boundary); the log escapes them.
constexpr std::size_t kMaxErrorCodeBytes = 64;
constexpr std::size_t kMaxErrorMessageBytes = 512;

std::string bounded(std::string text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t cut = maxBytes;
    // UTF-8 continuation bytes have the form 10xxxxxx. If a two-byte character fills bytes 63 and
    // 64 and the limit is 64, text[64] is such a byte, cut steps back to 63, and the whole
    // character goes. The early return guarantees that text[cut] exists.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80)
        --cut;
    text.resize(cut);
    return text;
}

// All or nothing: one malformed row throws and the whole reply is refused, so the game is not
// shown a board with gaps. Within a row the two texts may be missing, but score and position may
// not. An empty list is valid.
std::vector<PlayerLeaderboardEntry> parseRows(const json& data) {
    std::vector<PlayerLeaderboardEntry> rows;
    const auto& list = data.at("Leaderboard");
    if (!list.is_array()) throw json::type_error::create(302, "Leaderboard is not a list", nullptr);
    for (const auto& row : list) {
        if (!row.is_object())
            throw json::type_error::create(302, "a leaderboard row is not an object", nullptr);
        rows.push_back(PlayerLeaderboardEntry{stringField(row, "PlayFabId"), stringField(row, "DisplayName"),
                                              intField(row, "StatValue"), intField(row, "Position")});
    }
    return rows;
}

json boardRequest(const std::string& statistic, int count, const std::optional<int>& version) {
    json body = {{"StatisticName", statistic}, {"MaxResultsCount", count}};
    // Left out entirely when there is no version, which tells the server to use the tournament in
    // force.
    if (version) body["Version"] = *version;
    return body;
}

} // namespace

nlohmann::json DailyScoreParameter(int score, const std::string& replayBytes) {
    json parameter = {{"score", score}};
    // An empty replay leaves the key out; it is not sent as an empty string.
    if (!replayBytes.empty()) parameter["replay"] = base64::encode(replayBytes);
    return parameter;
}

std::string BackendError::GenerateErrorReport() const {
    // The code and the message may be the server's text: escaped and cut, so that a hostile server can
    // neither forge log lines nor flood the log.
    std::string report = (call.empty() ? std::string("Backend call") : call) + " failed: " +
                         engine::log::outsideText(error, kMaxErrorCodeBytes);
    // Status 0 marks a call that got no reply, for instance "GetLeaderboard failed: Timeout (no
    // reply)".
    report += httpStatus > 0 ? " (HTTP " + std::to_string(httpStatus) + ")" : std::string(" (no reply)");
    if (!errorMessage.empty()) report += ": " + engine::log::outsideText(errorMessage, 200);
    return report;
}

// Joins the two threads involved. Calls come in on the game thread and wait in the queue; prepare
// and finish run on the queue's thread, where the session ticket lives; results go back through
// deliver to the dispatcher. The ticket therefore needs no lock, and what both threads read, the
// flags in Shared, is atomic.
struct HttpBackendClient::Worker {
    // One call from request to result. The methods below fill it by position, so a new field
    // belongs after the existing ones or the initializers shift.
    struct Job {
        std::string call;
        json body;
        // When true, the call fails with NotLoggedIn before it is sent if no ticket is held, and a
        // 401 reply ends the session.
        bool needsTicket = true;
        // When true, a good reply must also carry a session ticket, which finish stores.
        bool isLogin = false;
        // Runs on the worker with the reply's data and returns what the game thread runs; throws
        // json::exception for a reply that lacks what the result needs.
        std::function<std::function<void()>(const json&)> onData;
        ErrorCallback onError;
        int attempt = 0; // sendings so far that the server's busy verifiers sent back
    };

    // What the posted callbacks may touch after the client is gone.
    struct Shared {
        // Cleared when the client is destroyed. Callbacks still waiting in the dispatcher then do
        // nothing, and the pause before a repeated score post ends early.
        std::atomic<bool> alive{true};
        std::atomic<bool> loggedIn{false};
    };

    // Filled by position: address, two timeouts, reply limit, and the client name.
    static JsonCallSettings callSettings(const BackendSettings& s) {
        return {s.serverAddress, s.connectTimeout, s.requestTimeout, s.maxReplyBytes, "hoplark-backend-client"};
    }

    Worker(const BackendSettings& settings, engine::Dispatcher& dispatcher)
        : dispatcher(dispatcher), settings(settings), shared(std::make_shared<Shared>()),
          calls(callSettings(settings)) {}

    // Runs before the members are destroyed, so a finish that is pausing for busy verifiers sees
    // the flag and returns, and the queue's own shutdown does not have to sit out that pause.
    ~Worker() { shared->alive.store(false); }

    void enqueue(Job job) {
        // The two callbacks below share the one job, and std::function requires them to be
        // copyable.
        auto j = std::make_shared<Job>(std::move(job));
        JsonCallQueue::Call call;
        call.name = j->call;
        call.path = "/Client/" + j->call;
        // Copied and not moved, because finish needs the body again if it repeats the call.
        call.body = j->body;
        // The ticket is looked up when the call's turn comes, not when it is queued. A
        // GetLeaderboard queued right behind a login thus uses the ticket that login brought,
        // without the game waiting in between.
        call.prepare = [this, j](std::vector<std::pair<std::string, std::string>>& headers) {
            if (!j->needsTicket) {
                // A platform-account login carries this computer's device session, if there is one, so that
                // the server links that account to the platform account (one name and board row).
                if (j->call == "LoginWithGoogleAccount" && !ticket.empty())
                    headers.emplace_back("X-Authorization", ticket);
                return true;
            }
            if (ticket.empty()) {
                // Nothing is sent; the caller learns of it through its error callback, with status
                // 0.
                fail(*j, 0, "NotLoggedIn", "Log in before making this call.");
                return false;
            }
            headers.emplace_back("X-Authorization", ticket);
            return true;
        };
        call.done = [this, j](const JsonReply& reply) { finish(*j, reply); };
        calls.enqueue(std::move(call));
    }

    void deliver(std::function<void()> work) {
        // Captures a copy of the shared pointer and not the Worker, which may be gone by the time
        // this runs. Testing alive and then running the callback holds together as long as the
        // client is destroyed on the game thread.
        dispatcher.post([shared = shared, work = std::move(work)] {
            if (shared->alive.load()) work();
        });
    }

    void fail(const Job& job, int status, std::string error, std::string message) {
        // Built before the check for a callback, so that a failure is logged at debug level even
        // if nobody listens for it.
        BackendError e{job.call, status, std::move(error), std::move(message)};
        engine::log::debug(kTag, "{}", e.GenerateErrorReport());
        if (!job.onError) return;
        deliver([onError = job.onError, e = std::move(e)] { onError(e); });
    }

    // Decides what a finished call means, in this order: no usable answer, an error status, a 200
    // without data, data the parser rejects, and success. A path ends in one failure report, one
    // success, a repeated sending, or silence when the client is gone.
    void finish(const Job& job, const JsonReply& reply) {
        if (!reply.answered()) {
            fail(job, reply.status, reply.failure, reply.failureMessage);
            return;
        }
        const json& envelope = reply.envelope;
        if (reply.status != 200) {
            const std::string error = stringField(envelope, "error");
            // With busyRetries at 3, the sendings with attempt 0, 1 and 2 are repeated and the
            // fourth is reported as a failure. Other errors are not repeated.
            if (reply.status == 429 && error == "VerifierBusy" && job.attempt < settings.busyRetries) {
                // A score post the server cannot check yet: sent again after its Retry-After (at most
                // 5 s), while the client lives.
                const int wait = reply.retryAfter.empty() ? 2 : std::clamp(std::atoi(reply.retryAfter.c_str()), 1, 5);
                engine::log::debug(kTag, "{}: the server's verifiers are busy; sending again in {} s", job.call, wait);
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(wait);
                // Sleeps in 50 ms steps to notice the end of the client. This is the queue's
                // thread, so calls queued later wait as well.
                while (shared->alive.load() && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (!shared->alive.load()) return;
                // The job is shared and const here, so the repeat works on a copy with its own
                // count.
                Job again = job;
                ++again.attempt;
                enqueue(std::move(again));
                return;
            }
            if (reply.status == 401 && job.needsTicket) {
                // The session is over (expired or revoked): the game has to log in again.
                ticket.clear();
                deliver([shared = shared] { shared->loggedIn.store(false); });
            }
            // A reply without an error code still needs a name the game can test, hence
            // "HttpError".
            fail(job, reply.status, error.empty() ? "HttpError" : bounded(error, kMaxErrorCodeBytes),
                 bounded(stringField(envelope, "errorMessage"), kMaxErrorMessageBytes));
            return;
        }
        const auto data = envelope.find("data");
        if (data == envelope.end() || !data->is_object()) {
            fail(job, reply.status, "InvalidReply", "The server's reply has no data.");
            return;
        }
        std::function<void()> onGameThread;
        try {
            // The parser runs here, on the worker, and returns the work left for the game thread.
            // It has to signal a bad reply with a json exception, the one type caught below.
            onGameThread = job.onData(*data);
        } catch (const json::exception&) {
            fail(job, reply.status, "InvalidReply", "The server's reply lacks fields of " + job.call + ".");
            return;
        }
        if (job.isLogin) {
            // Checked after the result was parsed but before anything is delivered, so a login
            // without a ticket gives an error and no success callback.
            const std::string newTicket = stringField(*data, "SessionTicket");
            if (newTicket.empty()) {
                fail(job, reply.status, "InvalidReply", "The login reply has no session ticket.");
                return;
            }
            // Stored straight away for the calls next in the queue, while the game sees the login
            // only when the posted work runs.
            ticket = newTicket;
            // Posted even when the game gave no success callback, because the logged-in flag has
            // to be set. It is set first, so the callback already finds IsClientLoggedIn true.
            deliver([shared = shared, onGameThread = std::move(onGameThread)] {
                shared->loggedIn.store(true);
                if (onGameThread) onGameThread();
            });
            return;
        }
        // Empty when the caller gave no success callback; there is then nothing to run.
        if (onGameThread) deliver(std::move(onGameThread));
    }

    engine::Dispatcher& dispatcher;
    BackendSettings settings;
    std::shared_ptr<Shared> shared;
    std::string ticket; // worker thread only
    // Last: destroyed first, so that no call is still running when the rest goes.
    JsonCallQueue calls;
};

namespace {

// Builds the worker-side parser that turns reply data into a game-thread call of `onSuccess`.
template <typename Result, typename Parse>
std::function<std::function<void()>(const json&)> resultOf(ResultCallback<Result> onSuccess, Parse parse) {
    return [onSuccess = std::move(onSuccess), parse](const json& data) -> std::function<void()> {
        // The reply is parsed even without a success callback, so that a malformed one still
        // reaches onError.
        Result result = parse(data);
        if (!onSuccess) return {};
        // The result moves into the closure, which owns it until the game thread has run it; the
        // callback gets a reference valid for its own duration.
        return [onSuccess, result = std::move(result)] { onSuccess(result); };
    };
}

LoginResult parseLogin(const json& data) {
    // The id is required and its absence throws. A missing NewlyCreated counts as false.
    return LoginResult{data.at("PlayFabId").get<std::string>(), data.value("NewlyCreated", false)};
}

} // namespace

// The worker is built from settings_ because the parameter has been moved from by then; settings_
// must therefore stay declared before worker_.
HttpBackendClient::HttpBackendClient(BackendSettings settings, engine::Dispatcher& dispatcher)
    : settings_(std::move(settings)), worker_(std::make_unique<Worker>(settings_, dispatcher)) {}

// Placed in this file because Worker is complete only here.
HttpBackendClient::~HttpBackendClient() = default;

bool HttpBackendClient::IsClientLoggedIn() const {
    // An atomic read. The flag changes in work delivered to the game thread, so it does not flip
    // in the middle of a callback there.
    return worker_->shared->loggedIn.load();
}

void HttpBackendClient::LoginWithAndroidDeviceID(const LoginWithAndroidDeviceIDRequest& request,
                                                 ResultCallback<LoginResult> onSuccess,
                                                 ErrorCallback onError) {
    // An empty title id in the request falls back to the configured one.
    json body = {{"TitleId", request.TitleId.empty() ? settings_.titleId : request.TitleId},
                 {"AndroidDeviceId", request.AndroidDeviceId},
                 {"CreateAccount", request.CreateAccount}};
    // In order: call name, body, needsTicket, isLogin, parser, error callback; attempt keeps its
    // 0. The name doubles as the last part of the URL path, here
    // "/Client/LoginWithAndroidDeviceID".
    worker_->enqueue({"LoginWithAndroidDeviceID", std::move(body), false, true,
                      resultOf<LoginResult>(std::move(onSuccess), parseLogin), std::move(onError)});
}

void HttpBackendClient::LoginWithGoogleAccount(const LoginWithGoogleAccountRequest& request,
                                               ResultCallback<LoginResult> onSuccess, ErrorCallback onError) {
    json body = {{"TitleId", request.TitleId.empty() ? settings_.titleId : request.TitleId},
                 {"ServerAuthCode", request.ServerAuthCode},
                 {"CreateAccount", request.CreateAccount}};
    // prepare compares this name to decide whether to attach the device session, so the two
    // strings have to stay equal.
    worker_->enqueue({"LoginWithGoogleAccount", std::move(body), false, true,
                      resultOf<LoginResult>(std::move(onSuccess), parseLogin), std::move(onError)});
}

void HttpBackendClient::GetAccountInfo(const GetAccountInfoRequest&,
                                       ResultCallback<GetAccountInfoResult> onSuccess,
                                       ErrorCallback onError) {
    worker_->enqueue({"GetAccountInfo", json::object(), true, false,
                      resultOf<GetAccountInfoResult>(
                          std::move(onSuccess),
                          [](const json& data) {
                              // AccountInfo and the id inside it are required. TitleInfo may be
                              // missing, and the display name is then empty, as for a player who
                              // has not chosen one.
                              const auto& info = data.at("AccountInfo");
                              GetAccountInfoResult r;
                              r.AccountInfo.PlayFabId = info.at("PlayFabId").get<std::string>();
                              if (const auto t = info.find("TitleInfo"); t != info.end() && t->is_object()) {
                                  r.AccountInfo.TitleInfo.DisplayName = stringField(*t, "DisplayName");
                              }
                              return r;
                          }),
                      std::move(onError)});
}

void HttpBackendClient::UpdateUserTitleDisplayName(const UpdateUserTitleDisplayNameRequest& request,
                                                   ResultCallback<UpdateUserTitleDisplayNameResult> onSuccess,
                                                   ErrorCallback onError) {
    worker_->enqueue(
        {"UpdateUserTitleDisplayName", json{{"DisplayName", request.DisplayName}}, true, false,
         resultOf<UpdateUserTitleDisplayNameResult>(std::move(onSuccess),
                                                    [](const json& data) {
                                                        // Returns the name from the reply and not the one
                                                        // sent, since the server may have trimmed it; a
                                                        // reply without it is refused.
                                                        return UpdateUserTitleDisplayNameResult{
                                                            data.at("DisplayName").get<std::string>()};
                                                    }),
         std::move(onError)});
}

void HttpBackendClient::ExecuteCloudScript(const ExecuteCloudScriptRequest& request,
                                           ResultCallback<ExecuteCloudScriptResult> onSuccess,
                                           ErrorCallback onError) {
    json body = {{"FunctionName", request.FunctionName},
                 {"RevisionSelection", request.RevisionSelection},
                 {"GeneratePlayStreamEvent", request.GeneratePlayStreamEvent}};
    // A null parameter is left out of the body, so the function sees no parameter and not a null
    // one.
    if (!request.FunctionParameter.is_null()) body["FunctionParameter"] = request.FunctionParameter;
    worker_->enqueue({"ExecuteCloudScript", std::move(body), true, false,
                      resultOf<ExecuteCloudScriptResult>(std::move(onSuccess),
                                                         [](const json& data) {
                                                             ExecuteCloudScriptResult r;
                                                             r.FunctionName =
                                                                 stringField(data, "FunctionName");
                                                             // A function that returned nothing may lack this
                                                             // field; the result is then null, and the call still
                                                             // counts as a success.
                                                             r.FunctionResult =
                                                                 data.value("FunctionResult", json());
                                                             return r;
                                                         }),
                      std::move(onError)});
}

void HttpBackendClient::GetLeaderboard(const GetLeaderboardRequest& request,
                                       ResultCallback<GetLeaderboardResult> onSuccess,
                                       ErrorCallback onError) {
    worker_->enqueue({"GetLeaderboard",
                      boardRequest(request.StatisticName, request.MaxResultsCount, request.Version), true,
                      false,
                      resultOf<GetLeaderboardResult>(
                          std::move(onSuccess),
                          [](const json& data) {
                              // Version is required here even if the request named one, because it
                              // tells the caller which tournament the rows belong to.
                              return GetLeaderboardResult{parseRows(data), intField(data, "Version")};
                          }),
                      std::move(onError)});
}

void HttpBackendClient::GetLeaderboardAroundPlayer(const GetLeaderboardAroundPlayerRequest& request,
                                                   ResultCallback<GetLeaderboardAroundPlayerResult> onSuccess,
                                                   ErrorCallback onError) {
    worker_->enqueue(
        {"GetLeaderboardAroundPlayer",
         boardRequest(request.StatisticName, request.MaxResultsCount, request.Version), true, false,
         resultOf<GetLeaderboardAroundPlayerResult>(
             std::move(onSuccess),
             [](const json& data) {
                 // A player without a score yields an empty list, which is a success and not an
                 // error.
                 return GetLeaderboardAroundPlayerResult{parseRows(data), intField(data, "Version")};
             }),
         std::move(onError)});
}

void HttpBackendClient::GetLeaderboardReplay(const GetLeaderboardReplayRequest& request,
                                             ResultCallback<GetLeaderboardReplayResult> onSuccess,
                                             ErrorCallback onError) {
    json body = {{"StatisticName", request.StatisticName}, {"PlayFabId", request.PlayFabId}};
    if (request.Version) body["Version"] = *request.Version;
    worker_->enqueue({"GetLeaderboardReplay", std::move(body), true, false,
                      resultOf<GetLeaderboardReplayResult>(
                          std::move(onSuccess),
                          [](const json& data) {
                              auto bytes = base64::decode(stringField(data, "Replay"));
                              // A missing Replay field reads as empty text and is refused here
                              // too, so the success callback does not receive an empty replay.
                              if (!bytes || bytes->empty())
                                  throw json::other_error::create(501, "Replay is not base64", nullptr);
                              return GetLeaderboardReplayResult{stringField(data, "PlayFabId"),
                                                                intField(data, "Version"), intField(data, "StatValue"),
                                                                std::move(*bytes)};
                          }),
                      std::move(onError)});
}

} // namespace hoplark::backend
