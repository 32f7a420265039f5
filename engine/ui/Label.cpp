/*
 * Lays out the label's text for a given box and keeps the latest result together with the inputs
 * that produced it. Only one box is remembered, so alternating between two sizes lays the text out
 * each time.
 */
#include "engine/ui/Label.h"

#include "engine/ui/TextMeasurer.h"

namespace engine::ui {

const TextLayout& Label::layout(Vec2 box) {
    const std::string& family = font.empty() ? defaultFont() : font;
    // Part of the key, so a changed generation forces a new layout even when the text and style
    // are the same.
    const std::uint32_t generation = textMeasurerGeneration();
    // Compared field by field so that an unchanged label costs no string copy per frame.
    if (cached_ && key_.text == text && key_.fontSize == fontSize && key_.minShrink == minShrink &&
        key_.lineSpacing == lineSpacing && key_.width == box.x && key_.height == box.y && key_.bold == bold &&
        key_.richText == richText && key_.wrap == wrap && key_.shrinkToFit == shrinkToFit &&
        key_.font == family && key_.generation == generation)
        return layout_;
    // The initialisers must follow the order in which Key declares its fields.
    Key key{text, fontSize, minShrink, lineSpacing, box.x,  box.y,
            bold, richText, wrap,      shrinkToFit, family, generation};
    std::vector<TextSpan> spans;
    if (richText) {
        spans = parseRichText(text, fontSize, bold);
    } else if (!text.empty()) {
        // Empty plain text adds no span, so layoutText gets an empty list.
        spans.push_back({text, fontSize, bold, false, Color::white()});
    }
    TextLayoutOptions o;
    o.maxWidth = box.x;
    o.wrap = wrap;
    o.maxHeight = box.y;
    o.lineSpacing = lineSpacing;
    o.shrinkToFit = shrinkToFit;
    o.minScale = minShrink;
    o.font = family;
    layout_ = layoutText(spans, o, textMeasurer());
    key_ = std::move(key);
    cached_ = true;
    return layout_;
}

} // namespace engine::ui
