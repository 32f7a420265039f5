/*
 * Steps dialog, panel and button animations one frame at a time and checks how many frames they
 * take and where they end. The Dialogs helper holds a bare engine with time scale 0, so an
 * animation that ran on game time would never move. A dialog is built hidden, opened and closed
 * through ExtensionMethods, then stepped until its own state says it has finished.
 * DialogAnimation::lastDialogOpened is static and shared by all dialogs, which is why the tests
 * check who holds it. The last test runs the loading dialog in a booted game, where the end of the
 * pop-in leads to a scene reload.
 */
#include "engine/core/Engine.h"
#include "engine/ui/Build.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RectTransform.h"
#include "game/core/ExtensionMethods.h"
#include "game/core/GameManager.h"
#include "game/ui/AnimatedButtons.h"
#include "game/ui/DialogAnimation.h"
#include "game/ui/ScaleAnimationPopup.h"
#include "tests/support/GameFixture.h"

#include <gtest/gtest.h>

namespace {

// Dialogs on a canvas of a bare engine, stepped with a chosen real frame time while the game is paused.
struct Dialogs {
    Dialogs() {
        canvas = &engine::ui::createCanvas(e, "Canvas");
        e.setTimeScale(0.0f);
    }
    // Returns a dialog that is still inactive, with its animation attached. The tests can
    // therefore set fields such as delaySeconds before EnableWithAnimation shows it.
    engine::GameObject& dialog(const std::string& name) {
        auto& panel = engine::ui::createPanel(e, name, canvas->transform(), engine::Color::white(), 40);
        panel.gameObject().addComponent<DialogAnimation>();
        panel.gameObject().setActive(false);
        return panel.gameObject();
    }
    void step(float dt) { e.step(dt, in); }
    // Reads the CanvasGroup without a null check. dialog() does not add one itself, so it has to
    // come with the panel or the animation.
    static float alpha(engine::GameObject& d) { return d.getComponent<engine::ui::CanvasGroup>()->alpha; }

    engine::Engine e;
    engine::ui::Canvas* canvas;
    // The one snapshot passed to every step; a test changes it in place, for example to set the
    // screen size.
    engine::InputSnapshot in;
};

} // namespace

TEST(DialogAnimation, PopsInOnRealTimeWhileTheGameIsPaused) {
    struct Case {
        float dt;
        bool useDelta;
        int framesToOpaque;
    };
    // Real time halves the count when the frame doubles: 17 frames at 1/60 become 9 at 1/30, as
    // 8.5 rounds up. The one-second stall also gives 9, so a frame counts for at most about 1/30
    // s.
    const Case cases[] = {
        {1.0f / 60, true, 17},  {1.0f / 30, true, 9},    // follows the real frame time
        {1.0f / 30, false, 17}, {1.0f / 120, false, 17}, // fixed steps: the same frames at any rate
        {1.0f, true, 9},                                 // a stall advances two frames' worth, no more
    };
    for (const Case& c : cases) {
        Dialogs d;
        engine::GameObject& dialog = d.dialog("Dialog");
        ExtensionMethods::EnableWithAnimation(&dialog, c.useDelta, 1.0f);
        auto* anim = dialog.getComponent<DialogAnimation>();
        int frames = 0, opaqueAt = 0;
        float peak = 0.0f;
        // The animation sets paused when it is done; the limit of 200 keeps a stuck one from
        // hanging the test.
        while (!anim->paused && frames < 200) {
            d.step(c.dt);
            ++frames;
            peak = std::max(peak, dialog.transform().localScale().x);
            // Frames are counted from 1, so 0 can mean "not opaque yet" and only the first opaque
            // frame is recorded.
            if (opaqueAt == 0 && Dialogs::alpha(dialog) >= 1.0f) opaqueAt = frames;
        }
        EXPECT_EQ(opaqueAt, c.framesToOpaque) << c.dt << " " << c.useDelta;
        EXPECT_GT(peak, 1.0f);
        EXPECT_LE(peak, 1.1f);
        EXPECT_FLOAT_EQ(dialog.transform().localScale().x, 1.0f);
        EXPECT_EQ(DialogAnimation::lastDialogOpened.get(), &dialog);
        EXPECT_EQ(d.e.time().time, 0.0f); // no game time passed
        // The exact float comparison works because both sides are the same constant expression.
        // Opaque at frame 17, the dialog still needs five more to settle.
        if (c.dt == 1.0f / 60 && c.useDelta) {
            EXPECT_EQ(frames, 22); // the overshoot falls back to 1 once the phase has passed 2.0
        }
    }
}

TEST(DialogAnimation, ClosingShrinksHidesAndForgetsTheLastOpenedDialog) {
    Dialogs d;
    engine::GameObject& pause = d.dialog("Pause");
    engine::GameObject& settings = d.dialog("Settings");
    ExtensionMethods::EnableWithAnimation(&pause, true, 1.0f);
    ExtensionMethods::EnableWithAnimation(&settings, true, 1.0f);
    // Thirty frames outlast the 22 of a pop-in, so both dialogs are at rest before one is closed.
    for (int i = 0; i < 30; ++i)
        d.step(1.0f / 60);
    ASSERT_EQ(DialogAnimation::lastDialogOpened.get(), &settings);

    // Closing one dialog clears the record even though another stays open: the back key goes elsewhere.
    ExtensionMethods::DisableWithAnimation(&pause);
    EXPECT_FALSE(DialogAnimation::lastDialogOpened);
    int frames = 0;
    // The dialog deactivates itself at the end of the shrink, which ends the loop. Its scale must
    // be below 1 from the first frame on.
    while (pause.activeSelf() && frames < 100) {
        d.step(1.0f / 60);
        ++frames;
        EXPECT_LT(pause.transform().localScale().x, 1.0f);
    }
    EXPECT_EQ(frames, 17);
    EXPECT_TRUE(settings.activeSelf());

    // A dialog closed while still waiting for its delay is hidden too, so it cannot keep taking touches.
    engine::GameObject& late = d.dialog("Late");
    late.getComponent<DialogAnimation>()->delaySeconds = 1.0f;
    ExtensionMethods::EnableWithAnimation(&late, true, 1.0f);
    // Only 1/60 s of the one-second delay has passed here. Closing must then hide the dialog
    // within a single frame, not after the 17 of a visible one.
    d.step(1.0f / 60);
    ExtensionMethods::DisableWithAnimation(&late);
    d.step(1.0f / 60);
    EXPECT_FALSE(late.activeSelf());
}

TEST(DialogAnimation, PanelsUnrollToTheirTabletScaleAndButtonsPulseOnce) {
    Dialogs d;
    // The tablet size is stepped in before the panel exists, so the popup sees it from its first
    // frame. 768 / 1024 is 0.75.
    d.in.screenSize = {768, 1024};
    d.step(1.0f / 60);
    auto& panel = engine::ui::createElement(d.e, "Stats", d.canvas->transform());
    auto& popup = panel.gameObject().addComponent<ScaleAnimationPopup>();
    popup.autoAdjustForTablet = true;
    panel.gameObject().addComponent<engine::ui::CanvasGroup>();
    for (int i = 0; i < 120; ++i)
        d.step(1.0f / 60);
    EXPECT_FLOAT_EQ(panel.transform().localScale().y, 0.8f);
    EXPECT_FLOAT_EQ(panel.transform().localScale().x, 0.8f);
    EXPECT_FLOAT_EQ(panel.getComponent<engine::ui::CanvasGroup>()->alpha, 1.0f);

    auto& button = engine::ui::createElement(d.e, "Locked", d.canvas->transform());
    auto& pulse = button.gameObject().addComponent<AnimatedScaleButton>();
    pulse.loop = false;
    d.step(1.0f / 60);
    d.step(1.0f / 60);
    EXPECT_FLOAT_EQ(button.transform().localScale().x, 1.0f); // at rest until asked
    pulse.animateOnce();
    float biggest = 0.0f;
    int frames = 0;
    // Ends only once num reaches FULL_TURN, so animateOnce() has to start num below it and each
    // step has to raise it.
    while (pulse.num < AnimatedScaleButton::FULL_TURN) {
        d.step(1.0f / 60);
        biggest = std::max(biggest, button.transform().localScale().x);
        ++frames;
    }
    EXPECT_EQ(frames, 51);
    EXPECT_NEAR(biggest, 1.05f, 0.001f);
}

class LoadingDialog : public GameFixture {};

TEST_F(LoadingDialog, ReloadsTheSceneOnceShownEvenFromAPausedGame) {
    boot(false);
    engine->setTimeScale(0.0f);
    // Booting loads scenes too, so the reload is detected as a change from this count.
    const int loads = engine->sceneLoadCount();
    GameManager::Load();
    engine::GameObject* dialog = engine->findIncludingInactive("LoadingDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->activeSelf());
    int frames = 0;
    while (engine->sceneLoadCount() == loads && frames < 100) {
        step(1.0f / 60);
        ++frames;
    }
    EXPECT_EQ(frames, 22); // the pop-in, then the reload at the end of that frame
    EXPECT_EQ(engine->time().timeScale, 1.0f);
    step(1.0f / 60);
    // The reload replaced the scene, so the dialog is looked up again instead of using the old
    // pointer. The search includes inactive objects because the new dialog starts hidden.
    engine::GameObject* fresh = engine->findIncludingInactive("LoadingDialog");
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->activeSelf());
}
