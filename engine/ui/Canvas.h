#pragma once

#include "engine/core/Component.h"
#include "engine/core/Lifetime.h"
#include "engine/ui/Rect.h"

#include <cstdint>
#include <vector>

namespace engine::ui {

class Button;
class ScrollView;

enum class ScaleMode : std::uint8_t {
    MatchWidthOrHeight, // blend (in log space) between fitting the width and fitting the height
    Expand,             // the reference rectangle always fits: the canvas grows along the longer side
    Shrink,             // the reference rectangle always covers the screen
};

// The root of an interface: its children (objects with RectTransforms) are laid out in reference units
// and drawn over the world in screen space. Several canvases stack by sortingOrder; the topmost one that
// has an element under a new touch takes that touch.
class Canvas : public Component {
  public:
    Vec2 referenceResolution{1080.0f, 1920.0f};
    ScaleMode scaleMode = ScaleMode::Expand;
    float matchWidthOrHeight = 0.0f;  // MatchWidthOrHeight only: 0 fits the width, 1 the height
    std::int32_t sortingOrder = 1000; // screen items sort after every world item anyway

    // Pixels per reference unit on a screen of this size.
    float scaleFactor(Vec2 screenPx) const;
    // The canvas rectangle in reference units (origin lower-left).
    Vec2 size(Vec2 screenPx) const;

    // Reads the pointer for every canvas of the scene (once per frame, whoever asks first).
    void update() override;
    // Enabled canvases are kept in a list, so that the frame's input and drawing need not search the scene.
    void onEnable() override;
    void onDisable() override;

  private:
    friend struct PointerAccess;
    struct Pointer {
        bool active = false;
        std::int64_t id = 0;
        Vec2 pressPx{};
        Vec2 lastPx{};
        WeakRef<Button> button;
        WeakRef<ScrollView> scroll;
        float scrollStart = 0.0f;
        bool dragging = false;
    };
    Pointer pointer_;
    std::vector<std::int64_t> seen_; // touches present when this canvas last read the pointer
    bool seenValid_ = false;
    long long processedFrame_ = -1;
};

} // namespace engine::ui
