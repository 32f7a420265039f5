#pragma once

#include "engine/core/Component.h"

namespace engine::ui {
class CanvasGroup;
}

// Unrolls a panel vertically after a short real-time delay, fading with it, and rolls it up again.
class ScaleAnimationPopup : public engine::Component {
  public:
    float scaleSpeed = 0.085f; // kept for the scene; the steps below use fixed rates
    float timeUntilAppears = 0.5f;
    bool blendAlpha = true;
    float normalScale = 1.0f;
    bool goAway = false;
    bool autoAdjustForTablet = false;
    engine::ui::CanvasGroup* canvasGroup = nullptr;

    static constexpr float TABLET_SCALE = 0.8f;

    void Disappear() { goAway = true; }
    // The caller shows the object again if it was hidden.
    void ReAppear() { goAway = false; }

    void start() override;
    void update() override;
};
