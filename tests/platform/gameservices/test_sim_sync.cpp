// hoplark-sim as two computers of one player: bot runs signed in, then offline, then synced in either order.
// Every signed-in run ends with its records equal to the server's copy, and the server keeps the best of
// every run, offline ones included.
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/platform/backend/SilentServer.h"
#include "tests/platform/gameservices/Computer.h"
#include "tests/support/RunCommand.h"

namespace hoplark::testing {
namespace {

// Starts the simulator as a child process on separate data directories and reads the JSON it
// prints. play runs it once, checks that run, against the server too when online, and keeps the
// highest score of the finished runs in best. The test strings such runs together and at the end
// compares the server's records and achievements with what the runs reported. State passes from
// run to run through the data directory and the server, since each run is a process of its own.
struct SimRun {
    int exitCode = -1;
    nlohmann::json out;
};

// Error output is dropped so that stdout holds just the JSON. The parse does not throw: bad output
// gives a discarded value, which is not an object, and play then fails the run and returns an
// empty object.
SimRun runSim(const std::string& args) {
    const CommandRun ran = runCommand(std::string(HOPLARK_SIM_PATH) + " " + args + " --json 2>/dev/null");
    return {ran.exitCode, nlohmann::json::parse(ran.out, nullptr, false)};
}

class SimSync : public ::testing::TestWithParam<bool> {
  public:
    void SetUp() override {
        db = std::make_unique<TestDatabase>(Backend::Sqlite);
        HOPLARK_REQUIRE_DATABASE(*db);
        server = servicesServer(*db);
        ::setenv("HOPLARK_PASSWORD", kPassword.c_str(), 1);
    }
    // The simulator inherits the password through the environment, so it is taken out again for
    // the tests that follow in this process.
    void TearDown() override { ::unsetenv("HOPLARK_PASSWORD"); }

    // One run of the simulator on a computer; online runs sign in as Hopper.
    nlohmann::json play(const ScratchDir& dir, bool online, int seed, const std::string& input = "bot") {
        const std::string address =
            online ? server->baseUrl() : "http://127.0.0.1:" + std::to_string(closedPort());
        const SimRun run = runSim("--data-dir " + dir.path.string() + " --server " + address +
                                  " --sign-in Hopper --input " + input + " --seconds 120 --seed " +
                                  std::to_string(seed));
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.out.is_object());
        if (!run.out.is_object()) return nlohmann::json::object();
        EXPECT_EQ(run.out.at("gameServices").at("signedIn"), online) << run.out.dump();
        EXPECT_EQ(run.out.at("records").size(), 34u);
        if (online) {
            EXPECT_EQ(run.out.at("records"), serverCopy(*server, "Hopper").at("Copy").at("variables"))
                << "a signed-in run ends with the server's copy";
        }
        // A run still going at the end saved no record.
        if (!run.out.at("player").at("alive").get<bool>()) best = std::max(best, run.out.at("score").get<int>());
        return run.out;
    }

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TestServer> server;
    int best = 0;
};

TEST_P(SimSync, TwoComputersPlayingOfflineInBetweenKeepEveryBestWhicheverSyncsFirst) {
    ScratchDir laptop("sim-laptop"), desktop("sim-desktop");
    play(laptop, true, 1);
    play(desktop, true, 2);
    std::set<std::string> offlineUnlocks;
    // The laptop plays twice offline, so its run with seed 5 starts on a directory that still
    // holds what the run with seed 3 left unsent.
    for (auto [dir, seed] : {std::pair{&laptop, 3}, std::pair{&desktop, 4}, std::pair{&laptop, 5}}) {
        const nlohmann::json out = play(*dir, false, seed);
        for (const auto& id : out.at("achievements")) offlineUnlocks.insert(id.get<std::string>());
        EXPECT_GT(out.at("gameServices").at("pendingUnlocks").get<int>() + out.at("gameServices").at("pendingScores").get<int>(), 0);
    }
    ASSERT_FALSE(offlineUnlocks.empty()) << "bot runs of 120 s reach the first score achievements";

    ScratchDir& first = GetParam() ? laptop : desktop;
    ScratchDir& second = GetParam() ? desktop : laptop;
    // The first computer syncs before the second has sent its offline runs, so it needs the third
    // run here to fetch what they brought.
    play(first, true, 6, "none");
    play(second, true, 7, "none");
    const nlohmann::json last = play(first, true, 8, "none");
    EXPECT_EQ(last.at("gameServices").at("pendingUnlocks"), 0);
    EXPECT_EQ(last.at("gameServices").at("pendingScores"), 0);

    const nlohmann::json onServer = serverCopy(*server, "Hopper").at("Copy").at("variables");
    EXPECT_EQ(onServer.at("HighestNormalModeScore").get<int>(), best);
    const HttpReply list =
        servicesCall(*server, "GetAchievements", nlohmann::json::object(), signInTicket(*server, "Hopper"));
    std::set<std::string> unlocked;
    for (const auto& a : list.data().at("Achievements"))
        if (a.at("Unlocked").get<bool>()) unlocked.insert(a.at("Id").get<std::string>());
    // Asks that the offline unlocks are among the server's; it may hold more, from the signed-in
    // runs.
    for (const auto& id : offlineUnlocks) EXPECT_EQ(unlocked.count(id), 1u) << id;
}

INSTANTIATE_TEST_SUITE_P(Order, SimSync, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "LaptopFirst" : "DesktopFirst"; });

} // namespace
} // namespace hoplark::testing
