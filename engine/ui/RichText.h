#pragma once

#include "engine/core/Math.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine::ui {

class TextMeasurer;

// A stretch of text in one style. Sizes are line heights in the label's units.
struct TextSpan {
    std::string text;
    float size = 0.0f;
    bool bold = false;
    bool hasColor = false; // false: the label's colour
    Color color = Color::white();
};

// Splits text with the markup subset <b>..</b>, <color=#rrggbb[aa]>..</color> and <size=N>..</size> into
// spans (adjacent spans of one style are merged). Anything that is not one of these tags, or a closing
// tag without its opening, stays as literal text. Between <noparse> and </noparse> nothing is a tag.
std::vector<TextSpan> parseRichText(std::string_view text, float baseSize, bool baseBold);
// Text from outside (a player's name) made literal for a rich text label: it shows exactly as given,
// whatever tags it holds, and cannot change the style of anything around it.
std::string escapeRichText(std::string_view text);
// The same text with the recognised tags removed (for tests and logs).
std::string stripRichText(std::string_view text);

enum class HAlign : std::uint8_t { Left, Center, Right };
enum class VAlign : std::uint8_t { Top, Middle, Bottom };

struct TextRun {
    std::string text;
    float x = 0.0f; // left edge, from the line's left edge
    float width = 0.0f;
    float size = 0.0f;
    bool bold = false;
    bool hasColor = false;
    Color color = Color::white();
};

struct TextLine {
    std::vector<TextRun> runs;
    float width = 0.0f;
    float height = 0.0f; // tallest run times the line spacing
};

struct TextLayout {
    std::vector<TextLine> lines;
    float width = 0.0f;  // widest line
    float height = 0.0f; // sum of the line heights
    float scale = 1.0f;  // font scale chosen by shrinking to fit (1 when it fits as is)
    bool fits = true;    // false when even the smallest size overflows the box
};

struct TextLayoutOptions {
    float maxWidth = 0.0f;  // box width; 0 or less: unlimited
    bool wrap = true;       // break lines to stay within maxWidth (else only shrinking respects it)
    float maxHeight = 0.0f; // box height for shrinking; 0 or less: unlimited
    float lineSpacing = 1.0f;
    bool shrinkToFit = false;
    float minScale = 0.5f; // smallest font scale shrinking may choose
    std::string font;
};

// Lays spans out in lines: breaks at spaces and between CJK characters (never before closing punctuation),
// splits words longer than the width by characters, and honours '\n'. With shrinkToFit the font scale is
// the largest (within 1% steps) at which the text fits maxWidth x maxHeight.
TextLayout layoutText(const std::vector<TextSpan>& spans, const TextLayoutOptions& options,
                      TextMeasurer& measurer);

} // namespace engine::ui
