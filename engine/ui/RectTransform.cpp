/*
 * Computes where an element sits in its parent from anchors, pivot and sizeDelta, and inverts
 * affine transforms. The chained setters only store these values, with the position going to the
 * object's Transform; place() combines them when called.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/GameObject.h"

namespace engine::ui {

bool invert(const Affine2& m, Affine2& out) {
    float det = m.a * m.d - m.b * m.c;
    // The negated comparison also rejects a NaN determinant; out is then left untouched.
    if (!(std::fabs(det) > 1e-12f)) return false;
    float inv = 1.0f / det;
    // m is still read after out is first written, so the two must be different objects.
    out.a = m.d * inv;
    out.b = -m.b * inv;
    out.c = -m.c * inv;
    out.d = m.a * inv;
    out.tx = -(out.a * m.tx + out.c * m.ty);
    out.ty = -(out.b * m.tx + out.d * m.ty);
    return true;
}

ScreenClass screenClass(Vec2 s) {
    // A zero height counts as ratio 1, hence Wide; 1080 x 1920 gives 0.5625, Normal.
    float ratio = s.y > 0.0f ? s.x / s.y : 1.0f;
    return ratio < 0.5f ? ScreenClass::Tall : ratio > 0.7f ? ScreenClass::Wide : ScreenClass::Normal;
}

Vec2 RectTransform::anchoredPosition() const {
    return transform().localPosition().xy();
}

void RectTransform::setAnchoredPosition(Vec2 p) {
    // Depth is carried over, since only x and y belong to the layout.
    Vec3 l = transform().localPosition();
    transform().setLocalPosition({p.x, p.y, l.z});
}

RectTransform& RectTransform::anchor(Vec2 point) {
    anchorMin = anchorMax = pivot = point;
    return *this;
}

RectTransform& RectTransform::anchors(Vec2 min, Vec2 max) {
    anchorMin = min;
    anchorMax = max;
    return *this;
}

RectTransform& RectTransform::stretch(float left, float bottom, float right, float top) {
    anchorMin = {0.0f, 0.0f};
    anchorMax = {1.0f, 1.0f};
    pivot = {0.5f, 0.5f};
    sizeDelta = {-(left + right), -(bottom + top)};
    // With a centred pivot, uneven margins move the centre by half their difference: left 20 and
    // right 10 give x = 5.
    setAnchoredPosition({0.5f * (left - right), 0.5f * (bottom - top)});
    return *this;
}

RectTransform& RectTransform::size(float width, float height) {
    sizeDelta = {width, height};
    return *this;
}

RectTransform& RectTransform::at(float x, float y) {
    setAnchoredPosition({x, y});
    return *this;
}

RectTransform& RectTransform::withPivot(Vec2 p) {
    pivot = p;
    return *this;
}

RectTransform::Placement RectTransform::place(const Rect& parent) const {
    Vec2 lo{parent.x + anchorMin.x * parent.width, parent.y + anchorMin.y * parent.height};
    Vec2 hi{parent.x + anchorMax.x * parent.width, parent.y + anchorMax.y * parent.height};
    Vec2 size = hi - lo + sizeDelta;
    Vec2 reference{lo.x + (hi.x - lo.x) * pivot.x, lo.y + (hi.y - lo.y) * pivot.y};
    Placement p;
    // For a parent 300 wide at x 0 and those margins, the width is 270 and the pivot lands at 150
    // + 5 = 155. The local rectangle starts at -135, so the element runs from 20 to 290.
    p.pivotInParent = reference + anchoredPosition();
    p.local = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    return p;
}

} // namespace engine::ui
