// The simulator as a user runs it: whole runs from the command line, read back from its JSON.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/RunCommand.h"

namespace {

// EXPECT rather than ASSERT, since gtest's fatal checks return void and this helper returns a
// value. A failed exit code is therefore recorded with the command, and parsing still goes on;
// output that isn't JSON makes parse() throw, which gtest reports as a failure of the calling
// test.
nlohmann::json runSim(const std::string& args) {
    const std::string cmd = std::string(HOPLARK_SIM_PATH) + " " + args + " --json";
    const CommandRun run = runCommand(cmd);
    EXPECT_EQ(run.exitCode, 0) << cmd;
    return nlohmann::json::parse(run.out);
}

TEST(Simulator, WithoutInputTheRunEndsByLanding) {
    nlohmann::json r = runSim("--mode classic --input none --seconds 60 --seed 3");
    EXPECT_FALSE(r["player"]["alive"].get<bool>());
    EXPECT_EQ(r["deathCause"], "landed");
    // The limit was 60 seconds, so a time under 10 shows that the landing stopped the run and not
    // the clock.
    EXPECT_LT(r["simSeconds"].get<double>(), 10.0);
    for (const char* key : {"frames", "loops", "score", "scoreMultiplier", "phase", "obstaclesDestroyed",
                            "activeObstacles", "events"})
        EXPECT_TRUE(r.contains(key)) << key;
}

TEST(Simulator, BotRunsReplayBitForBitAndReachLaterPhases) {
    // Counts the seeds whose run got to phase 2 or beyond; the comparison below adds 0 or 1. Three
    // of the six are enough, so a single bot run that dies early does not fail the test.
    int laterPhase = 0;
    std::map<std::string, int> collected;  // power-up kind -> pickups over all seeds
    const int seeds[] = {1, 2, 3, 4, 5, 6};
    for (int seed : seeds) {
        std::string args = "--mode classic --input bot --seconds 600 --seed " + std::to_string(seed);
        // Two separate processes with the same arguments. The whole JSON is compared, which works
        // because clock readings are left out unless --timing is given.
        nlohmann::json a = runSim(args), b = runSim(args);
        EXPECT_EQ(a, b) << "seed " << seed;
        laterPhase += a["phase"].get<int>() >= 2;
        EXPECT_GT(a["obstaclesDestroyed"].get<int>(), 0);
        // No pooled copy keeps the collider of a shape it had before.
        EXPECT_EQ(a["maxObstacleColliders"], 1) << "seed " << seed;
        EXPECT_EQ(a["obstacleContacts"]["throughOtherShape"], 0) << "seed " << seed;
        EXPECT_EQ(a["obstacleContacts"]["beyondShape"], 0) << "seed " << seed;
        EXPECT_GT(a["obstacleContacts"]["count"].get<int>(), 0);
        // operator[] makes an entry for a kind even when its count is 0, so the size check further
        // down proves just that seven kinds are reported. The loop after it proves that each was
        // picked up at least once.
        for (const auto& [kind, n] : a["powerupsCollected"].items()) collected[kind] += n.get<int>();
    }
    EXPECT_GE(laterPhase, 3);
    // The bot goes for pickups: over these seeds it takes every kind.
    EXPECT_EQ(collected.size(), 7u);
    for (const auto& [kind, n] : collected) EXPECT_GT(n, 0) << kind;
}

TEST(Simulator, RunsWholeTicksOfOneSixtiethWhateverTheDisplayRate) {
    struct Case {
        const char* args;
        int ticks;
    };
    // Ticks follow from the seconds asked for, not from the number of display frames: 0.5 s at
    // 0.02 is 25 display frames but 30 ticks, and 2 s is not a whole number of 0.15 frames yet
    // gives 120. In the last case 0.001 s is 0.06 of a tick and still runs one.
    const Case cases[] = {{"--seconds 1 --dt 0.0333333333333", 60},
                          {"--seconds 1 --dt 0.0166666666667", 60},
                          {"--seconds 0.5 --dt 0.02", 30},
                          {"--seconds 2 --dt 0.15", 120},
                          {"--seconds 0.001 --dt 0.02", 1}};
    for (const Case& c : cases) {
        nlohmann::json r = runSim(std::string("--mode classic --input hold --seed 1 ") + c.args);
        EXPECT_EQ(r["frames"], c.ticks) << c.args;
        EXPECT_DOUBLE_EQ(r["simSeconds"].get<double>(), c.ticks / 60.0) << c.args;
    }
}

TEST(Simulator, TheSameInputIsTheSameRunBitForBitAtEveryDisplayRate) {
    const char* path = "hoplark-sim-rates-test.json";
    FILE* f = std::fopen(path, "w");
    ASSERT_NE(f, nullptr);
    std::fputs("[0.1, 0.45, 0.6, 0.9, 1.05, 1.4]", f);
    std::fclose(f);
    // Display rates of 30, 144, 75 and 60 Hz: two ticks per display frame, less than one, and one.
    const std::string rates[] = {"0.0333333333333", "0.00694444444444", "0.0133333333333", "0.0166666666667"};
    for (const char* mode : {"classic", "daily"}) {
        const std::string base = std::string("--mode ") + mode + " --seed 11 --seconds 1.5 --input " + path + " --dt ";
        // The reference run; 1.5 s at 60 ticks a second is 90 frames. The loop runs the first rate
        // again as well, which checks plain repeatability.
        nlohmann::json first = runSim(base + rates[0]);
        EXPECT_EQ(first["frames"], 90);
        // Comparing the dumped text is stricter than comparing the values: nlohmann's == takes 1
        // and 1.0 as equal, the text does not. Keys are sorted, so their order cannot differ.
        for (const std::string& rate : rates) EXPECT_EQ(runSim(base + rate).dump(), first.dump()) << mode << " at " << rate;
    }
    // So does the bot, which decides at every tick.
    const std::string bot = "--mode classic --input bot --seed 4 --seconds 120 --dt ";
    EXPECT_EQ(runSim(bot + rates[0]).dump(), runSim(bot + rates[1]).dump());
    std::remove(path);
}

// Wall time differs from run to run, so these fields in the plain output would break the tests
// that compare whole runs.
TEST(Simulator, TimingIsReportedOnlyWhenAskedFor) {
    nlohmann::json plain = runSim("--seconds 0.5 --input hold");
    EXPECT_FALSE(plain.contains("wallSeconds"));
    EXPECT_FALSE(plain.contains("speedup"));
    nlohmann::json timed = runSim("--seconds 0.5 --input hold --timing");
    EXPECT_GE(timed["wallSeconds"].get<double>(), 0.0);
    EXPECT_GT(timed["speedup"].get<double>(), 0.0);
}

TEST(Simulator, ScriptedInputFilesAreRead) {
    const char* path = "hoplark-sim-input-test.json";
    FILE* f = std::fopen(path, "w");
    ASSERT_NE(f, nullptr);
    std::fputs("[0.2, 0.9, 1.2, 1.5]", f);
    std::fclose(f);
    nlohmann::json r = runSim(std::string("--input ") + path + " --seconds 1.0 --seed 2");
    std::remove(path);
    EXPECT_GT(r["player"]["angle"].get<double>(), 1.0);
    // All 60 ticks of the one second were run, so no death cut the run short.
    EXPECT_EQ(r["frames"], 60);
}

TEST(Simulator, DailyRunsReplayBitForBitWithTheClassicFieldsAndTheirSeed) {
    const std::string args = "--mode daily --input bot --seconds 20 --seed 17202612";
    nlohmann::json a = runSim(args), b = runSim(args);
    EXPECT_EQ(a["dailySeed"], 17202612);
    // Field by field, so that a failure names the part that differed.
    for (const char* field : {"frames", "score", "loops", "obstaclesDestroyed", "player", "deathCause", "activeObstacles", "events"})
        EXPECT_EQ(a[field], b[field]) << field;
    for (const char* field : {"phase", "scoreMultiplier", "runSeconds", "powerupsCollected"})
        EXPECT_TRUE(a.contains(field)) << field;
    EXPECT_GT(a["activeObstacles"].get<int>(), 16) << "the opening and what the level laid ahead";
    // Another seed is another level.
    nlohmann::json c = runSim("--mode daily --input bot --seconds 20 --seed 520271");
    EXPECT_EQ(c["dailySeed"], 520271);
    // Guards against a seed that is echoed back but has no effect on the run.
    EXPECT_NE(a["events"], c["events"]);
}

// What a command prints on its standard error, and its exit code; bounded in time, so that an option that
// makes the program run forever fails here instead of hanging the suite.
CommandRun stderrOf(const std::string& args) {
    // The order of the redirections matters: standard error goes to the pipe first, then standard
    // output is dropped. The other way round both would be dropped. A run that is timed out exits
    // with 124, which cannot pass for the 2 expected below.
    return runCommand("timeout 30 " + std::string(HOPLARK_SIM_PATH) + " " + args + " 2>&1 >/dev/null");
}

TEST(Simulator, BadNumbersAddressesFilesAndDataFoldersAreRefusedWithOneLineAndExitTwo) {
    const char* file = "hoplark-sim-not-a-folder";
    FILE* f = std::fopen(file, "w");
    ASSERT_NE(f, nullptr);
    // Left empty: what counts is that a plain file stands where --data-dir wants a folder, and
    // that no folder "sub" can be made beneath it.
    std::fclose(f);
    // Past the input file's cap, and sparse: refused by its size, never read.
    const char* huge = "hoplark-sim-huge-input.json";
    ASSERT_EQ(std::system((std::string("truncate -s 65M ") + huge).c_str()), 0);
    struct Case {
        std::string args;
        const char* says;
    };
    // Each message must contain the given fragment, so a refusal for another reason fails. "nan"
    // and "inf" are texts the C library reads as numbers, and comparisons such as nan < 0 are
    // false, so a range check alone can miss them. No x.rep is created here, yet the complaint
    // must be about --cpu-seconds.
    const Case cases[] = {{"--seconds nan", "--seconds"},
                          {"--seconds abc", "--seconds"},
                          {"--dt nan --seconds 1", "--dt"},
                          {"--input tap:inf", "tap period"},
                          {"--input .", "cannot read input file .: it is a folder"},
                          {std::string("--input ") + huge, "larger than"},
                          {std::string("--seconds 1 --data-dir ") + file, "--data-dir"},
                          {std::string("--seconds 1 --data-dir ") + file + "/sub", "--data-dir"},
                          {"verify x.rep --expect-score 1 --cpu-seconds nan", "--cpu-seconds"},
                          {"--seconds 1 --server ftp://127.0.0.1:8077", "--server"}};
    for (const Case& c : cases) {
        const CommandRun run = stderrOf(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.args << ": " << run.out;
        // rfind from position 0 can match just at the start, so this is a prefix test.
        EXPECT_EQ(run.out.rfind("hoplark-sim: ", 0), 0u) << c.args << ": " << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << c.args << ": " << run.out;
        // Exactly one newline: one message, ended properly, with no usage text after it.
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << c.args << ": " << run.out;
    }
    std::remove(file);
    std::remove(huge);
}

// 1e30 seconds would be 6e31 ticks, more than a 64-bit integer holds, and converting such a double
// to an integer is undefined in C++. More than 60 frames shows that the limit did not collapse to
// a tiny or negative count.
TEST(Simulator, SecondsPastWhatTheTickCountHoldsRunUntilTheRunEnds) {
    nlohmann::json r = runSim("--input none --seed 3 --seconds 1e30");
    EXPECT_TRUE(r["runOver"].get<bool>());
    EXPECT_EQ(r["deathCause"], "landed");
    EXPECT_GT(r["frames"].get<int>(), 60);
}

TEST(Simulator, DailyLayoutPrintsTheLevelAndRefusesBadLists) {
    nlohmann::json r = runSim("daily-layout --seed 5 --count 3 --colors 4 --trace --occupied 1,2 --no-obstacle 3");
    EXPECT_EQ(r["seed"], 5);
    EXPECT_EQ(r["records"].size(), 3u);
    EXPECT_TRUE(r["colorIndex"].is_number_integer());
    EXPECT_FALSE(r["draws"].empty());
    // A zero, an empty item between commas, a word and a negative number. Each goes with otherwise
    // valid arguments, so the bad option is what must cause the nonzero status.
    for (const char* bad : {"--occupied 0", "--occupied 1,,2", "--no-obstacle x", "--colors -1"}) {
        std::string cmd = std::string(HOPLARK_SIM_PATH) + " daily-layout --seed 1 --count 1 " + bad + " > /dev/null 2>&1";
        EXPECT_NE(std::system(cmd.c_str()), 0) << bad;
    }
}

}  // namespace
