/*
 * Runs a tournament server inside the test process, over a database made for one test, and wraps
 * its HTTP calls in helpers that return plain replies. A TestDatabase prepares a directory or
 * schema and yields a URL; a TestServer takes a config built on that URL, starts listening and
 * keeps the port it got. The JSON helpers go through post, postRaw and toReply, so a transport
 * failure comes back as status -1, though login and seed then throw. The database object must
 * outlive the server, because its destructor drops the schema and deletes the directory.
 */
#include "tests/server/support/TestServer.h"

#include "common/Base64.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <random>

#include <httplib.h>
#include <pqxx/pqxx>

namespace hoplark::testing {
namespace {

// Twelve lower-case hex digits, which need no quoting in a path or a schema name. 16 divides the
// generator's range evenly, so no digit is favoured.
std::string randomSuffix() {
    std::random_device device;
    std::mt19937_64 random(device());
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 12; ++i)
        out += digits[random() % 16];
    return out;
}

// Returns an empty string and fills `reason` when there is no cluster. A variable that is set but
// empty counts as not set, and HOPLARK_TEST_PG_URL wins over the directory.
std::string postgresAdminUrl(std::string& reason) {
    if (const char* url = std::getenv("HOPLARK_TEST_PG_URL"); url && *url) return url;
    const char* dir = std::getenv("HOPLARK_TEST_PG_DIR");
    if (!dir || !*dir) {
        reason =
            "no PostgreSQL test cluster: HOPLARK_TEST_PG_DIR is not set (run through ctest, which starts "
            "one with tests/server/pg-cluster.sh; set HOPLARK_SKIP_POSTGRES=1 to skip)";
        return {};
    }
    std::ifstream in(std::filesystem::path(dir) / "url");
    std::string url;
    // A missing file, an empty file and a blank first line all count as a cluster that is not
    // running.
    if (!in || !std::getline(in, url) || url.empty()) {
        reason = std::string("the PostgreSQL test cluster in ") + dir +
                 " is not running (see its log; set HOPLARK_SKIP_POSTGRES=1 to skip)";
        return {};
    }
    return url;
}

// With no HTTP response at all (refused connection, timeout) the status is -1 and rawBody holds
// the error text, so a test that prints rawBody shows the cause.
HttpReply toReply(const httplib::Result& result) {
    HttpReply reply;
    if (!result) {
        reply.status = -1;
        reply.rawBody = httplib::to_string(result.error());
        return reply;
    }
    reply.status = result->status;
    reply.rawBody = result->body;
    reply.retryAfter = result->get_header_value("Retry-After");
    reply.contentType = result->get_header_value("Content-Type");
    // The last argument turns off exceptions: text that is not JSON, such as the /metrics page,
    // gives a discarded value, which becomes null so that error() returns an empty string.
    reply.body = nlohmann::json::parse(result->body, nullptr, false);
    if (reply.body.is_discarded()) reply.body = nullptr;
    return reply;
}

// Made anew for each request, so calls share no connection and the const helpers keep no state
// between them.
httplib::Client client(int port) {
    httplib::Client c("127.0.0.1", port);
    c.set_connection_timeout(5, 0);
    c.set_read_timeout(20, 0);
    c.set_tcp_nodelay(true);
    return c;
}

} // namespace

std::string backendName(Backend backend) {
    return backend == Backend::Sqlite ? "Sqlite" : "Postgres";
}

bool skipPostgres() {
    const char* skip = std::getenv("HOPLARK_SKIP_POSTGRES");
    // Exactly "1" skips; any other value, "true" included, leaves a missing database a failure.
    return skip && std::string(skip) == "1";
}

TestDatabase::TestDatabase(Backend backend) : backend_(backend) {
    dir_ = std::filesystem::temp_directory_path() / ("hoplark-test-" + randomSuffix());
    std::filesystem::create_directories(dir_);
    if (backend == Backend::Sqlite) {
        url_ = "sqlite:" + (dir_ / "server.db").string();
        return;
    }
    adminUrl_ = postgresAdminUrl(reason_);
    if (adminUrl_.empty()) return;
    // The letter in front keeps the name valid as an unquoted SQL identifier when the suffix
    // starts with a digit.
    schema_ = "t_" + randomSuffix();
    try {
        pqxx::connection admin(adminUrl_);
        // Outside a transaction the statement takes effect at once, with no commit.
        pqxx::nontransaction txn(admin);
        txn.exec("CREATE SCHEMA " + schema_);
    } catch (const std::exception& e) {
        reason_ = std::string("cannot reach the PostgreSQL test cluster: ") + e.what();
        return;
    }
    // Set last, once the schema exists, because the destructor takes a non-empty url_ as proof of
    // that. %3D is an encoded '=', so each connection opened with this URL gets search_path set to
    // the schema and finds its tables there.
    url_ = adminUrl_ + (adminUrl_.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" +
           schema_;
}

TestDatabase::~TestDatabase() {
    // schema_ is filled before CREATE SCHEMA runs, so it alone does not show that there is a
    // schema to drop.
    if (!schema_.empty() && !url_.empty()) {
        try {
            pqxx::connection admin(adminUrl_);
            pqxx::nontransaction txn(admin);
            txn.exec("DROP SCHEMA " + schema_ + " CASCADE");
        } catch (...) {
        }
    }
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

server::ServerConfig TestServer::defaultConfig(const std::string& databaseUrl) {
    server::ServerConfig config;
    config.listenHost = "127.0.0.1";
    // Port 0 lets the system pick a free port, so several servers can run side by side; start()
    // returns the one chosen.
    config.listenPort = 0;
    config.databaseUrl = databaseUrl;
    config.secret = kTestSecret;
    config.ipRate = 0;
    config.accountRate = 0;
    // Cheap password hashes and no limit on failed sign-ins, unless a test asks for them.
    config.passwordPasses = 1;
    config.passwordMemoryKiB = 64;
    config.signInFailuresPerMinutePerAccount = 0;
    config.signInFailuresPerMinutePerAddress = 0;
    config.signInThreads = 2;
    config.threads = 8;
    config.databaseConnections = 4;
    config.keepAliveSeconds = 1;
    config.verifierPath = HOPLARK_STUB_VERIFIER;
    config.verifyWorkers = 4;
    config.handoutMarginSeconds = 60;
    return config;
}

TestServer::TestServer(server::ServerConfig config, std::shared_ptr<server::ManualClock> clock)
    : clock_(clock ? std::move(clock) : std::make_shared<server::ManualClock>(kTestNoonMillis)),
      access_(std::make_shared<AccessLog>()) {
    // The clock and the access log set here replace whatever the caller's config held.
    config.clock = clock_->clock();
    // The callback holds its own reference to the log, since access_ is declared after server_ and
    // is therefore destroyed before it.
    config.accessLog = [log = access_](const std::string& line) {
        std::lock_guard lock(log->mutex);
        log->lines.push_back(line);
    };
    server_ = std::make_unique<server::TournamentServer>(std::move(config));
    port_ = server_->start();
}

TestServer::TestServer(const TestDatabase& db) : TestServer(defaultConfig(db.url())) {}

TestServer::~TestServer() {
    stop();
}

void TestServer::stop() {
    // server_ is kept, so accessLines() still works after a stop. The destructor calls this again,
    // so the server must accept a second stop.
    if (server_) server_->stop();
}

HttpReply TestServer::post(const std::string& call, const nlohmann::json& body,
                           const std::string& ticket) const {
    return postRaw("/Client/" + call, body.dump(), ticket);
}

HttpReply TestServer::postRaw(const std::string& path, const std::string& body, const std::string& ticket,
                              const std::vector<std::pair<std::string, std::string>>& headers) const {
    auto c = client(port_);
    httplib::Headers h;
    // An empty ticket sends no header at all, which is how tests make a request without signing
    // in.
    if (!ticket.empty()) h.emplace("X-Authorization", ticket);
    for (const auto& [k, v] : headers)
        h.emplace(k, v);
    return toReply(c.Post(path.c_str(), h, body, "application/json"));
}

HttpReply TestServer::get(const std::string& path,
                          const std::vector<std::pair<std::string, std::string>>& headers) const {
    auto c = client(port_);
    httplib::Headers h;
    for (const auto& [k, v] : headers)
        h.emplace(k, v);
    return toReply(c.Get(path.c_str(), h));
}

std::pair<std::string, std::string> TestServer::login(const std::string& deviceId) const {
    const auto reply = post("LoginWithAndroidDeviceID",
                            {{"TitleId", "hoplark"}, {"AndroidDeviceId", deviceId}, {"CreateAccount", true}});
    if (reply.status != 200) throw std::runtime_error("login failed: " + reply.rawBody);
    return {reply.data().at("PlayFabId").get<std::string>(),
            reply.data().at("SessionTicket").get<std::string>()};
}

std::string stubReplay(std::int64_t score, std::int64_t seed, double seconds, const std::string& extra) {
    // std::to_string writes six decimals, so 30 becomes "seconds=30.000000".
    std::string text = "stub-replay\nscore=" + std::to_string(score) + "\nseed=" + std::to_string(seed) +
                       "\nmode=daily\nseconds=" + std::to_string(seconds) + "\n";
    if (!extra.empty()) text += extra + (extra.back() == '\n' ? "" : "\n");
    return text;
}

std::string toBase64(const std::string& bytes) {
    return base64::encode(bytes);
}

std::int64_t TestServer::seed(const std::string& ticket) const {
    const auto reply = post("ExecuteCloudScript", {{"FunctionName", "getSeed"}}, ticket);
    if (reply.status != 200) throw std::runtime_error("getSeed failed: " + reply.rawBody);
    return std::stoll(reply.data().at("FunctionResult").at("seed").get<std::string>());
}

HttpReply TestServer::postRun(const std::string& ticket, std::int64_t score,
                              const std::optional<std::string>& replay) const {
    nlohmann::json parameter = {{"score", score}};
    // Without a replay the key is left out, not sent as null.
    if (replay) parameter["replay"] = toBase64(*replay);
    return post("ExecuteCloudScript", {{"FunctionName", "postScoreToDailyLeaderboard"}, {"FunctionParameter", parameter}},
                ticket);
}

HttpReply TestServer::postScore(const std::string& ticket, std::int64_t score) const {
    // Each post is a run of its own (a replay is owned by the first player who posts it).
    static std::atomic<std::uint64_t> runs{0};
    // The counter is shared by all servers in the process, so replays differ even between two
    // instances on one database. Asking for the seed costs a request of its own, which counts
    // towards any rate limit.
    return postRun(ticket, score, stubReplay(score, seed(ticket), 30, "run=" + std::to_string(runs.fetch_add(1))));
}

HttpReply TestServer::setName(const std::string& ticket, const std::string& name) const {
    return post("UpdateUserTitleDisplayName", {{"DisplayName", name}}, ticket);
}

HttpReply TestServer::board(const std::string& ticket, int count, std::optional<std::int64_t> version) const {
    nlohmann::json body = {{"StatisticName", "Daily Tournament"}, {"MaxResultsCount", count}};
    if (version) body["Version"] = *version;
    return post("GetLeaderboard", body, ticket);
}

HttpReply TestServer::around(const std::string& ticket, int count,
                             std::optional<std::int64_t> version) const {
    nlohmann::json body = {{"StatisticName", "Daily Tournament"}, {"MaxResultsCount", count}};
    if (version) body["Version"] = *version;
    return post("GetLeaderboardAroundPlayer", body, ticket);
}

std::vector<std::string> TestServer::accessLines() const {
    // Flushed before the lock is taken, because the callback that stores lines takes the same
    // mutex.
    if (server_) server_->flushLogs();
    std::lock_guard lock(access_->mutex);
    return access_->lines;
}

} // namespace hoplark::testing
