#pragma once

#include "engine/core/Component.h"

// A marker on top of the ring that spins and shrinks away after each reset; it never comes back by itself.
class ComboSquare : public engine::Component {
public:
    static constexpr float SHRINK_PER_STEP = 0.006f;

    void reset();
    void resetPosition();
    void playerHasPickedUp() { reset(); }

    void start() override;
    void fixedUpdate() override;
};

// The combo score label: only hides its own object; nothing else drives it.
class ComboScore : public engine::Component {
public:
    engine::GameObject* player = nullptr;
    engine::GameObject* bonusJumpText = nullptr;
    float alpha = 1.0f;
    float bjAlpha = 0.0f;

    void start() override;
};
