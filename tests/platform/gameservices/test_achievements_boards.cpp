// Achievements and the all-time boards on the real server, and what the game keeps of them while offline.
#include <gtest/gtest.h>

#include "tests/platform/backend/SilentServer.h"
#include "tests/platform/gameservices/Computer.h"
#include "tests/support/LogCapture.h"

namespace hoplark::testing {
namespace {

// Plays a game on one computer against a real server and an unreachable address in turn, then
// compares what the game reports with what the server holds. The fixture gives each test its own
// database, server and offline address, and its helpers read the server through a sign-in of their
// own, apart from the game's session. Calls made on the game services are answered through
// callbacks, so a test settles the computer before it reads most results. Stopping and starting
// the same computer keeps its data folder, which is how waiting unlocks and scores pass from one
// run to the next.
class Achievements : public ::testing::Test {
  public:
    void SetUp() override {
        db = std::make_unique<TestDatabase>(Backend::Sqlite);
        HOPLARK_REQUIRE_DATABASE(*db);
        server = servicesServer(*db);
        offline = "http://127.0.0.1:" + std::to_string(closedPort());
    }
    std::set<std::string> unlockedOnServer(const std::string& userName) {
        std::set<std::string> ids;
        const HttpReply r = servicesCall(*server, "GetAchievements", nlohmann::json::object(), signInTicket(*server, userName));
        EXPECT_EQ(r.status, 200) << r.rawBody;
        for (const auto& a : r.data().at("Achievements"))
            if (a.at("Unlocked").get<bool>()) ids.insert(a.at("Id").get<std::string>());
        return ids;
    }
    // Asks for a single row around the player, which stands for the player's own, and gives -1
    // when the board returns no rows; the scores in these tests are positive, so the two can't be
    // confused.
    long long bestOnServer(const std::string& userName, const std::string& board) {
        const HttpReply r = servicesCall(*server, "GetLeaderboardAroundPlayer",
                                         {{"LeaderboardId", board}, {"MaxResultsCount", 1}}, signInTicket(*server, userName));
        EXPECT_EQ(r.status, 200) << r.rawBody;
        const auto& rows = r.data().at("Leaderboard");
        return rows.empty() ? -1 : rows.at(0).at("Value").get<long long>();
    }

    LogCapture log;
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TestServer> server;
    std::string offline;
};

TEST_F(Achievements, UnlocksAndValuesMadeOfflineWaitOnDiskAndReachTheServerAtTheNextSignIn) {
    Computer pc("pc");
    // This first run signs in by name so that the later starts, which give no name, have a saved
    // session to use.
    pc.start(server->baseUrl(), "Hopper");
    pc.stop();

    pc.start(offline);
    std::vector<bool> results;
    // Score50 is repeated on purpose: each of the three calls must be answered, yet only two
    // unlocks may wait.
    for (const char* id : {"Score50", "SuperJump", "Score50"})
        pc.gs().unlockAchievement(id, [&](bool ok) { results.push_back(ok); });
    pc.gs().submitScore("HighScore", 120);
    // Lower than the 120 before it, so it must not replace it: of three submissions two scores
    // wait, one for each board, and the server ends up with 120.
    pc.gs().submitScore("HighScore", 90);
    pc.gs().submitScore("HighestLeap", 64);
    // The callbacks write to locals that are destroyed before the computer is, so they have to run
    // here, while those locals still exist.
    pc.settle();
    EXPECT_EQ(results, (std::vector<bool>{true, true, true})) << "kept here, the unlock counts for the game";
    EXPECT_TRUE(pc.gs().isAchievementUnlocked("Score50"));
    EXPECT_EQ(pc.gs().pendingUnlocks(), 2u);
    pc.stop();

    // A restart, still offline: what waits was kept in the data folder.
    pc.start(offline);
    EXPECT_TRUE(pc.gs().isAchievementUnlocked("SuperJump"));
    EXPECT_EQ(pc.gs().pendingScores(), 2u);
    pc.stop();

    // start() settles before it returns, so whatever waited has already been sent when the counts
    // are read.
    pc.start(server->baseUrl());
    ASSERT_TRUE(pc.gs().isSignedIn());
    EXPECT_EQ(pc.gs().pendingUnlocks(), 0u);
    EXPECT_EQ(pc.gs().pendingScores(), 0u);
    pc.stop();
    EXPECT_EQ(unlockedOnServer("Hopper"), (std::set<std::string>{"Score50", "SuperJump"}));
    EXPECT_EQ(bestOnServer("Hopper", "HighScore"), 120);
    EXPECT_EQ(bestOnServer("Hopper", "HighestLeap"), 64);
}

TEST_F(Achievements, WhatWaitedIsSentWithinTheServersCallLimitAndTheRestFollowsAfterItsWait) {
    auto config = TestServer::defaultConfig(db->url());
    config.accountRate = 5;  // five calls a second after a burst of 10: the sign-ins' calls and a few unlocks
    config.accountBurst = 10;
    TestServer limited(config);
    // Takes the fixture server's clock, which runs a day ahead, so that stamps made here are not
    // later than this server's time either.
    limited.clock().set(server->clock().millis());
    Computer pc("pc");
    pc.start(limited.baseUrl(), "Hopper");
    pc.stop();
    pc.start(offline);
    std::vector<std::string> ids;
    // Thirteen unlocks, three more than the burst of 10 even before the sign-in's own calls are
    // counted.
    for (int t : {50, 100, 250, 500, 750, 1000, 1500, 2000, 2500, 3000, 4000, 5000, 10000}) ids.push_back("Score" + std::to_string(t));
    for (const auto& id : ids) pc.gs().unlockAchievement(id);
    pc.stop();

    pc.start(limited.baseUrl());
    ASSERT_TRUE(pc.gs().isSignedIn());
    // Without this check the test could pass with nothing held back, as the loop below would never
    // run.
    ASSERT_GT(pc.gs().pendingUnlocks(), 0u) << "more than the burst: some wait";
    // The game's next calls after the server's Retry-After (a second) take the rest along.
    for (int i = 0; i < 6 && pc.gs().pendingUnlocks() > 0; ++i) {
        std::this_thread::sleep_for(1100ms);
        // Unlocking the same id again in a later round is harmless; the call is there to set the
        // waiting ones moving.
        pc.gs().unlockAchievement("SuperJump");
        pc.settle();
    }
    EXPECT_EQ(pc.gs().pendingUnlocks(), 0u);
    pc.stop();
    std::set<std::string> expected(ids.begin(), ids.end());
    // The loop runs at least once, because something was still waiting before it, so SuperJump is
    // always among the unlocked.
    expected.insert("SuperJump");
    // Asked directly because the fixture's helper reads the fixture's server, not this limited
    // one.
    const HttpReply r = servicesCall(limited, "GetAchievements", nlohmann::json::object(), signInTicket(limited, "Hopper"));
    std::set<std::string> unlocked;
    for (const auto& a : r.data().at("Achievements"))
        if (a.at("Unlocked").get<bool>()) unlocked.insert(a.at("Id").get<std::string>());
    EXPECT_EQ(unlocked, expected);
}

TEST_F(Achievements, TheListHoldsEveryAchievementWithItsStateASkinsOneUnlocksAndAnUnknownOneIsRefused) {
    Computer pc("pc");
    pc.start(server->baseUrl(), "Hopper");
    // Empty until the callback runs, which tells an answer that never came from a false one.
    std::optional<bool> refused;
    pc.gs().unlockAchievement("Phase10");
    std::optional<bool> skinTaken;
    pc.gs().unlockAchievement("skin_comet", [&](bool ok) { skinTaken = ok; });  // a character skin's
    pc.gs().unlockAchievement("NoSuchThing", [&](bool ok) { refused = !ok; });
    std::vector<AchievementState> states;
    // Requested before any settling, right behind the unlocks, and still expected to show both of
    // them as unlocked.
    pc.gs().loadAchievements([&](bool ok, const std::vector<AchievementState>& s) {
        EXPECT_TRUE(ok);
        states = s;
    });
    pc.settle();
    EXPECT_EQ(refused, std::optional<bool>(true));
    refused.reset();
    // No settle() follows, so the check passes only if the callback runs inside this call.
    pc.gs().unlockAchievement("NoSuchThing", [&](bool ok) { refused = !ok; });
    EXPECT_EQ(refused, std::optional<bool>(true)) << "refused again at once, without asking the server";
    int said = 0;
    // Adds one for each matching line; two refusals of the same id must leave a single message in
    // the log.
    for (const auto& l : log.lines) said += l.message.find("does not know the achievement NoSuchThing") != std::string::npos;
    EXPECT_EQ(said, 1);
    EXPECT_EQ(skinTaken, std::optional<bool>(true));
    ASSERT_EQ(states.size(), 37u) << "the game's 34 and the shipped skins' three";
    int unlocked = 0;
    for (const auto& a : states) {
        unlocked += a.unlocked;
        if (a.id == "Phase10" || a.id == "skin_comet") {
            EXPECT_TRUE(a.unlocked) << a.id;
            EXPECT_GT(a.unlockedAt, 0) << a.id;
        }
    }
    EXPECT_EQ(unlocked, 2);
    EXPECT_EQ(unlockedOnServer("Hopper"), (std::set<std::string>{"Phase10", "skin_comet"}));
    EXPECT_EQ(pc.gs().pendingUnlocks(), 0u) << "a refused id does not wait for a later sign-in";
}

TEST_F(Achievements, TheBoardsListTheTopAndThePlayersOwnRow) {
    // These players exist only on the server. Hopper's 500 falls between 900 and 400, which makes
    // the expected position 2, counted from 1.
    for (auto [name, score] : std::vector<std::pair<std::string, int>>{{"Alpha", 900}, {"Bravo", 400}, {"Charlie", 100}}) {
        const std::string ticket = signInTicket(*server, name);
        ASSERT_EQ(servicesCall(*server, "SubmitScore", {{"LeaderboardId", "HighScore"}, {"Value", score}}, ticket).status, 200);
    }
    Computer pc("pc");
    pc.start(server->baseUrl(), "Hopper");
    pc.gs().submitScore("HighScore", 500);
    std::vector<LeaderboardRow> top, around;
    // Loaded without waiting for the score's reply, so the board must already include the 500
    // submitted just before.
    pc.gs().loadLeaderboard("HighScore", false, 10, [&](bool ok, const std::vector<LeaderboardRow>& r) {
        EXPECT_TRUE(ok);
        top = r;
    });
    pc.gs().loadLeaderboard("HighScore", true, 3, [&](bool ok, const std::vector<LeaderboardRow>& r) {
        EXPECT_TRUE(ok);
        around = r;
    });
    pc.settle();
    ASSERT_EQ(top.size(), 4u);
    std::vector<std::string> names;
    for (const auto& r : top) names.push_back(r.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Hopper", "Bravo", "Charlie"}));
    EXPECT_EQ(top[1].position, 2);
    EXPECT_EQ(top[1].value, 500);
    EXPECT_TRUE(top[1].isPlayer);
    EXPECT_FALSE(top[0].isPlayer);
    ASSERT_FALSE(around.empty());
    // Looks for the player's row anywhere in the list, since its place among the rows around it is
    // not what is tested.
    EXPECT_TRUE(std::any_of(around.begin(), around.end(), [](const LeaderboardRow& r) { return r.isPlayer && r.value == 500; }));
    pc.stop();

    // Not signed in: no rows, and the screen can say so.
    pc.start(offline);
    std::optional<bool> ok;
    pc.gs().loadLeaderboard("HighScore", false, 10, [&](bool k, const std::vector<LeaderboardRow>&) { ok = k; });
    pc.settle();
    // An empty value would mean the callback never ran; offline it must still come, with false.
    EXPECT_EQ(ok, std::optional<bool>(false));
}

} // namespace
} // namespace hoplark::testing
