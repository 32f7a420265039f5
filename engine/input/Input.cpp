/*
 * Keeps two consecutive input snapshots for edge detection and turns a finished touch into a swipe
 * direction. SwipeRecognizer records the first touch while it is down and judges the movement on
 * the first frame without one.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Input::begin(const InputSnapshot& snapshot) {
    // Must come before the overwrite, as edges compare these two.
    previous_ = current_;
    current_ = snapshot;
    if (!current_.touches.empty()) pointer_ = current_.touches.front().position;
}

SwipeEnd SwipeRecognizer::update(const Input& input, float realDeltaTime) {
    if (input.anyTouch()) {
        Vec2 p = input.touch(0).position;
        if (!tracking_) {
            tracking_ = true;
            start_ = p;
            elapsed_ = 0.0f;
        } else {
            elapsed_ += realDeltaTime;
        }
        last_ = p;
        return SwipeEnd::None;
    }
    if (!tracking_) return SwipeEnd::None;
    tracking_ = false;

    Vec2 size = input.screenSize();
    // At least 1, so an empty screen size cannot divide by zero.
    float unit = std::max(1.0f, std::min(size.x, size.y));
    Vec2 d = (last_ - start_) / unit;
    float length = d.length();
    if (length < minDistance_ || length <= 0.0f) return SwipeEnd::None;
    // A touch seen in a single frame has no elapsed time and passes any speed limit.
    float speed = elapsed_ > 0.0f ? length / elapsed_ : INFINITY;
    if (speed < minSpeed_) return SwipeEnd::None;
    float ax = std::fabs(d.x), ay = std::fabs(d.y);
    // Example: d = (0.3, 0.1) gives 0.2 / 0.316 = about 0.63.
    if (std::fabs(ax - ay) / length < directionThreshold_) return SwipeEnd::None;
    if (ax >= ay) return d.x < 0 ? SwipeEnd::Left : SwipeEnd::Right;
    return d.y < 0 ? SwipeEnd::Up : SwipeEnd::Down;  // screen y grows downwards
}

}  // namespace engine
