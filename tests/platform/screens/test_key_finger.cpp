// Space is the finger on the game, never a click on the interface: with the mouse pointer resting on any
// button of any screen, holding and releasing Space presses nothing, while the mouse itself still clicks.
// Input goes in as SDL events through the desktop input mapper, as in the game's window.
#include "engine/components/Rendering.h"
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "game/core/Player.h"
#include "game/scene/MyScene.h"
#include "platform/sdl/InputMapper.h"
#include "tests/support/LogCapture.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

namespace ui = engine::ui;
using engine::GameObject;

// Events go to the mapper through send(), and frame() turns what has gathered into one snapshot,
// steps the game and notes each button that reads as pressed. No window is opened:
// buildRenderFrame() lays the interface out so that positions are known.
class KeyFinger : public ::testing::Test {
  protected:
    void SetUp() override {
        engine = std::make_unique<engine::Engine>();
        GameOptions options;
        options.classicSeed = 5;
        options.tutorialDone = true;
        bootGame(*engine, options);
        // buttonsOnScreen() tests against the same 540 by 960, so change both together.
        mapper.setScreen({540, 960}, {1, 1});
        frames(1.5f);
    }
    void TearDown() override { engine->shutdown(); }

    // Events sent between two calls reach the game in the same frame. Buttons are read after the
    // step, when they have seen this frame's input, and their names pile up in pressed until a
    // caller clears it.
    void frame() {
        mapper.fill(snapshot);
        engine->step(1.0f / 60, snapshot);
        for (ui::Button* b : engine->findObjectsOfType<ui::Button>())
            if (b->isPressed()) pressed.push_back(b->gameObject().name());
    }
    void frames(float seconds) {
        // Rounds to the nearest frame: 0.25 s gives 15.5, cut to 15.
        for (int i = 0; i < static_cast<int>(seconds * 60.0f + 0.5f); ++i)
            frame();
    }
    void send(SDL_Event e) { mapper.handle(e); }
    void key(SDL_Keycode k, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = k;
        send(e);
    }
    void mouseTo(engine::Vec2 at) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = static_cast<int>(at.x);
        e.motion.y = static_cast<int>(at.y);
        send(e);
    }
    void mouseButton(engine::Vec2 at, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<int>(at.x);
        e.button.y = static_cast<int>(at.y);
        send(e);
    }
    engine::Vec2 centreOf(const char* name) {
        engine::buildRenderFrame(*engine, render); // lays the interface out as it is now
        GameObject* o = engine->find(name);
        EXPECT_NE(o, nullptr) << name << " is not on screen";
        // EXPECT does not stop the test, so a missing object yields the corner (0, 0) in place of
        // a null dereference.
        return o != nullptr ? o->getComponent<ui::RectTransform>()->screenRect().center() : engine::Vec2{};
    }
    void click(const char* name) {
        const engine::Vec2 at = centreOf(name);
        // Press and release go in separate frames, so the button sees the mouse down before it
        // sees it up.
        mouseButton(at, true);
        frame();
        mouseButton(at, false);
        frame();
    }

    // Every button on screen, by name, with its centre in pixels.
    std::map<std::string, engine::Vec2> buttonsOnScreen() {
        engine::buildRenderFrame(*engine, render);
        // Keyed by name, so buttons that share a name count as one; the least counts the test asks
        // for are of names.
        std::map<std::string, engine::Vec2> out;
        for (ui::Button* b : engine->findObjectsOfType<ui::Button>()) {
            if (!b->enabled() || !b->gameObject().activeInHierarchy()) continue;
            const ui::Rect r = b->getComponent<ui::RectTransform>()->screenRect();
            const engine::Vec2 c = r.center();
            // Skips buttons smaller than a pixel and those whose centre lies outside the window.
            if (r.width < 1.0f || r.height < 1.0f || c.x < 0 || c.y < 0 || c.x > 540 || c.y > 960) continue;
            // Only buttons the pointer can reach: the topmost element there belongs to this button.
            for (GameObject* top = ui::elementAt(*engine, c); top != nullptr;
                 top = top->transform().parent() ? &top->transform().parent()->gameObject() : nullptr)
                if (top == &b->gameObject()) {
                    // Reached by climbing from the topmost element through its parents, so a label
                    // or icon lying on the button still counts as the button. One covered by
                    // another panel never matches and is left out.
                    out[b->gameObject().name()] = c;
                    break;
                }
        }
        return out;
    }

    // Rests the pointer on each button in turn and taps and holds Space there. Nothing may be pressed or
    // clicked; returns how many buttons were tried.
    int spaceOverEveryButton() {
        // Collected once, before any key is sent: the loop relies on Space leaving the screen as
        // it is.
        std::map<std::string, engine::Vec2> buttons = buttonsOnScreen();
        std::map<std::string, int> clicks;
        // Weak references, because a button may be destroyed while the frames run.
        std::vector<engine::WeakRef<ui::Button>> counted;
        for (ui::Button* b : engine->findObjectsOfType<ui::Button>()) {
            // Listens on every button found, reachable or not. The listener refers to the local
            // clicks map, so it must be removed before this function returns.
            b->addListener([&clicks, name = b->gameObject().name()] { ++clicks[name]; });
            counted.push_back(b->weakAs<ui::Button>());
        }
        for (const auto& [name, at] : buttons) {
            SCOPED_TRACE(name);
            mouseTo(at);
            frame();
            // Forgets what the pointer's arrival did, so that only presses during Space are
            // counted.
            pressed.clear();
            key(SDLK_SPACE, true); // a tap shorter than a frame
            key(SDLK_SPACE, false);
            frame();
            frame();
            key(SDLK_SPACE, true); // and a hold
            frames(0.25f);
            // Shows that the key did arrive as a touch on the game. Without this, the empty lists
            // below could simply mean that Space did nothing at all.
            EXPECT_GT(ui::gameTouchCount(*engine), 0) << "Space is the finger on the game";
            key(SDLK_SPACE, false);
            frames(0.1f);
            // front() is safe on this line, as gtest evaluates the message only when the list is
            // not empty.
            EXPECT_TRUE(pressed.empty()) << pressed.front() << " was pressed";
            EXPECT_EQ(clicks[name], 0);
        }
        // Takes off the last listener of each button that still exists, which is the one added
        // above as long as nothing else was added since.
        for (const auto& ref : counted)
            if (ui::Button* b = ref.get()) b->onClick.pop_back();
        return static_cast<int>(buttons.size());
    }

    // False both for an object that does not exist and for one hidden by itself or by a parent.
    bool shown(const char* name) {
        GameObject* o = engine->findIncludingInactive(name);
        return o != nullptr && o->activeInHierarchy();
    }

    LogCapture log;
    std::unique_ptr<engine::Engine> engine;
    platform::sdl::InputMapper mapper;
    engine::InputSnapshot snapshot;
    engine::RenderFrame render;
    std::vector<std::string> pressed;
};

} // namespace

// Goes through the screens in the order a player would meet them. Space is tried on each one
// first, then a real mouse click leads to the next, which also shows that the buttons were
// working.
TEST_F(KeyFinger, SpaceOverAnyButtonOfAnyScreenPressesNothingWhileTheMouseClicks) {
    EXPECT_GE(spaceOverEveryButton(), 2) << "menu";
    click("PlayButton");
    frames(1.2f);
    ASSERT_TRUE(shown("GameModeButtons")) << "the mouse clicks";
    EXPECT_GE(spaceOverEveryButton(), 2) << "modes";
    click("ClassicButton");
    frames(1.0f);
    ASSERT_TRUE(engine->find("Player")->getComponent<Player>()->isPlaying());

    // Exactly one here: a second reachable button during a run would be a change to the screen.
    // Time is running, and Space on one button takes 1 + 2 + 15 + 6 = 24 frames, about 0.4 s of
    // play.
    EXPECT_EQ(spaceOverEveryButton(), 1) << "the pause button during a run";
    EXPECT_FALSE(shown("PauseMenu")) << "Space over the pause button does not pause";
    click("PauseButton");
    frames(0.6f);
    ASSERT_TRUE(shown("PauseMenu"));
    EXPECT_GE(spaceOverEveryButton(), 3) << "pause";
    EXPECT_TRUE(shown("PauseMenu")) << "Space over Resume or Menu does not leave the pause";
    // Time still stands still, so no Space press has resumed the run behind the menu.
    EXPECT_EQ(engine->time().timeScale, 0.0f);
    click("PauseSettingsButton");
    frames(0.7f);
    ASSERT_TRUE(shown("SettingsMenu"));
    EXPECT_GE(spaceOverEveryButton(), 3) << "settings";
    EXPECT_TRUE(shown("SettingsMenu"));
    click("CloseButton");
    frames(0.5f);
    click("ContinueButton");
    frames(0.3f);
    // The run has to be moving again before the ball is killed, or the wait for the game-over
    // screen would begin from a paused game.
    ASSERT_EQ(engine->time().timeScale, 1.0f);

    Player& ball = *engine->find("Player")->getComponent<Player>();
    ball.setPlayerDead(true);
    frames(3.5f);
    ASSERT_TRUE(shown("GameOverScreen"));
    EXPECT_GE(spaceOverEveryButton(), 2) << "game over";
    EXPECT_TRUE(shown("GameOverScreen")) << "Space over Restart or Menu does not leave the screen";
}
