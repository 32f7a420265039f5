#include "game/tools/AutoplayDemo.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "game/core/GameEvents.h"
#include "game/core/Player.h"
#include "game/services/CloudVariables.h"
#include "tests/support/LogCapture.h"

namespace {

class DemoTest : public ::testing::Test {
  protected:
    void SetUp() override { AutoplayDemo::boot(engine, 7); }
    void TearDown() override { engine.shutdown(); }

    // One frame of the demo with the player's own input; false when that input left the demo.
    bool frame(const engine::InputSnapshot& player = {}) {
        engine::InputSnapshot s = player;
        if (!demo.drive(engine, s)) return false;
        fed = s;
        engine.step(1.0f / 60, s);
        return true;
    }
    Player* player() {
        engine::GameObject* o = engine.find("Player");
        return o != nullptr ? o->getComponent<Player>() : nullptr;
    }

    LogCapture log;
    engine::Engine engine;
    AutoplayDemo demo;
    engine::InputSnapshot fed;  // what the game got in the last frame
};

TEST_F(DemoTest, RunAfterRunStartsByItselfWhenTheRunEnds) {
    demo.botPlays = false;  // no finger: each run ends on the ring within seconds
    int runs = 0;
    const Player* counted = nullptr;
    for (int i = 0; i < 60 * 40 && runs < 3; ++i) {
        ASSERT_TRUE(frame());
        if (Player* p = player(); p != nullptr && p != counted && p->isPlaying()) {
            counted = p;
            ++runs;
        }
    }
    EXPECT_EQ(runs, 3) << "the game-over screen leads to the next run without a click";
}

// A demo player who has played enough and scores over the baseline every run: the demo never waits at the
// offer; it takes the first, declines the next, and the runs go on.
TEST_F(DemoTest, TheSecondChanceIsAnsweredByTurnsAndTheDemoGoesOn) {
    demo.botPlays = false;
    CloudVariables::PlaytimeSecondsTotal.set(600);
    int runs = 0, extraLives = 0;
    const Player* counted = nullptr;
    for (int i = 0; i < 60 * 60 && runs < 3; ++i) {
        ASSERT_TRUE(frame());
        Player* p = player();
        if (p == nullptr) continue;
        if (p->isPlaying()) p->score = 100;
        if (p != counted && p->isPlaying()) {
            counted = p;
            ++runs;
            engine.bus().subscribe<GameEventType::EarnedExtraLife>([&](const auto&) { ++extraLives; });
        }
    }
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(demo.offersTaken, 1);
    EXPECT_EQ(demo.offersDeclined, 1);
    EXPECT_EQ(extraLives, 1) << "the taken offer resumed its run";
    EXPECT_EQ(demo.runsOver, 2);
}

TEST_F(DemoTest, TheBotsFingerIsOnTheGameOnlyAndFocusLossDoesNotPause) {
    engine::InputSnapshot away;
    away.hasFocus = false;
    bool touched = false;
    for (int i = 0; i < 60 * 6; ++i) {
        ASSERT_TRUE(frame(away));
        EXPECT_TRUE(fed.hasFocus);
        for (const engine::TouchPoint& t : fed.touches) {
            touched = true;
            EXPECT_TRUE(t.gameOnly);
        }
    }
    EXPECT_TRUE(touched);
    ASSERT_NE(player(), nullptr);
    EXPECT_TRUE(player()->isPlaying());
}

TEST_F(DemoTest, AKeyOrAClickLeavesButWhatWasHeldBeforeDoesNot) {
    engine::InputSnapshot held;
    held.setKey(engine::Key::Enter, true);  // held while the demo started (the key that launched it)
    EXPECT_TRUE(frame(held));
    EXPECT_TRUE(frame(held));
    EXPECT_FALSE(fed.key(engine::Key::Enter)) << "the player's keys do not reach the demo's game";

    struct Case {
        const char* what;
        engine::InputSnapshot input;
    } cases[3];
    cases[0].what = "Space";
    cases[0].input.setKey(engine::Key::Space, true);
    cases[1].what = "Escape";
    cases[1].input.setKey(engine::Key::Escape, true);
    cases[2].what = "a click";
    cases[2].input.touches.push_back({-1, {100, 100}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AutoplayDemo fresh;
        engine::InputSnapshot none;
        EXPECT_TRUE(fresh.drive(engine, none));
        engine::InputSnapshot input = c.input;
        EXPECT_FALSE(fresh.drive(engine, input));
    }
}

}  // namespace
