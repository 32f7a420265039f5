/*
 * Animates a pooled burst: play stores the start values, and update derives size and alpha from
 * them until the object is deactivated.
 */
#include "game/presentation/ExplosionSprite.h"

#include "engine/core/Engine.h"

void ExplosionSprite::play(float scale, engine::Color color) {
    elapsed_ = 0.0f;
    scale_ = scale;
    color_ = color;
    transform().setLocalScale(scale);
    if (auto* sr = getComponent<engine::SpriteRenderer>()) sr->color = color;
}

void ExplosionSprite::update() {
    elapsed_ += time().deltaTime;
    float t = duration > 0.0f ? elapsed_ / duration : 1.0f;
    if (t >= 1.0f) {
        gameObject().setActive(false);
        return;
    }
    // Quick at first, then slower: at t = 0.5 ease is 0.75, so growth 1.8 gives 1.6 times the
    // start size.
    float ease = 1.0f - (1.0f - t) * (1.0f - t);
    transform().setLocalScale(scale_ * (1.0f + (growth - 1.0f) * ease));
    if (auto* sr = getComponent<engine::SpriteRenderer>()) sr->color = color_.withAlpha(color_.a * (1.0f - t));
}
