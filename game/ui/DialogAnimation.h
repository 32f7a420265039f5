#pragma once

#include "engine/core/Component.h"
#include "engine/core/Lifetime.h"

namespace engine {
class GameObject;
namespace ui {
class CanvasGroup;
}
} // namespace engine

// Pops a dialog in (fades in while its scale overshoots and settles) and shrinks it out, on real time so
// dialogs move while the game is paused. Remembers the dialog that opened last, for the back key. On the
// loading dialog, reloads the game scene once the pop-in has finished.
class DialogAnimation : public engine::Component {
  public:
    engine::ui::CanvasGroup* canvasGroup = nullptr;
    bool isEnabled = false; // opening or open
    float alphaSpeed = 0.06f;
    float animationSpeed = 0.04f; // scale step when closing
    float NORMAL_SCALE = 1.1f;    // peak of the pop-in
    float actualNormalScale = 1.0f;
    float SCALE_SPEED = 0.1f;
    float dt = 0.0f; // phase of the pop-in
    bool passedScale = false;
    bool paused = false; // the pop-in has finished
    bool mUseDelta = true;
    float timeSinceEnabled = 0.0f;
    float delaySeconds = 0.0f;
    float autoDisableTime = 0.0f;
    float timePaused = 0.0f;
    bool flipY = false;
    bool isLoadDialog = false;

    static constexpr float MAX_DELAY = 10.0f;
    static constexpr float HALF_PI = 1.5707964f;

    // The dialog that most recently finished fading in; empty after any dialog starts to close.
    static inline engine::WeakRef<engine::GameObject> lastDialogOpened;

    void EnableWithAnimation(bool useDeltaTime, float scale);
    void DisableWithAnimation();
    void loadScene();

    void awake() override;
    void start() override;
    void update() override;

  private:
    void takeGroup();
    float alpha() const;
    void setAlpha(float a);
};
