// The pause key (a game controller's Start): it pauses a run in play and, pressed again, resumes it;
// it does nothing on the menu.

#include <gtest/gtest.h>

#include "game/ui/PauseMenuLogic.h"
#include "tests/support/GameFixture.h"

namespace {

class PauseKeyTest : public GameFixture {
protected:
    void press() {
        snapshot.setKey(engine::Key::Pause, true);
        step(1.0f / 60);
        snapshot.setKey(engine::Key::Pause, false);
        step(1.0f / 60);
    }
    PauseMenuLogic& pauseMenu() { return *engine->findObjectOfType<PauseMenuLogic>(true); }
};

TEST_F(PauseKeyTest, ThePauseKeyPausesARunAndResumesIt) {
    boot(true);
    run(1.0f, 1.0f / 60);
    ASSERT_TRUE(player().isPlaying());
    press();
    EXPECT_TRUE(pauseMenu().isEnabled);
    EXPECT_EQ(engine->time().timeScale, 0.0f);
    run(0.5f, 1.0f / 60);  // the dialog has opened
    press();
    EXPECT_FALSE(pauseMenu().isEnabled);
    EXPECT_EQ(engine->time().timeScale, 1.0f);
}

TEST_F(PauseKeyTest, ThePauseKeyDoesNothingOnTheMenu) {
    boot(false);
    press();
    EXPECT_FALSE(pauseMenu().isEnabled);
    EXPECT_EQ(engine->time().timeScale, 1.0f);
}

}  // namespace
