#pragma once

#include <string>

#include <SDL.h>

namespace platform::sdl {

// Writes what the renderer holds now (its whole output) to a PNG file, fully opaque. The file appears
// complete or not at all: it is written beside the target and renamed over it. On failure returns false
// and, when `error` is given, says why.
bool saveRendererPng(SDL_Renderer* renderer, const std::string& path, std::string* error = nullptr);

}  // namespace platform::sdl
