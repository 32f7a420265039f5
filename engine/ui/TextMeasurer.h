#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine::ui {

// Widths of text runs, so that labels are wrapped and fitted without a renderer. The platform installs
// one backed by its fonts; without one, a fixed-advance measurer keeps headless runs deterministic.
class TextMeasurer {
  public:
    virtual ~TextMeasurer() = default;
    // Width of one line of UTF-8 text drawn `lineHeight` tall, in the units of lineHeight. `font` is the
    // preferred family (may be empty).
    virtual float width(std::string_view utf8, float lineHeight, bool bold, std::string_view font) = 0;
};

// Every character advances by a fixed fraction of the line height: `narrow` for most, `wide` for CJK
// and other full-width characters. Bold adds boldExtra per character.
class FixedAdvanceMeasurer : public TextMeasurer {
  public:
    float narrow = 0.5f;
    float wide = 1.0f;
    float boldExtra = 0.05f;
    float width(std::string_view utf8, float lineHeight, bool bold, std::string_view font) override;
};

// The measurer labels use. Installing one (nullptr restores the fixed-advance default) makes every label
// lay itself out again. The measurer must outlive its installation.
void installTextMeasurer(TextMeasurer* measurer);
TextMeasurer& textMeasurer();
// Changes whenever a measurer is installed, so cached layouts know to redo themselves.
std::uint32_t textMeasurerGeneration();

// The font family labels prefer when they name none (the localisation picks it for the language).
void setDefaultFont(std::string_view family);
const std::string& defaultFont();

// UTF-8 helpers shared by the layout and the measurers.
char32_t decodeUtf8At(std::string_view s, std::size_t& i); // advances i past one code point
bool isWideCharacter(char32_t c);                          // CJK ideographs, kana, hangul, full-width forms

} // namespace engine::ui
