#pragma once

#include "engine/core/Component.h"
#include "engine/ui/RichText.h"

#include <cstdint>
#include <string>

namespace engine::ui {

// Text in the element's rectangle: UTF-8 with the rich text subset of parseRichText, aligned, wrapped to
// the rectangle's width and optionally shrunk until it fits the rectangle.
class Label : public Component {
  public:
    std::string text;
    float fontSize = 48.0f; // line height in reference units
    Color color = Color::white();
    HAlign hAlign = HAlign::Center;
    VAlign vAlign = VAlign::Middle;
    bool bold = false;
    bool richText = true;
    bool wrap = true;
    bool shrinkToFit = false;
    float minShrink = 0.5f; // smallest fraction of fontSize shrinking may go to
    float lineSpacing = 1.1f;
    std::string font; // preferred family; empty: the interface's default font
    bool raycastTarget = false;

    // The layout for a box of this size, cached until the text, style, box or measurer change.
    // Transient: valid until the next call.
    const TextLayout& layout(Vec2 box);

  private:
    struct Key {
        std::string text;
        float fontSize, minShrink, lineSpacing, width, height;
        bool bold, richText, wrap, shrinkToFit;
        std::string font;
        std::uint32_t generation;
        bool operator==(const Key&) const = default;
    };
    Key key_{};
    bool cached_ = false;
    TextLayout layout_;
};

} // namespace engine::ui
