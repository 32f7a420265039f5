// The worker behind HttpBackendClient: one thread, one keep-alive connection, calls in order. Replies
// are parsed on the worker so that the game thread only runs the callbacks.
#include "platform/desktop/backend/HttpBackendClient.h"

#include "engine/log/Log.h"

#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>

#include <httplib.h>

namespace hoplark::backend {
namespace {

using nlohmann::json;
constexpr const char* kTag = "BACKEND";

std::string stringField(const json& object, const char* name) {
    const auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// An integer field the game keeps as an int: a value outside that range (a score past 2^31 - 1, say) is a
// reply the game cannot show and is refused, never wrapped into another number.
int intField(const json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_number_integer())
        throw json::other_error::create(501, std::string("missing ") + name, nullptr);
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
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80)
        --cut;
    text.resize(cut);
    return text;
}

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
    if (version) body["Version"] = *version;
    return body;
}

// Splits "http://host:port/prefix" into what httplib connects to and the path prefix.
std::pair<std::string, std::string> splitAddress(const std::string& address) {
    const auto scheme = address.find("://");
    const auto hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    const auto slash = address.find('/', hostStart);
    std::string base = slash == std::string::npos ? address : address.substr(0, slash);
    std::string prefix = slash == std::string::npos ? std::string() : address.substr(slash);
    while (!prefix.empty() && prefix.back() == '/')
        prefix.pop_back();
    if (scheme == std::string::npos) base = "http://" + base;
    return {base, prefix};
}

} // namespace

std::string BackendError::GenerateErrorReport() const {
    // The code and the message may be the server's text: escaped and cut, so that a hostile server can
    // neither forge log lines nor flood the log.
    std::string report = (call.empty() ? std::string("Backend call") : call) + " failed: " +
                         engine::log::outsideText(error, kMaxErrorCodeBytes);
    report += httpStatus > 0 ? " (HTTP " + std::to_string(httpStatus) + ")" : std::string(" (no reply)");
    if (!errorMessage.empty()) report += ": " + engine::log::outsideText(errorMessage, 200);
    return report;
}

struct HttpBackendClient::Worker {
    struct Job {
        std::string call;
        json body;
        bool needsTicket = true;
        bool isLogin = false;
        // Runs on the worker with the reply's data and returns what the game thread runs; throws
        // json::exception for a reply that lacks what the result needs.
        std::function<std::function<void()>(const json&)> onData;
        ErrorCallback onError;
    };

    // What the posted callbacks may touch after the client is gone.
    struct Shared {
        std::atomic<bool> alive{true};
        std::atomic<bool> loggedIn{false};
    };

    Worker(const BackendSettings& settings, engine::Dispatcher& dispatcher)
        : dispatcher(dispatcher), settings(settings), shared(std::make_shared<Shared>()) {
        auto [base, prefix] = splitAddress(settings.serverAddress);
        pathPrefix = prefix;
        http = std::make_unique<httplib::Client>(base);
        http->set_keep_alive(true);
        http->set_tcp_nodelay(true);
        const auto connect = settings.connectTimeout.count();
        const auto io = settings.requestTimeout.count();
        http->set_connection_timeout(connect / 1000, (connect % 1000) * 1000);
        http->set_read_timeout(io / 1000, (io % 1000) * 1000);
        http->set_write_timeout(io / 1000, (io % 1000) * 1000);
        thread = std::thread([this] { loop(); });
        watchdog = std::thread([this] { watch(); });
    }

    ~Worker() {
        shared->alive.store(false);
        {
            std::lock_guard lock(mutex);
            stopping = true;
            queue.clear();
        }
        wake.notify_all();
        // A call may be between its stop check and its first byte; keep aborting until the thread ends.
        while (!finished.load()) {
            http->stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        thread.join();
        {
            std::lock_guard lock(watchMutex);
            watchQuit = true;
        }
        watchWake.notify_all();
        watchdog.join();
    }

    void enqueue(Job job) {
        {
            std::lock_guard lock(mutex);
            if (stopping) return;
            queue.push_back(std::move(job));
        }
        wake.notify_one();
    }

    void loop() {
        while (true) {
            Job job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || !queue.empty(); });
                if (stopping) break;
                job = std::move(queue.front());
                queue.pop_front();
            }
            run(job);
        }
        finished.store(true);
    }

    // The whole reply (status line, headers and body) must be in by the call's deadline. The client's own
    // timeouts are per read, so a server that trickles its status line a byte at a time would hold the call
    // for ever; the watchdog aborts the connection of a call still running at its deadline instead.
    void watch() {
        std::unique_lock lock(watchMutex);
        while (!watchQuit) {
            if (!callDeadline) {
                watchWake.wait(lock);
                continue;
            }
            if (std::chrono::steady_clock::now() < *callDeadline) {
                watchWake.wait_until(lock, *callDeadline);
                continue;
            }
            // A stop may come before the call's socket exists: keep stopping until the worker takes note.
            callExpired = true;
            lock.unlock();
            http->stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            lock.lock();
        }
    }

    void armDeadline(std::chrono::steady_clock::time_point deadline) {
        {
            std::lock_guard lock(watchMutex);
            callDeadline = deadline;
            callExpired = false;
        }
        watchWake.notify_all();
    }

    // Returns whether the watchdog had to abort the call.
    bool disarmDeadline() {
        std::lock_guard lock(watchMutex);
        callDeadline.reset();
        return callExpired;
    }

    void deliver(std::function<void()> work) {
        dispatcher.post([shared = shared, work = std::move(work)] {
            if (shared->alive.load()) work();
        });
    }

    void fail(const Job& job, int status, std::string error, std::string message) {
        BackendError e{job.call, status, std::move(error), std::move(message)};
        engine::log::debug(kTag, "{}", e.GenerateErrorReport());
        if (!job.onError) return;
        deliver([onError = job.onError, e = std::move(e)] { onError(e); });
    }

    void run(const Job& job) {
        if (job.needsTicket && ticket.empty()) {
            fail(job, 0, "NotLoggedIn", "Log in before making this call.");
            return;
        }
        httplib::Request request;
        request.method = "POST";
        request.path = pathPrefix + "/Client/" + job.call;
        request.headers = {{"User-Agent", "hoplark-backend-client"}, {"Content-Type", "application/json"}};
        if (job.needsTicket) request.headers.emplace("X-Authorization", ticket);
        request.body = job.body.dump();
        // The reply is read into a bounded buffer, and no later than the request timeout after the call
        // went out: a server that trickles its reply byte by byte never holds the calls behind it.
        const auto started = std::chrono::steady_clock::now();
        std::string body;
        bool tooLarge = false;
        bool tooLate = false;
        request.content_receiver = [&](const char* data, std::size_t length, std::uint64_t, std::uint64_t) {
            if (body.size() + length > settings.maxReplyBytes) {
                tooLarge = true;
                return false;
            }
            if (std::chrono::steady_clock::now() - started > settings.requestTimeout) {
                tooLate = true;
                return false;
            }
            body.append(data, length);
            return true;
        };
        armDeadline(started + settings.requestTimeout);
        const auto reply = http->send(request);
        const bool aborted = disarmDeadline();
        const auto elapsed = std::chrono::steady_clock::now() - started;
        if (stopping) return;
        if (tooLarge) {
            fail(job, 0, "InvalidReply",
                 "The server's reply is larger than " + std::to_string(settings.maxReplyBytes) + " bytes.");
            return;
        }
        if (!reply) {
            const auto error = reply.error();
            tooLate = tooLate || aborted;
            const bool timedOut = tooLate || error == httplib::Error::ConnectionTimeout ||
                                  (error == httplib::Error::Read && elapsed >= settings.requestTimeout);
            fail(job, 0, timedOut ? "Timeout" : "ConnectionError",
                 "No reply from " + settings.serverAddress + ": " +
                     (tooLate ? std::string("the reply was still arriving at the request timeout")
                              : httplib::to_string(error)));
            return;
        }
        engine::log::debug(kTag, "{} answered {} in {} ms", job.call, reply->status,
                           std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
        const json envelope = json::parse(body, nullptr, false);
        if (!envelope.is_object()) {
            fail(job, reply->status, "InvalidReply", "The server's reply is not a JSON object.");
            return;
        }
        if (reply->status != 200) {
            const std::string error = stringField(envelope, "error");
            if (reply->status == 401 && job.needsTicket) {
                // The session is over (expired or revoked): the game has to log in again.
                ticket.clear();
                deliver([shared = shared] { shared->loggedIn.store(false); });
            }
            fail(job, reply->status, error.empty() ? "HttpError" : bounded(error, kMaxErrorCodeBytes),
                 bounded(stringField(envelope, "errorMessage"), kMaxErrorMessageBytes));
            return;
        }
        const auto data = envelope.find("data");
        if (data == envelope.end() || !data->is_object()) {
            fail(job, reply->status, "InvalidReply", "The server's reply has no data.");
            return;
        }
        std::function<void()> onGameThread;
        try {
            onGameThread = job.onData(*data);
        } catch (const json::exception&) {
            fail(job, reply->status, "InvalidReply", "The server's reply lacks fields of " + job.call + ".");
            return;
        }
        if (job.isLogin) {
            const std::string newTicket = stringField(*data, "SessionTicket");
            if (newTicket.empty()) {
                fail(job, reply->status, "InvalidReply", "The login reply has no session ticket.");
                return;
            }
            ticket = newTicket;
            deliver([shared = shared, onGameThread = std::move(onGameThread)] {
                shared->loggedIn.store(true);
                if (onGameThread) onGameThread();
            });
            return;
        }
        if (onGameThread) deliver(std::move(onGameThread));
    }

    engine::Dispatcher& dispatcher;
    BackendSettings settings;
    std::shared_ptr<Shared> shared;
    std::string pathPrefix;
    std::unique_ptr<httplib::Client> http;
    std::string ticket; // worker thread only

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> queue;
    bool stopping = false;
    std::atomic<bool> finished{false};
    std::thread thread;

    std::mutex watchMutex;
    std::condition_variable watchWake;
    std::optional<std::chrono::steady_clock::time_point> callDeadline;
    bool callExpired = false;
    bool watchQuit = false;
    std::thread watchdog;
};

namespace {

// Builds the worker-side parser that turns reply data into a game-thread call of `onSuccess`.
template <typename Result, typename Parse>
std::function<std::function<void()>(const json&)> resultOf(ResultCallback<Result> onSuccess, Parse parse) {
    return [onSuccess = std::move(onSuccess), parse](const json& data) -> std::function<void()> {
        Result result = parse(data);
        if (!onSuccess) return {};
        return [onSuccess, result = std::move(result)] { onSuccess(result); };
    };
}

LoginResult parseLogin(const json& data) {
    return LoginResult{data.at("PlayFabId").get<std::string>(), data.value("NewlyCreated", false)};
}

} // namespace

HttpBackendClient::HttpBackendClient(BackendSettings settings, engine::Dispatcher& dispatcher)
    : settings_(std::move(settings)), worker_(std::make_unique<Worker>(settings_, dispatcher)) {}

HttpBackendClient::~HttpBackendClient() = default;

bool HttpBackendClient::IsClientLoggedIn() const {
    return worker_->shared->loggedIn.load();
}

void HttpBackendClient::LoginWithAndroidDeviceID(const LoginWithAndroidDeviceIDRequest& request,
                                                 ResultCallback<LoginResult> onSuccess,
                                                 ErrorCallback onError) {
    json body = {{"TitleId", request.TitleId.empty() ? settings_.titleId : request.TitleId},
                 {"AndroidDeviceId", request.AndroidDeviceId},
                 {"CreateAccount", request.CreateAccount}};
    worker_->enqueue({"LoginWithAndroidDeviceID", std::move(body), false, true,
                      resultOf<LoginResult>(std::move(onSuccess), parseLogin), std::move(onError)});
}

void HttpBackendClient::LoginWithGoogleAccount(const LoginWithGoogleAccountRequest& request,
                                               ResultCallback<LoginResult> onSuccess, ErrorCallback onError) {
    json body = {{"TitleId", request.TitleId.empty() ? settings_.titleId : request.TitleId},
                 {"ServerAuthCode", request.ServerAuthCode},
                 {"CreateAccount", request.CreateAccount}};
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
    if (!request.FunctionParameter.is_null()) body["FunctionParameter"] = request.FunctionParameter;
    worker_->enqueue({"ExecuteCloudScript", std::move(body), true, false,
                      resultOf<ExecuteCloudScriptResult>(std::move(onSuccess),
                                                         [](const json& data) {
                                                             ExecuteCloudScriptResult r;
                                                             r.FunctionName =
                                                                 stringField(data, "FunctionName");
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
                 return GetLeaderboardAroundPlayerResult{parseRows(data), intField(data, "Version")};
             }),
         std::move(onError)});
}

} // namespace hoplark::backend
