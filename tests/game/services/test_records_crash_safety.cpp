// A game killed at any moment (power loss, the system ending the app) must leave its records file holding
// either the previous records or the new ones, whole. A child process saves records in a tight loop (its
// saves written by its background writer, as the game's are) and is killed with SIGKILL at random moments;
// after each kill the file must parse and hold one whole generation.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include <nlohmann/json.hpp>

#include "game/services/CloudVariables.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchDir.h"

namespace fs = std::filesystem;
using CV = CloudVariables;

namespace {

// Every record of generation n is derived from n, so a file mixing two saves cannot pass as one.
void writeGeneration(int n) {
    CV::TotalRunCount.set(n);
    CV::PlaytimeSecondsTotal.set(n * 7);
    CV::LastRunScore.set(n % 1000);
    CV::HighestDailyModeScore.set(n * 3);
    CV::PlayerName.set("generation " + std::to_string(n));
}

// The generation the file holds, checked against every derived record; -1 if it is not whole.
int generationIn(const fs::path& file, std::string& problem) {
    std::string text = ScratchDir::read(file);
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        problem = "does not parse (" + std::to_string(text.size()) + " bytes)";
        return -1;
    }
    try {
        const auto& v = doc.at("variables");
        int n = v.at("TotalRunCount").get<int>();
        bool whole = v.at("PlaytimeSecondsTotal").get<int>() == n * 7 && v.at("LastRunScore").get<int>() == n % 1000 &&
                     v.at("HighestDailyModeScore").get<int>() == n * 3 &&
                     v.at("PlayerName").get<std::string>() == "generation " + std::to_string(n) &&
                     doc.at("stamps").at("PlayerName").get<std::int64_t>() > 0;
        if (!whole) problem = "records of different saves: " + v.dump();
        return whole ? n : -1;
    } catch (const std::exception& e) {
        problem = e.what();
        return -1;
    }
}

// Polls the file until it holds a generation after `last` (at most a second).
void waitForASaveAfter(const fs::path& file, int last) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    std::string problem;
    while (generationIn(file, problem) <= last && std::chrono::steady_clock::now() < giveUp) ::usleep(200);
}

[[noreturn]] void saveForever(const fs::path& file) {
    CV::attach(file);  // a killed predecessor's file must load as the game would load it
    int n = CV::TotalRunCount.get();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);  // if the test itself died
    while (std::chrono::steady_clock::now() < giveUp) {
        writeGeneration(++n);
        CV::Save();
    }
    _exit(0);
}

TEST(RecordsCrashSafety, AKillAtAnyMomentLeavesTheOldOrTheNewRecordsWhole) {
    LogCapture log;
    ScratchDir dir("records-kill");
    const fs::path file = dir.path / "cloud-variables.json";
    CV::attach(file);
    writeGeneration(1);
    ASSERT_TRUE(CV::Save());
    ASSERT_TRUE(CV::flush());

    std::mt19937 rng(1321);
    std::uniform_int_distribution<int> delayMicros(0, 4000);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    int last = 1, kills = 0;
    while (kills < 20 || (kills < 400 && std::chrono::steady_clock::now() < deadline)) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0) << "fork failed";
        if (child == 0) saveForever(file);
        // Now and then wait for a completed save first, so that the test makes progress on a slow disk too.
        if (kills % 8 == 7) waitForASaveAfter(file, last);
        ::usleep(static_cast<useconds_t>(delayMicros(rng)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child ended by itself";
        ++kills;

        ASSERT_TRUE(fs::exists(file)) << "no records file after kill " << kills;
        std::string problem;
        int n = generationIn(file, problem);
        ASSERT_GE(n, last) << "after kill " << kills << ": " << problem;
        last = n;
    }
    EXPECT_GT(last, 1) << "no save completed in " << kills << " runs";

    CV::attach(file);
    EXPECT_TRUE(CV::damagedCopy().empty());
    EXPECT_EQ(CV::TotalRunCount.get(), last);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path)) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"cloud-variables.json"}) << "saves cut short left files behind";
    CV::detachAndReset();
}

}  // namespace
