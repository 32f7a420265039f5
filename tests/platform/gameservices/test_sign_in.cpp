// Signing in to the game services on the real server: the password once, the session at every later start,
// what the player is told when it fails, and that neither the password nor the ticket is ever written out.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/platform/backend/SilentServer.h"
#include "tests/platform/gameservices/Computer.h"
#include "tests/support/LogCapture.h"

namespace hoplark::testing {
namespace {

// Drives the client's sign-in through a real test server over SQLite and checks the client's state
// and events, the session file in the computer's directory, and the captured log. Answers reach
// the client through its dispatcher, so a test has to pump it, with settle or a loop, before it
// looks at a result. Stopping a Computer and starting it again on the same directory stands for
// the next launch, and the session file is what carries the sign-in across.
class SignIn : public ::testing::Test {
  public:
    void SetUp() override {
        db = std::make_unique<TestDatabase>(Backend::Sqlite);
        HOPLARK_REQUIRE_DATABASE(*db);
        server = servicesServer(*db);
    }
    std::string sessionTicket(const Computer& c) {
        const auto doc = nlohmann::json::parse(ScratchDir::read(c.dir.path / "game-services-session.json"));
        return doc.at("ticket").get<std::string>();
    }

    // Members go in reverse order: the server first, then the database it runs on, and the log
    // capture last.
    LogCapture log;
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TestServer> server;
};

TEST_F(SignIn, APasswordSignInIsKeptAsASessionForTheNextStartAndThePasswordNowhere) {
    Computer pc("pc");
    int signedInEvents = 0;
    pc.start(server->baseUrl(), "Hopper");
    ASSERT_TRUE(pc.gs().isSignedIn());
    EXPECT_EQ(pc.gs().displayName(), "Hopper");

    const auto session = pc.dir.path / "game-services-session.json";
    struct stat st {};
    ASSERT_EQ(::stat(session.c_str(), &st), 0);
    // The mask drops the file type bits; 0600 is read and write for the owner and nothing for
    // group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600) << "only the player may read the session";
    const std::string ticket = sessionTicket(pc);
    ASSERT_FALSE(ticket.empty());
    for (const auto& entry : std::filesystem::directory_iterator(pc.dir.path))
        EXPECT_EQ(ScratchDir::read(entry.path()).find(kPassword), std::string::npos) << entry.path();
    pc.stop();

    // The next start signs in with the saved session alone.
    CloudVariables::attach(pc.dir.path / "cloud-variables.json");
    // Built by hand instead of with pc.start, so the test can subscribe before initialize and look
    // at the state before the dispatcher has delivered an answer.
    gameservices::HttpServiceTransport transport({server->baseUrl()}, pc.dispatcher);
    gameservices::ServerGameServices again(transport, pc.dir.path);
    // Adding the bool counts sign-ins alone: true adds 1, false adds 0.
    again.signedInChanged.subscribe([&](bool in) { signedInEvents += in; });
    GameServices::install(&again);
    again.initialize({});
    EXPECT_FALSE(again.isSignedIn()) << "signed in only once the server has taken the session";
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (again.busy() && std::chrono::steady_clock::now() < deadline) {
        pc.dispatcher.drain();
        std::this_thread::sleep_for(1ms);
    }
    // The installed pointer is to a local, so it is taken back before again goes out of scope.
    GameServices::install(nullptr);
    EXPECT_TRUE(again.isSignedIn());
    EXPECT_EQ(signedInEvents, 1);
    EXPECT_EQ(again.displayName(), "Hopper");
    CloudVariables::detachAndReset();

    for (const auto& line : log.lines) {
        EXPECT_EQ(line.message.find(kPassword), std::string::npos) << line.message;
        EXPECT_EQ(line.message.find(ticket), std::string::npos) << line.message;
    }
}

TEST_F(SignIn, EachRefusalTellsThePlayerWhyAndTheGameStaysOnItsOwnRecords) {
    // Makes the account, so that the wrong-password case below meets an existing Hopper; that case
    // writes the name in lower case and is still expected to find it.
    Computer first("first");
    first.start(server->baseUrl(), "Hopper");
    first.stop();
    struct Case {
        const char* what;
        std::string address;
        std::string name;
        std::string password;
        SignInOutcome outcome;
    };
    const std::vector<Case> cases = {
        {"wrong password", server->baseUrl(), "hopper", "not the password", SignInOutcome::WrongPassword},
        {"name too short", server->baseUrl(), "ab", kPassword, SignInOutcome::Invalid},
        {"password too short", server->baseUrl(), "Newcomer", "short", SignInOutcome::Invalid},
        {"no server", "http://127.0.0.1:" + std::to_string(closedPort()), "Hopper", kPassword, SignInOutcome::Offline},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Computer pc("refused");
        pc.start(c.address);
        int failed = 0;
        pc.gs().signInFailed.subscribe([&] { ++failed; });
        std::optional<SignInOutcome> outcome;
        std::string message;
        pc.gs().signInWithPassword(c.name, c.password, true, [&](SignInOutcome o, const std::string& m) {
            outcome = o;
            message = m;
        });
        EXPECT_FALSE(outcome) << "the answer comes later, on the game thread";
        pc.settle();
        ASSERT_TRUE(outcome);
        EXPECT_EQ(*outcome, c.outcome);
        EXPECT_FALSE(message.empty());
        // The failure is told twice, through the callback and through this event, and the event
        // must fire once for the attempt.
        EXPECT_EQ(failed, 1);
        EXPECT_FALSE(pc.gs().isSignedIn());
        EXPECT_FALSE(std::filesystem::exists(pc.dir.path / "game-services-session.json"));
        // The game plays on: its writes and saves stay local.
        CloudVariables::HighestNormalModeScore.set(42);
        EXPECT_TRUE(CloudVariables::Save());
        EXPECT_EQ(CloudVariables::HighestNormalModeScore.get(), 42);
    }
}

TEST_F(SignIn, RepeatedWrongPasswordsAreSlowedAndThePlayerIsToldWhenToTryAgain) {
    auto config = TestServer::defaultConfig(db->url());
    // Half a failure a minute gives one back every two minutes, and the burst allows two at once.
    // Tries 0 and 1 use both up, so try 2 is refused for the rate, and try 3 as well although its
    // password is right.
    config.signInFailuresPerMinutePerAccount = 0.5;
    config.signInFailureBurstPerAccount = 2;
    TestServer limited(config);
    Computer pc("pc");
    pc.start(limited.baseUrl(), "Hopper");
    // Ends the session that start made, or the last check would find the client signed in from
    // before the attempts.
    pc.gs().signOut();
    std::vector<SignInOutcome> outcomes;
    std::string last;
    for (int i = 0; i < 4; ++i) {
        pc.gs().signInWithPassword("Hopper", i < 3 ? "not the password" : kPassword, false,
                                   [&](SignInOutcome o, const std::string& m) {
                                       outcomes.push_back(o);
                                       last = m;
                                   });
        pc.settle();
    }
    ASSERT_EQ(outcomes.size(), 4u);
    EXPECT_EQ(outcomes[0], SignInOutcome::WrongPassword);
    EXPECT_EQ(outcomes[2], SignInOutcome::RateLimited);
    EXPECT_EQ(outcomes[3], SignInOutcome::RateLimited) << "even the right password waits";
    EXPECT_NE(last.find("try again in"), std::string::npos) << last;
    EXPECT_FALSE(pc.gs().isSignedIn());
}

TEST_F(SignIn, OfflineTheGameSaysSoOnceAndSignsInWithTheSessionWhenTheServerIsBack) {
    Computer pc("pc");
    pc.start(server->baseUrl(), "Hopper");
    pc.stop();
    const std::string offline = "http://127.0.0.1:" + std::to_string(closedPort());
    pc.start(offline);
    EXPECT_FALSE(pc.gs().isSignedIn());
    for (int i = 0; i < 3; ++i) {
        // With the offline start above these make four failed attempts, each finished before the
        // next begins, against one log line.
        pc.gs().signIn(true, {});
        pc.settle();
    }
    int said = 0;
    for (const auto& l : log.lines) said += l.message.find("cannot be reached") != std::string::npos;
    EXPECT_EQ(said, 1) << "one clear line, not one per attempt";
    EXPECT_TRUE(std::filesystem::exists(pc.dir.path / "game-services-session.json")) << "the session is kept";
    pc.stop();
    pc.start(server->baseUrl());
    EXPECT_TRUE(pc.gs().isSignedIn());
}

TEST_F(SignIn, AnEndedSessionIsForgottenAndSignOutEndsItOnTheServer) {
    Computer pc("pc");
    pc.start(server->baseUrl(), "Hopper");
    pc.stop();
    // Moves the server's own clock, so the session runs out without any waiting.
    server->clock().advance(std::chrono::hours(24 * 31));  // past the session's 30 days
    pc.start(server->baseUrl());
    EXPECT_FALSE(pc.gs().isSignedIn());
    EXPECT_FALSE(std::filesystem::exists(pc.dir.path / "game-services-session.json"));
    EXPECT_TRUE(log.contains("has ended"));

    pc.gs().signInWithPassword("Hopper", kPassword, false, {});
    pc.settle();
    ASSERT_TRUE(pc.gs().isSignedIn());
    // Read before signing out, which removes the file; the ticket is needed again for the last
    // check.
    const std::string ticket = sessionTicket(pc);
    bool signedOutEvent = false;
    pc.gs().signedInChanged.subscribe([&](bool in) { signedOutEvent = !in; });
    pc.gs().signOut();
    pc.settle();
    EXPECT_TRUE(signedOutEvent);
    EXPECT_FALSE(pc.gs().isSignedIn());
    EXPECT_EQ(pc.gs().displayName(), "");
    EXPECT_FALSE(std::filesystem::exists(pc.dir.path / "game-services-session.json"));
    // Sends the old ticket straight to the server: 401 shows that the session ended there and was
    // not just dropped by the client. The settle above lets the sign-out call arrive first.
    EXPECT_EQ(servicesCall(*server, "GetPlayer", nlohmann::json::object(), ticket).status, 401);
}

} // namespace
} // namespace hoplark::testing
