#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <functional>
#include <vector>

namespace engine::ui {

class Image;

// A pressable element. A press that starts on it and is released while still over it is a click; the
// pressed look (tint and optional scale) shows while the finger is down on it. Touches reach the topmost
// element under them; the button of that element (or of its nearest ancestor with one) takes the press.
class Button : public Component {
  public:
    bool interactable = true;
    Color normalColor = Color::white();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float pressedScale = 1.0f;      // e.g. 0.95 to sink while held
    Image* targetGraphic = nullptr; // tinted image; none: the Image on this object

    // Called in order on each click. A listener may destroy the button or load a scene.
    std::vector<std::function<void()>> onClick;
    Button& addListener(std::function<void()> listener);

    bool isPressed() const { return pressed_; }
    // Fires the click now (keyboard shortcuts, tests), if interactable.
    void click();

  private:
    friend struct PointerAccess;
    bool pressed_ = false;
};

} // namespace engine::ui
