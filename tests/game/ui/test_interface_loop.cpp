// The screens of the game scene driven the way a player drives them: by pressing and releasing at the
// place where a button is drawn. Nothing is called on the components directly, so a button that is
// covered, not yet unrolled, wired to the wrong operation or hidden fails here.
#include "engine/components/Rendering.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "game/core/ExtensionMethods.h"
#include "game/core/GameManager.h"
#include "game/core/Player.h"
#include "game/core/TimeControl.h"
#include "game/services/CloudVariables.h"
#include "game/ui/DialogAnimation.h"
#include "game/ui/GameOverMenuLogic.h"
#include "game/ui/MainMenuLogic.h"
#include "game/ui/PauseMenuLogic.h"
#include "tests/support/GameFixture.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {

class InterfaceLoop : public GameFixture {
  protected:
    engine::GameObject* shown(const char* name) { return engine->find(name); }
    bool isShown(const char* name) { return shown(name) != nullptr; }

    // Where the named element was drawn in the last frame (the player aims at what is on screen).
    engine::Vec2 drawnAt(const char* name) {
        engine::buildRenderFrame(*engine, drawn);
        engine::GameObject* o = engine->find(name);
        return o != nullptr ? o->getComponent<engine::ui::RectTransform>()->screenRect().center()
                            : engine::Vec2{};
    }
    // A finger lands on the centre of the named element, stays for a frame and lifts; what the click asks for
    // has taken effect by the end of the next frame (a run's commands wait for the start of a tick).
    void click(const char* name) {
        engine::buildRenderFrame(*engine, drawn);
        engine::GameObject* o = engine->find(name);
        ASSERT_NE(o, nullptr) << name << " is not on screen";
        engine::ui::Rect r = o->getComponent<engine::ui::RectTransform>()->screenRect();
        ASSERT_GT(r.width, 1.0f) << name << " has no size on screen";
        const engine::Vec2 at = r.center();
        snapshot.touches = {{++touchId, at}};
        engine->step(frame, snapshot);
        snapshot.touches.clear();
        engine->step(frame, snapshot);
        engine->step(frame, snapshot);
    }
    // Steps; a live ball is held above the ring, so that only die() ends a run.
    void wait(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / frame + 0.5f); ++i) {
            if (!GameManager::inMainMenu())
                if (engine::GameObject* p = engine->find("Player"))
                    if (auto* ball = p->getComponent<Player>(); ball != nullptr && !ball->isDead())
                        ball->jumpModifier = std::max(ball->jumpModifier, 6.0f);
            step(frame);
        }
    }
    // Clicks, then steps until the scene has been loaded again (the loading dialog may pop in first).
    void clickAndReload(const char* name) {
        const int loads = engine->sceneLoadCount();
        click(name);
        for (int i = 0; i < 120 && engine->sceneLoadCount() == loads; ++i)
            step(frame);
        ASSERT_GT(engine->sceneLoadCount(), loads) << "the scene was not reloaded";
        step(frame); // the new scene's start steps
    }
    void die() {
        player().setPlayerDead(true);
        wait(2.5f); // 0.5 s before the screen opens, 0.5 s before it fades in, then about 50 frames
    }
    float gameOverOpacity() {
        return engine->find("GameOverMenu")->getComponent<GameOverMenuLogic>()->opacity();
    }

    const float frame = 1.0f / 60;
    engine::RenderFrame drawn;
    std::int64_t touchId = 100;
};

} // namespace

TEST_F(InterfaceLoop, MenuRunPauseResumeDeathGameOverRestartAndBackToTheMenu) {
    engine = std::make_unique<engine::Engine>();
    GameOptions options;
    options.classicSeed = 1;
    options.tutorialDone = true;
    bootGame(*engine, options); // opens on the menu
    CloudVariables::HighestNormalModeScore.set(42);
    step(frame);
    ASSERT_TRUE(GameManager::inMainMenu());
    EXPECT_FALSE(isShown("PauseButton"));
    EXPECT_FALSE(isShown("GameOverScreen"));
    wait(1.2f); // the first menu after launch shows its statistics after a second
    ASSERT_TRUE(isShown("LatestStats"));
    EXPECT_EQ(engine->find("LatestStats")
                  ->transform()
                  .find("HighScore")
                  ->find("Value")
                  ->gameObject()
                  .getComponent<engine::ui::Label>()
                  ->text,
              "42");

    click("PlayButton");
    EXPECT_FALSE(isShown("PlayButton"));
    wait(0.8f); // the mode buttons unroll
    clickAndReload("ClassicButton");
    ASSERT_FALSE(GameManager::inMainMenu());
    EXPECT_FALSE(isShown("MainMenu"));
    EXPECT_FALSE(isShown("SettingsButton"));
    ASSERT_TRUE(isShown("PauseButton"));
    clearField();
    wait(0.5f);

    // A finger held on the pause button is the interface's: the ball does not speed up.
    const engine::Vec2 onPause = drawnAt("PauseButton");
    snapshot.touches = {{++touchId, onPause}};
    for (int i = 0; i < 10; ++i)
        engine->step(frame, snapshot);
    EXPECT_EQ(player().playerAngleAccel, 0.0f);
    snapshot.touches = {{++touchId, {270.0f, 700.0f}}}; // on the field: it does
    engine->step(frame, snapshot);
    EXPECT_GT(player().playerAngleAccel, 0.0f);
    snapshot.touches.clear();
    engine->step(frame, snapshot);  // the pause takes effect at the start of this tick
    // Lifting the finger held on the pause button clicked it: the game is paused.
    EXPECT_TRUE(isShown("PauseMenu"));
    EXPECT_EQ(engine->time().timeScale, 0.0f);
    wait(0.5f);
    click("ContinueButton");
    EXPECT_EQ(engine->time().timeScale, 1.0f);
    wait(0.5f);
    EXPECT_FALSE(isShown("PauseMenu"));

    // Paused: game time stands still while the dialog pops in on real time.
    click("PauseButton");
    const float gameTime = engine->time().time, angle = player().playerAngle;
    wait(0.6f);
    EXPECT_EQ(engine->time().time, gameTime);
    EXPECT_EQ(player().playerAngle, angle);
    engine::GameObject* pause = shown("PauseMenu");
    ASSERT_NE(pause, nullptr);
    EXPECT_FLOAT_EQ(pause->getComponent<engine::ui::CanvasGroup>()->alpha, 1.0f);
    EXPECT_TRUE(pause->getComponent<DialogAnimation>()->paused); // the pop-in has finished
    EXPECT_TRUE(isShown("PauseSettingsButton"));
    click("ContinueButton");
    wait(0.5f);
    EXPECT_GT(engine->time().time, gameTime);

    die();
    EXPECT_FALSE(isShown("PauseButton"));
    ASSERT_TRUE(isShown("GameOverScreen"));
    EXPECT_FLOAT_EQ(gameOverOpacity(), 1.0f);
    EXPECT_TRUE(isShown("RestartButton"));
    clickAndReload("RestartButton");
    EXPECT_FALSE(GameManager::inMainMenu()); // the same mode again, at once
    EXPECT_TRUE(isShown("PauseButton"));

    die();
    clickAndReload("MenuButton");
    EXPECT_TRUE(GameManager::inMainMenu());
    EXPECT_TRUE(isShown("MainMenu"));
    EXPECT_TRUE(isShown("LatestStats")); // not the first menu: no wait
    EXPECT_TRUE(isShown("PlayButton"));
}

TEST_F(InterfaceLoop, SettingsOverPauseTakeTheBackKeyFirstAndTheMenuButtonQuitsTheRun) {
    boot(true);
    clearField();
    wait(0.5f);
    auto back = [&] {
        snapshot.setKey(engine::Key::Escape, true);
        step(frame);
        snapshot.setKey(engine::Key::Escape, false);
        step(frame);
    };
    back(); // the back key pauses a live run
    EXPECT_TRUE(TimeControl::paused());
    wait(0.5f);
    click("PauseSettingsButton");
    wait(0.6f);
    ASSERT_TRUE(isShown("SettingsFrame"));
    EXPECT_FALSE(
        engine->find("LeaderboardButton")->getComponent<engine::ui::Button>()->interactable); // not signed in
    EXPECT_TRUE(isShown("LoadingIcons"));

    back(); // closes only the settings
    wait(0.5f);
    EXPECT_FALSE(isShown("SettingsMenu"));
    EXPECT_TRUE(isShown("PauseMenu"));
    EXPECT_EQ(engine->time().timeScale, 0.0f);
    back(); // resumes
    EXPECT_EQ(engine->time().timeScale, 1.0f);
    back(); // pauses again
    EXPECT_EQ(engine->time().timeScale, 0.0f);
    wait(0.5f);

    // The sound switch in the panel flips the stored preference and its icon.
    click("PauseSettingsButton");
    wait(0.6f);
    click("SoundButton");
    EXPECT_FALSE(PrefsExt::GetBool(engine->prefs(), "sound", true));
    click("CloseButton");
    wait(0.5f);

    clickAndReload("QuitButton");
    EXPECT_TRUE(GameManager::inMainMenu());
    EXPECT_EQ(engine->time().timeScale, 1.0f);
    EXPECT_FALSE(MainMenuLogic::soundEnabled);
}

TEST_F(InterfaceLoop, FocusLossPausesOnlyALiveRunAndTheLockedTournamentOnlyPulses) {
    boot(false);
    wait(1.2f);
    snapshot.hasFocus = false;
    step(frame);
    snapshot.hasFocus = true;
    step(frame);
    EXPECT_FALSE(isShown("PauseMenu")); // the menu is not a run
    EXPECT_EQ(engine->time().timeScale, 1.0f);

    click("PlayButton");
    wait(0.8f);
    EXPECT_TRUE(isShown("TournamentLocked"));
    EXPECT_FALSE(isShown("Countdown"));
    const int loads = engine->sceneLoadCount();
    click("DailyChallengeButton");
    wait(0.5f);
    EXPECT_EQ(engine->sceneLoadCount(), loads); // locked: nothing starts
    EXPECT_FALSE(GameManager::playingDaily);

    // The back key returns from the mode choice to the statistics, then asks before quitting.
    snapshot.setKey(engine::Key::Escape, true);
    step(frame);
    snapshot.setKey(engine::Key::Escape, false);
    wait(0.5f);
    EXPECT_TRUE(isShown("PlayButton"));
    EXPECT_FALSE(isShown("GameModeButtons"));
    snapshot.setKey(engine::Key::Escape, true);
    step(frame);
    snapshot.setKey(engine::Key::Escape, false);
    wait(0.5f);
    ASSERT_TRUE(isShown("QuitGameDialog"));
    click("NoButton");
    wait(0.5f);
    EXPECT_FALSE(isShown("QuitGameDialog"));

    click("PlayButton");
    wait(0.8f);
    clickAndReload("ClassicButton");
    clearField();
    wait(0.5f);
    snapshot.hasFocus = false;
    step(frame);
    EXPECT_TRUE(isShown("PauseMenu"));
    EXPECT_EQ(engine->time().timeScale, 0.0f);
    EXPECT_FALSE(isShown("PauseSettingsButton")); // focus loss leaves it as it was
}
