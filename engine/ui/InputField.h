#pragma once

#include "engine/core/Component.h"

#include <cstddef>
#include <functional>
#include <string>

namespace engine {
class GameObject;
}

namespace engine::ui {

class Label;

// A one-line text field typed with the keyboard. A click on the element (its Button calls activate())
// starts editing: the engine is asked for text input, typed UTF-8 text is appended (control characters
// dropped, at most characterLimit characters), Backspace removes the last character, and Enter, Escape
// or a touch outside the element ends the edit, which calls onEndEdit. The text shows in textComponent,
// escaped (so tags show as typed) and with a caret while editing; the placeholder shows while the text is
// empty and the field is not being edited. A masked field (a password) shows one dot per character
// instead of its text. Enter or Escape in the frame that activated the field is left to whatever
// activated it (a key that ended one field's edit does not end the next one's too).
class InputField : public Component {
  public:
    std::string text;
    Label* textComponent = nullptr;
    GameObject* placeholder = nullptr;
    std::size_t characterLimit = 25;
    bool masked = false;
    std::function<void()> onEndEdit;

    bool isFocused() const { return focused_; }
    // The frame in which the last edit ended (-1: none), so a key that ended it is not used twice.
    long long endedFrame() const { return endedFrame_; }
    void activate();
    void deactivate();
    // Shows `text` (call after changing it from code).
    void refresh();

    void update() override;
    void onDisable() override;

  private:
    bool focused_ = false;
    long long activatedFrame_ = -1;
    long long endedFrame_ = -1;
    float caretClock_ = 0.0f;
};

} // namespace engine::ui
