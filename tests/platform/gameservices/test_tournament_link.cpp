// The tournament client and the game services together on the real server: a signed-in player's tournament
// login goes through the services' one-time code, so every computer of the player has one tournament account.
#include <cctype>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "game/core/GameManager.h"
#include "game/core/Player.h"
#include "game/daily/PlayFabManager.h"
#include "game/services/Reports.h"
#include "platform/desktop/backend/GameTournamentBackend.h"
#include "platform/desktop/backend/HttpBackendClient.h"
#include "tests/platform/gameservices/Computer.h"
#include "tests/support/LogCapture.h"

namespace hoplark::testing {
namespace {

// One computer running the game's tournament client and game services, both answered by the engine's frames.
class GameOnComputer {
  public:
    // Clears the process-wide state a former computer left, then wires both clients to the
    // engine's dispatcher, so that stepping the engine is what delivers their answers. The
    // services are installed here but not initialized, and the tournament client is not made yet:
    // the test picks the order of the two.
    GameOnComputer(const std::string& address, const std::filesystem::path& dir, const std::string& device)
        : device_(device) {
        CloudVariables::attach(dir / "cloud-variables.json");
        Player::resetStatics();
        PlayFabManager::resetStatics();
        Reports::reset();
        engine.setPrefs(std::make_unique<engine::Prefs>());
        backend::BackendSettings settings;
        settings.serverAddress = address;
        http = std::make_unique<backend::HttpBackendClient>(settings, engine.dispatcher());
        tournament = std::make_unique<backend::GameTournamentBackend>(*http);
        transport = std::make_unique<gameservices::HttpServiceTransport>(gameservices::HttpServiceSettings{address},
                                                                         engine.dispatcher());
        services = std::make_unique<gameservices::ServerGameServices>(*transport, dir);
        GameServices::install(services.get());
    }
    ~GameOnComputer() {
        // The client lets go of the services when it goes: before them.
        if (client != nullptr) engine.destroy(client->gameObject());
        client = nullptr;
        // Drops the pointer to the tournament backend, which goes with the members right after
        // this body.
        PlayFabManager::configure({});
        GameServices::install(nullptr);
        CloudVariables::detachAndReset();
    }
    void startTournament() {
        // The settings go in before the component is made, so that they are there from its first
        // moment. The engine's object owns the client; the pointer kept here does not.
        PlayFabManager::configure({tournament.get(), device_, "hoplark"});
        client = &engine.createObject("PlayFabManager").addComponent<PlayFabManager>();
    }
    bool pumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        // The condition is looked at before the clock, so one that already holds returns true
        // without a step. A step delivers answers and can thus make it true; after 20 s the result
        // is false.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            engine.step(1.0f / 60);
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    // Until the services and the tournament have nothing more on their way.
    void settle() {
        ASSERT_TRUE(pumpUntil([&] { return !services->busy(); }));
        bool done = false;
        // A round trip of its own serves as the marker for the tournament side; success and error
        // both end the wait, as just the answer's arrival matters.
        http->GetAccountInfo({}, [&](const auto&) { done = true; }, [&](const auto&) { done = true; });
        ASSERT_TRUE(pumpUntil([&] { return done; }));
    }

    std::string device_;
    // The engine is declared before the parts that use its dispatcher, and members go in reverse
    // order: services, transport, tournament, http, then the engine.
    engine::Engine engine;
    std::unique_ptr<backend::HttpBackendClient> http;
    std::unique_ptr<backend::GameTournamentBackend> tournament;
    std::unique_ptr<gameservices::HttpServiceTransport> transport;
    std::unique_ptr<gameservices::ServerGameServices> services;
    PlayFabManager* client = nullptr;
};

class TournamentLink : public ::testing::Test {
  public:
    void SetUp() override {
        db = std::make_unique<TestDatabase>(Backend::Sqlite);
        HOPLARK_REQUIRE_DATABASE(*db);
        server = servicesServer(*db);
    }
    // Asks the server directly with a ticket of its own, so the id does not rest on the client
    // under test. Any status but 200 gives an empty string, which makes the comparison with a real
    // id fail.
    std::string playerIdOf(const std::string& userName) {
        const HttpReply r = servicesCall(*server, "GetPlayer", nlohmann::json::object(), signInTicket(*server, userName));
        return r.status == 200 ? r.data().at("PlayerId").get<std::string>() : std::string();
    }
    // The codes (like the tickets) are 64 hexadecimal digits: no log line holds such a run.
    void expectNoCodeInTheLog() {
        for (const auto& l : log.lines) {
            int run = 0, longest = 0;
            for (char c : l.message) {
                // A character that is no hexadecimal digit ends the run: code=ab12 gives runs of
                // 1, 2 and 4, so longest is 4. The cast is needed because isxdigit is undefined
                // for negative values of char.
                run = std::isxdigit(static_cast<unsigned char>(c)) ? run + 1 : 0;
                longest = std::max(longest, run);
            }
            EXPECT_LT(longest, 64) << l.message;
        }
    }

    LogCapture log;
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TestServer> server;
};

TEST_F(TournamentLink, ASignedInPlayerHasOneTournamentAccountOnEveryComputer) {
    ScratchDir laptopDir("laptop"), desktopDir("desktop");
    std::vector<std::string> ids;
    for (auto [dir, device] : {std::pair{&laptopDir, "laptop-device-00001"}, std::pair{&desktopDir, "desktop-device-0002"}}) {
        // Lives for one pass of the loop: the records and the installed services are process-wide,
        // so the laptop has to be gone before the desktop is built. The device names differ, so
        // equal ids cannot come from the device.
        GameOnComputer pc(server->baseUrl(), dir->path, device);
        pc.services->useCredentials("Hopper", kPassword);
        pc.services->initialize({});
        ASSERT_TRUE(pc.pumpUntil([&] { return pc.services->isSignedIn(); }));
        pc.startTournament();
        ASSERT_TRUE(pc.pumpUntil([&] { return !pc.client->mPlayfabID.empty() && !pc.client->playerName.empty(); }));
        pc.settle();
        ASSERT_TRUE(pc.client->isLoggedIn());
        ids.push_back(pc.client->mPlayfabID);
        EXPECT_EQ(pc.client->playerName, "Hopper");
    }
    EXPECT_EQ(ids[0], playerIdOf("Hopper"));
    EXPECT_EQ(ids[1], ids[0]);
    EXPECT_TRUE(log.contains("Auth code: obtained"));
    expectNoCodeInTheLog();
}

TEST_F(TournamentLink, ASignInAfterTheStartUpLoginMovesTheTournamentToThePlayersAccount) {
    ScratchDir dir("pc");
    GameOnComputer pc(server->baseUrl(), dir.path, "lonely-device-000001");
    pc.services->initialize({});  // nobody signed in yet
    pc.startTournament();
    pc.settle();
    ASSERT_TRUE(pc.client->isLoggedIn());
    const std::string deviceAccount = pc.client->mPlayfabID;

    std::optional<SignInOutcome> outcome;
    pc.services->signInWithPassword("Hopper", kPassword, true, [&](SignInOutcome o, const std::string&) { outcome = o; });
    ASSERT_TRUE(pc.pumpUntil([&] { return outcome.has_value(); }));
    ASSERT_EQ(*outcome, SignInOutcome::SignedIn);
    // The callback reports the sign-in alone; the tournament login that follows needs answers of
    // its own, so the change of id is waited for separately.
    ASSERT_TRUE(pc.pumpUntil([&] { return pc.client->mPlayfabID != deviceAccount; }));
    pc.settle();
    EXPECT_EQ(pc.client->mPlayfabID, playerIdOf("Hopper"));
    expectNoCodeInTheLog();
}

} // namespace
} // namespace hoplark::testing
