// The analytics ingest end to end over HTTP, against SQLite and against PostgreSQL.
#include "tests/server/support/TestServer.h"

#include <gtest/gtest.h>

namespace hoplark::testing {
namespace {

using nlohmann::json;

const std::string kInstall = "0123456789abcdef0123456789abcdef";

// The time equals kTestNoonMillis, the moment at which the test server's clock stands. Parameter
// values are strings, even for numbers.
json event(std::int64_t id, const std::string& name = "Game Over") {
    return {{"Id", id}, {"Name", name}, {"Params", {{"[run] score", "125"}, {"[run] opted in?", "N/A"}}},
            {"Time", 1'767'268'800'000}};
}

json batch(const std::vector<json>& events, const std::string& install = kInstall) {
    // Starting from an explicit array makes an empty batch "[]" and not null.
    json list = json::array();
    for (const auto& e : events) list.push_back(e);
    return {{"TitleId", "hoplark"}, {"InstallId", install}, {"Events", list}};
}

class AnalyticsIngest : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        db_ = std::make_unique<TestDatabase>(GetParam());
        // A failure or skip inside SetUp returns before the server is built and keeps the test
        // body from running, so the tests use server_ unchecked.
        HOPLARK_REQUIRE_DATABASE(*db_);
        server_ = std::make_unique<TestServer>(*db_);
    }
    json summary(const std::string& install = kInstall) {
        const auto reply = server_->post("GetAnalyticsSummary", {{"TitleId", "hoplark"}, {"InstallId", install}});
        // EXPECT and not ASSERT, which cannot be used in a function that returns a value. On
        // failure the caller gets null, and its at() then throws and fails the test.
        EXPECT_EQ(reply.status, 200) << reply.rawBody;
        return reply.status == 200 ? reply.data() : json();
    }
    // Declared before server_ so that it is destroyed after it: the server is gone when the schema
    // is dropped.
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TestServer> server_;
};

TEST_P(AnalyticsIngest, EachEventIsStoredOnceWhateverIsSentAgain) {
    const auto first = server_->post("WriteAnalyticsEvents", batch({event(1, "New Session Start"), event(2)}));
    ASSERT_EQ(first.status, 200) << first.rawBody;
    EXPECT_EQ(first.data().at("Stored"), 2);
    EXPECT_EQ(first.data().at("LastId"), 2);
    // The same batch again (its reply was lost), overlapping the next one.
    const auto again = server_->post("WriteAnalyticsEvents", batch({event(2), event(3)}));
    ASSERT_EQ(again.status, 200) << again.rawBody;
    // Id 2 is already stored and id 3 is new, so the two events count as one duplicate and one
    // stored.
    EXPECT_EQ(again.data().at("Stored"), 1);
    EXPECT_EQ(again.data().at("Duplicates"), 1);
    // Another install's ids are its own.
    ASSERT_EQ(server_->post("WriteAnalyticsEvents", batch({event(1)}, std::string(32, 'f'))).status, 200);

    const json s = summary();
    // Ids 1, 2 and 3 of this install; the other install's id 1 is not counted. Ids 2 and 3 carry
    // the default name, hence two of "Game Over".
    EXPECT_EQ(s.at("Events"), 3);
    EXPECT_EQ(s.at("LastId"), 3);
    EXPECT_EQ(s.at("ByName"), (json{{"Game Over", 2}, {"New Session Start", 1}}));

    const auto metrics = server_->get("/metrics");
    // The metrics count over all installs: 2 from the first batch, 1 from the second and 1 from
    // the other install make 4.
    EXPECT_NE(metrics.rawBody.find("hoplark_analytics_events_total{outcome=\"stored\"} 4"), std::string::npos);
    EXPECT_NE(metrics.rawBody.find("hoplark_analytics_events_total{outcome=\"duplicate\"} 1"), std::string::npos);
}

TEST_P(AnalyticsIngest, BadBatchesAreClear4xxAndStoreNothing) {
    std::vector<json> tooMany;
    // Each of these events would be valid alone, so the refusal can come from their number only.
    for (int i = 1; i <= 101; ++i) tooMany.push_back(event(i));
    json manyParams = event(1);
    for (int i = 0; i < 41; ++i) manyParams["Params"]["k" + std::to_string(i)] = "v";
    json longValue = event(1);
    longValue["Params"]["x"] = std::string(257, 'a');
    json typedValue = event(1);
    typedValue["Params"]["x"] = 3;
    struct Case {
        const char* what;
        json body;
        const char* error;
    } cases[] = {
        {"no install id", {{"TitleId", "hoplark"}, {"Events", json::array({event(1)})}}, "InvalidInstallId"},
        {"short install id", batch({event(1)}, "abc"), "InvalidInstallId"},
        {"install id with a quote", batch({event(1)}, std::string(20, 'a') + "\""), "InvalidInstallId"},
        {"other title", {{"TitleId", "other"}, {"InstallId", kInstall}, {"Events", json::array({event(1)})}},
         "InvalidTitleId"},
        {"no events", batch({}), "InvalidParams"},
        {"101 events", batch(tooMany), "InvalidParams"},
        {"id 0", batch({event(0)}), "InvalidParams"},
        {"float id", batch({json{{"Id", 1.5}, {"Name", "x"}}}), "InvalidParams"},
        {"empty name", batch({event(1, "")}), "InvalidParams"},
        {"name with a new line", batch({event(1, "a\nb")}), "InvalidParams"},
        {"41 parameters", batch({manyParams}), "InvalidParams"},
        {"257-byte value", batch({longValue}), "InvalidParams"},
        {"a number as a value", batch({typedValue}), "InvalidParams"},
        {"a good event after a bad one", batch({event(1), event(-2)}), "InvalidParams"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto reply = server_->post("WriteAnalyticsEvents", c.body);
        EXPECT_EQ(reply.status, 400) << reply.rawBody;
        EXPECT_EQ(reply.error(), c.error);
    }
    // A batch is taken whole or not at all: the last case puts the valid event 1 beside the bad id
    // -2, and event 1 is not stored either.
    EXPECT_EQ(summary().at("Events"), 0);
}

TEST_P(AnalyticsIngest, EachInstallIsRateLimited) {
    // A second server on the same database, since the fixture's own has its limits turned off.
    auto config = TestServer::defaultConfig(db_->url());
    config.accountRate = 0.5;
    // Two posts may come at once; at 0.5 a second the next is allowed about two seconds later, so
    // the third is refused. The posts carry no ticket, and the account limit is counted by install
    // id, as the last post shows.
    config.accountBurst = 2;
    TestServer limited(config);
    EXPECT_EQ(limited.post("WriteAnalyticsEvents", batch({event(1)})).status, 200);
    EXPECT_EQ(limited.post("WriteAnalyticsEvents", batch({event(2)})).status, 200);
    const auto refused = limited.post("WriteAnalyticsEvents", batch({event(3)}));
    EXPECT_EQ(refused.status, 429);
    EXPECT_FALSE(refused.retryAfter.empty());
    EXPECT_EQ(limited.post("WriteAnalyticsEvents", batch({event(1)}, std::string(32, 'e'))).status, 200)
        << "another install is not slowed down";
}

INSTANTIATE_TEST_SUITE_P(Sqlite, AnalyticsIngest, ::testing::Values(Backend::Sqlite), backendTestName);
INSTANTIATE_TEST_SUITE_P(Postgres, AnalyticsIngest, ::testing::Values(Backend::Postgres), backendTestName);

} // namespace
} // namespace hoplark::testing
