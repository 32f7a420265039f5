/*
 * Measures a string once at a reference size, remembers its width per unit of line height and
 * scales that to the height asked for.
 */
#include "platform/sdl/SdlTextMeasurer.h"

#include <SDL_ttf.h>

namespace platform::sdl {

float SdlTextMeasurer::width(std::string_view utf8, float lineHeight, bool bold, std::string_view font) {
    // The negated test also turns away NaN.
    if (utf8.empty() || !(lineHeight > 0.0f)) return 0.0f;
    auto key = std::make_tuple(std::string(utf8), bold, std::string(font));
    if (auto it = widths_.find(key); it != widths_.end()) return it->second * lineHeight;
    float perUnit = 0.0f;
    int face = fonts_.chooseFace(utf8, bold, font);
    if (TTF_Font* f = fonts_.font(face, kReferencePx)) {
        int w = 0, h = 0;
        // A width of 320 at font height 80 gives 4.0, so line height 20 yields 80.
        if (TTF_SizeUTF8(f, std::get<0>(key).c_str(), &w, &h) == 0 && TTF_FontHeight(f) > 0)
            perUnit = static_cast<float>(w) / static_cast<float>(TTF_FontHeight(f));
    } else {
        perUnit = engine::ui::FixedAdvanceMeasurer{}.width(utf8, 1.0f, bold, font);
    }
    ++measured_;
    // A full map is emptied whole, which bounds memory.
    if (widths_.size() >= kMaxRemembered) widths_.clear();
    widths_.emplace(std::move(key), perUnit);
    return perUnit * lineHeight;
}

} // namespace platform::sdl
