/*
 * Drives the points label through a pop-in and a fade. BlackHoleEffect finds the label through a
 * static pointer set in start() and calls obstacleSucked(), which raises the total and restarts
 * the starvation timer that BlackHole reads. The label's enabled flag doubles as its state:
 * update() does nothing while it is hidden.
 */
#include "game/pickups/BlackHolePointsLogic.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "game/core/ExtensionMethods.h"
#include "game/pickups/BlackHoleEffect.h"

void BlackHolePointsLogic::start() {
    if (text == nullptr) text = getComponent<engine::TextMesh>();
    BlackHoleEffect::blackHolePoints = this;
    totalPoints = 0;
    timeSinceLastObstacleSucked = 0.0f;
    hide();
}

void BlackHolePointsLogic::onDestroy() {
    // Cleared only if still its own, so a label that registered later is not unhooked.
    if (BlackHoleEffect::blackHolePoints == this) BlackHoleEffect::blackHolePoints = nullptr;
}

void BlackHolePointsLogic::hide() {
    if (text != nullptr) text->setEnabled(false);
    timeSinceLastObstacleSucked = 0.0f;
}

void BlackHolePointsLogic::obstacleSucked(engine::Vec3 pos, int points) {
    timeSinceLastObstacleSucked = 0.0f;
    totalPoints += points;
    if (text == nullptr) return;
    text->text = "+" + std::to_string(totalPoints);
    text->color = engine::Color::white();
    text->align = engine::TextAlign::Center;
    alpha = 1.0f;
    float clamped = std::clamp(static_cast<float>(totalPoints), 1.0f, 100.0f);
    extraScale = ExtensionMethods::convertToRange(clamped, 1.0f, 100.0f, 1.0f, 1.75f);
    // Only the first swallow places the label and starts the pop. Later ones change the text and
    // refill alpha, which also restarts a running fade.
    if (!shown()) {
        transform().setPosition(pos);
        text->setEnabled(true);
        isLarger = true;
        transform().setLocalScale({0.01f, 0.01f, 1.0f});
        dt = 0.0f;
        paused = false;
    }
}

void BlackHolePointsLogic::update() {
    if (!shown()) return;
    if (!paused) {
        // The sine peaks near dt = 1.57 and stops just past 2.0 at about 0.91, so the label
        // overshoots and settles back. At 3 units per second of game time the pop takes about 0.67
        // s.
        float s = std::sin(dt) * NORMAL_SCALE * extraScale;
        transform().setLocalScale({s, s, 1.0f});
        dt += SCALE_SPEED * time().deltaTime * 60.0f;
        if (dt > 2.0f) paused = true;
        return;
    }
    // The fade counts rendered frames, so it looks the same whatever the game's speed.
    alpha -= 0.02f;
    text->color = engine::Color::white().withAlpha(std::max(alpha, 0.0f));
    // From full alpha, 0.02 a frame hides the label after about 50 frames.
    if (alpha <= 0.0f) hide();
}
