/*
 * Opens and closes a dialog as a small state machine that update() steps from isEnabled, paused
 * and the group's alpha. EnableWithAnimation() resets that state and shows the object; update()
 * then waits out the delay, fades in and follows a sine for the scale until it settles.
 * DisableWithAnimation() only clears isEnabled, and update() does the fading, shrinking and final
 * hiding. A dialog left active with isEnabled false therefore fades away too.
 */
#include "game/ui/DialogAnimation.h"

#include "engine/core/Engine.h"
#include "engine/ui/Graphics.h"
#include "game/core/ExtensionMethods.h"

#include <algorithm>
#include <cmath>

// Can be called repeatedly: awake(), start() and opening all do, so the group exists whichever
// comes first.
void DialogAnimation::takeGroup() {
    if (canvasGroup == nullptr) canvasGroup = getComponent<engine::ui::CanvasGroup>();
    if (canvasGroup == nullptr) canvasGroup = &gameObject().addComponent<engine::ui::CanvasGroup>();
}

float DialogAnimation::alpha() const {
    return canvasGroup != nullptr ? canvasGroup->alpha : 1.0f;
}

void DialogAnimation::setAlpha(float a) {
    if (canvasGroup != nullptr) canvasGroup->alpha = a;
}

void DialogAnimation::awake() {
    takeGroup();
}

void DialogAnimation::start() {
    takeGroup();
    timePaused = 0.0f;
}

void DialogAnimation::EnableWithAnimation(bool useDeltaTime, float scale) {
    timePaused = 0.0f;
    isEnabled = true;
    gameObject().setActive(true);
    takeGroup();
    setAlpha(0.0f);
    transform().setLocalScale({0.01f, 0.01f, 1.0f});
    paused = false;
    dt = 0.0f;
    passedScale = false;
    timeSinceEnabled = 0.0f;
    mUseDelta = useDeltaTime;
    NORMAL_SCALE = scale + 0.1f;
    actualNormalScale = scale;
}

void DialogAnimation::DisableWithAnimation() {
    isEnabled = false;
    lastDialogOpened.reset();
}

void DialogAnimation::loadScene() {
    // The dialog may be running over a paused game, so time is set going again before the scene is
    // replaced.
    engine().setTimeScale(1.0f);
    engine().loadScene("MyScene");
}

void DialogAnimation::update() {
    const float real = time().unscaledDeltaTime;
    // One step per sixtieth of a second, at most two, so a long frame cannot jump over the pop-in.
    // Without mUseDelta each update is one step.
    const float k = mUseDelta ? std::min(real * 60.0f, 2.0f) : 1.0f;
    const float m = flipY ? -1.0f : 1.0f;
    if (isEnabled) {
        if (autoDisableTime > 0.0f && paused) {
            timePaused += real;
            if (timePaused > autoDisableTime) {
                timePaused = 0.0f;
                DisableWithAnimation();
                return;
            }
        }
        timeSinceEnabled = std::min(timeSinceEnabled + real, MAX_DELAY);
        // Until the delay is over the dialog stays transparent and tiny. The counter stops at
        // MAX_DELAY, so delaySeconds must not exceed it.
        if (delaySeconds > 0.0f && timeSinceEnabled < delaySeconds) return;
        if (alpha() < 1.0f) {
            float a = alpha() + k * alphaSpeed;
            if (a >= 1.0f) {
                a = 1.0f;
                lastDialogOpened = gameObject().weak();
            }
            setAlpha(a);
        }
        if (!paused) {
            float b = std::sin(dt) * NORMAL_SCALE;
            transform().setLocalScale({b, m * b, 1.0f});
            dt += k * SCALE_SPEED;
            if (b > actualNormalScale) passedScale = true;
            // With a scale of 1 the peak is 1.1: the sine passes 1 near phase 1.2, falls back
            // under it near 2.1, and the scale then snaps to exactly 1.
            if (b <= actualNormalScale && passedScale && dt > HALF_PI) {
                paused = true;
                transform().setLocalScale({actualNormalScale, m * actualNormalScale, 1.0f});
                if (isLoadDialog) loadScene();
            }
        }
        return;
    }
    if (alpha() > 0.0f) {
        float a = alpha() - alphaSpeed * 60.0f * real;
        engine::Vec3 s = transform().localScale();
        float shrink = animationSpeed * 60.0f * real;
        // With flipY the y scale is negative, so shrinking it towards zero means adding.
        transform().setLocalScale({s.x - shrink, s.y - (s.y < 0.0f ? -shrink : shrink), s.z});
        if (a <= 0.0f) {
            setAlpha(0.0f);
            gameObject().setActive(false);
            return;
        }
        setAlpha(a);
    } else if (gameObject().activeSelf()) {
        // Closed before it became visible at all (during its delay): hide it too, or an invisible dialog
        // would keep taking touches.
        gameObject().setActive(false);
    }
}

// The dialog shortcuts of ExtensionMethods live with the dialog they drive.
void ExtensionMethods::EnableWithAnimation(engine::GameObject* dialog, bool useDeltaTime, float scale) {
    if (dialog == nullptr) return;
    if (auto* d = dialog->getComponent<DialogAnimation>())
        d->EnableWithAnimation(useDeltaTime, scale);
    else
        dialog->setActive(true); // a dialog without the animation still has to show
}

void ExtensionMethods::DisableWithAnimation(engine::GameObject* dialog) {
    if (dialog == nullptr) return;
    if (auto* d = dialog->getComponent<DialogAnimation>())
        d->DisableWithAnimation();
    else
        dialog->setActive(false);
}
