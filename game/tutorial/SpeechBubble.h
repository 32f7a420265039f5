#pragma once

#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

// One of the tutorial's speech bubbles: hides the pause button while it is shown and closes on a tap
// (after 1.25 s of real time) or on its close button (after 0.65 s); closing lets the frozen game go on.
// A bubble placed next to a point of the world follows that point on screen, kept whole on screen.
class SpeechBubble : public engine::Component {
public:
    engine::GameObject* pause = nullptr;  // the in-game pause button
    float bubbleTime = 0.0f;              // real seconds since shown

    static constexpr float TAP_CLOSE_AFTER = 1.25f;
    static constexpr float BUTTON_CLOSE_AFTER = 0.65f;
    static constexpr float kEdgeMargin = 12.0f;  // interface units kept between a placed bubble and the screen's edge

    void onBubbleClose();
    // Shows the bubble's centre at this world point (until the next call).
    void placeAt(engine::Vec2 world) { worldPos_ = world; }
    const std::optional<engine::Vec2>& worldPosition() const { return worldPos_; }

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;
    void lateUpdate() override;

private:
    std::optional<engine::Vec2> worldPos_;
};
