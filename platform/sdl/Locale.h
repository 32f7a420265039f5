#pragma once

#include <string>

namespace platform::sdl {

// The user's preferred locale as "language_REGION" ("pt_BR", or "de" without a region), from
// SDL_GetPreferredLocales; empty when the system reports none.
std::string preferredLocale();

} // namespace platform::sdl
