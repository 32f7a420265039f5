#pragma once

// An in-process tournament server on a loopback port, over a throwaway database, for end-to-end tests.
// Backend::Postgres uses the test cluster that tests/server/pg-cluster.sh starts (ctest fixture
// hoplark_postgres); each TestDatabase gets a schema of its own in it.

#include "server/Clock.h"
#include "server/Config.h"
#include "server/Server.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace hoplark::testing {

enum class Backend { Sqlite, Postgres };

std::string backendName(Backend backend);

// Names parameterised tests after their backend ("Sqlite/ApiTest.X/Sqlite") rather than a byte dump.
inline std::string backendTestName(const ::testing::TestParamInfo<Backend>& info) {
    return backendName(info.param);
}

// Owns a temporary directory and, for PostgreSQL, a fresh schema. `url()` is empty when the database is
// not available, and `unavailableReason()` says why; tests then fail, or skip when HOPLARK_SKIP_POSTGRES=1.
class TestDatabase {
  public:
    explicit TestDatabase(Backend backend);
    ~TestDatabase();

    Backend backend() const { return backend_; }
    const std::string& url() const { return url_; }
    const std::string& unavailableReason() const { return reason_; }
    const std::filesystem::path& directory() const { return dir_; }

  private:
    Backend backend_;
    std::filesystem::path dir_;
    std::string url_;
    std::string adminUrl_;
    std::string schema_;
    std::string reason_;
};

// Use at the start of a test: fails (or skips with HOPLARK_SKIP_POSTGRES=1) when the database is missing.
#define HOPLARK_REQUIRE_DATABASE(db)                                                                         \
    do {                                                                                                     \
        if ((db).url().empty()) {                                                                            \
            if (::hoplark::testing::skipPostgres()) GTEST_SKIP() << (db).unavailableReason();                \
            FAIL() << (db).unavailableReason();                                                              \
        }                                                                                                    \
    } while (0)

bool skipPostgres();

// Midday of a fixed UTC day, so that tests do not depend on when they run.
inline constexpr std::int64_t kTestNoonMillis = 1'767'268'800'000; // 2026-01-01T12:00:00Z

struct HttpReply {
    int status = 0;
    nlohmann::json body; // the envelope, or null when the reply was not JSON
    std::string rawBody;
    std::string retryAfter;
    std::string contentType;

    const nlohmann::json& data() const { return body.at("data"); }
    std::string error() const { return body.is_object() ? body.value("error", "") : ""; }
};

class TestServer {
  public:
    // Defaults for tests: no rate limits, few threads, a fixed secret, a manual clock at kTestNoonMillis.
    static server::ServerConfig defaultConfig(const std::string& databaseUrl);

    explicit TestServer(server::ServerConfig config, std::shared_ptr<server::ManualClock> clock = nullptr);
    explicit TestServer(const TestDatabase& db);
    ~TestServer();

    int port() const { return port_; }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    server::ManualClock& clock() { return *clock_; }
    std::shared_ptr<server::ManualClock> sharedClock() { return clock_; }
    void stop();

    HttpReply post(const std::string& call, const nlohmann::json& body, const std::string& ticket = "") const;
    HttpReply postRaw(const std::string& path, const std::string& body, const std::string& ticket = "",
                      const std::vector<std::pair<std::string, std::string>>& headers = {}) const;
    HttpReply get(const std::string& path,
                  const std::vector<std::pair<std::string, std::string>>& headers = {}) const;

    // Logs in a device (created if new) and returns {PlayFabId, SessionTicket}.
    std::pair<std::string, std::string> login(const std::string& deviceId) const;
    // Asks for today's seed (as the game does first) and posts the score with a stub run that gives it.
    HttpReply postScore(const std::string& ticket, std::int64_t score) const;
    // Posts a score with these replay bytes (sent in base64); `replay` null: a post without a replay.
    HttpReply postRun(const std::string& ticket, std::int64_t score, const std::optional<std::string>& replay) const;
    // getSeed: today's seed, which also records when this player was first handed it.
    std::int64_t seed(const std::string& ticket) const;
    HttpReply setName(const std::string& ticket, const std::string& name) const;
    HttpReply board(const std::string& ticket, int count,
                    std::optional<std::int64_t> version = std::nullopt) const;
    HttpReply around(const std::string& ticket, int count,
                     std::optional<std::int64_t> version = std::nullopt) const;

    std::vector<std::string> accessLines() const;

  private:
    std::shared_ptr<server::ManualClock> clock_;
    std::unique_ptr<server::TournamentServer> server_;
    int port_ = 0;
    struct AccessLog {
        std::mutex mutex;
        std::vector<std::string> lines;
    };
    std::shared_ptr<AccessLog> access_;
};

// The stub verifier's replay (tests/server/stub_verifier): a run that gives `score` with `seed`, lasting
// `seconds` of game time, plus any further key=value lines.
std::string stubReplay(std::int64_t score, std::int64_t seed, double seconds = 30, const std::string& extra = "");
std::string toBase64(const std::string& bytes);

// A fixed secret shared by every test server, so that two instances agree on seeds.
inline const std::string kTestSecret = "test-secret-0123456789abcdef0123456789abcdef";

} // namespace hoplark::testing
