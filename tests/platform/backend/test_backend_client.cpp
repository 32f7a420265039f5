// The game's backend client library end to end: real server, real HTTP, replies on the game thread.
#include "engine/core/Dispatcher.h"
#include "engine/log/Log.h"
#include "platform/desktop/backend/HttpBackendClient.h"
#include "server/Tournament.h"
#include "tests/platform/backend/FakeHttpServer.h"
#include "tests/platform/backend/SilentServer.h"
#include "tests/server/support/TestServer.h"

#include <atomic>
#include <mutex>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

namespace hoplark::backend {
namespace {

using namespace std::chrono_literals;
using hoplark::testing::Backend;
using hoplark::testing::backendTestName;
using hoplark::testing::closedPort;
using hoplark::testing::FakeHttpServer;
using hoplark::testing::kTestNoonMillis;
using hoplark::testing::SilentServer;
using hoplark::testing::TestDatabase;
using hoplark::testing::TestServer;
using hoplark::testing::TricklingServer;
using nlohmann::json;
constexpr int kDay = 20454; // the UTC day of kTestNoonMillis
const std::string kBoard = "Daily Tournament";

// One of the two is set once the call has been delivered; both stay empty if the wait in await()
// ran out.
template <typename Result> struct Outcome {
    std::optional<Result> result;
    std::optional<BackendError> error;
};

// Plays the game thread: issues calls and drains the dispatcher the way a frame would.
class GameThread {
  public:
    explicit GameThread(engine::Dispatcher& dispatcher) : dispatcher_(dispatcher) {}

    // Callbacks run inside drain(), on the thread that calls this, which is what makes that thread
    // the game thread. The condition is tested before the deadline, so a reply delivered by the
    // last drain still counts.
    template <typename Pred> bool pumpUntil(Pred done, std::chrono::milliseconds timeout = 15s) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            dispatcher_.drain();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // Makes one call and waits for its delivery, checking that it arrives later and on this thread.
    template <typename Result, typename Invoke> Outcome<Result> await(Invoke invoke) {
        // The result and the flag live on this stack frame and the callbacks write to them by
        // reference. No lock is needed, because the callbacks are expected on this same thread,
        // from within pumpUntil().
        Outcome<Result> out;
        bool done = false;
        const auto self = std::this_thread::get_id();
        invoke(
            [&](const Result& r) {
                EXPECT_EQ(std::this_thread::get_id(), self);
                out.result = r;
                done = true;
            },
            [&](const BackendError& e) {
                EXPECT_EQ(std::this_thread::get_id(), self);
                out.error = e;
                done = true;
            });
        // Nothing has drained the dispatcher yet, so a flag set at this point means the client
        // called back straight from the call.
        EXPECT_FALSE(done) << "a reply must not be delivered inside the call";
        EXPECT_TRUE(pumpUntil([&] { return done; }));
        return out;
    }

  private:
    engine::Dispatcher& dispatcher_;
};

// Each test of this fixture runs once per database backend, with a database, server and client of
// its own.
class BackendClientTest : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        db_ = std::make_unique<TestDatabase>(GetParam());
        HOPLARK_REQUIRE_DATABASE(*db_);
        server_ = std::make_unique<TestServer>(*db_);
        BackendSettings settings;
        // The server must be up before the settings are filled in, as its address is asked from
        // the running server.
        settings.serverAddress = server_->baseUrl();
        client_ = std::make_unique<HttpBackendClient>(settings, dispatcher_);
    }

    // The empty last field is the title, left unnamed here; the "wrong title" case below fills it
    // in to be refused. The lambdas take their callbacks as auto because await() passes closures,
    // whose types have no name.
    Outcome<LoginResult> login(const std::string& device) {
        return game_.await<LoginResult>([&](auto ok, auto fail) {
            client_->LoginWithAndroidDeviceID({device, true, ""}, ok, fail);
        });
    }
    // Without a parameter the function gets a JSON null.
    Outcome<ExecuteCloudScriptResult> script(const std::string& function, json parameter = nullptr) {
        return game_.await<ExecuteCloudScriptResult>([&](auto ok, auto fail) {
            client_->ExecuteCloudScript({function, parameter, "Latest", true}, ok, fail);
        });
    }
    // Without a version the server answers with the board of its current day; with one, with the
    // board of that day number.
    Outcome<GetLeaderboardResult> board(int count, std::optional<int> version = std::nullopt) {
        return game_.await<GetLeaderboardResult>([&](auto ok, auto fail) {
            client_->GetLeaderboard({kBoard, count, version}, ok, fail);
        });
    }
    Outcome<GetLeaderboardAroundPlayerResult> around(int count, std::optional<int> version = std::nullopt) {
        return game_.await<GetLeaderboardAroundPlayerResult>([&](auto ok, auto fail) {
            client_->GetLeaderboardAroundPlayer({kBoard, count, version}, ok, fail);
        });
    }

    // The order matters at the end: members are destroyed from the last to the first, so the
    // client goes while the server it talks to and the dispatcher it posts to still exist.
    engine::Dispatcher dispatcher_;
    GameThread game_{dispatcher_};
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TestServer> server_;
    std::unique_ptr<HttpBackendClient> client_;
};

TEST_P(BackendClientTest, LoginNameSeedPostAndLeaderboardsOnTheGameThread) {
    EXPECT_FALSE(client_->IsClientLoggedIn());
    // Noted inside the callback, since a check after await() could not tell whether the client
    // became logged in before or after it called back.
    bool loggedInInsideCallback = false;
    auto logged = game_.await<LoginResult>([&](auto ok, auto fail) {
        // The test's own callback wraps the one from await() and must call it, or the wait would
        // run to its timeout. It holds that callback by copy, because the enclosing lambda has
        // returned long before the reply is delivered.
        client_->LoginWithAndroidDeviceID(
            {"desktop-device-0001", true, ""},
            [&, ok](const LoginResult& r) {
                loggedInInsideCallback = client_->IsClientLoggedIn();
                ok(r);
            },
            fail);
    });
    ASSERT_TRUE(logged.result) << logged.error->GenerateErrorReport();
    EXPECT_TRUE(logged.result->NewlyCreated);
    EXPECT_TRUE(loggedInInsideCallback) << "logged in by the time the success callback runs";
    const std::string id = logged.result->PlayFabId;

    auto info =
        game_.await<GetAccountInfoResult>([&](auto ok, auto fail) { client_->GetAccountInfo({}, ok, fail); });
    ASSERT_TRUE(info.result);
    EXPECT_EQ(info.result->AccountInfo.PlayFabId, id);
    // An account just created has an empty name, not a missing one.
    EXPECT_EQ(info.result->AccountInfo.TitleInfo.DisplayName, "");

    auto named = game_.await<UpdateUserTitleDisplayNameResult>([&](auto ok, auto fail) {
        // Sent with a space on either side and expected back without them, here and on the
        // leaderboard below.
        client_->UpdateUserTitleDisplayName({" Guest" + id.substr(0, 4) + " "}, ok, fail);
    });
    ASSERT_TRUE(named.result);
    EXPECT_EQ(named.result->DisplayName, "Guest" + id.substr(0, 4));

    const auto seed = script("getSeed");
    ASSERT_TRUE(seed.result);
    // The seed travels as text and is turned into a number here, to be compared with the one the
    // calendar works out for the same secret, title and day.
    const std::string seedText = seed.result->FunctionResult.at("seed");
    EXPECT_EQ(std::stoll(seedText),
              server::TournamentCalendar(hoplark::testing::kTestSecret, "hoplark").seedFor(kDay));

    // The replay is built for the same score and the seed just fetched, so score, replay and day
    // agree with each other.
    const auto posted = script("postScoreToDailyLeaderboard",
                               {{"score", 180},
                                {"replay", hoplark::testing::toBase64(hoplark::testing::stubReplay(180, std::stoll(seedText)))}});
    ASSERT_TRUE(posted.result);
    EXPECT_EQ(posted.result->FunctionName, "postScoreToDailyLeaderboard");

    const auto top = board(100);
    ASSERT_TRUE(top.result);
    // The version of the daily board is the day number itself, which is why a test can ask for
    // yesterday with kDay - 1.
    EXPECT_EQ(top.result->Version, kDay);
    ASSERT_EQ(top.result->Leaderboard.size(), 1u);
    EXPECT_EQ(top.result->Leaderboard[0].PlayFabId, id);
    EXPECT_EQ(top.result->Leaderboard[0].DisplayName, "Guest" + id.substr(0, 4));
    EXPECT_EQ(top.result->Leaderboard[0].StatValue, 180);
    // Positions count from zero, so the best row is 0.
    EXPECT_EQ(top.result->Leaderboard[0].Position, 0);

    const auto mine = around(1, kDay);
    ASSERT_TRUE(mine.result);
    ASSERT_EQ(mine.result->Leaderboard.size(), 1u);
    EXPECT_EQ(mine.result->Leaderboard[0].StatValue, 180);
    // A day without scores is a good reply with no rows, not an error.
    const auto yesterday = around(1, kDay - 1);
    ASSERT_TRUE(yesterday.result);
    EXPECT_TRUE(yesterday.result->Leaderboard.empty());
}

// Logged in with the device first, then with the signed-in player's one-time code: the client sends its
// device session along, so the device's account and its row join the player's account.
TEST_P(BackendClientTest, ACodeLoginAfterADeviceLoginBringsTheDeviceAccountAlong) {
    // This login leaves the client with a session, and the later code login on the same client
    // depends on it.
    ASSERT_TRUE(login("desktop-device-0009").result);
    const auto seed = script("getSeed").result->FunctionResult.at("seed").get<std::string>();
    ASSERT_TRUE(script("postScoreToDailyLeaderboard",
                       {{"score", 140},
                        {"replay", hoplark::testing::toBase64(hoplark::testing::stubReplay(140, std::stoll(seed)))}})
                    .result);
    // The sign-in goes straight to the server and past the client, so the client still holds
    // nothing but its device session when the code arrives.
    const auto signedIn = server_->postRaw(
        "/Services/SignIn", json{{"TitleId", "hoplark"}, {"UserName", "Hopper"}, {"Password", "correct horse"}}.dump());
    ASSERT_EQ(signedIn.status, 200) << signedIn.rawBody;
    const std::string playerId = signedIn.data().at("PlayerId");
    // The player's ticket goes along as the third argument; it is what ties the code to that
    // player.
    const auto code = server_->postRaw("/Services/GetServerAuthCode", "{}", signedIn.data().at("SessionTicket"));
    ASSERT_EQ(code.status, 200) << code.rawBody;

    const auto linked = game_.await<LoginResult>([&](auto ok, auto fail) {
        client_->LoginWithGoogleAccount({code.data().at("ServerAuthCode"), true, ""}, ok, fail);
    });
    ASSERT_TRUE(linked.result) << linked.error->GenerateErrorReport();
    EXPECT_EQ(linked.result->PlayFabId, playerId);
    const auto top = board(100);
    ASSERT_TRUE(top.result);
    // One row, not two: the score posted by the device is now the player's, and no copy is left
    // under the old account.
    ASSERT_EQ(top.result->Leaderboard.size(), 1u);
    EXPECT_EQ(top.result->Leaderboard[0].PlayFabId, playerId);
    EXPECT_EQ(top.result->Leaderboard[0].StatValue, 140);
    const auto again = login("desktop-device-0009");
    ASSERT_TRUE(again.result);
    EXPECT_EQ(again.result->PlayFabId, playerId) << "the device logs in to the player's account now";
}

TEST_P(BackendClientTest, TheDayBoundaryMovesSeedAndVersion) {
    ASSERT_TRUE(login("desktop-device-0002").result);
    // The start of day 20455 less one millisecond, the last moment that still belongs to day
    // 20454. Seed and score below are both taken at that moment.
    server_->clock().set((kDay + 1) * server::TournamentCalendar::kMillisPerDay - 1);
    const auto lateSeed = script("getSeed").result->FunctionResult.at("seed");
    ASSERT_TRUE(script("postScoreToDailyLeaderboard",
                       {{"score", 90},
                        {"replay", hoplark::testing::toBase64(hoplark::testing::stubReplay(
                                       90, std::stoll(lateSeed.get<std::string>()), 0.001))}})
                    .result);

    // A single millisecond is enough to cross into the next day, so an error of one at the
    // boundary shows up here.
    server_->clock().advance(1ms);
    EXPECT_NE(script("getSeed").result->FunctionResult.at("seed"), lateSeed);
    const auto today = board(100);
    ASSERT_TRUE(today.result);
    EXPECT_EQ(today.result->Version, kDay + 1);
    EXPECT_TRUE(today.result->Leaderboard.empty());
    // The late score must be on the board of the day it was posted on, reached by taking one from
    // the current version.
    const auto previous = board(100, today.result->Version - 1);
    ASSERT_TRUE(previous.result);
    ASSERT_EQ(previous.result->Leaderboard.size(), 1u);
    EXPECT_EQ(previous.result->Leaderboard[0].StatValue, 90);
}

TEST_P(BackendClientTest, FailuresArriveAsErrorReportsThatNeverShowTheTicket) {
    // The capture callback may be run by a thread other than this one, so the lines are filled and
    // read under the mutex.
    std::vector<std::string> lines;
    std::mutex linesMutex;
    // Debug lets the detailed messages through too, so that the search for the ticket covers them;
    // the console is turned off to keep them out of the test's output.
    engine::log::setLevel(engine::log::Level::Debug);
    engine::log::setConsoleEnabled(false);
    engine::log::Capture capture([&](engine::log::Level, std::string_view tag, std::string_view message) {
        std::lock_guard lock(linesMutex);
        lines.push_back(std::string(tag) + " " + std::string(message));
    });

    // Made before any login. The status of 0 shows that the error is the client's own and not an
    // HTTP reply.
    const auto early = board(10);
    ASSERT_TRUE(early.error);
    EXPECT_EQ(early.error->error, "NotLoggedIn");
    EXPECT_EQ(early.error->httpStatus, 0);

    ASSERT_TRUE(login("desktop-device-0003").result);
    // The calls have different result types, so the table stores each as a function taking a json
    // callback, and one loop can run them all.
    struct Case {
        const char* what;
        std::function<void(ResultCallback<json>, ErrorCallback)> call;
        int status;
        const char* error;
    };
    // Turns the json callback into one that accepts any result type and passes on a null json.
    // These calls are all meant to fail, so the value itself is never looked at.
    auto ignoreResult = [](auto ok) { return [ok](const auto&) { ok(json()); }; };
    const std::vector<Case> cases = {
        {"name too short",
         [&](auto ok, auto fail) { client_->UpdateUserTitleDisplayName({"ab"}, ignoreResult(ok), fail); },
         400, "InvalidDisplayName"},
        {"unknown function",
         [&](auto ok, auto fail) {
             client_->ExecuteCloudScript({"mystery", nullptr, "Latest", false}, ignoreResult(ok), fail);
         },
         400, "UnknownFunction"},
        {"score out of range",
         [&](auto ok, auto fail) {
             client_->ExecuteCloudScript({"postScoreToDailyLeaderboard", {{"score", -3}}, "Latest", false},
                                         ignoreResult(ok), fail);
         },
         400, "InvalidScore"},
        {"other statistic",
         [&](auto ok, auto fail) {
             client_->GetLeaderboard({"Weekly", 10, std::nullopt}, ignoreResult(ok), fail);
         },
         400, "StatisticNotFound"},
        {"platform login",
         [&](auto ok, auto fail) {
             client_->LoginWithGoogleAccount({"auth-code", true, ""}, ignoreResult(ok), fail);
         },
         400, "InvalidServerAuthCode"},
        {"wrong title",
         [&](auto ok, auto fail) {
             client_->LoginWithAndroidDeviceID({"desktop-device-0003", true, "another-title"},
                                               ignoreResult(ok), fail);
         },
         400, "InvalidTitleId"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The callbacks from await() are turned into the std::function types of the table here,
        // which works for every row because of ignoreResult.
        const auto outcome = game_.await<json>(c.call);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->httpStatus, c.status);
        EXPECT_EQ(outcome.error->error, c.error);
        const std::string report = outcome.error->GenerateErrorReport();
        // For a score of -3 the report must hold "InvalidScore (HTTP 400): ", with the server's
        // message behind it.
        EXPECT_NE(report.find(std::string(c.error) + " (HTTP " + std::to_string(c.status) + "): "),
                  std::string::npos)
            << report;
        EXPECT_FALSE(outcome.error->errorMessage.empty());
    }
    // Two of the cases above are logins that failed while the client was logged in, one by code
    // and one with a wrong title.
    EXPECT_TRUE(client_->IsClientLoggedIn()) << "a failed login attempt keeps the session";
    // Level and console belong to the whole process, so they are put back for the tests that run
    // after this one.
    engine::log::setLevel(engine::log::Level::Info);
    engine::log::setConsoleEnabled(true);

    // The ticket is 64 hex digits; no log line may carry a run of that length.
    std::lock_guard lock(linesMutex);
    // Without any line the loop below would pass with nothing checked.
    EXPECT_FALSE(lines.empty());
    for (const auto& line : lines) {
        // Counts hex digits in a row and starts again at any other character: "ab12-9f" has runs
        // of 4 and 2, so its longest is 4.
        std::size_t run = 0, longest = 0;
        for (const char ch : line) {
            run = std::isxdigit(static_cast<unsigned char>(ch)) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        // Half the length of a ticket, so a ticket that was cut in two before logging would be
        // noticed as well.
        EXPECT_LT(longest, 32u) << line;
    }
}

TEST_P(BackendClientTest, AnExpiredSessionLogsTheClientOut) {
    ASSERT_TRUE(login("desktop-device-0004").result);
    ASSERT_TRUE(client_->IsClientLoggedIn());
    // Moves the server's clock and not the client's, so the client learns that its session has
    // ended from the refusal of its next call.
    server_->clock().advance(std::chrono::hours(25));
    const auto refused = board(10);
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->error, "InvalidSessionTicket");
    // A refused ticket ends the session in the client, unlike a failed login attempt, which leaves
    // it in place.
    EXPECT_FALSE(client_->IsClientLoggedIn());
    ASSERT_TRUE(login("desktop-device-0004").result);
    EXPECT_TRUE(client_->IsClientLoggedIn());
    EXPECT_TRUE(board(10).result);
}

// Two suites over the same tests, so that a filter on the prefix Sqlite or Postgres picks one
// database.
INSTANTIATE_TEST_SUITE_P(Sqlite, BackendClientTest, ::testing::Values(Backend::Sqlite), backendTestName);
INSTANTIATE_TEST_SUITE_P(Postgres, BackendClientTest, ::testing::Values(Backend::Postgres), backendTestName);



TEST(BackendClientFailures, UnreachableAndSilentServersFailWithoutBlockingTheGameThread) {
    engine::Dispatcher dispatcher;
    GameThread game(dispatcher);
    struct Case {
        const char* what;
        int port;
        const char* error;
    };
    // Lives through the whole loop. Its backlog lets the connection succeed, so what fails is the
    // wait for a reply, while the closed port already refuses the connection. The two must be told
    // apart by their error names.
    SilentServer silent;
    const Case cases[] = {{"nobody listening", closedPort(), "ConnectionError"},
                          {"never answers", silent.port(), "Timeout"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BackendSettings settings;
        settings.serverAddress = "http://127.0.0.1:" + std::to_string(c.port);
        settings.requestTimeout = 300ms;
        HttpBackendClient client(settings, dispatcher);
        const auto started = std::chrono::steady_clock::now();
        std::optional<BackendError> error;
        // The success callback is left empty, as neither server can lead to a login.
        client.LoginWithAndroidDeviceID({"desktop-device-0005", true, ""}, {},
                                        [&](const BackendError& e) { error = e; });
        // Far below the 300 ms request timeout, so a call that waited for the silent server itself
        // would be caught here.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 50ms) << "the call only queues";
        ASSERT_TRUE(game.pumpUntil([&] { return error.has_value(); }));
        EXPECT_EQ(error->error, c.error);
        // No HTTP reply came in either case, hence 0.
        EXPECT_EQ(error->httpStatus, 0);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
        EXPECT_FALSE(client.IsClientLoggedIn());
    }
}

TEST(BackendClientFailures, DestroyingTheClientDropsWhatIsQueuedOrInFlight) {
    engine::Dispatcher dispatcher;
    SilentServer silent;
    BackendSettings settings;
    settings.serverAddress = "http://127.0.0.1:" + std::to_string(silent.port());
    int delivered = 0;
    auto client = std::make_unique<HttpBackendClient>(settings, dispatcher);
    // Three calls to a server that never answers: while one waits for its reply, the others have
    // to wait behind it or be aborted with it.
    for (int i = 0; i < 3; ++i) {
        client->LoginWithAndroidDeviceID(
            {"desktop-device-0006", true, ""}, [&](const LoginResult&) { ++delivered; },
            [&](const BackendError&) { ++delivered; });
    }
    // Gives the client time to get a call under way, so the destructor meets one in flight and not
    // just a queue.
    std::this_thread::sleep_for(50ms);
    const auto started = std::chrono::steady_clock::now();
    client.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s)
        << "the call in flight is aborted, not waited for";
    // Drained after the client is gone: a callback it had left in the dispatcher would run now and
    // raise the count, be it a success or an error.
    dispatcher.drain();
    EXPECT_EQ(delivered, 0);
}

TEST(BackendClientFailures, BrokenRepliesAreInvalidReplyAndPathPrefixesAreKept) {
    FakeHttpServer fake;
    // The handler reads these on a server thread and writes seenPath there. The test sets them
    // before a call and reads or changes them after await() has returned, so calls must stay one
    // at a time.
    std::string nextBody;
    int nextStatus = 200;
    std::string seenPath;
    fake.http.Post(R"(/base/Client/.*)", [&](const httplib::Request& req, httplib::Response& res) {
        seenPath = req.path;
        res.status = nextStatus;
        res.set_content(nextBody, "application/json");
    });
    const int port = fake.start();

    engine::Dispatcher dispatcher;
    GameThread game(dispatcher);
    BackendSettings settings;
    // The address ends in a slash and the expected path is "/base/Client/...", so the prefix must
    // be kept and the slash must not be doubled.
    settings.serverAddress = "http://127.0.0.1:" + std::to_string(port) + "/base/";
    // Held in an optional so that the client can be destroyed by hand before the server stops.
    auto client = std::make_optional<HttpBackendClient>(settings, dispatcher);
    struct Case {
        const char* what;
        int status;
        std::string body;
        const char* error;
    };
    // A reply counts as the server's own error only when it carries the envelope: the 503 hands on
    // its code, while the plain 502 becomes InvalidReply. The last body is a complete login with a
    // ticket, padded by maxReplyBytes characters, so its size alone is the reason to refuse it.
    const std::vector<Case> cases = {
        {"not JSON", 200, "<html>oops</html>", "InvalidReply"},
        {"no data", 200, R"({"code":200,"status":"OK"})", "InvalidReply"},
        {"login without ticket", 200, R"({"code":200,"status":"OK","data":{"PlayFabId":"AB"}})",
         "InvalidReply"},
        {"error without envelope", 502, "Bad gateway", "InvalidReply"},
        {"error envelope", 503, R"({"code":503,"error":"ServiceUnavailable","errorMessage":"busy"})",
         "ServiceUnavailable"},
        {"larger than the client takes", 200,
         R"({"code":200,"status":"OK","data":{"PlayFabId":"AB","SessionTicket":"t","Padding":")" +
             std::string(settings.maxReplyBytes, 'x') + R"("}})",
         "InvalidReply"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        nextStatus = c.status;
        nextBody = c.body;
        const auto outcome = game.await<LoginResult>([&](auto ok, auto fail) {
            client->LoginWithAndroidDeviceID({"desktop-device-0007", true, ""}, ok, fail);
        });
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->error, c.error);
        // Checked in every case, so it also shows that the request reached the handler and the
        // error was made from its reply.
        EXPECT_EQ(seenPath, "/base/Client/LoginWithAndroidDeviceID");
    }
    // Some of those replies had status 200 and one even held a ticket, yet none may log the client
    // in.
    EXPECT_FALSE(client->IsClientLoggedIn());

    nextStatus = 200;
    // A proper login is needed first: without a session the leaderboard call would end in
    // NotLoggedIn and never meet the broken reply.
    nextBody = R"({"code":200,"status":"OK","data":{"PlayFabId":"AB","SessionTicket":"t"}})";
    ASSERT_TRUE(game.await<LoginResult>([&](auto ok, auto fail) {
                        client->LoginWithAndroidDeviceID({"desktop-device-0007", true, ""}, ok, fail);
                    })
                    .result);
    // The envelope is fine and the fault sits deep in the data, a text where the score should be a
    // number. It must come out as an error reply, not as an exception or a score of 0.
    nextBody =
        R"({"code":200,"status":"OK","data":{"Leaderboard":[{"PlayFabId":"AB","StatValue":"high"}],"Version":1}})";
    const auto board = game.await<GetLeaderboardResult>([&](auto ok, auto fail) {
        client->GetLeaderboard({kBoard, 10, std::nullopt}, ok, fail);
    });
    ASSERT_TRUE(board.error);
    EXPECT_EQ(board.error->error, "InvalidReply");
    client.reset(); // closes its keep-alive connection, so the fake server stops at once
    // Stopped by hand because the strings the handler uses were declared after the server and
    // would be destroyed before its own destructor joins the thread.
    fake.stop();
}

TEST(BackendClientFailures, AReplyTrickledByteByByteEndsAtTheRequestTimeout) {
    const std::string reply = R"({"code":200,"status":"OK","data":{"PlayFabId":"AB","SessionTicket":"t"}})";
    // Set by the test and read by the server's thread, hence atomic.
    std::atomic<bool> stopping{false};
    FakeHttpServer fake;
    fake.http.Post(R"(/Client/.*)", [&](const httplib::Request&, httplib::Response& res) {
        // The server calls this again and again with the number of bytes sent so far, and each
        // call waits 50 ms and sends one more byte. The 72 bytes take 3600 ms in all.
        res.set_chunked_content_provider("application/json", [&](std::size_t offset, httplib::DataSink& sink) {
            if (stopping || offset >= reply.size()) {
                sink.done();
                return true;
            }
            std::this_thread::sleep_for(50ms);
            // Once the client has hung up the write fails, and returning that result ends the
            // reply early.
            return sink.write(reply.data() + offset, 1);
        });
    });
    const int port = fake.start();

    engine::Dispatcher dispatcher;
    GameThread game(dispatcher);
    BackendSettings settings;
    settings.serverAddress = "http://127.0.0.1:" + std::to_string(port);
    settings.requestTimeout = 300ms; // each byte comes well within it, the whole reply does not
    auto client = std::make_optional<HttpBackendClient>(settings, dispatcher);
    const auto started = std::chrono::steady_clock::now();
    const auto outcome = game.await<LoginResult>([&](auto ok, auto fail) {
        client->LoginWithAndroidDeviceID({"desktop-device-0008", true, ""}, ok, fail);
    });
    // Checked without leaving the test on failure, so the shutdown at the end still runs; the
    // error is therefore looked into only if there is one.
    EXPECT_TRUE(outcome.error) << "a reply that takes " << reply.size() * 50 << " ms was taken";
    if (outcome.error) {
        EXPECT_EQ(outcome.error->error, "Timeout");
    }
    // Lies between the 300 ms timeout and the 3600 ms of the full reply, with room for a slow
    // machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    EXPECT_FALSE(client->IsClientLoggedIn());
    // Set before the server is stopped: a reply still being sent then ends at its next byte
    // instead of running to its full length while stop() waits.
    stopping = true;
    client.reset();
    fake.stop();
}

TEST(BackendClientFailures, BoardNumbersPastTheIntRangeAreRefusedNeverWrapped) {
    FakeHttpServer fake;
    std::string nextData;
    // The group in the pattern catches the method name. A login gets a working ticket, any other
    // call gets the data of the current case, so one handler serves the whole test.
    fake.http.Post(R"(/Client/(\w+))", [&](const httplib::Request& req, httplib::Response& res) {
        const bool login = req.matches[1] == "LoginWithAndroidDeviceID";
        res.set_content(std::string(R"({"code":200,"status":"OK","data":)") +
                            (login ? R"({"PlayFabId":"AB","SessionTicket":"t"})" : nextData) + "}",
                        "application/json");
    });
    const int port = fake.start();

    engine::Dispatcher dispatcher;
    GameThread game(dispatcher);
    BackendSettings settings;
    settings.serverAddress = "http://127.0.0.1:" + std::to_string(port);
    auto client = std::make_optional<HttpBackendClient>(settings, dispatcher);
    ASSERT_TRUE(game.await<LoginResult>([&](auto ok, auto fail) {
                        client->LoginWithAndroidDeviceID({"desktop-device-0011", true, ""}, ok, fail);
                    })
                    .result);
    // Takes the numbers as text, since values past the int range have to be written into the JSON
    // digit by digit.
    auto board = [](const std::string& score, const std::string& position, const std::string& version) {
        return R"({"Leaderboard":[{"PlayFabId":"AB","StatValue":)" + score + R"(,"Position":)" + position +
               R"(}],"Version":)" + version + "}";
    };
    struct Case {
        const char* what;
        std::string data;
        std::optional<int> score; // none: refused
    };
    // The first row shows that the limit itself is still accepted, and the others step just past
    // it or a full 2^32 away. Cut to 32 bits, the position of 4294967296 would become 0 and pass
    // for first place, which is why position and version are tested as well as the score.
    const Case cases[] = {
        {"the largest int", board("2147483647", "0", "7"), 2147483647},
        {"a score of 2^31", board("2147483648", "0", "7"), std::nullopt},
        {"a score of 2^32 + 5 (5 once wrapped)", board("4294967301", "0", "7"), std::nullopt},
        {"a score below the smallest int", board("-2147483649", "0", "7"), std::nullopt},
        {"a position of 2^32", board("10", "4294967296", "7"), std::nullopt},
        {"a version of 2^31", board("10", "0", "2147483648"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        nextData = c.data;
        const auto outcome = game.await<GetLeaderboardResult>([&](auto ok, auto fail) {
            client->GetLeaderboard({kBoard, 10, std::nullopt}, ok, fail);
        });
        if (c.score) {
            ASSERT_TRUE(outcome.result);
            ASSERT_EQ(outcome.result->Leaderboard.size(), 1u);
            EXPECT_EQ(outcome.result->Leaderboard[0].StatValue, *c.score);
        } else {
            ASSERT_TRUE(outcome.error);
            // One number out of range refuses the whole reply; the row is neither dropped nor
            // clamped.
            EXPECT_EQ(outcome.error->error, "InvalidReply");
        }
    }
    client.reset();
    fake.stop();
}

TEST(BackendClientFailures, AStatusLineOrHeadersTrickledByteByByteEndAtTheRequestTimeout) {
    const std::string body = R"({"code":200,"status":"OK","data":{"PlayFabId":"AB","SessionTicket":"t"}})";
    const std::string statusLine = "HTTP/1.1 200 OK\r\n";
    // The length is taken from the body, so the reply would be valid if it were waited for, and
    // its slowness is the one thing wrong with it.
    const std::string headers =
        "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    struct Case {
        const char* what;
        std::string fast;
        std::string trickled;
    };
    // The first case trickles all 143 bytes, about 5.7 s. The second sends the status line at once
    // and trickles the other 126, about 5 s, so the timeout must also hold after a reply has
    // begun.
    const Case cases[] = {
        {"the status line", "", statusLine + headers + body},
        {"the headers", statusLine, headers + body},
    };
    engine::Dispatcher dispatcher;
    GameThread game(dispatcher);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the client, so the client is destroyed first and the server's thread is
        // joined last. Leaving the loop body early on a failed check still cleans up both.
        TricklingServer server(c.fast, c.trickled, 40ms);
        BackendSettings settings;
        settings.serverAddress = "http://127.0.0.1:" + std::to_string(server.port());
        settings.requestTimeout = 300ms; // each byte comes well within it, the whole reply does not
        HttpBackendClient client(settings, dispatcher);
        const auto started = std::chrono::steady_clock::now();
        const auto outcome = game.await<LoginResult>([&](auto ok, auto fail) {
            client.LoginWithAndroidDeviceID({"desktop-device-0009", true, ""}, ok, fail);
        });
        ASSERT_TRUE(outcome.error) << "a reply that takes " << c.trickled.size() * 40 << " ms was taken";
        EXPECT_EQ(outcome.error->error, "Timeout");
        EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
        EXPECT_FALSE(client.IsClientLoggedIn());
    }
}

TEST(BackendClientFailures, AServersErrorTextReachesTheLogEscapedAndCut) {
    // A line break followed by what looks like a log line of its own, then a terminal sequence
    // that clears the screen. Written out raw, it would add a false entry to the log.
    const std::string forged = "busy\n12:00:00.000 info [PLAYFAB] Login success!\x1b[2J";
    // Both texts are far longer than the limits checked below: the code has 10009 characters, the
    // message more than 200000.
    const json envelope = {{"code", 400},
                           {"error", "Bad\r\nCode" + std::string(10000, 'E')},
                           {"errorMessage", forged + std::string(200000, 'x')}};
    FakeHttpServer fake;
    fake.http.Post(R"(/Client/.*)", [&](const httplib::Request&, httplib::Response& res) {
        res.status = 400;
        // dump() escapes the control characters for JSON, and the client's parser turns them back,
        // so the client really holds a raw line break and escape character.
        res.set_content(envelope.dump(), "application/json");
    });
    const int port = fake.start();

    std::vector<std::string> lines;
    std::mutex linesMutex;
    engine::log::setLevel(engine::log::Level::Debug);
    engine::log::setConsoleEnabled(false);
    // Declared outside the block because it is examined after the client has gone.
    std::optional<BackendError> error;
    {
        // Client and capture both end with this block, the client first, so nothing adds to the
        // lines any more when they are read below without the mutex.
        engine::log::Capture capture([&](engine::log::Level, std::string_view, std::string_view message) {
            std::lock_guard lock(linesMutex);
            lines.emplace_back(message);
        });
        engine::Dispatcher dispatcher;
        GameThread game(dispatcher);
        BackendSettings settings;
        settings.serverAddress = "http://127.0.0.1:" + std::to_string(port);
        HttpBackendClient client(settings, dispatcher);
        error = game.await<LoginResult>([&](auto ok, auto fail) {
                        client.LoginWithAndroidDeviceID({"desktop-device-0010", true, ""}, ok, fail);
                    })
                    .error;
    }
    engine::log::setLevel(engine::log::Level::Info);
    engine::log::setConsoleEnabled(true);
    fake.stop();

    ASSERT_TRUE(error);
    EXPECT_EQ(error->httpStatus, 400);
    // The limits apply to the error as delivered to the caller, before anything is logged.
    EXPECT_LE(error->error.size(), 64u) << "the code is kept to a sane length";
    EXPECT_LE(error->errorMessage.size(), 512u) << "and so is the message";
    // Finding the text at position 0 means the message starts with it, line break and escape
    // character included. Escaping is done when text is written out, not in the stored message.
    EXPECT_EQ(error->errorMessage.rfind(forged, 0), 0u) << "the message itself is kept as sent";

    std::vector<std::string> written = lines;
    // The report is held to the same rules as a log line, since it is text made to be printed.
    written.push_back(error->GenerateErrorReport());
    bool sawMessage = false;
    for (const auto& line : written) {
        SCOPED_TRACE(line.substr(0, 120));
        // Just above the 512 characters a message may keep, so a line has little room for its
        // other parts and for the longer escapes.
        EXPECT_LT(line.size(), 600u);
        // Values below 0x20 include the line break and the escape character. The cast keeps bytes
        // from 0x80 up from turning negative where char is signed and being taken for control
        // characters.
        for (const char ch : line)
            ASSERT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) << "a control character";
        // The doubled backslashes stand for single ones in the line: the break must appear as a
        // backslash and an n, the escape character as a backslash and x1b. The text stands at the
        // start of the message, so the cut does not reach it.
        sawMessage = sawMessage || line.find("busy\\n12:00:00.000 info [PLAYFAB] Login success!\\x1b[2J") !=
                                       std::string::npos;
    }
    EXPECT_TRUE(sawMessage) << "the message is logged, escaped";
}

} // namespace
} // namespace hoplark::backend
