#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <SDL.h>

#include "engine/input/InputSnapshot.h"

namespace platform::sdl {

// Turns SDL events into the engine's per-frame InputSnapshot: the left mouse button is a finger at the
// mouse position, every touch is a finger, Escape is the back key. Space is a finger too, but on the game
// only: it never presses a button of the interface, whatever the mouse rests on.
//
// Game controllers (SDL's controller API, plugged in or out at any time): any face button or trigger
// of any controller is one more finger (at the centre of the screen, on the game only like Space), Start
// is the pause key, Back the back key. A controller unplugged while held lets go of what it held.
//
// A press that is released again before the next snapshot is still reported down for one frame, so quick
// taps are never lost at a low frame rate. Focus loss releases everything (key-up events go elsewhere).
class InputMapper {
public:
    // Id of the finger made by the mouse button.
    static constexpr std::int64_t kPointerId = -1;
    // Id of the game-only finger made by game controllers.
    static constexpr std::int64_t kControllerId = -2;
    // Id of the game-only finger made by Space.
    static constexpr std::int64_t kKeyFingerId = -3;

    InputMapper() = default;
    ~InputMapper();
    InputMapper(const InputMapper&) = delete;
    InputMapper& operator=(const InputMapper&) = delete;

    void handle(const SDL_Event& event);
    // Writes the state for the coming frame and consumes the presses it reports.
    void fill(engine::InputSnapshot& snapshot);

    // Output size in pixels and the factor from window coordinates (mouse) to pixels (high-DPI screens).
    void setScreen(engine::Vec2 pixelSize, engine::Vec2 pointsToPixels);
    bool quitRequested() const { return quit_; }
    bool hasFocus() const { return focus_; }
    // While on, typed text is collected, and keys that type a character (Space, Q, P) are not reported.
    void setTextInput(bool on);
    bool textInput() const { return textInput_; }
    // Lets go of every open controller (before SDL's controller subsystem is shut down).
    void closeControllers();

private:
    // One button's state with the release held back until its press was seen by a frame.
    struct Latch {
        bool down = false;
        bool seen = false;
        bool releasePending = false;
        void press() { down = true, seen = false, releasePending = false; }
        void release() {
            if (down && !seen) releasePending = true;
            else down = false;
        }
        bool report() {
            bool was = down;
            seen = true;
            if (releasePending) down = false, releasePending = false;
            return was;
        }
    };
    struct Touch {
        SDL_FingerID id = 0;
        engine::Vec2 position;
        Latch latch;
    };

    // One connected controller and which of its finger inputs are held.
    struct Pad {
        SDL_JoystickID id = -1;
        SDL_GameController* handle = nullptr;  // null for one we only heard of through its events
        std::uint32_t held = 0;               // bits: face buttons, then the two triggers
    };

    void releaseAll();
    Touch& touch(SDL_FingerID id);
    Pad& pad(SDL_JoystickID id);
    void padInput(SDL_JoystickID id, int bit, bool down);
    void padButton(SDL_JoystickID id, Uint8 button, bool down);
    void padAdded(int deviceIndex);
    void padRemoved(SDL_JoystickID id);

    Latch keys_[static_cast<int>(engine::Key::Count)];
    Latch mouseButton_;
    std::vector<Touch> touches_;  // in order of arrival
    std::vector<Pad> pads_;
    Latch padFinger_;  // held while any controller holds a finger input
    engine::Vec2 mousePosition_{};
    bool mouseKnown_ = false;
    engine::Vec2 pixelSize_{540.0f, 960.0f};
    engine::Vec2 pointsToPixels_{1.0f, 1.0f};
    bool focus_ = true;
    bool quit_ = false;
    bool textInput_ = false;
    std::string text_;
};

}  // namespace platform::sdl
