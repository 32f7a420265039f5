#pragma once

#include "engine/ui/TextMeasurer.h"
#include "platform/sdl/FontLibrary.h"

#include <map>
#include <string>
#include <tuple>

namespace platform::sdl {

// Measures interface text with the faces the renderer draws it with, at one reference size scaled to the
// size asked for, so a label wraps the same way at every window size. Widths are remembered per string.
class SdlTextMeasurer : public engine::ui::TextMeasurer {
  public:
    explicit SdlTextMeasurer(FontLibrary& fonts) : fonts_(fonts) {}
    float width(std::string_view utf8, float lineHeight, bool bold, std::string_view font) override;

    std::size_t measured() const { return measured_; } // strings measured through SDL_ttf (cache misses)

  private:
    static constexpr int kReferencePx = 64;
    static constexpr std::size_t kMaxRemembered = 8192;
    FontLibrary& fonts_;
    std::map<std::tuple<std::string, bool, std::string>, float, std::less<>> widths_; // per unit of height
    std::size_t measured_ = 0;
};

} // namespace platform::sdl
