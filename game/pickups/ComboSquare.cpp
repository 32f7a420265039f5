/*
 * Spins and shrinks a marker at a fixed rate per physics step, then parks it far from the play
 * area until reset() restores its size and place. The score label beside it shares no state with
 * it.
 */
#include "game/pickups/ComboSquare.h"

#include "engine/core/Engine.h"

void ComboSquare::start() {
    gameObject().setTag("ComboSquare");
    resetPosition();
}

void ComboSquare::resetPosition() { transform().setPosition({0.0f, 2.25f, 0.0f}); }

void ComboSquare::reset() {
    transform().setLocalScale({1.0f, 1.0f, 1.0f});
    transform().setRotation(0.0f);
    transform().setRotation(0.7853982f);
    resetPosition();
}

void ComboSquare::fixedUpdate() {
    transform().setRotation(transform().rotation() + 0.5f);
    engine::Vec3 s = transform().localScale();
    // From a scale of 1, steps of 0.006 take about 167 steps to reach zero.
    if (s.x > 0.0f) {
        transform().setLocalScale({s.x - SHRINK_PER_STEP, s.y - SHRINK_PER_STEP, s.z});
    } else {
        transform().setPosition({-100.0f, -100.0f, 0.0f});
    }
}

void ComboScore::start() {
    gameObject().setActive(false);
    player = engine().find("Player");
    bonusJumpText = engine().find("DoubleJumpText");
    alpha = 1.0f;
}
