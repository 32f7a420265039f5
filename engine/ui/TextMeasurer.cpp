/*
 * Holds the measurer and default font in use, and decodes and classifies characters for layout and
 * measuring. Both setters bump one generation counter, which a cached layout can compare with the
 * value it was built under.
 */
#include "engine/ui/TextMeasurer.h"

#include <string>

namespace engine::ui {

namespace {

FixedAdvanceMeasurer g_fixed;
TextMeasurer* g_measurer = nullptr;
std::uint32_t g_generation = 1;
std::string g_defaultFont;

bool inRange(char32_t c, char32_t lo, char32_t hi) {
    return c >= lo && c <= hi;
}

} // namespace

// Needs i < s.size(), and moves i by at least one, so loops over a string end.
char32_t decodeUtf8At(std::string_view s, std::size_t& i) {
    auto lead = static_cast<unsigned char>(s[i]);
    std::size_t extra = lead < 0x80           ? 0
                        : (lead >> 5) == 0x6  ? 1
                        : (lead >> 4) == 0xE  ? 2
                        : (lead >> 3) == 0x1E ? 3
                                              : 4;
    // Strips the length marker from the lead byte. For E3 80 82 extra is 2 and the mask 0x1F
    // leaves 3; the two loop steps then give 0xC0 and 0x3002, the ideographic full stop.
    char32_t c = lead & (0x7F >> extra);
    bool ok = extra < 4 && i + extra < s.size();
    for (std::size_t k = 1; ok && k <= extra; ++k) {
        auto cont = static_cast<unsigned char>(s[i + k]);
        ok = (cont & 0xC0) == 0x80;
        c = (c << 6) | (cont & 0x3F);
    }
    // A broken sequence counts as one replacement character; decoding resumes at the next byte.
    i += ok ? extra + 1 : 1;
    return ok ? c : char32_t{0xFFFD};
}

bool isWideCharacter(char32_t c) {
    return inRange(c, 0x1100, 0x115F) || inRange(c, 0x2E80, 0x303E) || inRange(c, 0x3041, 0x33FF) ||
           inRange(c, 0x3400, 0x4DBF) || inRange(c, 0x4E00, 0x9FFF) || inRange(c, 0xA960, 0xA97F) ||
           inRange(c, 0xAC00, 0xD7A3) || inRange(c, 0xF900, 0xFAFF) || inRange(c, 0xFE30, 0xFE4F) ||
           inRange(c, 0xFF00, 0xFF60) || inRange(c, 0xFFE0, 0xFFE6);
}

float FixedAdvanceMeasurer::width(std::string_view utf8, float lineHeight, bool bold, std::string_view) {
    float units = 0.0f;
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t c = decodeUtf8At(utf8, i);
        units += (isWideCharacter(c) ? wide : narrow) + (bold ? boldExtra : 0.0f);
    }
    return units * lineHeight;
}

void installTextMeasurer(TextMeasurer* measurer) {
    g_measurer = measurer;
    ++g_generation;
}

TextMeasurer& textMeasurer() {
    return g_measurer != nullptr ? *g_measurer : g_fixed;
}
std::uint32_t textMeasurerGeneration() {
    return g_generation;
}

void setDefaultFont(std::string_view family) {
    // Setting the same family again leaves the generation alone, so layouts are not redone for
    // nothing.
    if (g_defaultFont == family) return;
    g_defaultFont = std::string(family);
    ++g_generation; // widths depend on the face
}
const std::string& defaultFont() {
    return g_defaultFont;
}

} // namespace engine::ui
