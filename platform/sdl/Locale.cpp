/*
 * Builds the name from just the first entry of SDL's list, copying its strings before the list
 * that holds them is freed.
 */
#include "platform/sdl/Locale.h"

#include <SDL.h>

namespace platform::sdl {

std::string preferredLocale() {
    SDL_Locale* locales = SDL_GetPreferredLocales();
    if (locales == nullptr) return {};
    std::string out;
    if (locales[0].language != nullptr) {
        out = locales[0].language;
        if (locales[0].country != nullptr) out += std::string("_") + locales[0].country;
    }
    SDL_free(locales);
    return out;
}

} // namespace platform::sdl
