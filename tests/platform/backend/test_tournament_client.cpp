// The game's tournament client (PlayFabManager) end to end: the real server on a loopback port, the real
// backend library, replies delivered by the engine's frames. Each case sets up the server and the local
// records, lets the client log in as it does at start-up, and reads what the game would show.
#include "engine/core/Engine.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/core/Player.h"
#include "game/daily/PlayFabManager.h"
#include "game/services/CloudVariables.h"
#include "game/services/Reports.h"
#include "platform/desktop/backend/GameTournamentBackend.h"
#include "platform/desktop/backend/HttpBackendClient.h"
#include "server/Tournament.h"
#include "tests/platform/backend/FakeHttpServer.h"
#include "tests/platform/backend/SilentServer.h"
#include "tests/server/support/TestServer.h"
#include "tests/support/LogCapture.h"

#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

namespace {

using namespace std::chrono_literals;
using namespace GameEventType;
using hoplark::backend::BackendSettings;
using hoplark::backend::GameTournamentBackend;
using hoplark::backend::HttpBackendClient;
using hoplark::testing::Backend;
using hoplark::testing::closedPort;
using hoplark::testing::FakeHttpServer;
using hoplark::testing::SilentServer;
using hoplark::testing::TestDatabase;
using hoplark::testing::TestServer;
using hoplark::testing::stubReplay;
using Entry = PlayFabManager::LeaderboardEntry;

// Rows as the screens show them (name, score, own row), without the account ids they carry for watching.
std::vector<Entry> shown(std::vector<Entry> rows) {
    // The rows were passed by value, so clearing the ids here leaves the client's own entries
    // intact.
    for (Entry& e : rows)
        e.playFabId.clear();
    return rows;
}
Entry shown(Entry row) {
    row.playFabId.clear();
    return row;
}

// Boards are versioned by the same number, so serverBoard(kDay) reads this day's board even after
// the clock has moved on.
constexpr int kDay = 20454; // the UTC day of kTestNoonMillis
// The device that start() uses by default. Passing it to otherPlayer() posts a score to the
// player's own account.
constexpr const char* kDevice = "0123456789abcdef0123456789abcdef";

// Computes the seed from the test server's secret and title, so a test knows what the server will
// send without asking it.
int seedOf(int day) {
    return hoplark::server::TournamentCalendar(hoplark::testing::kTestSecret, "hoplark").seedFor(day);
}

// A game process with only its tournament client: an engine stepped frame by frame, the backend library
// answering through the engine's dispatcher.
int playfabErrors(const LogCapture& log) {
    int n = 0;
    // rfind with position 0 can match only at the start, so a line that merely mentions an error
    // further on is not counted.
    for (const auto& l : log.lines) n += l.tag == "PLAYFAB" && l.message.rfind("Error: ", 0) == 0;
    return n;
}

// The order of use is fixed: construct, set the local records, start(), then loginAndSettle(). The
// constructor wipes the records, and start() logs in at once and compares its replies with them,
// so records set before or after that window do not count for the login.
class ClientWorld {
  public:
    // The library's own timeout by default: a loaded test machine can be slow to answer.
    explicit ClientWorld(const std::string& address, std::chrono::milliseconds timeout = 10s) {
        // These classes keep their state in statics, which would otherwise carry over from one
        // case to the next.
        CloudVariables::detachAndReset();
        Player::resetStatics();
        PlayFabManager::resetStatics();
        Reports::reset();
        GameManager::playingDaily = true;
        engine.setPrefs(std::make_unique<engine::Prefs>());
        BackendSettings settings;
        settings.serverAddress = address;
        settings.requestTimeout = timeout;
        http = std::make_unique<HttpBackendClient>(settings, engine.dispatcher());
        backend = std::make_unique<GameTournamentBackend>(*http);
        // The token that the bus subscriptions are tied to. The list holding it is the last member
        // and so the first destroyed, before the vectors that the handlers write to.
        auto life = std::make_shared<engine::Lifetime>();
        lives.push_back(life);
    }
    // Runs before the members are destroyed, so the manager lets go of its raw backend pointer
    // while the backend still exists.
    ~ClientWorld() {
        PlayFabManager::configure({});
        GameManager::playingDaily = false;
        Reports::reset();
    }

    // Starts the client, as the first scene does; it logs in at once.
    PlayFabManager& start(const std::string& device = kDevice) {
        // Must come before the component is created, because the new client logs in with this
        // configuration straight away.
        PlayFabManager::configure({backend.get(), device, "hoplark"});
        client = &engine.createObject("PlayFabManager").addComponent<PlayFabManager>();
        // Subscribing after the client exists misses nothing: replies are delivered by engine
        // frames, and none has run since the client was created.
        engine.bus().subscribe<RefreshedLeaderboard>([this](const auto& e) { refreshed.push_back(e.wasSuccessful); },
                                                     lives.back());
        engine.bus().subscribe<RetrievedPlayerRank>([this](const auto& e) { ranks.push_back(e.isCurrentVersion); },
                                                    lives.back());
        engine.bus().subscribe<NewSeedReceivedFromServer>([this](const auto&) { ++newSeedEvents; }, lives.back());
        return *client;
    }

    // The default limit of 15 s is longer than the 10 s request timeout, so even a call that times
    // out can report its failure before the pump gives up.
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 15s) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            engine.step(1.0f / 60);
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    // Waits until every call made so far has been answered: the library sends calls one after another and
    // delivers their replies in order, so a last call's reply comes after all of theirs.
    void settle() {
        // Both callbacks set the flag, because a failed reply marks the end of the queue just as
        // well as a good one. That lets settle() work without a server too. It does not cover
        // calls that are sent only when an earlier reply arrives; those need a second settle().
        bool done = false;
        backend->GetLeaderboardAroundPlayer(
            "Daily Tournament", 1, std::nullopt, [&](const auto&) { done = true; },
            [&](const auto&) { done = true; });
        ASSERT_TRUE(pumpUntil([&] { return done; }));
    }
    void loginAndSettle() {
        ASSERT_TRUE(pumpUntil([&] { return client->isLoggedIn(); })) << "no login";
        settle();
    }

    LogCapture log;
    engine::Engine engine;
    std::unique_ptr<HttpBackendClient> http;
    std::unique_ptr<GameTournamentBackend> backend;
    PlayFabManager* client = nullptr;
    // One element per event in order of arrival: front() is the login's board read until a test
    // clears the list, and back() is the latest.
    std::vector<bool> refreshed;
    std::vector<bool> ranks;
    int newSeedEvents = 0;
    std::vector<std::shared_ptr<engine::Lifetime>> lives;
};

// The members are public because the case table's lambdas reach them through a TournamentClient&,
// and C++ does not let a derived test class use protected members of its base that way.
class TournamentClient : public ::testing::Test {
  public:
    void SetUp() override {
        db = std::make_unique<TestDatabase>(Backend::Sqlite);
        HOPLARK_REQUIRE_DATABASE(*db);
        server = std::make_unique<TestServer>(*db);
        // The run's replay as the test server's stub verifier reads it.
        PlayFabManager::replayOfRun = [](int score, int seed) { return stubReplay(score, seed, 5); };
    }
    void TearDown() override { PlayFabManager::replayOfRun = {}; }
    // Another player: logs in, optionally names itself and posts a score today. Returns its id.
    std::string otherPlayer(const std::string& device, int score, const std::string& name = "") {
        // Logging in with a known device returns the same account, so kDevice here means the
        // player itself and not a rival.
        auto [id, ticket] = server->login(device);
        if (!name.empty()) {
            EXPECT_EQ(server->setName(ticket, name).status, 200);
        }
        // With a score of 0 the player has an account but no row on the board.
        if (score > 0) {
            EXPECT_EQ(server->postScore(ticket, score).status, 200);
        }
        return id;
    }
    struct ServerRow {
        std::string id;
        int score;
    };
    // Read through a separate account that never posts, so the reader adds no row of its own.
    // Without a version the server answers with its current board.
    std::vector<ServerRow> serverBoard(std::optional<std::int64_t> version = std::nullopt) {
        auto [id, ticket] = server->login("board-reader-0001");
        std::vector<ServerRow> rows;
        const auto reply = server->board(ticket, 100, version);
        for (const auto& row : reply.data().at("Leaderboard"))
            rows.push_back({row.value("PlayFabId", ""), row.at("StatValue").get<int>()});
        return rows;
    }

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TestServer> server;
};

// The player's own best of today's tournament, as the records hold it after a run.
void bestToday(int score) {
    // The score counts as today's only together with today's seed. With another seed stored, the
    // login would take it for an old tournament and reset it to 0.
    CloudVariables::LastDailySeed.set(seedOf(kDay));
    CloudVariables::HighestDailyModeScore.set(score);
}

// One row of the table test. The first function runs after the world has reset the records and
// before the client exists, the second once the login's replies are in.
struct Case {
    const char* what;
    std::function<void(TournamentClient&, ClientWorld&)> before; // server and local records
    std::function<void(TournamentClient&, ClientWorld&)> after;  // after the login has settled
};

TEST_F(TournamentClient, RepliesBecomeSeedNamesRowsAndRanks) {
    const std::vector<Case> cases = {
        {"a seed equal to the cached one leaves the cloud copy alone",
         [](TournamentClient&, ClientWorld&) {
             CloudVariables::LastDailySeed.set(seedOf(kDay));
             CloudVariables::HighestDailyModeScore.set(120);
             CloudVariables::CurrentDailyModeMedalEarned.set(1);
         },
         [](TournamentClient&, ClientWorld& w) {
             EXPECT_EQ(w.client->getCachedSeed(), seedOf(kDay));
             EXPECT_EQ(CloudVariables::HighestDailyModeScore.get(), 120);
             EXPECT_EQ(CloudVariables::CurrentDailyModeMedalEarned.get(), 1);
         }},
        {"a new seed starts a new tournament for the player",
         [](TournamentClient&, ClientWorld&) {
             // Any seed other than today's stands for an earlier tournament. The login replaces it
             // and takes the score from 120 to 0 and the medal from 2 to 0.
             CloudVariables::LastDailySeed.set(777);
             CloudVariables::HighestDailyModeScore.set(120);
             CloudVariables::CurrentDailyModeMedalEarned.set(2);
         },
         [](TournamentClient&, ClientWorld& w) {
             EXPECT_EQ(w.client->getCachedSeed(), seedOf(kDay));
             EXPECT_EQ(CloudVariables::LastDailySeed.get(), seedOf(kDay));
             EXPECT_EQ(CloudVariables::HighestDailyModeScore.get(), 0);
             EXPECT_EQ(CloudVariables::CurrentDailyModeMedalEarned.get(), 0);
         }},
        {"a score played with today's seed is posted",
         [](TournamentClient&, ClientWorld&) {},
         [](TournamentClient& t, ClientWorld& w) {
             // The report does not post at once. It holds the score and asks the server for the
             // current seed; only a matching reply sends the post, which is why two rounds of
             // settling follow.
             w.client->ReportScoreForDaily(180, seedOf(kDay));
             w.settle(); // the seed reply, which sends the post
             w.settle(); // the post's reply
             const auto board = t.serverBoard();
             ASSERT_EQ(board.size(), 1u);
             EXPECT_EQ(board[0].id, w.client->mPlayfabID);
             EXPECT_EQ(board[0].score, 180);
             EXPECT_EQ(w.client->pendingScore, -1);
             // The reply matched the cached seed, so no change is announced.
             EXPECT_EQ(w.newSeedEvents, 0);
         }},
        {"yesterday's score after the backend moved on is never posted",
         [](TournamentClient&, ClientWorld&) {},
         [](TournamentClient& t, ClientWorld& w) {
             t.server->clock().advance(std::chrono::hours(13)); // past midnight, within the session
             // Noon plus 13 hours is 01:00 of the next day, but the client still holds the old
             // seed. The reply brings the seed of kDay + 1, so the 150 is dropped and the change
             // is announced once.
             w.client->ReportScoreForDaily(150, seedOf(kDay));
             w.settle();
             EXPECT_EQ(w.newSeedEvents, 1);
             EXPECT_TRUE(t.serverBoard().empty());
             // The old day's board is read as well, so a late post to either day would be noticed.
             EXPECT_TRUE(t.serverBoard(kDay).empty());
             EXPECT_EQ(w.client->getCachedSeed(), seedOf(kDay + 1));
             EXPECT_FALSE(w.client->pendingScoreSeed.has_value());
         }},
        {"100 rows that all beat the player's best show no own row",
         [](TournamentClient& t, ClientWorld&) {
             // The scores run from 100 to 199, all above the best of 5. The board is full at 100
             // rows, which leaves no place to append the player's.
             for (int i = 0; i < 100; ++i) t.otherPlayer("other-device-" + std::to_string(1000 + i), 100 + i);
             bestToday(5);
         },
         [](TournamentClient&, ClientWorld&) {
             ASSERT_EQ(PlayFabManager::entries.size(), 100u);
             for (const Entry& e : PlayFabManager::entries) EXPECT_FALSE(e.isThisUser);
             EXPECT_EQ(PlayFabManager::entriesCurrentTournament.size(), 100u);
         }},
        {"98 rows that all beat the player's best get the own row appended",
         [](TournamentClient& t, ClientWorld&) {
             for (int i = 0; i < 98; ++i) t.otherPlayer("other-device-" + std::to_string(1000 + i), 100 + i);
             bestToday(5);
         },
         [](TournamentClient&, ClientWorld& w) {
             // 98 rows leave room, so the best of 5 goes in as row 99, marked as the player's own.
             ASSERT_EQ(PlayFabManager::entries.size(), 99u);
             EXPECT_EQ(shown(PlayFabManager::entries.back()), (Entry{w.client->playerName, 5, true, ""}));
             EXPECT_EQ(shown(PlayFabManager::entriesCurrentTournament.back()), (Entry{w.client->playerName, 5, true, ""}));
         }},
        {"the local best goes before the first row it reaches, replacing the backend's own row",
         [](TournamentClient& t, ClientWorld&) {
             t.otherPlayer("other-device-1", 300, "Ada");
             t.otherPlayer("other-device-2", 200, "Bo b");
             t.otherPlayer("other-device-3", 150, "Cyd");
             t.otherPlayer(kDevice, 40); // posted earlier today, before the local best improved
             // Going down the list, 150 does not reach 300 or 200 but equals Cyd's 150, and a tie
             // goes before the other row. The server's own row of 40 is left out, so the player
             // appears once.
             bestToday(150);
         },
         [](TournamentClient& t, ClientWorld& w) {
             const std::string me = w.client->playerName;
             EXPECT_EQ(shown(PlayFabManager::entries),
                       (std::vector<Entry>{{"Ada", 300, false, ""}, {"Bo b", 200, false, ""}, {me, 150, true, ""}, {"Cyd", 150, false, ""}}));
             // Each row carries its player's id, so that its run can be watched; the own row the player's.
             const auto board = t.serverBoard();
             ASSERT_EQ(PlayFabManager::entries.size(), 4u);
             EXPECT_EQ(PlayFabManager::entries[0].playFabId, board[0].id);
             EXPECT_EQ(PlayFabManager::entries[2].playFabId, w.client->mPlayfabID);
             // The server's order is Ada, Bo b, Cyd and then the player's 40. The row inserted at
             // index 2 moves Cyd to index 3 on screen, while Cyd stays at index 2 on the server.
             EXPECT_EQ(PlayFabManager::entries[3].playFabId, board[2].id);
         }},
        {"with no best today the backend's own row is skipped and none is inserted",
         [](TournamentClient& t, ClientWorld&) {
             // The server has 300 for this account but no local best is set, so the player does
             // not appear, not even with the server's score.
             t.otherPlayer(kDevice, 300);
             t.otherPlayer("other-device-1", 200, "Ada");
         },
         [](TournamentClient&, ClientWorld&) {
             EXPECT_EQ(shown(PlayFabManager::entries), (std::vector<Entry>{{"Ada", 200, false, ""}}));
         }},
        {"empty names become Guest and the start of the account id",
         [](TournamentClient& t, ClientWorld&) { t.otherPlayer("other-device-1", 90); },
         [](TournamentClient& t, ClientWorld& w) {
             const auto board = t.serverBoard();
             ASSERT_EQ(PlayFabManager::entries.size(), 1u);
             EXPECT_EQ(PlayFabManager::entries[0].name, "Guest" + board[0].id.substr(0, 4));
             EXPECT_EQ(w.client->playerName, "Guest" + w.client->mPlayfabID.substr(0, 4));
         }},
        {"yesterday's board marks the player's own row, and its rank is yesterday's",
         [](TournamentClient& t, ClientWorld&) {
             t.otherPlayer("other-device-1", 300, "Ada");
             t.otherPlayer(kDevice, 120);
             // The posts are made first and the clock moved afterwards, so by the time the client
             // logs in they lie on yesterday's board and today's is empty.
             t.server->clock().advance(std::chrono::hours(24));
         },
         [](TournamentClient&, ClientWorld& w) {
             EXPECT_EQ(w.client->latestTournamentVersion, kDay + 1);
             w.client->GetPreviousLeaderboardDailyScores();
             w.settle();
             EXPECT_EQ(shown(PlayFabManager::entries),
                       (std::vector<Entry>{{"Ada", 300, false, ""}, {w.client->playerName, 120, true, ""}}));
             // Reading the previous board fills entries but must not touch the separate list of
             // today's rows, which is empty because nobody has played since the day changed.
             EXPECT_TRUE(PlayFabManager::entriesCurrentTournament.empty()) << "today's rows are kept";
             // Ranks count from 1: Ada's 300 is first and the player's 120 second.
             EXPECT_EQ(w.client->PlayerRankLastVersion(), 2);
             EXPECT_EQ(w.client->PlayerScoreLastVersion(), 120);
             ASSERT_FALSE(w.ranks.empty());
             // The event's flag is false because the rank belongs to the earlier board.
             EXPECT_FALSE(w.ranks.back());
         }},
        {"today's rank and score come from the player's own row",
         [](TournamentClient& t, ClientWorld&) {
             t.otherPlayer("other-device-1", 300, "Ada");
             t.otherPlayer(kDevice, 120);
         },
         [](TournamentClient&, ClientWorld& w) {
             w.client->GetLeaderboardDailyScores();
             w.settle();
             // No local best was set, so rank 2 and the score of 120 can come only from the row on
             // the server.
             EXPECT_EQ(w.client->PlayerRankThisVersion(), 2);
             EXPECT_EQ(w.client->PlayerScoreThisVersion(), 120);
             ASSERT_FALSE(w.ranks.empty());
             EXPECT_TRUE(w.ranks.back());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp(); // a fresh server and database per case
        ClientWorld world(server->baseUrl());
        // Has to run between the constructor, which clears the records, and start(), which begins
        // to use them.
        c.before(*this, world);
        world.start();
        world.loginAndSettle();
        EXPECT_FALSE(world.client->mPlayfabID.empty());
        ASSERT_FALSE(world.refreshed.empty());
        EXPECT_TRUE(world.refreshed.front()) << "the login reads today's board";
        c.after(*this, world);
        EXPECT_FALSE(world.log.contains("Error:")) << "no call failed";
        // The server was built on the database, so it goes first.
        server.reset();
        db.reset();
    }
}

TEST(TournamentClientOffline, NoServerOrASilentOneLeavesTheCachedSeedAndOneLogLine) {
    SilentServer silent;
    // The two ways to fail differ: a closed port fails when connecting, while a server that
    // accepts and stays silent is ended only by the request timeout.
    const std::pair<const char*, int> cases[] = {{"nobody listening", closedPort()}, {"never answers", silent.port()}};
    for (const auto& [what, port] : cases) {
        SCOPED_TRACE(what);
        // The short timeout keeps the silent case quick, since the login, the settling call and
        // the second login each have to run into it.
        ClientWorld world("http://127.0.0.1:" + std::to_string(port), 300ms);
        CloudVariables::LastDailySeed.set(4242);
        PlayFabManager& client = world.start();
        ASSERT_TRUE(world.pumpUntil([&] { return playfabErrors(world.log) > 0; }));
        world.settle();
        // settle() calls the backend directly and not through the client, so its own failure is
        // expected to add no line to the count.
        EXPECT_EQ(playfabErrors(world.log), 1) << "one clear line";
        EXPECT_FALSE(client.isLoggedIn());
        EXPECT_EQ(client.getCachedSeed(), 4242);
        client.ReportScoreForDaily(90, 4242); // not logged in: held for the seed check of a later login
        EXPECT_EQ(client.pendingScoreSeed, 4242);
        // A final daily death while logged out tries again, and reports again.
        client.OnPlayerDied();
        // Two lines in total: one for the login at start and one for the attempt that the death
        // set off.
        ASSERT_TRUE(world.pumpUntil([&] { return playfabErrors(world.log) == 2; }));
    }
}

// A daily run that ends while the client is logged out: the score waits, and the login that the end of
// the run attempts posts it once the backend confirms the tournament is still on.
TEST_F(TournamentClient, AScorePlayedWhileLoggedOutIsPostedByTheNextLogin) {
    ClientWorld world(server->baseUrl());
    // The server is running but refuses the unknown title, which gives a logged-out client without
    // stopping anything. start() cannot be used because it would configure the right title, so
    // this world has no event subscriptions either.
    PlayFabManager::configure({world.backend.get(), kDevice, "another-title"}); // refused: logged out
    world.client = &world.engine.createObject("PlayFabManager").addComponent<PlayFabManager>();
    ASSERT_TRUE(world.pumpUntil([&] { return playfabErrors(world.log) == 1; }));
    EXPECT_FALSE(world.client->isLoggedIn());
    world.client->ReportScoreForDaily(130, seedOf(kDay));
    world.client->ReportScoreForDaily(60, seedOf(kDay)); // a worse run of the same day
    // For the same seed the better score is kept: 130 stays when 60 comes after it.
    EXPECT_EQ(world.client->pendingScore, 130);

    // The title must be corrected before the death is reported, as that is what sets off the new
    // login.
    PlayFabManager::configure({world.backend.get(), kDevice, "hoplark"});
    world.client->OnPlayerDied(); // the end of a daily run tries to log in again
    world.loginAndSettle();
    // The first round brings the seed reply, which sends the held score; this one waits for the
    // answer to that post.
    world.settle();
    const auto board = serverBoard();
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board[0].id, world.client->mPlayfabID);
    EXPECT_EQ(board[0].score, 130);
    EXPECT_FALSE(world.client->pendingScoreSeed.has_value());
}

TEST(TournamentClientOffline, MalformedRepliesKeepTheSeedAndFailTheBoard) {
    FakeHttpServer fake;
    // The handler reads this string by reference, so each pass of the loop below changes the seed
    // answer without a new server.
    std::string seedReply;
    fake.http.Post(R"(/Client/(\w+))", [&](const httplib::Request& req, httplib::Response& res) {
        // The call's name is the part of the path captured by the pattern, and it selects the
        // reply.
        const std::string call = req.matches[1];
        std::string data;
        if (call == "LoginWithAndroidDeviceID") data = R"({"PlayFabId":"ABCDEF12","SessionTicket":"t"})";
        else if (call == "GetAccountInfo") data = R"({"AccountInfo":{"PlayFabId":"ABCDEF12"}})";
        else if (call == "UpdateUserTitleDisplayName") data = R"({"DisplayName":"GuestABCD"})";
        else if (call == "ExecuteCloudScript") data = seedReply;
        else data = R"({"Leaderboard":"not a list","Version":3})";
        // Each reply is wrapped in the same successful envelope, so only the data inside is wrong
        // and the HTTP layer sees no error.
        res.set_content(R"({"code":200,"status":"OK","data":)" + data + "}", "application/json");
    });
    const int port = fake.start();

    // None of these gives a usable seed: a JSON number where text is expected, text with a letter
    // in it, a value above the int limit of 2147483647, a result that is not an object, and an
    // object with no seed.
    const char* seeds[] = {R"({"FunctionResult":{"seed":12345}})", R"({"FunctionResult":{"seed":"12x"}})",
                           R"({"FunctionResult":{"seed":"99999999999"}})", R"({"FunctionResult":"seed"})",
                           R"({"FunctionResult":{}})"};
    for (const char* reply : seeds) {
        SCOPED_TRACE(reply);
        seedReply = reply;
        ClientWorld world("http://127.0.0.1:" + std::to_string(port));
        CloudVariables::LastDailySeed.set(4242);
        PlayFabManager& client = world.start();
        // The login itself succeeds here; only the seed and the board that follow it are broken.
        world.loginAndSettle();
        EXPECT_EQ(client.getCachedSeed(), 4242);
        EXPECT_EQ(CloudVariables::LastDailySeed.get(), 4242);
        ASSERT_FALSE(world.refreshed.empty());
        EXPECT_FALSE(world.refreshed.front()) << "a broken board is a failed read";
        EXPECT_TRUE(PlayFabManager::entries.empty());
        client.ReportScoreForDaily(90, 4242);
        world.settle();
        // With no readable seed the client can neither confirm nor reject the tournament, so the
        // score is neither posted nor dropped.
        EXPECT_TRUE(client.pendingScoreSeed.has_value()) << "still waiting for a seed it can trust";
    }
    // Locals are destroyed in reverse order, so the string the handler refers to would go before
    // the server. Stopping it here means no request can reach the handler after that.
    fake.stop();
}

TEST_F(TournamentClient, AServerThatStopsMidSessionFailsTheBoardAndKeepsTheSeed) {
    ClientWorld world(server->baseUrl(), 500ms);
    PlayFabManager& client = world.start();
    world.loginAndSettle();
    ASSERT_EQ(client.getCachedSeed(), seedOf(kDay));
    server->stop();
    // Removes the login's successful read, so front() below is the one made after the server
    // stopped.
    world.refreshed.clear();
    client.GetLeaderboardDailyScores();
    client.ReportScoreForDaily(90, seedOf(kDay));
    // Both calls above fail, the board read and the seed check for the score; settling waits until
    // their failures have been delivered.
    world.settle();
    ASSERT_FALSE(world.refreshed.empty());
    EXPECT_FALSE(world.refreshed.front());
    EXPECT_EQ(client.getCachedSeed(), seedOf(kDay));
    EXPECT_EQ(client.pendingScore, 90) << "kept for a later seed reply";
}

} // namespace
