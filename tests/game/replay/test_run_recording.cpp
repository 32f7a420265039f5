// Runs recorded as they are played, and played again from their replay in a fresh game.
#include "game/replay/RunRecorder.h"

#include <gtest/gtest.h>

#include "game/replay/ReplayPlayback.h"
#include "game/ui/PauseMenuLogic.h"
#include "tests/support/GameFixture.h"

namespace {

class RunRecording : public GameFixture {
protected:
    // Steps a tick with the finger as given; returns whether the run is over.
    bool tick(bool finger) {
        step(1.0f / 60.0f, finger);
        return ReplayPlayback::runOver(*engine);
    }
    // Plays the replay in a fresh engine to its end; the player as it is then.
    struct Outcome {
        int score;
        float angle, height;
        std::uint32_t ticks;
    };
    Outcome outcomeOf(engine::Engine& e) {
        Player& p = *e.find("Player")->getComponent<Player>();
        return {p.getScore(), p.playerAngle, p.jumpModifier, 0};
    }
    // In a fresh engine, the only one alive (the game's statics belong to one engine at a time).
    Outcome replayed(const Replay& replay) {
        engine.reset();
        engine::Engine e;
        ReplayPlayback playback(replay);
        playback.boot(e);
        engine::InputSnapshot s;
        s.screenSize = {540.0f, 960.0f};
        std::uint32_t ticks = 0;
        while (!ReplayPlayback::runOver(e) && playback.nextTick(e, s)) {
            e.step(1.0f / 60.0f, s);
            ++ticks;
        }
        Outcome o = outcomeOf(e);
        o.ticks = ticks;
        return o;
    }
    // The run just played live ends the same when its replay is played in a fresh game.
    void expectItsReplayEndsTheSame(const Replay& done) {
        const Outcome live = outcomeOf(*engine);
        const Outcome again = replayed(done);
        EXPECT_EQ(again.ticks, done.ticks);
        EXPECT_EQ(again.score, live.score);
        EXPECT_EQ(again.angle, live.angle);
        EXPECT_EQ(again.height, live.height);
    }
};

TEST_F(RunRecording, APausedAndResumedRunReplaysToTheSameEnd) {
    boot();
    std::optional<Replay> done;
    RunRecorder::finished = [&](const Replay& r, int) { done = r; };
    PauseMenuLogic* pause = engine->findObjectOfType<PauseMenuLogic>(true);
    ASSERT_NE(pause, nullptr);
    bool over = false;
    for (int t = 0; t < 60 * 120 && !over; ++t) {
        if (t == 200) pause->OnPausedButtonPressed();  // as the pause button does
        if (t == 290) pause->OnContinue();
        if (t == 400) snapshot.hasFocus = false;  // the window loses focus: the game pauses
        if (t == 430) snapshot.hasFocus = true;
        if (t == 470) pause->OnContinue();
        over = tick((t / 13) % 3 != 0);
    }
    RunRecorder::finished = nullptr;
    ASSERT_TRUE(over);
    ASSERT_TRUE(done);
    std::vector<RunCommand> commands;
    int focusChanges = 0;
    for (const Replay::Event& e : done->events) {
        if (e.kind == Replay::EventKind::Command) commands.push_back(e.command);
        else ++focusChanges;
    }
    EXPECT_EQ(commands, (std::vector<RunCommand>{RunCommand::Pause, RunCommand::Resume, RunCommand::Resume}));
    EXPECT_EQ(focusChanges, 2);
    EXPECT_LT(done->playedTicks(), done->ticks);
    expectItsReplayEndsTheSame(*done);
}

// A run that begins while the window has no focus begins paused; its replay pauses there too and so plays
// the same run, though the replay player never loses the focus.
TEST_F(RunRecording, ARunBegunWithoutTheFocusReplaysToTheSameEnd) {
    snapshot.hasFocus = false;
    boot();
    std::optional<Replay> done;
    RunRecorder::finished = [&](const Replay& r, int) { done = r; };
    PauseMenuLogic* pause = engine->findObjectOfType<PauseMenuLogic>(true);
    ASSERT_NE(pause, nullptr);
    bool over = false;
    for (int t = 0; t < 60 * 120 && !over; ++t) {
        if (t == 100) snapshot.hasFocus = true;
        if (t == 150) pause->OnContinue();
        over = tick(t > 150 && (t / 11) % 3 != 0);  // nobody touches the paused game
    }
    RunRecorder::finished = nullptr;
    ASSERT_TRUE(over);
    ASSERT_TRUE(done);
    EXPECT_GT(done->ticks - done->playedTicks(), 140u) << "paused from the start until continued";
    expectItsReplayEndsTheSame(*done);
}

TEST_F(RunRecording, APauseTakesEffectAtTheStartOfTheNextTick) {
    boot();
    run(1.0f, 1.0f / 60.0f, true);
    PauseMenuLogic* pause = engine->findObjectOfType<PauseMenuLogic>(true);
    pause->OnPausedButtonPressed();
    EXPECT_GT(engine->time().timeScale, 0.0f) << "not yet: a replay gives it at a tick's start";
    step(1.0f / 60.0f);
    EXPECT_EQ(engine->time().timeScale, 0.0f);
    EXPECT_TRUE(pause->isEnabled);
}

TEST_F(RunRecording, AnotherFingerAtOneTickIsAnotherRun) {
    boot();
    std::optional<Replay> done;
    RunRecorder::finished = [&](const Replay& r, int) { done = r; };
    for (int t = 0; t < 60 * 120 && !tick((t / 11) % 2 == 0); ++t) {
    }
    RunRecorder::finished = nullptr;
    ASSERT_TRUE(done);
    Replay other = *done;
    std::vector<bool> finger = other.fingerByTick();
    finger[finger.size() / 3] = !finger[finger.size() / 3];
    other.setFingerByTick(finger);
    const Outcome a = replayed(*done), b = replayed(other);
    EXPECT_TRUE(a.angle != b.angle || a.height != b.height || a.score != b.score || a.ticks != b.ticks);
}

}  // namespace
