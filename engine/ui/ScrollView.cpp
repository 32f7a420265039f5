/*
 * Keeps a scroll offset clamped to the content's overhang and mirrors it in the content's anchored
 * position; drags set offset and velocity, and after release update() glides on that velocity
 * until it fades.
 */
#include "engine/ui/ScrollView.h"

#include "engine/core/Engine.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

void ScrollView::awake() {
    if (auto* rt = getComponent<RectTransform>()) rt->clipChildren = true;
}

float ScrollView::maxOffset() const {
    auto* viewport = getComponent<RectTransform>();
    if (content == nullptr || viewport == nullptr) return 0.0f;
    if (horizontal) {
        // Before the first layout pass the rectangles are empty: fixed sizes stand in for them.
        float contentWidth = content->rect().width > 0.0f ? content->rect().width : content->sizeDelta.x;
        float viewWidth = viewport->rect().width > 0.0f ? viewport->rect().width : viewport->sizeDelta.x;
        // Content smaller than the viewport gives 0, which pins it in place: 300 wide in a 400
        // view cannot scroll.
        return std::max(0.0f, contentWidth - viewWidth);
    }
    return std::max(0.0f, content->rect().height - viewport->rect().height);
}

void ScrollView::setOffset(float offset) {
    offset_ = std::clamp(offset, 0.0f, maxOffset());
    if (content != nullptr) {
        Vec2 p = content->anchoredPosition();
        // Canvas y grows upwards, so pulling up is positive y but pulling left is negative x.
        content->setAnchoredPosition(horizontal ? Vec2{-offset_, p.y} : Vec2{p.x, offset_});
    }
}

void ScrollView::drag(float offset, float realDt) {
    float before = offset_;
    setOffset(offset);
    // Measured from the clamped offset, so dragging against an end leaves no speed to glide with.
    if (realDt > 0.0f) velocity_ = (offset_ - before) / realDt;
    dragging_ = true;
}

void ScrollView::release() {
    dragging_ = false;
}

void ScrollView::update() {
    if (content != nullptr &&
        (horizontal ? content->anchoredPosition().x != -offset_ : content->anchoredPosition().y != offset_))
        setOffset(offset_);
    if (dragging_ || !inertia || velocity_ == 0.0f) return;
    float dt = time().unscaledDeltaTime;
    float before = offset_;
    setOffset(offset_ + velocity_ * dt);
    // Raising to dt makes the decay independent of frame rate: at rate 0.135, 600 units/s falls to
    // about 580 after 1/60 s.
    velocity_ *= std::pow(decelerationRate, dt);
    if (std::fabs(velocity_) < 1.0f || offset_ == before) velocity_ = 0.0f;
}

} // namespace engine::ui
