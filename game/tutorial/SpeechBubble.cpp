/*
 * Runs one bubble from its showing to its close and keeps it beside its world point. Enabling
 * restarts its clock, update() turns a late enough tap into onBubbleClose(), and that resumes the
 * game and brings the pause button back. onDisable() does the same for a bubble hidden while time
 * still stands still.
 */
#include "game/tutorial/SpeechBubble.h"

#include <algorithm>
#include <cmath>

#include "engine/components/Rendering.h"
#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/core/ExtensionMethods.h"
#include "game/core/TimeControl.h"

void SpeechBubble::awake() { gameObject().setActive(false); }

void SpeechBubble::onEnable() {
    if (pause != nullptr) pause->setActive(false);
    bubbleTime = 0.0f;
}

void SpeechBubble::onDisable() {
    // Hidden while the game still waits for it: let the game go on.
    if (time().timeScale > 0.0f) return;
    TimeControl::setPaused(false);
    if (pause != nullptr) pause->setActive(true);
}

void SpeechBubble::update() {
    // Uses unscaled time because the game is paused while the bubble is read, and scaled time
    // would not advance.
    bubbleTime += time().unscaledDeltaTime;
    if (bubbleTime > TAP_CLOSE_AFTER && input().touchBegan()) onBubbleClose();
}

void SpeechBubble::onBubbleClose() {
    // The tap path has already waited longer than this, so the limit matters for the button: a
    // press at 0.5 s is ignored, one at 0.7 s closes.
    if (bubbleTime <= BUTTON_CLOSE_AFTER) return;
    ExtensionMethods::DisableWithAnimation(&gameObject());
    TimeControl::setPaused(false);
    if (pause != nullptr) pause->setActive(true);
}

void SpeechBubble::lateUpdate() {
    if (!worldPos_) return;
    auto* rect = getComponent<engine::ui::RectTransform>();
    engine::Camera* cam = engine::Camera::main(engine());
    engine::ui::Canvas* canvas = nullptr;
    for (engine::Transform* t = transform().parent(); t != nullptr && canvas == nullptr; t = t->parent())
        canvas = t->gameObject().getComponent<engine::ui::Canvas>();
    if (rect == nullptr || cam == nullptr || canvas == nullptr) return;
    const engine::Vec2 screen = input().screenSize();
    const float k = canvas->scaleFactor(screen);
    if (k <= 0.0f) return;
    const engine::Vec2 px = cam->view().worldToScreen(screen.x, screen.y).apply(*worldPos_);
    // Moves the origin from the screen's corner to its centre, turns y upwards and divides by the
    // canvas scale. On a 1080 x 1920 screen with k = 1.5, pixel (810, 480) becomes (180, 320).
    engine::Vec2 at{(px.x - 0.5f * screen.x) / k, (0.5f * screen.y - px.y) / k};
    // Next to its point, but whole on screen: a point near an edge pushes the bubble back inside.
    const engine::Vec3 scale = transform().localScale();
    // A flipped bubble has a negative scale, hence the absolute values.
    const engine::Vec2 half{0.5f * rect->sizeDelta.x * std::abs(scale.x) + kEdgeMargin,
                            0.5f * rect->sizeDelta.y * std::abs(scale.y) + kEdgeMargin};
    const engine::Vec2 room{0.5f * screen.x / k - half.x, 0.5f * screen.y / k - half.y};
    // With 148 units of room, 180 becomes 148. A bubble too large for the screen is centred, as
    // std::clamp needs its lower bound below the upper.
    at.x = room.x > 0.0f ? std::clamp(at.x, -room.x, room.x) : 0.0f;
    at.y = room.y > 0.0f ? std::clamp(at.y, -room.y, room.y) : 0.0f;
    rect->setAnchoredPosition(at);
}
