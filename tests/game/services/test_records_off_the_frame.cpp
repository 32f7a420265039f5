// The frames of a run, its end and the game-over screen leave the disk to the background writer: however slow
// the disk, the frame a run ends in (which saves the records several times) waits for none of it, and what
// the run saved still reaches the files.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/io/AtomicFile.h"
#include "game/core/Player.h"
#include "game/scene/MyScene.h"
#include "game/services/CloudVariables.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchDir.h"

namespace {

TEST(RecordsOffTheFrame, ARunToItsEndWritesNoFileOnTheGameThreadAndItsRecordsReachTheDisk) {
    LogCapture log;
    ScratchDir dir("records-off-frame");
    auto engine = std::make_unique<engine::Engine>();
    GameOptions options;
    options.dataDir = dir.path;
    options.startClassicRun = true;
    options.classicSeed = 1;
    options.tutorialDone = true;
    bootGame(*engine, options);
    engine::InputSnapshot input;
    input.screenSize = {540.0f, 960.0f};

    const std::uint64_t writesBefore = engine::io::atomicWritesOnThisThread();
    const int savesBefore = CloudVariables::saveCount();
    // No finger: the ball falls back to the ring and the run ends at its landing; the game-over screen follows.
    Player* player = engine->find("Player")->getComponent<Player>();
    int frames = 0;
    for (; frames < 60 * 30 && !player->isDead(); ++frames) engine->step(1.0f / 60, input);
    ASSERT_TRUE(player->isDead()) << "the run did not end";
    for (int i = 0; i < 60 * 3; ++i) engine->step(1.0f / 60, input);

    EXPECT_GE(CloudVariables::saveCount() - savesBefore, 2) << "the end of the run saves its records";
    EXPECT_EQ(engine::io::atomicWritesOnThisThread() - writesBefore, 0u) << "a frame waited for the disk";

    ASSERT_TRUE(CloudVariables::flush());
    const nlohmann::json saved = nlohmann::json::parse(ScratchDir::read(dir.path / "cloud-variables.json"));
    EXPECT_EQ(saved.at("variables").at("HighestNormalModeScore"), player->getScore());
    EXPECT_EQ(saved.at("variables").at("TotalRunCount"), CloudVariables::TotalRunCount.get());
    EXPECT_EQ(saved.at("variables").at("PlaytimeSecondsTotal"), CloudVariables::PlaytimeSecondsTotal.get());
    EXPECT_GT(CloudVariables::PlaytimeSecondsTotal.get(), 0);

    engine->shutdown();  // the preferences are on disk when it returns
    EXPECT_TRUE(std::filesystem::exists(dir.path / "prefs.json"));
    engine.reset();
    CloudVariables::detachAndReset();
}

}  // namespace
