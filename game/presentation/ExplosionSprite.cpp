/*
 * Animates a burst ring from one decaying value that drives both size and opacity; enabling the
 * object restarts it but keeps the size and color last set.
 */
#include "game/presentation/ExplosionSprite.h"

#include <cmath>

#include "engine/core/Engine.h"

void ExplosionSprite::setScale(float s) { originalSize = (s + 1.0f) / 2.0f; }

void ExplosionSprite::setColor(engine::Color c) {
    mColor = c;
    if (sprite == nullptr) sprite = getComponent<engine::SpriteRenderer>();
    if (sprite != nullptr) sprite->color = c;
}

void ExplosionSprite::onEnable() {
    if (sprite == nullptr) sprite = getComponent<engine::SpriteRenderer>();
    scale = 1.0f;
}

void ExplosionSprite::update() {
    // A size of 2 grows from 1 to 2; one of 0.6 starts mirrored at -0.4.
    transform().setLocalScale({originalSize - scale, originalSize - scale, 1.0f});
    if (sprite != nullptr) sprite->color = mColor.withAlpha(0.8f * scale);
    scale *= std::pow(0.93f, 60.0f * time().deltaTime);
    if (scale <= 0.01f) {
        scale = 0.0f;
        gameObject().setActive(false);
    }
}
