#include "game/ui/AnimatedButtons.h"

#include "engine/core/Engine.h"

#include <cmath>

void AnimatedScaleButton::start() {
    if (startSmall) {
        transform().setLocalScale(normalScale);
        num = -1.0f;
    }
    if (!loop) num = FULL_TURN;
}

void AnimatedScaleButton::update() {
    if (!loop && num >= FULL_TURN) return;
    float s = std::sin(num) * scaleAmmount + normalScale;
    transform().setLocalScale({s, flipY ? -s : s, 1.0f});
    num += scaleSpeed;
}

void AnimatedRotationButton::update() {
    if (fullRotation) {
        // A spinner: rotateSpeed is degrees per frame at 60 frames per second, on real time so that it
        // turns at the same speed at any frame rate and while the game is paused.
        transform().setLocalRotation(transform().localRotation() - rotateSpeed * 60.0f * time().unscaledDeltaTime);
        return;
    }
    transform().setLocalRotation(std::sin(num) * rotationAmmount + rotationOffset);
    num += rotateSpeed;
}

void AnimatedWiggle::start() {
    _startPosition = transform().localPosition();
}

void AnimatedWiggle::update() {
    _progress += speed * time().deltaTime;
    engine::Vec3 p = transform().localPosition();
    // An axis that does not wiggle keeps its current place (adding the offset to the current place every
    // frame would make it wander off).
    float x = useHorizontal ? std::cos(_progress) * radius.x + _startPosition.x : p.x;
    float y = useVertical ? std::sin(_progress) * radius.y + _startPosition.y : p.y;
    transform().setLocalPosition({x, y, 0.0f});
}
