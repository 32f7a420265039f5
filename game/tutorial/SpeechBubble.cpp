#include "game/tutorial/SpeechBubble.h"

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
    bubbleTime += time().unscaledDeltaTime;
    if (bubbleTime > TAP_CLOSE_AFTER && input().touchBegan()) onBubbleClose();
}

void SpeechBubble::onBubbleClose() {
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
    rect->setAnchoredPosition({(px.x - 0.5f * screen.x) / k, (0.5f * screen.y - px.y) / k});
}
