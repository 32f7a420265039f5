/*
 * Drives coroutines with fixed 0.02 s steps and reads their progress from a log kept by the
 * component that owns them. The tests cover waits on frames, child routines, scaled and real time,
 * and what ends a routine early.
 */
#include "engine/routine/Routine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace {

struct Host : engine::Component {
    std::vector<std::string> log;

    engine::Routine child() {
        log.push_back("child start");
        co_await engine::nextFrame();
        log.push_back("child end");
    }
    engine::Routine scaled() {
        log.push_back("start");
        co_await engine::nextFrame();
        log.push_back("frame");
        co_await child();
        log.push_back("after child");
        co_await engine::seconds(0.1f);
        log.push_back("scaled");
    }
    engine::Routine real() {
        co_await engine::realSeconds(0.1f);
        log.push_back("real");
    }
    // The routine keeps the pointer across frames, so the flag must outlive it.
    engine::Routine waitFlag(bool* flag) {
        co_await engine::until([flag] { return *flag; });
        log.push_back("flag");
    }
};

TEST(Routines, WaitForFramesChildrenAndScaledTime) {
    engine::Engine e;
    auto& h = e.createObject("h").addComponent<Host>();
    h.startCoroutine(h.scaled());
    EXPECT_EQ(h.log, (std::vector<std::string>{"start"}));  // ran at once up to its first wait
    e.step(0.02f);
    EXPECT_EQ(h.log.back(), "child start");
    e.step(0.02f);
    EXPECT_EQ(h.log.back(), "after child");
    // The second step ended the child and began the 0.1 s wait. Four more steps make 0.08 s, still
    // too short; the next two reach 0.12 s, clear of any rounding around exactly 0.1.
    for (int i = 0; i < 4; ++i) e.step(0.02f);
    EXPECT_EQ(h.log.back(), "after child");
    e.step(0.02f);
    e.step(0.02f);
    EXPECT_EQ(h.log.back(), "scaled");
}

TEST(Routines, RealTimeRunsWhilePausedAndScaledTimeDoesNot) {
    engine::Engine e;
    auto& h = e.createObject("h").addComponent<Host>();
    e.setTimeScale(0.0f);
    h.startCoroutine(h.real());
    h.startCoroutine(h.scaled());
    // This is 0.4 s of real time, well past the 0.1 s wait, while scaled time stands still.
    for (int i = 0; i < 20; ++i) e.step(0.02f);
    EXPECT_NE(std::find(h.log.begin(), h.log.end(), "real"), h.log.end());
    EXPECT_EQ(std::find(h.log.begin(), h.log.end(), "scaled"), h.log.end());
}

TEST(Routines, StopWithTheirOwner) {
    engine::Engine e;
    auto& obj = e.createObject("h");
    auto& h = obj.addComponent<Host>();
    bool flag = false;
    h.startCoroutine(h.waitFlag(&flag));
    h.setEnabled(false);
    // The condition turns true only after the disable, so a routine that had survived would log
    // "flag" in the next step.
    flag = true;
    e.step(0.02f);
    EXPECT_TRUE(h.log.empty());

    h.setEnabled(true);
    flag = false;
    h.startCoroutine(h.waitFlag(&flag));
    // A count of one also shows that the routine stopped by the disable was not revived by
    // enabling the component.
    EXPECT_EQ(e.routineCount(), 1);
    e.destroy(obj);
    flag = true;
    // After this step the host may be gone, so the test asks the engine and no longer touches the
    // component.
    e.step(0.02f);
    EXPECT_EQ(e.routineCount(), 0);
}

}  // namespace
