// Routing of the tournament server: the reply envelope, per-address rate limits, health, the access log
// and metrics. HttpServer reads and bounds the requests; Service answers the calls.
#include "server/Server.h"

#include "server/AccessLog.h"
#include "server/AddressRanges.h"
#include "server/BoardPage.h"
#include "server/ApiError.h"
#include "server/HttpServer.h"
#include "server/Migrations.h"
#include "server/PlayerServices.h"
#include "server/PlayerStore.h"
#include "server/RateLimiter.h"
#include "server/Service.h"
#include "server/Store.h"
#include "server/Tournament.h"
#include "server/WorkerPool.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <spdlog/spdlog.h>

namespace hoplark::server {

using HttpRespond = std::function<void(HttpResponse)>;
namespace {

using nlohmann::json;

// Gives the word for the "status" field of an error envelope. A code not listed falls back by
// class: 403 becomes "BadRequest" and 502 becomes "InternalServerError".
const char* reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "BadRequest";
    case 401:
        return "Unauthorized";
    case 404:
        return "NotFound";
    case 405:
        return "MethodNotAllowed";
    case 409:
        return "Conflict";
    case 413:
        return "PayloadTooLarge";
    case 414:
        return "UriTooLong";
    case 415:
        return "UnsupportedMediaType";
    case 429:
        return "TooManyRequests";
    case 431:
        return "RequestHeaderFieldsTooLarge";
    case 500:
        return "InternalServerError";
    case 501:
        return "NotImplemented";
    case 503:
        return "ServiceUnavailable";
    default:
        return status < 500 ? "BadRequest" : "InternalServerError";
    }
}

// Serialises the body compactly and forbids caching.
HttpResponse jsonReply(int status, const json& body) {
    HttpResponse res;
    res.status = status;
    res.headers.emplace_back("Cache-Control", "no-store");
    // Invalid UTF-8 is replaced instead of making dump() throw, so text taken from a request or an
    // exception message cannot stop the reply from being built.
    res.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
    return res;
}

// Builds the error envelope. `data` is JSON text, parsed so that it nests as a value and does not
// appear as a quoted string; it must be valid JSON, since json::parse throws otherwise. An empty
// `data` leaves the field out, and a `retryAfter` of 0 leaves the header out.
HttpResponse errorReply(int status, std::string_view code, std::string_view message, int retryAfter = 0,
                        const std::string& data = {}) {
    json body = {{"code", status}, {"status", reasonPhrase(status)}, {"error", code}, {"errorMessage", message}};
    if (!data.empty()) body["data"] = json::parse(data);
    HttpResponse res = jsonReply(status, body);
    if (retryAfter > 0) res.headers.emplace_back("Retry-After", std::to_string(retryAfter));
    return res;
}

// Paths go into logs and metric labels; unknown ones are cut short and cleaned so that a request cannot
// forge log lines or grow the number of metric series.
std::string routeLabel(const std::string& path) {
    // rfind(prefix, 0) looks at position 0 only, so it is a starts-with test. A known call keeps
    // its full path as its label, while all unknown names under the prefix share one label.
    static const std::string prefix = "/Client/";
    if (path.rfind(prefix, 0) == 0) {
        const std::string call = path.substr(prefix.size());
        return Service::isKnownCall(call) ? path : prefix + "unknown";
    }
    static const std::string services = "/Services/";
    if (path.rfind(services, 0) == 0) {
        const std::string call = path.substr(services.size());
        return PlayerServices::isKnownCall(call) ? path : services + "unknown";
    }
    // The match is exact: "/healthz/" with a trailing slash is labelled "other".
    if (path == "/" || path == "/isgdpr" || path == "/healthz" || path == "/metrics") return path;
    return "other";
}

// Keeps the first 80 bytes and turns spaces, control characters, quotes, backslashes and non-ASCII
// bytes into '?', so "/a b" becomes "/a?b". A longer input gets "..." appended, which makes the
// result at most 83 characters. The request method is cleaned with it too.
std::string printablePath(const std::string& path) {
    std::string out;
    for (const char c : path.substr(0, 80))
        out += (c >= 0x21 && c <= 0x7e && c != '"' && c != '\\') ? c : '?';
    if (path.size() > 80) out += "...";
    return out;
}

// What the access log shows of a path: the route when it is one, else the cleaned path.
std::string loggedPath(const std::string& path) {
    // The label is computed first because a recognised route is known text and can be logged
    // whole. The exchanged hook puts the route it receives through routeLabel again, so the longer
    // text made here stays out of the metric labels.
    const std::string route = routeLabel(path);
    return route == "other" || route == "/Client/unknown" || route == "/Services/unknown" ? printablePath(path)
                                                                                          : route;
}

} // namespace

// Owns the parts of one server and connects them. A request comes in through the HttpServer hooks,
// passes handleLater and handle, is dispatched by route, and ends in settleClientCall when it is a
// client or services call. Hooks, gauges and the health thread capture `this`, so the object must
// stay at one address; TournamentServer keeps it behind a unique_ptr for its whole life.
struct TournamentServer::Impl {
    explicit Impl(ServerConfig cfg)
        : config(std::move(cfg)), ipLimiter(config.ipRate, config.ipBurst),
          accountLimiter(config.accountRate, config.accountBurst) {
        // These checks come before the database is opened, so a configuration refused here leaves
        // the database untouched. playerServicesOptions makes two more checks, which run after the
        // migration.
        if (config.databaseUrl.empty()) throw std::invalid_argument("no database configured");
        if (config.titleId.empty()) throw std::invalid_argument("the title id must not be empty");
        if (config.maxScore < 1) throw std::invalid_argument("the maximum score must be at least 1");
        // The game keeps its scores as 32-bit ints: a score it cannot hold must never reach a board.
        if (config.maxScore > 2147483647)
            throw std::invalid_argument("the maximum score must be at most 2147483647, the game's largest score");
        if (config.sessionHours < 1) throw std::invalid_argument("sessions must last at least one hour");
        if (config.secret.empty()) throw std::invalid_argument("no server secret configured");
        // Must be settled before the database options below, which use the thread count as the
        // default number of connections.
        if (config.threads <= 0) config.threads = defaultThreadCount();
        // Each proxy range goes into two tables: the resolver uses it when working out the client
        // address from the forwarded header, and trustedProxies answers whether a connecting peer
        // is exempt from the connection cap. The stored `true` is not read; only the presence of
        // an entry counts.
        for (const auto& text : config.trustedProxies) {
            const auto range = AddressRange::parse(text);
            if (!range) throw std::invalid_argument("not an address range: " + text);
            resolver.addTrustedProxy(*range);
            trustedProxies.add(*range, true);
        }
        for (const auto& [text, applies] : config.gdprRanges) {
            const auto range = AddressRange::parse(text);
            if (!range) throw std::invalid_argument("not an address range: " + text);
            gdpr.add(*range, applies);
        }

        DatabaseOptions dbOptions;
        dbOptions.sqliteSynchronous = config.sqliteSynchronous;
        dbOptions.sqliteWalLimitBytes = config.sqliteWalLimitBytes;
        // With no explicit setting there is one connection for each I/O thread.
        dbOptions.maxConnections =
            config.databaseConnections > 0 ? config.databaseConnections : config.threads;
        store = std::make_unique<Store>(openDatabase(config.databaseUrl, dbOptions));
        // Runs before any service is built on the store. The resulting version is kept for
        // /healthz.
        schemaVersion = migrateSchema(store->database());

        calendar = std::make_unique<TournamentCalendar>(config.secret, config.titleId);
        ServiceOptions serviceOptions;
        serviceOptions.titleId = config.titleId;
        serviceOptions.maxScore = config.maxScore;
        serviceOptions.sessionLifetime = std::chrono::hours(config.sessionHours);
        serviceOptions.boardCacheTtl = std::chrono::milliseconds(config.boardCacheMs);
        serviceOptions.keepUnverified = config.keepUnverified;
        serviceOptions.handoutMargin = std::chrono::seconds(config.handoutMarginSeconds);
        // Without a verifier program `verifier` stays null, Service receives that null pointer,
        // and the two verifier gauges, which dereference it, are not registered.
        if (!config.verifierPath.empty()) {
            VerifierOptions verify;
            verify.program = config.verifierPath;
            // hardware_concurrency() may return 0 when the count is unknown, so at least one
            // worker is asked for.
            verify.workers = config.verifyWorkers > 0
                                 ? config.verifyWorkers
                                 : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
            // The default queue holds eight runs per worker: 4 workers give room for 32.
            verify.queueCapacity = config.verifyQueue > 0 ? config.verifyQueue
                                                          : static_cast<std::size_t>(verify.workers) * 8;
            verify.cpuSeconds = config.verifyCpuSeconds;
            // The setting is in MiB and the option in bytes: 256 becomes 268435456.
            verify.memoryBytes = config.verifyMemoryMb * 1024 * 1024;
            verify.deadline = std::chrono::milliseconds(config.verifyDeadlineMs);
            verify.niceness = config.verifyNice;
            verifier = std::make_unique<VerifierPool>(verify);
            metrics.addGauge("hoplark_verifier_queued", "Posted runs waiting for the verifier.",
                             [this] { return static_cast<double>(verifier->queued()); });
            metrics.addGauge("hoplark_verifier_running", "Verifications running right now.",
                             [this] { return static_cast<double>(verifier->running()); });
        }
        // Built after the verifier, whose raw pointer it takes. Service and PlayerServices are
        // also given the same metrics and the same accountLimiter.
        service = std::make_unique<Service>(*store, *calendar, config.clock, serviceOptions, metrics,
                                            accountLimiter, verifier.get());
        players = std::make_unique<PlayerStore>(store->database());
        playerServices = std::make_unique<PlayerServices>(*store, *players, config.clock,
                                                          playerServicesOptions(config), metrics, accountLimiter);
        // The threads and queue for slow sign-in calls, separate from the I/O threads; handleLater
        // submits to it and answers 503 when a job is not accepted.
        slowCalls = std::make_unique<WorkerPool>(
            config.signInThreads > 0 ? config.signInThreads : defaultSignInThreadCount(), config.signInQueue);

        // A sink supplied in the configuration takes precedence over the log path.
        accessLog = config.accessLog ? std::make_unique<AccessLog>(config.accessLog)
                                     : std::make_unique<AccessLog>(config.accessLogPath);

        HttpLimits limits;
        limits.maxBodyBytes = config.maxBodyBytes;
        // HttpServer knows only the path, so it admits a large body for any ExecuteCloudScript
        // call; handleClientCall then applies the usual limit to those that are not score posts.
        limits.largeBodyPaths = {"/Client/ExecuteCloudScript"};
        // Taking the larger value means that a score post limit set below the general one does not
        // shrink what this path accepts.
        limits.largeBodyBytes = std::max(config.scorePostBodyBytes, config.maxBodyBytes);
        limits.requestTimeout = std::chrono::seconds(config.ioTimeoutSeconds);
        limits.writeTimeout = std::chrono::seconds(config.ioTimeoutSeconds);
        limits.keepAliveIdle = std::chrono::seconds(config.keepAliveSeconds);
        limits.maxConnections = config.maxConnections;
        limits.maxConnectionsPerAddress = config.maxConnectionsPerAddress;
        limits.drainTimeout = std::chrono::seconds(config.drainSeconds);
        limits.threads = config.threads;
        HttpHooks hooks;
        // The blocking form of the hook: the calling thread waits until the reply is there.
        hooks.handle = [this](const HttpRequest& request) { return handleNow(request); };
        hooks.handleLater = [this](const HttpRequest& request, std::function<void(HttpResponse)> reply) {
            return handleLater(request, std::move(reply));
        };
        // Makes refusals by HttpServer use the same envelope as the other errors. Only a 503
        // carries Retry-After, of one second.
        hooks.refuse = [](int status, std::string_view code, std::string_view message) {
            return errorReply(status, code, message, status == 503 ? 1 : 0);
        };
        // Feeds metrics and the access log from one finished exchange. The method is text sent by
        // the client, so it is cleaned like a path before it is logged.
        hooks.exchanged = [this](const HttpExchange& e) {
            metrics.recordRequest(routeLabel(e.route), e.status, e.seconds);
            const std::string method = printablePath(e.method);
            accessLog->write(AccessRecord{std::chrono::system_clock::now(), e.client, method, e.route, e.status,
                                          e.bytes, e.seconds});
        };
        hooks.refused = [this](std::string_view kind) { metrics.recordRefusal(std::string(kind)); };
        // Many clients can arrive through one proxy address, so a cap per address would hit them
        // together. The test uses the connecting peer and not the forwarded address; a peer that
        // does not parse is not exempt.
        hooks.exemptFromAddressCap = [this](const std::string& peer) {
            const auto address = IpAddress::parse(peer);
            return address && trustedProxies.lookup(*address) != nullptr;
        };
        http = std::make_unique<HttpServer>(limits, std::move(hooks));

        metrics.addGauge("hoplark_board_cache_entries", "Top lists held in memory.",
                         [this] { return static_cast<double>(service->cachedBoards()); });
        // Reading this gauge takes healthMutex, which is not recursive, so metrics must not be
        // rendered while that mutex is held.
        metrics.addGauge("hoplark_healthy", "1 while the database can be read and written.", [this] {
            std::lock_guard lock(healthMutex);
            return health.ok ? 1.0 : 0.0;
        });
        // One probe runs here, before the thread starts, so that /healthz and the gauge have a
        // real outcome from the beginning. Health starts as not ok, and healthLoop waits a full
        // interval before its own first probe.
        probeHealth();
        healthThread = std::thread([this] { healthLoop(); });

        // Computed from the clock at each reading, so the value moves on at a tournament change
        // without any request having to arrive.
        metrics.addGauge("hoplark_tournament_version", "Version of the tournament in force.", [this] {
            return static_cast<double>(calendar->currentVersion(toUnixMillis(config.clock())));
        });
        metrics.addGauge("hoplark_draining", "1 while the server finishes in-flight requests before exiting.",
                         [this] { return http->draining() ? 1.0 : 0.0; });
        metrics.addGauge("hoplark_http_connections_open", "Client connections open right now.",
                         [this] { return static_cast<double>(http->openConnections()); });
        metrics.addGauge("hoplark_access_log_dropped_total",
                         "Access log records dropped because the log could not keep up.",
                         [this] { return static_cast<double>(accessLog->dropped()); });
    }

    // Checks and converts the settings for PlayerServices. It throws std::invalid_argument for a
    // lifetime below one day or one second, which makes the Impl constructor fail.
    static PlayerServicesOptions playerServicesOptions(const ServerConfig& config) {
        if (config.serviceSessionDays < 1) throw std::invalid_argument("service sessions must last at least a day");
        if (config.authCodeSeconds < 1) throw std::invalid_argument("auth codes must last at least a second");
        PlayerServicesOptions options;
        options.titleId = config.titleId;
        options.maxScore = config.maxScore;
        options.sessionLifetime = std::chrono::hours(24 * config.serviceSessionDays);
        options.authCodeLifetime = std::chrono::seconds(config.authCodeSeconds);
        options.passwordHash.passes = config.passwordPasses;
        options.passwordHash.memoryBytes = config.passwordMemoryKiB * 1024;
        // The setting is per minute and the limiter rate per second: 6 failures a minute become
        // 0.1 a second. Dividing by 60.0 keeps the fraction, where an integer division would give
        // 0.
        options.failureRatePerAccount = config.signInFailuresPerMinutePerAccount / 60.0;
        options.failureBurstPerAccount = config.signInFailureBurstPerAccount;
        options.failureRatePerAddress = config.signInFailuresPerMinutePerAddress / 60.0;
        options.failureBurstPerAddress = config.signInFailureBurstPerAddress;
        options.achievementIds = config.achievementIds;
        options.leaderboardIds = config.leaderboardIds;
        options.extraAchievements = config.extraAchievements;
        return options;
    }

    // Ends the health thread before any member is destroyed, since its probe uses the store, the
    // clock and the mutex. A probe already running is waited for, so destruction can take as long
    // as the database call does.
    ~Impl() {
        {
            // The flag is set under the mutex so that it cannot change between healthLoop's test
            // of it and the start of its wait; the notification would be lost there and the join
            // would last a whole interval.
            std::lock_guard lock(healthMutex);
            healthStopping = true;
        }
        healthWake.notify_all();
        if (healthThread.joinable()) healthThread.join();
    }

    // The health check runs beside the requests: a read and a committed write of the health row, so that
    // a full disk or a read-only database shows even while no player writes. /healthz reports the last
    // outcome, and a request that found the database unavailable reports it at once.
    void probeHealth() {
        // An empty reason stands for healthy. The write is tried only after the read has
        // succeeded, so the reason names the first step that failed. healthMutex is not held
        // during the database calls, so a slow database does not block /healthz.
        std::string reason;
        try {
            store->ping();
        } catch (const std::exception& e) {
            reason = std::string("the database cannot be read: ") + e.what();
        }
        if (reason.empty()) {
            try {
                store->probeWrite(toUnixMillis(config.clock()));
            } catch (const std::exception& e) {
                reason = std::string("the database cannot be written: ") + e.what();
            }
        }
        setHealth(reason);
    }

    // Records an outcome and logs only changes: the same reason twice in a row is logged once, a
    // different reason is logged again, and recovery is logged once. Both the probe and a request
    // that finds the database unavailable call it, so it takes the lock itself.
    void setHealth(const std::string& reason) {
        std::lock_guard lock(healthMutex);
        // A `checked` still at its default value means no probe has finished yet, so a first
        // success at startup is not reported as a recovery.
        if (reason.empty() && !health.ok && health.checked != std::chrono::steady_clock::time_point{}) {
            spdlog::info("health check: the database answers again");
        } else if (!reason.empty() && (health.ok || health.reason != reason)) {
            spdlog::error("health check: {}", reason);
        }
        // Stamped with the steady clock because handleHealth measures the age of the result, which
        // a change of the wall clock must not distort.
        health = Health{reason.empty(), reason, std::chrono::steady_clock::now()};
    }

    void healthLoop() {
        std::unique_lock lock(healthMutex);
        while (!healthStopping) {
            // The wait releases the mutex while it sleeps. A spurious wake-up does no harm: it
            // only brings the next probe forward.
            healthWake.wait_for(lock, std::chrono::milliseconds(config.healthIntervalMs));
            if (healthStopping) break;
            // probeHealth ends in setHealth, which locks this same mutex; holding it here would
            // deadlock. The lock is taken again before the loop reads healthStopping.
            lock.unlock();
            probeHealth();
            lock.lock();
        }
    }

    std::string clientAddress(const HttpRequest& req) const {
        return resolver.resolve(req.peer, req.forwardedFor);
    }

    // One bucket per client address; an IPv6 client is one /64, since it can rotate the rest freely.
    static std::string addressKey(const std::string& client) {
        // IPv6 clients whose first 64 bits agree get the same key and so share a bucket. Text that
        // does not parse as an address is used as it stands and still gets a bucket.
        if (const auto address = IpAddress::parse(client); address && !address->isV4())
            return "ip:" + address->masked(64).toString() + "/64";
        return "ip:" + client;
    }

    // Takes one token for the client. The limiter returns a wait only when it refuses, and that
    // number becomes Retry-After; an empty result means the request may go on.
    std::optional<HttpResponse> limitAddress(const std::string& client) {
        if (const auto wait = ipLimiter.acquire(addressKey(client))) {
            metrics.recordRateLimited("address");
            return errorReply(429, "TooManyRequests", "Too many requests from this address; retry later.",
                              *wait);
        }
        return std::nullopt;
    }

    // For a caller that waits (a worker thread): the reply, once it is there.
    HttpResponse handleNow(const HttpRequest& req) {
        // The promise lives on this stack frame and the callback refers to it. That works because
        // get() keeps the frame alive until the reply has been set. For a score post this blocks
        // the thread until the verification is finished.
        std::promise<HttpResponse> promise;
        auto reply = promise.get_future();
        handle(req, [&promise](HttpResponse res) { promise.set_value(std::move(res)); });
        return reply.get();
    }

    // Wraps `respond` so that an immediate and a deferred reply both get their client and route
    // and lower the in-flight count. The wrapper holds copies of client and route, since a
    // deferred reply may leave after `req` is gone. If an exception escapes, the count is lowered
    // here and the caller has to produce the reply.
    void handle(const HttpRequest& req, HttpRespond respond) {
        metrics.inFlight.fetch_add(1);
        const std::string client = clientAddress(req);
        // Every reply, now or later, leaves through here.
        HttpRespond finish = [this, respond = std::move(respond), client, route = loggedPath(req.path)](
                                 HttpResponse res) {
            res.client = client;
            res.route = route;
            metrics.inFlight.fetch_sub(1);
            respond(std::move(res));
        };
        try {
            // An empty result means that a copy of `finish` has been handed on and will be called
            // once the verification ends.
            if (auto res = route(req, client, finish)) finish(std::move(*res));
        } catch (...) {
            metrics.inFlight.fetch_sub(1);
            throw;
        }
    }

    // Nothing when the reply comes later through `later`.
    std::optional<HttpResponse> route(const HttpRequest& req, const std::string& client, const HttpRespond& later) {
        // Health and metrics are answered before the address limit, so that frequent monitoring
        // neither uses up the address's tokens nor gets a 429. With another method, these paths go
        // through the limit and end at the 404.
        const bool get = req.method == "GET" || req.method == "HEAD";
        if (req.path == "/healthz" && get) return handleHealth();
        if (req.path == "/metrics" && get) {
            HttpResponse res;
            res.contentType = "text/plain; version=0.0.4; charset=utf-8";
            res.body = metrics.render();
            return res;
        }
        // Everything else counts against the client's address, refusals included.
        if (auto refused = limitAddress(client)) return std::move(*refused);
        static const std::string prefix = "/Client/";
        if (req.path.rfind(prefix, 0) == 0) {
            if (req.method != "POST") {
                HttpResponse res = errorReply(405, "MethodNotAllowed", "Client calls are made with POST.");
                res.headers.emplace_back("Allow", "POST");
                return res;
            }
            const std::string call = req.path.substr(prefix.size());
            // A name with a further slash, as in "/Client/a/b", falls through to the 404 at the
            // end. The services branch does the same.
            if (call.find('/') == std::string::npos) return handleClientCall(req, call, later);
        } else if (req.path.rfind(kServicesPrefix, 0) == 0) {
            if (req.method != "POST") {
                HttpResponse res = errorReply(405, "MethodNotAllowed", "Game-services calls are made with POST.");
                res.headers.emplace_back("Allow", "POST");
                return res;
            }
            const std::string call = req.path.substr(kServicesPrefix.size());
            if (call.find('/') == std::string::npos) return handleServicesCall(req, call, client);
        } else if (req.path == "/isgdpr" && get) {
            return handleIsGdpr(client);
        } else if (req.path == "/" && get) {
            return boardPage(req);
        }
        return errorReply(404, "NotFound", "There is nothing at this path.");
    }

    inline static const std::string kServicesPrefix = "/Services/";

    // Sign-ins take the password hash's time: they run on threads of their own, so that the I/O thread
    // goes on serving its other connections meanwhile.
    bool handleLater(const HttpRequest& req, std::function<void(HttpResponse)> reply) {
        // Only a POST to a slow services call goes to the worker pool. The function returns true
        // on both paths, as the reply is delivered through the callback in either case.
        if (req.method != "POST" || req.path.rfind(kServicesPrefix, 0) != 0 ||
            !PlayerServices::isSlowCall(req.path.substr(kServicesPrefix.size()))) {
            // Everything else is answered at once, but for a score post, which waits for its verifier.
            handle(req, std::move(reply));
            return true;
        }
        // Request and callback are captured by copy: the job runs after this function has
        // returned, and `reply` is still needed below when the pool does not accept the job.
        auto job = [this, req, reply]() {
            HttpResponse res;
            try {
                // The worker goes through the ordinary path, so the address limit and the
                // in-flight count apply once the job runs and not when it is queued.
                res = handleNow(req);
            } catch (const std::exception& e) {
                // An exception left to escape here would leave the connection without its reply.
                // handle did not complete, so client and route are filled in by hand, with the
                // peer standing in for the resolved client address.
                spdlog::error("unexpected failure while handling a request: {}", e.what());
                res = errorReply(500, "InternalError", "The server failed to handle the request.");
                res.client = req.peer;
                res.route = "other";
            }
            reply(std::move(res));
        };
        // This refusal does not pass through handle: it takes no token from the address limit,
        // leaves the in-flight count alone, and must set client and route itself for the access
        // log.
        if (!slowCalls->submit(job)) {
            HttpResponse res = errorReply(503, "ServiceUnavailable", "Too many sign-ins are waiting; retry shortly.", 1);
            res.client = clientAddress(req);
            res.route = loggedPath(req.path);
            reply(std::move(res));
        }
        return true;
    }

    HttpResponse handleServicesCall(const HttpRequest& req, const std::string& call, const std::string& client) {
        return handleCall(req, [&](const json& body) {
            // Passes the key that the address limiter uses, so that IPv6 clients in one /64 count
            // as one address in PlayerServices too.
            return playerServices->call(call, body, req.authorization, addressKey(client));
        });
    }

    HttpResponse handleCall(const HttpRequest& req, const std::function<std::string(const json&)>& answer) {
        // With exceptions turned off, a syntax error yields a discarded value, which is tested on
        // the next line.
        const json body = json::parse(req.body, nullptr, false);
        if (body.is_discarded()) return errorReply(400, "InvalidRequest", "The request body is not valid JSON.");
        // Dereferencing is valid because the lambda always returns a string: settleClientCall
        // gives nothing only when its callable returns nothing, and failures come back as error
        // replies.
        return *settleClientCall(req.path, [&](const Service::Completion&) -> std::optional<std::string> {
            return answer(body);
        });
    }

    std::optional<HttpResponse> handleClientCall(const HttpRequest& req, const std::string& call,
                                                 const HttpRespond& later) {
        // Parsed before the size check because the function name inside the body decides which
        // limit applies.
        const json body = json::parse(req.body, nullptr, false);
        if (body.is_discarded()) return errorReply(400, "InvalidRequest", "The request body is not valid JSON.");
        // Only a score post, which carries its replay, may be larger than the usual limit.
        if (req.body.size() > config.maxBodyBytes &&
            !(call == "ExecuteCloudScript" && body.is_object() &&
              body.value("FunctionName", json()) == "postScoreToDailyLeaderboard")) {
            // HttpServer has already let this body in, so the refusal is counted here. The
            // is_object() test in the condition matters: value() throws on any other JSON type,
            // and this check lies outside the try block of settleClientCall.
            metrics.recordRefusal("body_too_large");
            return errorReply(413, "RequestTooLarge", "The request body is larger than the server accepts.");
        }
        return answerClientCall(req.path, [&](const Service::Completion& completion) {
            return service->call(call, body, req.authorization, completion);
        }, later);
    }

    // Runs a call, now or (for a post being verified) later, and turns its outcome into a reply.
    template <typename Run>
    std::optional<HttpResponse> answerClientCall(const std::string& path, Run&& run, const HttpRespond& later) {
        // Runs when a verification has ended, possibly long after the request was handled, so path
        // and callback are held by copy. `finish` is called inside settleClientCall so that an
        // error raised late gets the same status and message as one raised at once.
        auto completion = [this, path, later](Service::Deferred finish) {
            try {
                later(*settleClientCall(path, [&](const Service::Completion&) -> std::optional<std::string> {
                    return finish();
                }));
            } catch (const std::exception& e) {
                // The connection waits for this reply: it must get one.
                spdlog::error("unexpected failure while finishing {}: {}", routeLabel(path), e.what());
                later(errorReply(500, "InternalError", "The server failed to handle the request."));
            }
        };
        // settleClientCall passes an empty completion, which is ignored here; the call receives
        // the real one built above.
        return settleClientCall(path, [&](const Service::Completion&) { return run(completion); });
    }

    // Runs the callable and maps its outcome to a reply. Nothing returned means that the reply is
    // deferred. Exception types not caught here go on to the caller.
    template <typename Run> std::optional<HttpResponse> settleClientCall(const std::string& path, Run&& run) {
        try {
            const std::optional<std::string> data = run(Service::Completion{});
            if (!data) return std::nullopt;
            HttpResponse res;
            res.headers.emplace_back("Cache-Control", "no-store");
            // The data is already JSON text, so it is spliced in without being parsed again:
            // {"a":1} gives {"code":200,"data":{"a":1},"status":"OK"}. The callable must return a
            // complete JSON value, or the envelope is malformed.
            res.body = "{\"code\":200,\"data\":" + *data + ",\"status\":\"OK\"}";
            return res;
        } catch (const ApiError& e) {
            return errorReply(e.status, e.code, e.what(), e.retryAfterSeconds, e.data);
        } catch (const SqlRetryableError& e) {
            // A busy database is a passing state: the health record stays as it is and the client
            // is told to retry after one second.
            spdlog::warn("database busy during {}: {}", routeLabel(path), e.what());
            return errorReply(503, "ServiceUnavailable", "The server is busy; retry shortly.", 1);
        } catch (const SqlUnavailableError& e) {
            spdlog::error("database unavailable during {}: {}", routeLabel(path), e.what());
            // Makes /healthz report the failure without waiting for the next probe. The next
            // successful probe clears it again.
            setHealth(std::string("the database failed a request: ") + e.what());
            return errorReply(503, "ServiceUnavailable", "The server cannot reach its database; retry later.", 5);
        } catch (const nlohmann::json::exception&) {
            // A type check slipped through: the request, not the server, is at fault.
            return errorReply(400, "InvalidParams", "A request field has the wrong type.");
        }
    }

    HttpResponse boardPage(const HttpRequest& req) {
        // Read once, so that the check of the requested day and the page itself agree even if the
        // tournament changes meanwhile.
        const std::int64_t current = calendar->currentVersion(toUnixMillis(config.clock()));
        HttpResponse res;
        res.contentType = "text/html; charset=utf-8";
        res.headers.emplace_back("Cache-Control", "no-store");
        // The page needs nothing but its own inline style.
        res.headers.emplace_back("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
        res.headers.emplace_back("X-Content-Type-Options", "nosniff");
        const auto version = boardPageVersion(req.query, current);
        // No version means the day could not be read and gives 400; a version above the current
        // one has not begun and gives 404. The emptiness test must come first, as it guards the
        // dereference.
        if (!version || *version > current) {
            res.status = version ? 404 : 400;
            res.body = renderBoardPageError(version ? "That day's tournament has not begun."
                                                    : "The day must be written YYYY-MM-DD.",
                                            current);
            return res;
        }
        try {
            // Reads from the store directly and not through Service, so each view that gets this
            // far asks the database. A failure gives an HTML page with 503 in place of the JSON
            // envelope, and leaves the health record unchanged.
            res.body = renderBoardPage(*version, current, store->top(*version, kBoardPageRows));
        } catch (const std::exception& e) {
            spdlog::error("board page: {}", e.what());
            res.status = 503;
            res.headers.emplace_back("Retry-After", "5");
            res.body = renderBoardPageError("The board cannot be read right now; try again shortly.", current);
        }
        return res;
    }

    HttpResponse handleIsGdpr(const std::string& client) {
        bool applies = config.gdprDefault;
        if (const auto address = IpAddress::parse(client)) {
            // The lookup returns a pointer so that a range marked false can be told from no range
            // at all; only the latter, or an address that does not parse, leaves the default in
            // force.
            if (const bool* found = gdpr.lookup(*address)) applies = *found;
        }
        return jsonReply(200, json{{"isgdpr", applies}});
    }

    HttpResponse handleHealth() {
        // Draining is reported ahead of the database state, so a server that is about to exit
        // answers 503 even while its database is well.
        if (http->draining()) return jsonReply(503, json{{"status", "draining"}});
        Health now;
        {
            std::lock_guard lock(healthMutex);
            // Copied under the lock, so that the reply is built without holding up the probe.
            now = health;
        }
        // A probe that has not come back is a database that does not answer.
        const auto stale = std::chrono::milliseconds(5000 + 3 * config.healthIntervalMs);
        // The allowed age is five seconds plus three intervals: an interval of 10000 ms gives
        // 35000 ms. Only a good result can go stale; a failed one is already reported with its own
        // reason.
        if (now.ok && std::chrono::steady_clock::now() - now.checked > stale) {
            now.ok = false;
            now.reason = "the database does not answer";
        }
        if (!now.ok) return jsonReply(503, json{{"status", "database unavailable"}, {"reason", now.reason}});
        return jsonReply(200, json{{"status", "ok"}, {"schema", schemaVersion}});
    }

    // Declared first because the limiters below are initialised from it in the constructor, and
    // members are initialised in the order of their declaration.
    ServerConfig config;
    // Declared before the services that hold references to it, so it is destroyed after them.
    std::unique_ptr<Store> store;
    int schemaVersion = 0;
    std::unique_ptr<TournamentCalendar> calendar;
    // Its gauges call into members declared further down, so it must not be rendered once
    // destruction has begun.
    Metrics metrics;
    RateLimiter ipLimiter;
    RateLimiter accountLimiter;
    ClientAddressResolver resolver;
    AddressRangeTable<bool> trustedProxies;
    AddressRangeTable<bool> gdpr;
    std::unique_ptr<Service> service;
    std::unique_ptr<AccessLog> accessLog;
    std::unique_ptr<PlayerStore> players;
    std::unique_ptr<PlayerServices> playerServices;
    // Declared after the services its hooks call, so it is destroyed before them.
    std::unique_ptr<HttpServer> http;
    // After `http`, so destroyed first: its threads finish the sign-ins they hold while the rest is alive.
    std::unique_ptr<WorkerPool> slowCalls;
    // Declared last: destroyed first, so that no verification outlives the service it reports to.
    std::unique_ptr<VerifierPool> verifier;

    // The outcome of the latest check. `reason` is empty when ok is true, and a default `checked`
    // means that no check has finished.
    struct Health {
        bool ok = false;
        std::string reason;
        std::chrono::steady_clock::time_point checked{};
    };
    // Guards `health` and `healthStopping`, which the health thread shares with the request
    // threads and the destructor.
    std::mutex healthMutex;
    std::condition_variable healthWake;
    Health health;
    bool healthStopping = false;
    std::thread healthThread;

    // Stays -1 until bind() has succeeded.
    int boundPort = -1;
    // Runs only when start() was used; a caller of serve() provides its own thread.
    std::thread thread;
};

TournamentServer::TournamentServer(ServerConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {}

TournamentServer::~TournamentServer() {
    // Must come before impl_ is released: the background thread uses it, and destroying a
    // std::thread that is still joinable ends the process.
    stop();
}

int TournamentServer::bind() {
    auto& i = *impl_;
    // Keeps the port that the socket really got, which differs from the configured one when that
    // is 0.
    i.boundPort = i.http->bind(i.config.listenHost, i.config.listenPort);
    return i.boundPort;
}

void TournamentServer::serve() {
    // Blocks until the HTTP server has stopped. The flush afterwards puts the records of the last
    // requests into the log before the caller goes on to exit.
    impl_->http->serve();
    impl_->accessLog->flush();
}

int TournamentServer::start() {
    // Binding happens on the calling thread, so a port that is taken throws to the caller; on the
    // background thread the exception would end the process. It also means the port is known on
    // return.
    const int port = bind();
    impl_->thread = std::thread([this] { serve(); });
    return port;
}

void TournamentServer::stop() {
    if (!impl_) return;
    // The HTTP server is told to stop first, because the thread joined below returns only when
    // serve() does. A later call finds nothing left to join.
    impl_->http->stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

void TournamentServer::reopenLogs() {
    impl_->accessLog->reopen();
}

void TournamentServer::flushLogs() {
    impl_->accessLog->flush();
}

int TournamentServer::port() const {
    // Gives -1 before bind() or start().
    return impl_->boundPort;
}
std::string TournamentServer::describeDatabase() const {
    return impl_->store->database().describe();
}
int TournamentServer::schemaVersion() const {
    return impl_->schemaVersion;
}

} // namespace hoplark::server
