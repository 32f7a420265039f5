/*
 * Animates a panel's vertical scale and opacity, one step per update. start flattens the panel to
 * zero height, update waits out the delay and then opens it, and goAway takes precedence over both
 * until the object is deactivated.
 */
#include "game/ui/ScaleAnimationPopup.h"

#include "engine/core/Engine.h"
#include "engine/ui/Graphics.h"
#include "game/core/GameManager.h"

void ScaleAnimationPopup::start() {
    if (autoAdjustForTablet && GameManager::getAspectRatio() > 0.7f) normalScale = TABLET_SCALE;
    transform().setLocalScale({normalScale, 0.0f, 1.0f});
    canvasGroup = getComponent<engine::ui::CanvasGroup>();
    goAway = false;
}

void ScaleAnimationPopup::update() {
    engine::Vec3 s = transform().localScale();
    if (goAway) {
        s.y -= 0.13f * 60.0f * time().deltaTime;
        transform().setLocalScale(s);
        if (canvasGroup != nullptr) canvasGroup->alpha -= 0.13f;
        if (s.x < 0.0f || s.y < 0.0f) gameObject().setActive(false);
        return;
    }
    if (timeUntilAppears > 0.0f) {
        timeUntilAppears -= time().unscaledDeltaTime;
        return;
    }
    if (s.y >= normalScale) return;
    const float before = s.y;
    float shown = before;
    if (before > normalScale - 0.01f) {
        s = {normalScale, normalScale, 1.0f};
        shown = normalScale;
    } else {
        // Each frame covers a tenth of the remaining distance: 0, 0.1, 0.19 for a normalScale of
        // 1. That alone would not arrive, so the branch above snaps within 0.01.
        s.y = before + 0.1f * (normalScale - before);
    }
    transform().setLocalScale(s);
    if (blendAlpha && canvasGroup != nullptr)
        canvasGroup->alpha = normalScale != 0.0f ? shown / normalScale : 1.0f;
}
