#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

// Pause: a controller's Start button (or the keyboard's P / Pause key).
// Digits: the replay player's speeds.
enum class Key : std::uint8_t { Escape, Space, Q, Enter, Left, Right, Up, Down, Backspace, Pause, Tab, Digit1, Digit2, Digit4, Count };

struct TouchPoint {
    std::int64_t id = 0;
    Vec2 position{};  // pixels, origin top-left
    // A finger on the game only, never on the interface: a key that stands for the finger (Space), or the
    // demo's bot. The interface neither presses nor holds it, whatever lies under its position.
    bool gameOnly = false;
};

// The state of the input devices at the start of a frame, as the platform layer (or a script) sees it.
// The engine derives key presses and swipes by comparing snapshots of consecutive frames.
struct InputSnapshot {
    std::vector<TouchPoint> touches;  // fingers on the screen (the mouse button, and Space, are one each)
    bool keys[static_cast<int>(Key::Count)] = {};
    Vec2 screenSize{540.0f, 960.0f};  // pixels
    bool hasFocus = true;
    // UTF-8 text typed since the last snapshot; only while the game asks for text (Engine::setTextInput).
    // Meanwhile keys that type a character (Space, Q, P) are text only: no finger, no key.
    std::string text;

    bool key(Key k) const { return keys[static_cast<int>(k)]; }
    void setKey(Key k, bool down) { keys[static_cast<int>(k)] = down; }
};

}  // namespace engine
