// Daily posts re-run by a verifier (the stub of tests/server/stub_verifier): what ranks, what is refused and
// why, the caps on the verifier, the queue's back-pressure, watching a ranked run, on SQLite and PostgreSQL.
#include "server/Tournament.h"
#include "tests/server/support/TestServer.h"

#include <fstream>
#include <future>
#include <thread>

#include <gtest/gtest.h>

namespace hoplark::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
constexpr std::int64_t kDay = 20454; // the UTC day of kTestNoonMillis

class VerifyTest : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        db_ = std::make_unique<TestDatabase>(GetParam());
        HOPLARK_REQUIRE_DATABASE(*db_);
    }
    server::ServerConfig config() const {
        auto c = TestServer::defaultConfig(db_->url());
        c.verifyCpuSeconds = 0.5;
        c.verifyMemoryMb = 256;
        c.verifyDeadlineMs = 4000;
        return c;
    }
    static std::vector<std::int64_t> scoresOf(const HttpReply& board) {
        std::vector<std::int64_t> scores;
        for (const auto& row : board.data().at("Leaderboard"))
            scores.push_back(row.at("StatValue").get<std::int64_t>());
        return scores;
    }
    static HttpReply replayOf(const TestServer& server, const std::string& ticket, const std::string& playerId,
                              std::optional<std::int64_t> version = std::nullopt) {
        json body = {{"StatisticName", "Daily Tournament"}, {"PlayFabId", playerId}};
        if (version) body["Version"] = *version;
        return server.post("GetLeaderboardReplay", body, ticket);
    }
    std::unique_ptr<TestDatabase> db_;
};

TEST_P(VerifyTest, OnlyAVerifiedRunRanksAndItsReplayCanBeWatched) {
    TestServer server(config());
    const auto [id, ticket] = server.login("device-verify-ok");
    const std::int64_t seed = server.seed(ticket);
    const std::string run = stubReplay(240, seed, 45);
    const auto posted = server.postRun(ticket, 240, run);
    ASSERT_EQ(posted.status, 200) << posted.rawBody;
    const auto& result = posted.data()["FunctionResult"];
    EXPECT_EQ(result["score"], 240);
    EXPECT_TRUE(result["improved"].get<bool>());
    EXPECT_TRUE(result["verified"].get<bool>());
    EXPECT_TRUE(result["ranked"].get<bool>());
    EXPECT_EQ(scoresOf(server.board(ticket, 10)), std::vector<std::int64_t>{240});

    // Anyone logged in may fetch the replay of a ranked row, today's or a given day's, byte for byte.
    const auto [viewerId, viewer] = server.login("device-verify-viewer");
    for (const auto version : {std::optional<std::int64_t>{}, std::optional<std::int64_t>{kDay}}) {
        const auto watched = replayOf(server, viewer, id, version);
        ASSERT_EQ(watched.status, 200) << watched.rawBody;
        EXPECT_EQ(watched.data()["Replay"], toBase64(run));
        EXPECT_EQ(watched.data()["StatValue"], 240);
        EXPECT_EQ(watched.data()["PlayFabId"], id);
        EXPECT_EQ(watched.data()["Version"], kDay);
    }
    // A lower verified run changes neither the row nor the replay kept with it.
    ASSERT_EQ(server.postRun(ticket, 200, stubReplay(200, seed, 40)).status, 200);
    EXPECT_EQ(replayOf(server, viewer, id).data()["Replay"], toBase64(run));
    EXPECT_EQ(replayOf(server, viewer, viewerId).error(), "ReplayNotFound");
    EXPECT_EQ(replayOf(server, viewer, id, kDay - 1).error(), "ReplayNotFound");
}

// Every way a run fails to verify, each refused with its reason while the board stays as it was.
TEST_P(VerifyTest, UnverifiedPostsAreRefusedWithTheirReasonAndChangeNothing) {
    TestServer server(config());
    const auto [id, ticket] = server.login("device-verify-refused");
    const std::int64_t seed = server.seed(ticket);
    struct Case {
        const char* what;
        std::int64_t score;
        std::optional<std::string> replay;
        int status;
        const char* error;
        const char* reason;
    };
    const Case cases[] = {
        {"no replay", 100, std::nullopt, 400, "ScoreNotVerified", "no replay"},
        {"claims more than the run gives", 101, stubReplay(100, seed), 400, "ScoreNotVerified", "gives 100"},
        {"another day's seed", 100, stubReplay(100, seed + 1), 400, "ScoreNotVerified", "seed"},
        {"a classic run", 100, "stub-replay\nscore=100\nseed=" + std::to_string(seed) + "\nmode=classic\n", 400,
         "ScoreNotVerified", "not of a daily"},
        {"longer than the seed has been out", 100, stubReplay(100, seed, 3600), 400, "ScoreNotVerified",
         "longer than the"},
        {"not a replay", 100, std::string("\x89PNG not a run"), 400, "ScoreNotVerified", "not a replay"},
        {"never ends (deadline)", 100, stubReplay(100, seed, 30, "sleep-ms=60000"), 400, "ScoreNotVerified",
         "took longer than"},
        {"takes memory (memory cap)", 100, stubReplay(100, seed, 30, "alloc-mb=1024"), 400, "ScoreNotVerified",
         "out of memory"},
        {"the verifier answers nonsense", 100, stubReplay(100, seed, 30, "garbage=1"), 503, "ServiceUnavailable",
         "check runs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto reply = server.postRun(ticket, c.score, c.replay);
        EXPECT_EQ(reply.status, c.status) << reply.rawBody;
        EXPECT_EQ(reply.error(), c.error);
        EXPECT_NE(reply.body.value("errorMessage", "").find(c.reason), std::string::npos) << reply.rawBody;
    }
    {
        // The CPU cap, not the deadline, stops a run that burns CPU, however busy the machine is.
        auto patient = config();
        patient.verifyDeadlineMs = 60000;
        TestServer cpuBound(patient, server.sharedClock());
        const auto reply = cpuBound.postRun(ticket, 100, stubReplay(100, seed, 30, "spin=1"));
        EXPECT_EQ(reply.error(), "ScoreNotVerified");
        EXPECT_NE(reply.rawBody.find("CPU cap"), std::string::npos) << reply.rawBody;
    }
    for (const auto* bad : {"not base64!", "QUJD=", ""}) {
        SCOPED_TRACE(bad);
        const auto reply = server.post(
            "ExecuteCloudScript",
            {{"FunctionName", "postScoreToDailyLeaderboard"}, {"FunctionParameter", {{"score", 5}, {"replay", bad}}}},
            ticket);
        EXPECT_EQ(reply.error(), "InvalidReplay") << reply.rawBody;
    }
    // A player who never asked for today's seed has no run of today's tournament to post.
    const auto [otherId, other] = server.login("device-verify-no-seed");
    const auto unseeded = server.postRun(other, 100, stubReplay(100, seed));
    EXPECT_EQ(unseeded.error(), "ScoreNotVerified");
    EXPECT_NE(unseeded.rawBody.find("never handed"), std::string::npos) << unseeded.rawBody;

    EXPECT_TRUE(server.board(ticket, 10).data()["Leaderboard"].empty());
    EXPECT_EQ(replayOf(server, ticket, id).error(), "ReplayNotFound");
    // And once enough time has passed since the handout, the long run is fine.
    server.clock().advance(3600s);
    ASSERT_EQ(server.postRun(ticket, 100, stubReplay(100, seed, 3600)).status, 200);
    EXPECT_EQ(scoresOf(server.board(ticket, 10)), std::vector<std::int64_t>{100});
}

TEST_P(VerifyTest, KeptUnrankedWhenTheServerIsSetSo) {
    auto c = config();
    c.keepUnverified = true;
    TestServer server(c);
    const auto [id, ticket] = server.login("device-verify-unranked");
    const std::int64_t seed = server.seed(ticket);
    ASSERT_EQ(server.postRun(ticket, 50, stubReplay(50, seed)).status, 200);
    for (const auto& replay : {std::optional<std::string>{}, std::optional<std::string>{stubReplay(80, seed)}}) {
        const auto reply = server.postRun(ticket, 90, replay);
        ASSERT_EQ(reply.status, 200) << reply.rawBody;
        const auto& result = reply.data()["FunctionResult"];
        EXPECT_FALSE(result["ranked"].get<bool>());
        EXPECT_FALSE(result["verified"].get<bool>());
        EXPECT_FALSE(result["improved"].get<bool>());
        EXPECT_EQ(result["score"], 50) << "the ranked best";
        EXPECT_FALSE(result["reason"].get<std::string>().empty());
    }
    EXPECT_EQ(scoresOf(server.board(ticket, 10)), std::vector<std::int64_t>{50});
}

// A watched run is public: posting it as one's own must not rank, on this instance or another.
TEST_P(VerifyTest, ARunRanksForThePlayerWhoPostedItFirstOnly) {
    TestServer first(config());
    TestServer second(config());
    const auto [aId, a] = first.login("device-verify-owner");
    const auto [bId, b] = first.login("device-verify-copier");
    const std::int64_t seed = first.seed(a);
    ASSERT_EQ(second.seed(b), seed);
    const std::string run = stubReplay(300, seed);
    ASSERT_EQ(first.postRun(a, 300, run).status, 200);
    const auto watched = replayOf(second, b, aId).data()["Replay"].get<std::string>();
    ASSERT_EQ(watched, toBase64(run));
    const auto copied = second.postRun(b, 300, run);
    EXPECT_EQ(copied.error(), "ScoreNotVerified");
    EXPECT_NE(copied.rawBody.find("another player"), std::string::npos) << copied.rawBody;
    // The owner may post the same run again (a resend) without harm.
    EXPECT_EQ(second.postRun(a, 300, run).status, 200);
    for (const TestServer* s : {&first, &second}) {
        const auto board = s->board(a, 10);
        ASSERT_EQ(board.data()["Leaderboard"].size(), 1u);
        EXPECT_EQ(board.data()["Leaderboard"][0]["PlayFabId"], aId);
    }
}

// Two instances on one database: a seed handed out by one counts on the other, and both rank alike.
TEST_P(VerifyTest, TwoInstancesVerifyAndRankTheSameWay) {
    auto clock = std::make_shared<server::ManualClock>(kTestNoonMillis);
    TestServer first(config(), clock);
    TestServer second(config(), clock);
    std::vector<std::string> tickets;
    for (int p = 0; p < 4; ++p) {
        const auto [id, ticket] = first.login("device-verify-pair-" + std::to_string(p));
        tickets.push_back(ticket);
        ASSERT_EQ(first.seed(ticket), second.seed(ticket));
    }
    clock->advance(120s);
    // Handed out 120 s ago on the first instance: a 150 s run fits the margin, a 400 s one does not.
    const std::int64_t seed = first.seed(tickets[0]);
    EXPECT_EQ(second.postRun(tickets[0], 400, stubReplay(400, seed, 150)).status, 200);
    EXPECT_EQ(first.postRun(tickets[1], 500, stubReplay(500, seed, 400)).error(), "ScoreNotVerified");
    EXPECT_EQ(second.postRun(tickets[1], 350, stubReplay(350, seed, 100)).status, 200);
    EXPECT_EQ(first.postRun(tickets[2], 450, stubReplay(450, seed, 100)).status, 200);
    EXPECT_EQ(second.postRun(tickets[3], 999, stubReplay(998, seed, 100)).error(), "ScoreNotVerified");
    const std::vector<std::int64_t> expected = {450, 400, 350};
    EXPECT_EQ(scoresOf(first.board(tickets[0], 10)), expected);
    EXPECT_EQ(scoresOf(second.board(tickets[3], 10)), expected);
}

// A full queue is refused at once with a retryable answer, and a verification that takes its time holds
// neither the post's I/O thread nor anyone else's reads: here the server has a single I/O thread.
TEST_P(VerifyTest, AFullQueueIsRefusedAtOnceAndReadsGoOnMeanwhile) {
    auto c = config();
    c.threads = 1;
    c.verifyWorkers = 1;
    c.verifyQueue = 1;
    c.verifyDeadlineMs = 20000;
    TestServer server(c);
    std::vector<std::pair<std::string, std::string>> players;
    for (int p = 0; p < 3; ++p)
        players.push_back(server.login("device-verify-queue-" + std::to_string(p)));
    const std::int64_t seed = server.seed(players[0].second);
    for (const auto& p : players)
        server.seed(p.second);

    // The stub waits until the gate file appears, so the first run holds the only worker.
    const auto gate = db_->directory() / "gate";
    std::vector<std::future<HttpReply>> posts;
    for (int p = 0; p < 2; ++p) {
        posts.push_back(std::async(std::launch::async, [&, p] {
            return server.postRun(players[static_cast<std::size_t>(p)].second, 10 + p,
                                  stubReplay(10 + p, seed, 30, "wait-for=" + gate.string()));
        }));
        while (server.get("/metrics").rawBody.find(p == 0 ? "hoplark_verifier_running 1" : "hoplark_verifier_queued 1") ==
               std::string::npos)
            std::this_thread::sleep_for(10ms);
    }
    const auto busy = server.postRun(players[2].second, 12, stubReplay(12, seed));
    EXPECT_EQ(busy.status, 429);
    EXPECT_EQ(busy.error(), "VerifierBusy");
    EXPECT_EQ(busy.retryAfter, "2");
    // Reads and other calls are answered while both posts wait.
    EXPECT_EQ(server.board(players[2].second, 10).status, 200);
    EXPECT_EQ(server.get("/isgdpr").status, 200);
    EXPECT_EQ(server.get("/healthz").status, 200);
    for (auto& post : posts)
        EXPECT_EQ(post.wait_for(0s), std::future_status::timeout) << "still verifying";

    std::ofstream(gate).put('x');
    for (auto& post : posts)
        EXPECT_EQ(post.get().status, 200);
    EXPECT_EQ(scoresOf(server.board(players[0].second, 10)), (std::vector<std::int64_t>{11, 10}));
    EXPECT_EQ(server.postRun(players[2].second, 12, stubReplay(12, seed)).status, 200) << "room again";
}

// Score posts carry their replay: only they may be larger than 16 KiB, and only up to 64 KiB.
TEST_P(VerifyTest, OnlyScorePostsMayExceedTheUsualBodyLimit) {
    TestServer server(config());
    const auto [id, ticket] = server.login("device-verify-sizes");
    const std::int64_t seed = server.seed(ticket);
    const std::string pad(36 * 1024, 'p');
    const auto large = server.postRun(ticket, 70, stubReplay(70, seed, 30, "pad=" + pad));
    EXPECT_EQ(large.status, 200) << large.rawBody.substr(0, 300);
    const auto seedWithPadding = server.post("ExecuteCloudScript", {{"FunctionName", "getSeed"}, {"pad", pad}}, ticket);
    EXPECT_EQ(seedWithPadding.status, 413);
    EXPECT_EQ(seedWithPadding.error(), "RequestTooLarge");
    EXPECT_EQ(server.post("GetLeaderboard", {{"StatisticName", "Daily Tournament"}, {"pad", pad}}, ticket).status,
              413);
    const auto huge = server.postRun(ticket, 70, stubReplay(70, seed, 30, "pad=" + std::string(64 * 1024, 'p')));
    EXPECT_EQ(huge.status, 413);
    EXPECT_EQ(server.board(ticket, 1).status, 200) << "the server goes on";
}

INSTANTIATE_TEST_SUITE_P(Sqlite, VerifyTest, ::testing::Values(Backend::Sqlite), backendTestName);
INSTANTIATE_TEST_SUITE_P(Postgres, VerifyTest, ::testing::Values(Backend::Postgres), backendTestName);

} // namespace
} // namespace hoplark::testing
