// The replays of the player's best runs: the best few of each mode are kept, the rest let go.
#include "game/replay/BestReplays.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/io/AtomicFile.h"
#include "tests/support/ScratchDir.h"

namespace {

// Builds a replay whose length in ticks is chosen by the caller. The test passes the score as the
// length, so a file read back can be matched to its score.
Replay runOf(Replay::Mode mode, std::uint32_t ticks) {
    Replay r;
    r.buildId = replayBuildId();
    r.mode = mode;
    r.setFingerByTick(std::vector<bool>(ticks, true));
    return r;
}

TEST(BestReplays, OnlyTheBestOfEachModeAreKeptAndTheyReadBack) {
    ScratchDir dir("best-replays");
    BestReplays best(dir.path / "replays", 3);
    // With room for three, 40, 10 and 70 fill the list, 20 pushes out 10, 55 pushes out 20, and 5
    // is turned away. That leaves 70, 55 and 40.
    const int classicScores[] = {40, 10, 70, 20, 55, 5};
    int stamp = 0;
    for (int s : classicScores) best.offer(runOf(Replay::Mode::Classic, static_cast<std::uint32_t>(s)), s, "T" + std::to_string(stamp++));
    // A score of 9 is kept although it is below the classic ones, because each mode has its own
    // list.
    EXPECT_TRUE(best.offer(runOf(Replay::Mode::Daily, 9), 9, "T99").filename().string().rfind("daily-", 0) == 0);
    EXPECT_TRUE(best.offer(runOf(Replay::Mode::Classic, 1), 40, "T50").empty()) << "a tie with the last kept is not better";

    std::vector<BestReplays::Kept> kept = best.list(Replay::Mode::Classic);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].score, 70);
    EXPECT_EQ(kept[1].score, 55);
    EXPECT_EQ(kept[2].score, 40);
    for (const BestReplays::Kept& k : kept) {
        engine::io::ReadResult file = engine::io::readFile(k.file, Replay::kMaxBytes);
        ReplayError error;
        std::string reason;
        std::optional<Replay> r = decodeReplay(file.contents, error, reason);
        ASSERT_TRUE(r) << reason;
        EXPECT_EQ(static_cast<long long>(r->ticks), k.score) << "the file holds the run it is named after";
    }
    EXPECT_EQ(best.list(Replay::Mode::Daily).size(), 1u);
    // Three classic replays and one daily replay make four.
    std::size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path / "replays")) files += e.is_regular_file();
    EXPECT_EQ(files, 4u) << "the pushed-out replays are gone";
}

}  // namespace
