// hoplark-sim's replays as their users run them: a run recorded with --record, re-run with `replay`, and
// checked with `verify` the way the server calls it (exit code and one JSON object on stdout).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "game/replay/Replay.h"
#include "tests/support/RunCommand.h"

namespace {

using Ran = CommandRun;

// The shell drops the simulator's stderr, so nothing logged there can mix with the JSON that
// callers parse or compare.
Ran sim(const std::string& args) {
    return runCommand(std::string(HOPLARK_SIM_PATH) + " " + args + " 2>/dev/null");
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// EXPECT_TRUE records a failed decode but does not stop the test, so an empty Replay is returned
// rather than reading through an empty optional.
Replay decoded(const std::string& path) {
    ReplayError error;
    std::string reason;
    std::optional<Replay> r = decodeReplay(readAll(path), error, reason);
    EXPECT_TRUE(r) << reason;
    return r ? *r : Replay{};
}

// Holds every verify call to the same contract, whatever its exit code: one JSON object with all
// seven keys, even for a file or command line that is refused. Parsing with exceptions off turns
// bad output into a discarded value, which fails is_object() with the output shown instead of
// throwing.
nlohmann::json verify(const std::string& path, const std::string& args, int expectedExit) {
    Ran r = sim("verify " + path + " " + args + " --json");
    EXPECT_EQ(r.exitCode, expectedExit) << args << ": " << r.out;
    nlohmann::json j = nlohmann::json::parse(r.out, nullptr, false);
    EXPECT_TRUE(j.is_object()) << r.out;
    for (const char* key : {"verified", "reason", "score", "seed", "mode", "gameSeconds", "ticks"})
        EXPECT_TRUE(j.contains(key)) << key;
    return j;
}

TEST(SimulatorReplays, RecordedBotRunsReplayToTheSameReportInBothModes) {
    const char* runs[] = {"--mode daily --seed 17202612 --input bot --seconds 600", "--mode classic --seed 5 --input bot --seconds 600",
                          "--mode classic --seed 3 --input tap:0.4 --seconds 4"};
    for (const char* args : runs) {
        const std::string file = "sim-replay-test.rep";
        Ran original = sim(std::string(args) + " --json --record " + file);
        ASSERT_EQ(original.exitCode, 0) << args;
        Ran again = sim("replay " + file + " --json");
        EXPECT_EQ(again.exitCode, 0);
        // The whole text is compared, not just the score, so the report may hold nothing that
        // differs between a recording and its replay, such as a file name or a clock time.
        EXPECT_EQ(again.out, original.out) << args;
        std::remove(file.c_str());
    }
}

class Verify : public ::testing::Test {
protected:
    // Records the run the tests check and keeps the simulator's own report as the reference for
    // it. A failed ASSERT here keeps the test body from running, while TearDown still removes the
    // files.
    void SetUp() override {
        // Tests run side by side: each has files of its own.
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        file = "verify-" + name + ".rep";
        other = "verify-" + name + "-other.rep";
        Ran r = sim("--mode daily --seed 17202612 --input bot --seconds 600 --json --record " + file);
        ASSERT_EQ(r.exitCode, 0);
        report = nlohmann::json::parse(r.out);
        score = report["score"].get<int>();
        // A run that is still going when its replay ends is refused, so a survivor here would make
        // the test of a true claim fail.
        ASSERT_FALSE(report["player"]["alive"].get<bool>()) << "the fixture needs a run that ends";
    }
    void TearDown() override {
        std::remove(file.c_str());
        // Not every test writes this file; removing a missing one only returns an error, which is
        // ignored.
        std::remove(other.c_str());
    }
    std::string file, other;
    nlohmann::json report;
    int score = 0;
};

TEST_F(Verify, TheClaimedScoreAndSeedAreVerified) {
    nlohmann::json j = verify(file, "--expect-score " + std::to_string(score) + " --expect-seed 17202612 --cpu-seconds 5", 0);
    EXPECT_TRUE(j["verified"].get<bool>());
    EXPECT_EQ(j["reason"], "");
    EXPECT_EQ(j["score"], score);
    EXPECT_EQ(j["seed"], 17202612);
    EXPECT_EQ(j["mode"], "daily");
    EXPECT_EQ(j["ticks"], report["frames"]);
    // A game second is 60 ticks, so 1800 frames must be reported as 30 seconds.
    EXPECT_DOUBLE_EQ(j["gameSeconds"].get<double>(), report["frames"].get<double>() / 60.0);
}

TEST_F(Verify, ARaisedScoreAnotherSeedOrAnotherFingerIsRefusedWithItsReason) {
    struct Case {
        const char* what;
        std::string args;
        const char* reasonHas;
    };
    // Each case gets one thing wrong: the second claims the true score, so only its seed can be
    // the reason. The file itself is sound, hence exit 1 and not 2.
    const Case cases[] = {{"score + 1", "--expect-score " + std::to_string(score + 1), "not the claimed"},
                          {"another day's seed", "--expect-score " + std::to_string(score) + " --expect-seed 520271", "seed"}};
    for (const Case& c : cases) {
        nlohmann::json j = verify(file, c.args, 1);
        EXPECT_FALSE(j["verified"].get<bool>()) << c.what;
        EXPECT_NE(j["reason"].get<std::string>().find(c.reasonHas), std::string::npos) << c.what << ": " << j["reason"];
    }
    // One tick's finger flipped, the file made whole again: another run, which does not give the claim.
    Replay r = decoded(file);
    // One bool per tick; flipping the middle one, index 500 of 1000, changes the play while
    // leaving the length as it was.
    std::vector<bool> finger = r.fingerByTick();
    const std::size_t at = finger.size() / 2;
    finger[at] = !finger[at];
    r.setFingerByTick(finger);
    writeAll(other, encodeReplay(r));
    // Exit 1 shows that the re-encoded file was still accepted as a replay and that its run was
    // what failed the claim; a file that did not decode would give 2.
    nlohmann::json j = verify(other, "--expect-score " + std::to_string(score), 1);
    EXPECT_FALSE(j["reason"].get<std::string>().empty());
}

TEST_F(Verify, DamagedCutForeignFilesAndBadCommandLinesExitTwo) {
    const std::string whole = readAll(file);
    std::string flipped = whole;
    // XOR with 1 flips the lowest bit, so the byte is sure to differ (0x41 becomes 0x40) and the
    // file keeps its size.
    flipped[whole.size() / 2] = static_cast<char>(flipped[whole.size() / 2] ^ 1);
    const std::pair<const char*, std::string> files[] = {
        {"damaged", flipped}, {"cut", whole.substr(0, whole.size() - 10)}, {"foreign", "{\"score\": 1}"}};
    for (const auto& [what, bytes] : files) {
        writeAll(other, bytes);
        nlohmann::json j = verify(other, "--expect-score " + std::to_string(score), 2);
        EXPECT_FALSE(j["reason"].get<std::string>().empty()) << what;
    }
    // A missing file and a folder say what is wrong with them.
    EXPECT_NE(verify("no-such-replay.rep", "--expect-score 1", 2)["reason"].get<std::string>().find("no such file"),
              std::string::npos);
    EXPECT_NE(verify(".", "--expect-score 1", 2)["reason"].get<std::string>().find("folder"), std::string::npos);
    // The file is good here, so exit 2 comes from the command line alone: a score that is not a
    // number, then no claim at all.
    verify(file, "--expect-score many", 2);
    verify(file, "", 2);
}

TEST_F(Verify, ARunThatNeverEndsIsStoppedByItsTicksOrTheCpuCap) {
    // Cut short by --seconds: the run is still going when its replay ends.
    ASSERT_EQ(sim("--mode classic --seed 2 --input hold --seconds 3 --record " + other).exitCode, 0);
    // The reason must name the missing end, so a claim of 0 cannot be refused merely for its
    // score.
    nlohmann::json cut = verify(other, "--expect-score 0", 1);
    EXPECT_NE(cut["reason"].get<std::string>().find("does not end"), std::string::npos) << cut["reason"];
    // A day of ticks, paused from the start: only the CPU cap stops it.
    Replay r = decoded(other);
    r.ticks = Replay::kMaxTicks;
    // A single run length covers all the ticks, so the finger's runs still add up to the tick
    // count set above.
    r.fingerRuns = {Replay::kMaxTicks};
    r.events = {{2, Replay::EventKind::Command, RunCommand::Pause}};
    writeAll(other, encodeReplay(r));
    // The half-second cap keeps the test short. Running past it counts as a refusal, exit 1, not
    // as a bad file.
    nlohmann::json capped = verify(other, "--expect-score 0 --cpu-seconds 0.5", 1);
    EXPECT_NE(capped["reason"].get<std::string>().find("CPU"), std::string::npos) << capped["reason"];
}

}  // namespace
