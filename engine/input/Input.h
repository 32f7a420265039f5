#pragma once

#include <optional>

#include "engine/input/InputSnapshot.h"

namespace engine {

// Input as the game reads it during a frame: the snapshot the platform reported at the start of the frame,
// and edges computed against the previous frame's snapshot.
class Input {
public:
    void begin(const InputSnapshot& snapshot);

    int touchCount() const { return static_cast<int>(current_.touches.size()); }
    const TouchPoint& touch(int i) const { return current_.touches[static_cast<std::size_t>(i)]; }
    bool anyTouch() const { return !current_.touches.empty(); }
    bool touchBegan() const { return !current_.touches.empty() && previous_.touches.empty(); }
    bool touchEnded() const { return current_.touches.empty() && !previous_.touches.empty(); }
    // Position of the first finger (or the last known one once lifted), pixels.
    Vec2 pointerPosition() const { return pointer_; }

    bool getKey(Key k) const { return current_.key(k); }
    bool getKeyDown(Key k) const { return current_.key(k) && !previous_.key(k); }
    bool getKeyUp(Key k) const { return !current_.key(k) && previous_.key(k); }

    Vec2 screenSize() const { return current_.screenSize; }
    bool hasFocus() const { return current_.hasFocus; }
    // Text typed since the last frame (UTF-8; empty unless text input is on).
    const std::string& typedText() const { return current_.text; }
    bool focusLost() const { return !current_.hasFocus && previous_.hasFocus; }
    bool focusGained() const { return current_.hasFocus && !previous_.hasFocus; }

    const InputSnapshot& snapshot() const { return current_; }

private:
    InputSnapshot current_;
    InputSnapshot previous_;
    Vec2 pointer_{};
};

enum class SwipeEnd { None, Left, Right, Up, Down };

// Recognises a swipe: a touch that moves at least minDistance (as a fraction of the screen's shorter side)
// at an average speed of at least minSpeed (fractions per second) between going down and coming up. The
// direction is the dominant axis of the movement; directionThreshold (0..1) is how much the dominant axis
// must exceed the other, relative to the movement's length (0 accepts any diagonal).
class SwipeRecognizer {
public:
    SwipeRecognizer(float directionThreshold, float minSpeed, float minDistance)
        : directionThreshold_(directionThreshold), minSpeed_(minSpeed), minDistance_(minDistance) {}

    // Feeds one frame; returns the direction on the frame a swipe ends.
    SwipeEnd update(const Input& input, float realDeltaTime);

private:
    float directionThreshold_;
    float minSpeed_;
    float minDistance_;
    bool tracking_ = false;
    Vec2 start_{};
    Vec2 last_{};
    float elapsed_ = 0.0f;
};

}  // namespace engine
