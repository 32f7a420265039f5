// A sign-in in the middle of a session brings the cloud copy: the records, the tournament lock, the menu's
// figures and the game-over buttons follow it at once, not at the next scene load.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "game/core/GameManager.h"
#include "game/core/Player.h"
#include "game/scene/MyScene.h"
#include "game/services/CloudVariables.h"
#include "game/ui/GameOverMenuLogic.h"
#include "game/ui/MainMenuLogic.h"
#include "tests/support/FakeGameServices.h"
#include "tests/support/LogCapture.h"

namespace {

class CloudReload : public ::testing::Test {
protected:
    void boot(bool startRun) {
        CloudVariables::detachAndReset();
        engine = std::make_unique<engine::Engine>();
        GameOptions options;
        options.startClassicRun = startRun;
        options.classicSeed = 1;
        options.tutorialDone = true;
        bootGame(*engine, options);
        snapshot.screenSize = {540.0f, 960.0f};
        step();
    }
    void TearDown() override {
        engine.reset();
        CloudVariables::detachAndReset();
    }
    void step() { engine->step(1.0f / 60, snapshot); }
    // Signs in; the load that follows brings a copy from another device with these bests.
    void signInWithBests(int best, int leap) {
        services.signInSucceeds = true;
        services.remote = nlohmann::json{
            {"variables", {{"InitializedCloudSave", true}, {"HighestNormalModeScore", best}, {"FarthestLeapDistance", leap}}}};
        services.signIn(true, nullptr);
        step();
    }
    Player& player() { return *engine->find("Player")->getComponent<Player>(); }
    GameOverMenuLogic& gameOver() { return *engine->findIncludingInactive("GameOverMenu")->getComponent<GameOverMenuLogic>(); }

    LogCapture log;
    FakeGameServices services;  // outlives the engine, whose components unsubscribe from it
    std::unique_ptr<engine::Engine> engine;
    engine::InputSnapshot snapshot;
};

TEST_F(CloudReload, ASignInInTheMenuRefreshesTheBestsTheLockTheFiguresAndTheButtons) {
    boot(false);
    ASSERT_TRUE(GameManager::dailyLocked);
    ASSERT_EQ(Player::playerHighScore, 0);
    ASSERT_FALSE(gameOver().achievementButton->interactable);
    MainMenuLogic& menu = *engine->findIncludingInactive("MainMenu")->getComponent<MainMenuLogic>();
    ASSERT_EQ(menu.highScoreText->text, "0");

    signInWithBests(300, 40);
    EXPECT_EQ(Player::playerHighScore, 300);
    EXPECT_EQ(player().playerFarthestDistance, 40);
    EXPECT_FALSE(GameManager::dailyLocked);  // 300 is past the 250 the tournament needs
    EXPECT_EQ(menu.highScoreText->text, "300");
    EXPECT_TRUE(gameOver().achievementButton->interactable);
    EXPECT_TRUE(gameOver().leaderboardButton->interactable);
}

TEST_F(CloudReload, ASignInDuringARunMeasuresTheRunAgainstTheBestsItBrings) {
    boot(true);
    Player& p = player();
    p.increaseScore(50);  // above the empty local best: a "new best" so far
    ASSERT_TRUE(p.beatPreviousHighScore);
    signInWithBests(300, 40);
    EXPECT_EQ(Player::playerHighScore, 300);
    EXPECT_FALSE(p.beatPreviousHighScore);  // 50 is no new best against 300
    // Passing the real best later is announced then.
    int announced = 0;
    engine->bus().subscribe<GameEventType::NewHighScoreReachedEvent>([&](const auto&) { ++announced; });
    p.increaseScore(251);
    EXPECT_TRUE(p.beatPreviousHighScore);
    EXPECT_EQ(announced, 1);
}

}  // namespace
