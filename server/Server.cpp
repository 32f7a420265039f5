// HTTP layer of the tournament server: routing, the reply envelope, per-address rate limits, the access
// log and metrics. The calls themselves live in Service; this file only turns HTTP into them and back.
#include "server/Server.h"

#include "server/AddressRanges.h"
#include "server/ApiError.h"
#include "server/Migrations.h"
#include "server/RateLimiter.h"
#include "server/Service.h"
#include "server/Store.h"
#include "server/Tournament.h"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include <httplib.h>
#include <spdlog/spdlog.h>

namespace hoplark::server {
namespace {

using nlohmann::json;
using SteadyClock = std::chrono::steady_clock;

// Set by the pre-routing handler and read by the logger, which httplib runs on the same thread.
thread_local SteadyClock::time_point tlsRequestStart{};

// Gives the `status` word of the reply envelope. Codes without a case fall back by class, so 403
// reads BadRequest and 502 InternalServerError.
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
    case 413:
        return "PayloadTooLarge";
    case 414:
        return "UriTooLong";
    case 429:
        return "TooManyRequests";
    case 500:
        return "InternalServerError";
    case 503:
        return "ServiceUnavailable";
    default:
        return status < 500 ? "BadRequest" : "InternalServerError";
    }
}

void sendJson(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    // With the `replace` handler, invalid UTF-8 in a string becomes a replacement character; the
    // default handler would throw, and messages can quote bytes the client sent.
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void sendError(httplib::Response& res, int status, const std::string& code, const std::string& message,
               int retryAfter = 0) {
    // Zero, the default, leaves the header out, so callers pass a wait only when a retry makes
    // sense.
    if (retryAfter > 0) res.set_header("Retry-After", std::to_string(retryAfter));
    sendJson(
        res, status,
        json{{"code", status}, {"status", reasonPhrase(status)}, {"error", code}, {"errorMessage", message}});
}

// Paths go into logs and metric labels; unknown ones are cut short and cleaned so that a request cannot
// forge log lines or grow the number of metric series.
std::string routeLabel(const std::string& path) {
    static const std::string prefix = "/Client/";
    if (path.rfind(prefix, 0) == 0) {
        const std::string call = path.substr(prefix.size());
        // POST /Client/GetLeaderboard keeps its own label, while /Client/Foo becomes
        // /Client/unknown, so the set of labels is fixed by the list in Service::isKnownCall().
        return Service::isKnownCall(call) ? path : prefix + "unknown";
    }
    if (path == "/isgdpr" || path == "/healthz" || path == "/metrics") return path;
    return "other";
}

std::string printablePath(const std::string& path) {
    std::string out;
    // Bytes outside 0x21 to 0x7e turn into '?', and so does the quote, which delimits the field in
    // the log line. A 90-character path comes out as its first 80 characters plus "...".
    for (const char c : path.substr(0, 80))
        out += (c >= 0x21 && c <= 0x7e && c != '"') ? c : '?';
    if (path.size() > 80) out += "...";
    return out;
}

} // namespace

// Holds the whole state of one server. The HTTP handlers, the gauges and the thread begun by
// start() reach it through raw pointers, so the object has to stay where it is until the listener
// has stopped; TournamentServer keeps it behind a unique_ptr for that.
struct TournamentServer::Impl {
    explicit Impl(ServerConfig cfg)
        : config(std::move(cfg)), ipLimiter(config.ipRate, config.ipBurst),
          accountLimiter(config.accountRate, config.accountBurst) {
        if (config.databaseUrl.empty()) throw std::invalid_argument("no database configured");
        if (config.titleId.empty()) throw std::invalid_argument("the title id must not be empty");
        if (config.maxScore < 1) throw std::invalid_argument("the maximum score must be at least 1");
        if (config.sessionHours < 1) throw std::invalid_argument("sessions must last at least one hour");
        if (config.secret.empty()) throw std::invalid_argument("no server secret configured");
        // Settled here because both the default size of the connection pool and the HTTP thread
        // pool are taken from it further down.
        if (config.threads <= 0) config.threads = defaultThreadCount();
        for (const auto& text : config.trustedProxies) {
            const auto range = AddressRange::parse(text);
            if (!range) throw std::invalid_argument("not an address range: " + text);
            resolver.addTrustedProxy(*range);
        }
        for (const auto& [text, applies] : config.gdprRanges) {
            const auto range = AddressRange::parse(text);
            if (!range) throw std::invalid_argument("not an address range: " + text);
            gdpr.add(*range, applies);
        }

        DatabaseOptions dbOptions;
        dbOptions.sqliteSynchronous = config.sqliteSynchronous;
        dbOptions.maxConnections =
            config.databaseConnections > 0 ? config.databaseConnections : config.threads;
        // Migration runs inside the constructor, and so ahead of bind(): no request is answered on
        // an outdated schema, and a failed migration surfaces as an exception instead of a
        // half-started server.
        store = std::make_unique<Store>(openDatabase(config.databaseUrl, dbOptions));
        schemaVersion = migrateSchema(store->database());

        calendar = std::make_unique<TournamentCalendar>(config.secret, config.titleId);
        ServiceOptions serviceOptions;
        serviceOptions.titleId = config.titleId;
        serviceOptions.maxScore = config.maxScore;
        serviceOptions.sessionLifetime = std::chrono::hours(config.sessionHours);
        serviceOptions.boardCacheTtl = std::chrono::milliseconds(config.boardCacheMs);
        service = std::make_unique<Service>(*store, *calendar, config.clock, serviceOptions, metrics,
                                            accountLimiter);

        metrics.addGauge("hoplark_tournament_version", "Version of the tournament in force.", [this] {
            return static_cast<double>(calendar->currentVersion(toUnixMillis(config.clock())));
        });
        metrics.addGauge("hoplark_draining", "1 while the server finishes in-flight requests before exiting.",
                         [this] { return draining.load() ? 1.0 : 0.0; });
        // A sink supplied in the config is kept. Otherwise the logger registered as "access" is
        // looked up once, here, so one registered later is not picked up; without it, lines go to
        // the default logger.
        if (!config.accessLog) {
            auto logger = spdlog::get("access");
            config.accessLog = [logger](const std::string& line) {
                if (logger) {
                    logger->info(line);
                } else {
                    spdlog::info(line);
                }
            };
        }
        configureHttp();
    }

    void configureHttp() {
        const int threads = config.threads;
        // httplib takes ownership of the queue returned here and deletes it when listening ends,
        // hence the bare `new`.
        http.new_task_queue = [threads] {
            return new httplib::ThreadPool(static_cast<std::size_t>(threads));
        };
        http.set_tcp_nodelay(true);
        // SO_REUSEADDR only: httplib's default also sets SO_REUSEPORT, which would let a second server
        // start on a port that is already served and silently take half of its connections.
        http.set_socket_options([](socket_t sock) {
            int yes = 1;
            ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
        http.set_payload_max_length(config.maxBodyBytes);
        http.set_keep_alive_max_count(1000);
        // An httplib worker stays with its connection while that is kept alive, so this timeout
        // bounds how long an idle client can occupy one of the threads.
        http.set_keep_alive_timeout(config.keepAliveSeconds);
        http.set_read_timeout(config.ioTimeoutSeconds, 0);
        http.set_write_timeout(config.ioTimeoutSeconds, 0);

        // Starts the clock and raises the in-flight count that logRequest() later lowers.
        // Returning Unhandled lets normal routing go on.
        http.set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
            tlsRequestStart = SteadyClock::now();
            metrics.inFlight.fetch_add(1);
            return httplib::Server::HandlerResponse::Unhandled;
        });
        // The pattern captures a single path segment. An empty name still matches and is left for
        // Service to refuse; a deeper path such as /Client/a/b matches no POST route and ends as a
        // 404.
        http.Post(R"(/Client/([^/]*))", [this](const httplib::Request& req, httplib::Response& res) {
            handleClientCall(req, res, req.matches[1]);
        });
        auto wrongMethod = [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Allow", "POST");
            sendError(res, 405, "MethodNotAllowed", "Client calls are made with POST.");
        };
        // These patterns are wider than the POST one, so GET /Client/a/b is answered with 405
        // although a POST there gives 404.
        http.Get(R"(/Client/.*)", wrongMethod);
        http.Put(R"(/Client/.*)", wrongMethod);
        http.Delete(R"(/Client/.*)", wrongMethod);
        http.Patch(R"(/Client/.*)", wrongMethod);

        http.Get("/isgdpr",
                 [this](const httplib::Request& req, httplib::Response& res) { handleIsGdpr(req, res); });
        // The health check and the metrics do not pass through limitAddress(), so frequent probes
        // are not turned away with 429.
        http.Get("/healthz", [this](const httplib::Request&, httplib::Response& res) { handleHealth(res); });
        http.Get("/metrics", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(metrics.render(), "text/plain; version=0.0.4; charset=utf-8");
        });

        http.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&,
                                                                       httplib::Response& res) {
            // httplib calls this for error statuses in general, including those the handlers set.
            // A body means sendError() or sendJson() has already written the reply, which must not
            // be replaced by the generic text below.
            if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            switch (res.status) {
            case 404:
                sendError(res, 404, "NotFound", "There is nothing at this path.");
                break;
            case 413:
                sendError(res, 413, "RequestTooLarge", "The request body is larger than the server accepts.");
                break;
            case 414:
                sendError(res, 414, "UriTooLong", "The request path is too long.");
                break;
            default:
                sendError(res, res.status, res.status >= 500 ? "InternalError" : "InvalidRequest",
                          "The request could not be understood.");
            }
            return httplib::Server::HandlerResponse::Handled;
        }));
        http.set_exception_handler(
            [](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
                try {
                    // Rethrowing is the way to get at the exception behind an exception_ptr. What
                    // arrives here is what handleClientCall() and the other handlers did not
                    // catch, such as a plain std::runtime_error.
                    if (error) std::rethrow_exception(error);
                } catch (const std::exception& e) {
                    spdlog::error("unexpected failure while handling a request: {}", e.what());
                } catch (...) {
                    spdlog::error("unexpected failure while handling a request");
                }
                // The client gets a fixed text; the cause goes to the log alone.
                sendError(res, 500, "InternalError", "The server failed to handle the request.");
            });
        http.set_logger(
            [this](const httplib::Request& req, const httplib::Response& res) { logRequest(req, res); });
    }

    // Rate limits, the GDPR lookup and the access log all take the address from here, so they
    // agree on who the client is when a proxy stands in between.
    std::string clientAddress(const httplib::Request& req) const {
        return resolver.resolve(req.remote_addr, req.get_header_value("X-Forwarded-For"));
    }

    // Returns true once it has written the 429 itself; the caller must then return without
    // touching `res`.
    bool limitAddress(const std::string& client, httplib::Response& res) {
        if (const auto wait = ipLimiter.acquire("ip:" + client)) {
            metrics.recordRateLimited("address");
            sendError(res, 429, "TooManyRequests", "Too many requests from this address; retry later.",
                      *wait);
            return true;
        }
        return false;
    }

    // Runs a client call from the raw body to the envelope. The address limit comes first, so a
    // refused request costs neither JSON parsing nor a database query.
    void handleClientCall(const httplib::Request& req, httplib::Response& res, const std::string& call) {
        if (limitAddress(clientAddress(req), res)) return;
        // With exceptions switched off, malformed input yields a discarded value, which is tested
        // next.
        const json body = json::parse(req.body, nullptr, false);
        if (body.is_discarded()) {
            sendError(res, 400, "InvalidRequest", "The request body is not valid JSON.");
            return;
        }
        try {
            const std::string data = service->call(call, body, req.get_header_value("X-Authorization"));
            res.status = 200;
            res.set_header("Cache-Control", "no-store");
            // `data` is already serialized JSON, so the envelope is joined around it as text; a
            // leaderboard served from Service's cache is thus not parsed and dumped again.
            res.set_content("{\"code\":200,\"data\":" + data + ",\"status\":\"OK\"}", "application/json");
        } catch (const ApiError& e) {
            // Refusals by Service carry their own status and code. `retryAfterSeconds` reaches the
            // client only when it is above 0.
            sendError(res, e.status, e.code, e.what(), e.retryAfterSeconds);
        } catch (const SqlRetryableError& e) {
            spdlog::warn("database busy during {}: {}", routeLabel(req.path), e.what());
            // Contention tends to pass quickly, so the suggested wait is 1 second, against 5 when
            // the database cannot be reached.
            sendError(res, 503, "ServiceUnavailable", "The server is busy; retry shortly.", 1);
        } catch (const SqlUnavailableError& e) {
            spdlog::error("database unavailable during {}: {}", routeLabel(req.path), e.what());
            sendError(res, 503, "ServiceUnavailable", "The server cannot reach its database; retry later.",
                      5);
        } catch (const nlohmann::json::exception&) {
            // A type check slipped through: the request, not the server, is at fault.
            sendError(res, 400, "InvalidParams", "A request field has the wrong type.");
        }
    }

    void handleIsGdpr(const httplib::Request& req, httplib::Response& res) {
        const std::string client = clientAddress(req);
        if (limitAddress(client, res)) return;
        // The default stands when the address does not parse or lies in no configured range. A
        // range that is found wins either way: with a default of true, a range marked false still
        // answers false.
        bool applies = config.gdprDefault;
        if (const auto address = IpAddress::parse(client)) {
            if (const bool* found = gdpr.lookup(*address)) applies = *found;
        }
        sendJson(res, 200, json{{"isgdpr", applies}});
    }

    void handleHealth(httplib::Response& res) {
        // Tested before the database is asked, so a draining server reports 503 even while its
        // database is fine, and a load balancer can send traffic elsewhere.
        if (draining.load()) {
            sendJson(res, 503, json{{"status", "draining"}});
            return;
        }
        try {
            store->ping();
            sendJson(res, 200, json{{"status", "ok"}, {"schema", schemaVersion}});
        } catch (const std::exception& e) {
            spdlog::error("health check: database unavailable: {}", e.what());
            sendJson(res, 503, json{{"status", "database unavailable"}});
        }
    }

    void logRequest(const httplib::Request& req, const httplib::Response& res) {
        double seconds = 0;
        // A zero start means the pre-routing handler did not run, as when httplib rejects the
        // request line itself. The in-flight count was not raised then and must not be lowered.
        if (tlsRequestStart != SteadyClock::time_point{}) {
            seconds = std::chrono::duration<double>(SteadyClock::now() - tlsRequestStart).count();
            // Cleared because the thread goes on to serve other requests, which must not inherit
            // this start time.
            tlsRequestStart = {};
            metrics.inFlight.fetch_sub(1);
        }
        const std::string route = routeLabel(req.path);
        metrics.recordRequest(route, res.status, seconds);
        // No tickets, device identifiers, account ids or bodies: only what an operator needs to see load.
        config.accessLog(
            fmt::format("{} \"{} {}\" {} {} {:.1f}ms", clientAddress(req), printablePath(req.method),
                        route == "other" || route == "/Client/unknown" ? printablePath(req.path) : route,
                        res.status, res.body.size(), seconds * 1000.0));
    }

    // The order of the members matters. `config` comes first because the limiters are initialized
    // from it. Destruction runs backwards: `http` goes before `service`, which its handlers call,
    // and `service` before the limiter, metrics, calendar and store it was given.
    ServerConfig config;
    std::unique_ptr<Store> store;
    int schemaVersion = 0;
    std::unique_ptr<TournamentCalendar> calendar;
    Metrics metrics;
    RateLimiter ipLimiter;
    RateLimiter accountLimiter;
    ClientAddressResolver resolver;
    AddressRangeTable<bool> gdpr;
    std::unique_ptr<Service> service;
    httplib::Server http;
    std::atomic<bool> draining{false};
    // True from start() or serve() until the accept loop has returned; stop() relies on it to tell
    // whether a loop is still coming up.
    std::atomic<bool> serving{false};
    // Stays -1 until bind() succeeds, and port() returns it as it is.
    int boundPort = -1;
    std::thread thread;
};

TournamentServer::TournamentServer(ServerConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {}

// The background thread uses the Impl, and destroying a std::thread that is still joinable ends
// the process, so the thread is joined before any member goes away.
TournamentServer::~TournamentServer() {
    stop();
}

int TournamentServer::bind() {
    auto& i = *impl_;
    if (i.config.listenPort == 0) {
        i.boundPort = i.http.bind_to_any_port(i.config.listenHost);
    } else if (i.http.bind_to_port(i.config.listenHost.c_str(), i.config.listenPort)) {
        i.boundPort = i.config.listenPort;
    }
    // Covers both branches: httplib reports a failed bind to any port as -1, and a failed bind to
    // a fixed port leaves the initial -1 in place.
    if (i.boundPort <= 0) {
        throw std::runtime_error("cannot listen on " + i.config.listenHost + ":" +
                                 std::to_string(i.config.listenPort) + " (address in use or not available)");
    }
    return i.boundPort;
}

void TournamentServer::serve() {
    auto& i = *impl_;
    // `serving` is raised before `draining` is read, while stop() raises `draining` before it
    // reads `serving`. Whichever thread comes second sees the other's flag, so either the loop is
    // not entered or stop() waits for it to run.
    i.serving.store(true);
    if (!i.draining.load()) i.http.listen_after_bind();
    i.serving.store(false);
}

int TournamentServer::start() {
    const int port = bind();
    // Raised before the thread exists. Otherwise a stop() right after start() could find `serving`
    // still false and call http.stop() before there is a loop to end.
    impl_->serving.store(true);
    impl_->thread = std::thread([this] { serve(); });
    return port;
}

void TournamentServer::stop() {
    if (!impl_) return;
    auto& i = *impl_;
    i.draining.store(true);
    // A stop that arrives while serve() is still entering its loop must not be lost.
    while (i.serving.load() && !i.http.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    i.http.stop();
    // A second stop() finds nothing left to join, so the destructor may follow an explicit call.
    if (i.thread.joinable()) i.thread.join();
}

int TournamentServer::port() const {
    return impl_->boundPort;
}
std::string TournamentServer::describeDatabase() const {
    return impl_->store->database().describe();
}
int TournamentServer::schemaVersion() const {
    return impl_->schemaVersion;
}

} // namespace hoplark::server
