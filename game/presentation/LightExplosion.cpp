/*
 * Fades a light and deactivates its object at the end. Enabling calls play, which resets it to a
 * white light, so setAsBlackHole has to come after activation or play would undo it.
 */
#include "game/presentation/LightExplosion.h"

#include "engine/core/Engine.h"

void LightExplosion::onEnable() { play(); }

void LightExplosion::play() {
    if (light == nullptr) light = getComponent<engine::SpriteRenderer>();
    alpha = 1.0f;
    blackHole = false;
    scale = 1.0f;
    transform().setLocalScale({1.0f, 1.0f, 1.0f});
    if (light != nullptr) light->color = engine::Color::white().withAlpha(alpha);
}

void LightExplosion::setAsBlackHole() {
    blackHole = true;
    scale = 1.5f;
    transform().setLocalScale({scale, scale, 1.0f});
    if (light != nullptr) light->color = engine::Color::black().withAlpha(alpha);
}

void LightExplosion::update() {
    const engine::Time& t = time();
    const float k = 60.0f * t.deltaTime;
    alpha -= 0.0125f * k;
    if (!blackHole) {
        if (alpha < 0.0f) {
            gameObject().setActive(false);
            return;
        }
        if (light != nullptr) light->color = engine::Color::white().withAlpha(alpha);
        return;
    }
    // k is 1 for a step of 1/60 second. At normal time scale the starting size of 1.5 is used up
    // in 5 such steps; while time is slowed it grows until alpha runs out, after about 80.
    scale += (t.timeScale < 1.0f ? 0.25f : -0.33f) * k;
    if (alpha < 0.0f || scale < 0.0f) {
        gameObject().setActive(false);
        return;
    }
    transform().setLocalScale({scale, scale, 1.0f});
    if (light != nullptr) light->color = engine::Color::black().withAlpha(alpha);
}
