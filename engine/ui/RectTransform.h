#pragma once

#include "engine/core/Component.h"
#include "engine/ui/Rect.h"

namespace engine::ui {

// Common anchor points (fractions of the parent's rectangle, y up).
namespace Anchor {
constexpr Vec2 BottomLeft{0.0f, 0.0f}, Bottom{0.5f, 0.0f}, BottomRight{1.0f, 0.0f};
constexpr Vec2 Left{0.0f, 0.5f}, Center{0.5f, 0.5f}, Right{1.0f, 0.5f};
constexpr Vec2 TopLeft{0.0f, 1.0f}, Top{0.5f, 1.0f}, TopRight{1.0f, 1.0f};
} // namespace Anchor

// Places an interface element in its parent's rectangle. The anchors are two points in the parent (as
// fractions); where they differ the element stretches with the parent. sizeDelta is added to the
// distance between the anchors, and the pivot (a fraction of the element) sits at anchoredPosition from
// the anchors' reference point. Units are the canvas's reference units, y up.
//
// The anchored position, rotation and scale are the object's Transform (local position x/y, rotation,
// scale, about the pivot), so animations written against Transform move interface elements too.
class RectTransform : public Component {
  public:
    Vec2 anchorMin = Anchor::Center;
    Vec2 anchorMax = Anchor::Center;
    Vec2 pivot{0.5f, 0.5f};
    Vec2 sizeDelta{100.0f, 100.0f};
    // Children (not the element itself) are cut to this element's rectangle on screen (scroll views).
    bool clipChildren = false;

    Vec2 anchoredPosition() const;
    void setAnchoredPosition(Vec2 p);

    // Setters for building screens in code; each returns the element for chaining.
    // One anchor point; the pivot moves there too, so `at` offsets from that corner or edge.
    RectTransform& anchor(Vec2 point);
    RectTransform& anchors(Vec2 min, Vec2 max);
    // Fills the parent, inset by the margins (left, bottom, right, top).
    RectTransform& stretch(float left = 0.0f, float bottom = 0.0f, float right = 0.0f, float top = 0.0f);
    RectTransform& size(float width, float height);
    RectTransform& at(float x, float y);
    RectTransform& withPivot(Vec2 p);

    // Where the element goes in a parent whose rectangle (in the parent's own space) is `parent`.
    struct Placement {
        Rect local;         // the element's rectangle around its pivot
        Vec2 pivotInParent; // the pivot's position in the parent's space
    };
    Placement place(const Rect& parent) const;

    // Results of the latest layout pass (drawing or input). Transient: stale until the element has been
    // laid out in a frame.
    Rect rect() const { return rect_; }             // local, around the pivot
    Rect screenRect() const { return screenRect_; } // bounding box in pixels, origin top-left

  private:
    friend struct LayoutAccess;
    Rect rect_;
    Rect screenRect_;
};

} // namespace engine::ui
