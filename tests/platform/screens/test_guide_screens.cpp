// The tutorial, a share and the rate prompt drawn off screen with the software renderer, through the
// desktop's own screen capture and share sheet. HOPLARK_SCREENSHOTS=DIR keeps the pictures (and the data
// folder the tutorial run finished in, as DIR/tutorial-data).
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/components/Rendering.h"
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextMeasurer.h"
#include "game/core/GameManager.h"
#include "game/core/Player.h"
#include "game/scene/MyScene.h"
#include "game/services/CloudVariables.h"
#include "game/services/Sharing.h"
#include "game/tools/BotPlayer.h"
#include "game/tutorial/SpeechBubble.h"
#include "game/tutorial/TutorialFailedDialog.h"
#include "game/tutorial/TutorialManager.h"
#include "game/ui/DialogAnimation.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/SharingManager.h"
#include "game/ui/StringTables.h"
#include "platform/sdl/DesktopSharing.h"
#include "platform/sdl/SdlTextMeasurer.h"
#include "platform/sdl/Window.h"
#include "tests/platform/screens/OffscreenScreens.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchDir.h"

namespace {

namespace ui = engine::ui;
using engine::GameObject;

// run() turns seconds into steps with its own 60, so the two must change together.
constexpr float kFrame = 1.0f / 60.0f;

// boot() starts a game wired to the real capture and share sheet, step() advances it by one frame,
// and snap() draws it so that positions can be checked. A test may boot more than once; the window
// and the pictures folder stay the same throughout.
class GuideScreens : public OffscreenScreens {
protected:
    void SetUp() override {
        findKeepDir();
        // The language settings are static and outlive a test, so they are cleared and set again
        // before any game boots.
        LocalizationManager::resetStatics();
        LocalizationManager::deviceLocale = *parseLocale("en-US");
        LocalizationManager::setTableSource(std::make_shared<DirectoryStringTables>(
            findLanguageFolder(std::filesystem::read_symlink("/proc/self/exe").parent_path())));
        openWindow();
        // A failed ASSERT inside openWindow() only leaves that function, so SetUp has to look for
        // it and stop by itself.
        if (HasFatalFailure()) return;
        // The clipboard lives in the video subsystem (the dummy driver keeps it in memory).
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    // The engine goes first, while the window and the text measurer it uses still exist.
    // SharingServices holds raw pointers to this fixture's members, so it is reset before they are
    // destroyed.
    void TearDown() override {
        if (engine) engine->shutdown();
        engine.reset();
        SharingServices::reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        closeWindow();
        LocalizationManager::resetStatics();
    }
    void boot(const std::filesystem::path& dataDir, bool tutorialDone) {
        if (engine) engine->shutdown();
        engine = std::make_unique<engine::Engine>();
        // Made anew for each engine, because it is built on that engine's dispatcher. The share
        // sheet depends on no engine and is reused.
        capture = std::make_unique<platform::sdl::SdlScreenCapture>(engine->dispatcher());
        SharingServices::capture = capture.get();
        SharingServices::sheet = &sheet;
        // Drops whatever the bot remembers of an earlier game.
        bot = BotPlayer{};
        GameOptions options;
        options.dataDir = dataDir;
        options.startClassicRun = true;
        options.classicSeed = 1;
        options.tutorialDone = tutorialDone;
        bootGame(*engine, options);
        snapshot.screenSize = window->pixelSize();
    }
    // One frame, drawn as the window would draw it (so that a screenshot request is answered).
    void step(bool touching) {
        // The snapshot is reused from frame to frame, so the old touch has to be removed or the
        // finger would never lift. A touch lands in the middle of the window.
        snapshot.touches.clear();
        if (touching) snapshot.touches.push_back({1, snapshot.screenSize * 0.5f});
        engine->step(kFrame, snapshot);
        touched = touching;
        // Drawing in software is slow: only frames a screenshot waits for.
        if (capture->pending()) draw();
    }
    void draw() {
        engine::buildRenderFrame(*engine, frame);
        window->draw(frame, engine->sprites());
        // Comes after the draw, so the capture is given a window that already shows this frame.
        capture->frameDrawn(*window);
    }
    // Steps with no finger down: run(3.5f) is 210 frames. A fraction of a frame is dropped.
    void run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) step(false);
    }
    // Calls the button directly, without a pointer, then steps one frame so that the game can
    // react. If the button is missing, the failed ASSERT leaves only this helper and the test goes
    // on.
    void click(const char* name) {
        GameObject* o = engine->find(name);
        ASSERT_NE(o, nullptr) << name << " is not on screen";
        o->getComponent<ui::Button>()->click();
        step(false);
    }
    // Draws the frame (which also lays the interface out) and keeps it when asked to.
    void snap(const std::string& name) {
        draw();
        if (!keepDir.empty()) window->savePng((keepDir / (name + ".png")).string());
    }
    // The element lies inside the window.
    void expectOnScreen(GameObject& o) {
        // Call it after snap(), so that the rectangle comes from a frame that has been laid out.
        const ui::Rect r = o.getComponent<ui::RectTransform>()->screenRect();
        const engine::Vec2 s = window->pixelSize();
        EXPECT_TRUE(r.x >= 0.0f && r.y >= 0.0f && r.x + r.width <= s.x && r.y + r.height <= s.y)
            << o.name() << " leaves the window: " << r.x << "," << r.y << " " << r.width << "x" << r.height;
    }
    TutorialManager& tutorial() { return *TutorialManager::find(*engine); }
    // The first bubble that is both active and has its animation enabled, or null. Being active is
    // not enough to count as open.
    SpeechBubble* openBubble() {
        for (GameObject* b : tutorial().bubble)
            if (b->activeSelf() && b->getComponent<DialogAnimation>()->isEnabled) return b->getComponent<SpeechBubble>();
        return nullptr;
    }
    // Whether the finger is down in the next frame. The tutorial's finger hint comes first and is
    // obeyed by touching; an open bubble is tapped away; otherwise the bot plays.
    bool decide() {
        if (tutorial().fingerShown()) return true;
        // Waits until the bubble is a little older than its tap limit. Requiring no touch in the
        // previous frame makes each tap a fresh press, where a held finger would be one long
        // touch.
        if (SpeechBubble* b = openBubble()) return !touched && b->bubbleTime > SpeechBubble::TAP_CLOSE_AFTER + 0.05f;
        return bot.decide(*engine);
    }

    // Must stay above sheet, whose initializer reads scratch.path: members are initialized in the
    // order they are declared.
    ScratchDir scratch{"guide-screens"};
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<platform::sdl::SdlScreenCapture> capture;
    platform::sdl::DesktopShareSheet sheet{scratch.path / "Pictures"};
    engine::InputSnapshot snapshot;
    engine::RenderFrame frame;
    BotPlayer bot;
    bool touched = false;
    LogCapture log;
};

TEST_F(GuideScreens, TheTutorialsFingerBubblesAndRetryDialogShowOnScreen) {
    const std::filesystem::path data = keepDir.empty() ? scratch.path / "data" : keepDir / "tutorial-data";
    // A kept folder may hold the finished tutorial of an earlier run, and this run has to start
    // without it.
    std::filesystem::remove_all(data);
    boot(data, false);
    bool fingerSnapped = false;
    int snapped = 0;
    // The cap is 7200 rounds, two minutes of game time or somewhat more, since clicks and the
    // waits for bubbles step extra frames. It ends the loop if the tutorial never finishes.
    for (int i = 0; i < 60 * 120 && GameManager::tutorialModeOn(); ++i) {
        // Looks among inactive objects too, so the dialog is found while it is hidden. If the bot
        // fails a part of the tutorial, the click retries it and the loop goes on.
        if (auto* d = engine->findIncludingInactive("TutorialFailedDialog")->getComponent<TutorialFailedDialog>();
            d->isEnabled)
            click("TryAgainButton");
        step(decide());
        if (!fingerSnapped && tutorial().fingerShown()) {
            fingerSnapped = true;
            snap("tutorial-finger");
            expectOnScreen(*tutorial().fingerIcon);
        }
        // Takes each bubble once, although it stays open for many frames: with nextBubbleIndex 1
        // and snapped 0 a picture is taken and snapped becomes 1, so the next one waits for index
        // 2.
        if (SpeechBubble* b = openBubble(); b != nullptr && tutorial().nextBubbleIndex > snapped) {
            // Let it pop in, then look.
            for (int f = 0; f < 40; ++f) step(false);
            snap("tutorial-bubble" + std::to_string(tutorial().nextBubbleIndex));
            expectOnScreen(b->gameObject());
            ++snapped;
        }
    }
    // Tells a finished tutorial from a loop that ran into its cap.
    ASSERT_FALSE(GameManager::tutorialModeOn());
    EXPECT_TRUE(fingerSnapped);
    EXPECT_EQ(snapped, 3);

    // A death in a fresh tutorial opens the retry dialog.
    boot(scratch.path / "fresh", false);
    run(0.5f);
    engine->find("Player")->getComponent<Player>()->setPlayerDead(true);
    run(1.0f);
    GameObject* failed = engine->find("TutorialFailedDialog");
    ASSERT_NE(failed, nullptr);
    snap("tutorial-failed");
    expectOnScreen(*engine->find("TryAgainButton"));
}

TEST_F(GuideScreens, AShareSavesTheScreenWithItsOverlayAndPutsTheTextOnTheClipboard) {
    boot(scratch.path / "share", true);
    // A stored best of 10, which the 42 set below beats.
    CloudVariables::HighestNormalModeScore.set(10);
    run(1.0f);
    Player& ball = *engine->find("Player")->getComponent<Player>();
    ball.score = 42;
    ball.setPlayerDead(true);
    run(3.5f);
    GameObject* share = engine->find("ShareButton");
    ASSERT_NE(share, nullptr) << "the game-over screen offers a share";
    snap("share-gameover");
    click("ShareButton");
    // The overlay is up for the captured frame only, then the picture is offered.
    for (int i = 0; i < 10 && engine->find("ScreenshotButton") == nullptr; ++i) step(false);
    // The steps above also draw while the capture is pending; without a drawn frame the request
    // would not be answered and this button would not come.
    ASSERT_NE(engine->find("ScreenshotButton"), nullptr);
    EXPECT_EQ(engine->find("ScreenshotOverlay"), nullptr);
    snap("share-offered");
    click("ScreenshotButton");
    run(0.3f);
    snap("share-notice");

    // The scratch folder is new for this test, so the only picture in it is the one just shared.
    std::filesystem::path saved;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path / "Pictures")) saved = entry.path();
    ASSERT_FALSE(saved.empty()) << "no picture in the pictures folder";
    EXPECT_EQ(saved.extension(), ".png");
    GameObject* notice = engine->find("ShareNotice");
    ASSERT_NE(notice, nullptr);
    auto* noticeText = notice->transform().find("Text")->gameObject().getComponent<ui::Label>();
    EXPECT_NE(noticeText->text.find(saved.string()), std::string::npos) << noticeText->text;

    char* clip = SDL_GetClipboardText();
    EXPECT_EQ(std::string(clip), "I scored 42 in Hoplark! Can you beat that? #Hoplark " +
                                     std::string(SharingServices::DEFAULT_SHORT_LINK) + "/hoplark");
    // SDL allocated the text, so SDL has to free it.
    SDL_free(clip);

    // The picture has the overlay: its dark header band across the top, the score in the footer.
    SDL_Surface* loaded = IMG_Load(saved.string().c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    SDL_Surface* png = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->w, static_cast<int>(window->pixelSize().x));
    // Adds red, green and blue into one brightness from 0 to 765, stepping rows by pitch.
    auto pixel = [&](int x, int y) {
        const auto* p = static_cast<const Uint8*>(png->pixels) + y * png->pitch + 4 * x;
        return p[0] + p[1] + p[2];
    };
    // 35 + 35 + 63 = 133, so each band must stay below 133 / 2 = 66. A picture saved without the
    // overlay would show the brighter background there.
    const int background = 0x23 + 0x23 + 0x3f;
    EXPECT_LT(pixel(10, 10), background / 2) << "no header band";
    EXPECT_LT(pixel(10, png->h - 10), background / 2) << "no footer band";
    SDL_FreeSurface(png);
    if (!keepDir.empty()) std::filesystem::copy_file(saved, keepDir / "share-saved.png",
                                                     std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(CloudVariables::RunShareCount.get(), 1);
}

TEST_F(GuideScreens, TheRateDialogShowsAfterADeathThatMeetsItsRules) {
    boot(scratch.path / "rate", true);
    // These counters are set before the death, since the dialog is expected to follow from it.
    CloudVariables::TotalRunCount.set(9);
    CloudVariables::PlaytimeSecondsTotal.set(900);
    CloudVariables::AskForReview.set(true);
    run(1.0f);
    engine->find("Player")->getComponent<Player>()->setPlayerDead(true);
    run(3.5f);
    GameObject* dialog = engine->find("RateGameDialog");
    ASSERT_NE(dialog, nullptr);
    snap("rate-dialog");
    expectOnScreen(*engine->find("NoThanksButton"));
    click("LaterButton");
    run(1.0f);
    EXPECT_EQ(engine->find("RateGameDialog"), nullptr);
}

}  // namespace
