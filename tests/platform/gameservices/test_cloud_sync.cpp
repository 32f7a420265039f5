// The records' cloud copy on the real server: two computers of one player that play offline and sync in
// either order end with the same records, each by its merge rule; a stale computer cannot lower a record;
// saves made while one is on its way all arrive; the first load ever runs the legacy transfer once.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "game/services/CloudSaveManager.h"
#include "game/services/EncryptedPrefs.h"
#include "tests/platform/backend/SilentServer.h"
#include "tests/platform/gameservices/Computer.h"
#include "tests/support/LogCapture.h"

namespace hoplark::testing {
namespace {

using CV = CloudVariables;

class CloudSync : public ::testing::TestWithParam<bool> {
  public:
    void SetUp() override {
        db = std::make_unique<TestDatabase>(Backend::Sqlite);
        HOPLARK_REQUIRE_DATABASE(*db);
        server = servicesServer(*db);
        offline = "http://127.0.0.1:" + std::to_string(closedPort());
    }

    LogCapture log;
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TestServer> server;
    std::string offline;
};

TEST_P(CloudSync, TwoComputersThatPlayedOfflineEndWithTheSameRecordsWhicheverSyncsFirst) {
    const bool laptopFirst = GetParam();
    Computer laptop("laptop"), desktop("desktop");
    // Both know the player; then the server goes away and each plays on its own.
    laptop.start(server->baseUrl(), "Hopper");
    laptop.stop();
    desktop.start(server->baseUrl(), "Hopper");
    desktop.stop();

    laptop.start(offline);
    ASSERT_FALSE(laptop.gs().isSignedIn());
    CV::HighestNormalModeScore.set(500);       // highest
    CV::FirstInitializationDate.set(3000.0f);  // lowest, 0 unset
    CV::HighestDailyModeScore.set(40);         // latest: written first
    CV::AskForReview.set(true);                // latest, written on one computer only
    CV::InitializedCloudSave.set(true);        // true beats false
    ASSERT_TRUE(CV::Save());
    laptop.stop();
    std::this_thread::sleep_for(5ms);  // the desktop's writes come later
    desktop.start(offline);
    CV::HighestNormalModeScore.set(300);
    CV::FarthestLeapDistance.set(90);
    CV::FirstInitializationDate.set(2000.0f);
    CV::HighestDailyModeScore.set(10);
    CV::PlayerName.set("desk");
    ASSERT_TRUE(CV::Save());
    desktop.stop();

    Computer& first = laptopFirst ? laptop : desktop;
    Computer& second = laptopFirst ? desktop : laptop;
    first.start(server->baseUrl());
    ASSERT_TRUE(first.gs().isSignedIn());
    first.stop();
    second.start(server->baseUrl());
    const nlohmann::json secondRecords = second.records();
    second.stop();
    first.start(server->baseUrl());
    const nlohmann::json firstRecords = first.records();
    first.stop();

    const nlohmann::json expected = {{"HighestNormalModeScore", 500}, {"FarthestLeapDistance", 90},
                                     {"FirstInitializationDate", 2000.0}, {"HighestDailyModeScore", 10},
                                     {"AskForReview", true},           {"InitializedCloudSave", true},
                                     {"PlayerName", "desk"}};
    const nlohmann::json onServer = serverCopy(*server, "Hopper").at("Copy").at("variables");
    for (const auto& [key, value] : expected.items()) {
        EXPECT_EQ(firstRecords.at(key), value) << key;
        EXPECT_EQ(secondRecords.at(key), value) << key;
    }
    EXPECT_EQ(firstRecords, secondRecords);
    EXPECT_EQ(firstRecords, onServer);
}

INSTANTIATE_TEST_SUITE_P(Order, CloudSync, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "LaptopFirst" : "DesktopFirst"; });

class CloudSyncOne : public CloudSync {};

TEST_F(CloudSyncOne, AStaleComputerCannotLowerARecordAndTakesTheNewerOne) {
    Computer desktop("desktop");
    desktop.start(server->baseUrl(), "Hopper");
    CV::HighestNormalModeScore.set(200);
    CV::Save();
    desktop.settle();
    const long long seen = desktop.gs().cloudVersion();
    ASSERT_GT(seen, 0);

    // While the desktop plays, the laptop saves a better record on top of the version both saw.
    nlohmann::json laptopCopy = {{"variables", {{"HighestNormalModeScore", 800}}},
                                 {"stamps", {{"HighestNormalModeScore", CV::nextStamp()}}}};
    const HttpReply saved = servicesCall(*server, "SaveCloud", {{"BaseVersion", seen}, {"Copy", laptopCopy}},
                                         signInTicket(*server, "Hopper"));
    ASSERT_EQ(saved.status, 200) << saved.rawBody;

    // The desktop's next save goes out on the version it saw: refused as stale, merged, sent again.
    CV::HighestNormalModeScore.set(300);
    CV::TotalRunCount.set(7);
    CV::Save();
    desktop.settle();
    EXPECT_EQ(CV::HighestNormalModeScore.get(), 800);
    const nlohmann::json onServer = serverCopy(*server, "Hopper");
    EXPECT_EQ(onServer.at("Copy").at("variables").at("HighestNormalModeScore"), 800);
    EXPECT_EQ(onServer.at("Copy").at("variables").at("TotalRunCount"), 7) << "the desktop's own news still arrives";
    EXPECT_EQ(onServer.at("Version").get<long long>(), desktop.gs().cloudVersion());

    // The desktop's first upload again, replayed word for word: refused, nothing lowered.
    const HttpReply replay = servicesCall(*server, "SaveCloud", {{"BaseVersion", seen}, {"Copy", laptopCopy}},
                                          signInTicket(*server, "Hopper"));
    EXPECT_EQ(replay.status, 409);
    desktop.stop();
}

TEST_F(CloudSyncOne, SavesMadeWhileOneIsOnItsWayAllArriveInFewUploads) {
    Computer pc("pc");
    pc.start(server->baseUrl(), "Hopper");
    const long long before = pc.gs().cloudVersion();
    int completed = 0, failed = 0;
    pc.gs().cloudSaveComplete.subscribe([&](bool ok) { ok ? ++completed : ++failed; });
    for (int i = 1; i <= 20; ++i) {
        CV::TotalRunCount.set(i);
        CV::LastRunScore.set(i * 10);
        CV::Save();
    }
    pc.settle();
    EXPECT_EQ(failed, 0);
    EXPECT_GE(completed, 1);
    EXPECT_LE(pc.gs().cloudVersion() - before, 3) << "saves behind one on its way go out together";
    const nlohmann::json onServer = serverCopy(*server, "Hopper");
    EXPECT_EQ(onServer.at("Version").get<long long>(), pc.gs().cloudVersion());
    EXPECT_EQ(onServer.at("Copy").at("variables").at("TotalRunCount"), 20);
    EXPECT_EQ(onServer.at("Copy").at("variables").at("LastRunScore"), 200);
}

TEST_F(CloudSyncOne, SavesTheServerThrottlesGoAgainAfterItsWaitAndArrive) {
    // One call a second per account, none saved up: the load at sign-in takes the only token, so the saves
    // that follow at once are refused with 429 and a Retry-After.
    server::ServerConfig config = TestServer::defaultConfig(db->url());
    config.accountRate = 1;
    config.accountBurst = 1;
    TestServer throttling(config, server->sharedClock());
    Computer pc("pc");
    pc.start(throttling.baseUrl(), "Hopper");
    ASSERT_TRUE(pc.gs().isSignedIn());
    for (int run = 1; run <= 3; ++run) {
        CV::HighestNormalModeScore.set(100 * run);
        CV::LastRunScore.set(run);
        CV::Save();
    }
    pc.settle();
    EXPECT_TRUE(log.contains("asked to wait")) << "the saves met the limit";
    const nlohmann::json local = pc.records();
    pc.stop();
    std::this_thread::sleep_for(1100ms);  // a token for the look below
    const nlohmann::json onServer = serverCopy(throttling, "Hopper").at("Copy").at("variables");
    EXPECT_EQ(onServer.at("LastRunScore"), 3);
    EXPECT_EQ(onServer.at("HighestNormalModeScore"), 300);
    EXPECT_EQ(onServer, local);
}

TEST_F(CloudSyncOne, TheFirstLoadEverCopiesTheLegacyRecordsOnceForAllComputers) {
    // The game's own start-up: the cloud-save manager starts the services, which sign in and load.
    auto startGame = [&](Computer& pc, int legacyScore, const std::string& userName) {
        CloudSaveManager::resetStatics();
        auto engine = std::make_unique<engine::Engine>();
        EncryptedPrefs::SetInt(engine->prefs(), "score", legacyScore);
        CV::attach(pc.dir.path / "cloud-variables.json");
        gameservices::HttpServiceTransport transport({server->baseUrl()}, pc.dispatcher);
        gameservices::ServerGameServices services(transport, pc.dir.path);
        services.useCredentials(userName, kPassword);
        GameServices::install(&services);
        engine->registerScene("Game", [](engine::Engine& e) { CloudSaveManager::ensureCreated(e); });
        engine->loadScene("Game");
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        do {
            pc.dispatcher.drain();
            engine->step(1.0f / 60);
            std::this_thread::sleep_for(1ms);
        } while (services.busy() && std::chrono::steady_clock::now() < deadline);
        EXPECT_TRUE(services.isSignedIn());
        engine.reset();
        GameServices::install(nullptr);
        CV::detachAndReset();
    };
    Computer old("old"), fresh("fresh");
    startGame(old, 300, "Hopper");
    const nlohmann::json afterFirst = serverCopy(*server, "Hopper").at("Copy").at("variables");
    EXPECT_EQ(afterFirst.at("HighestNormalModeScore"), 300);
    EXPECT_EQ(afterFirst.at("InitializedCloudSave"), true);
    // Another computer with legacy records of its own: the player's copy was already made, so no transfer.
    startGame(fresh, 900, "Hopper");
    EXPECT_EQ(serverCopy(*server, "Hopper").at("Copy").at("variables").at("HighestNormalModeScore"), 300);
}

} // namespace
} // namespace hoplark::testing
