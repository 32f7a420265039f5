#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <SDL.h>

namespace platform::sdl {

// Reads what the renderer holds now (its whole output) as 8-bit RGBA rows from the top, fully opaque.
// On failure returns false and, when `error` is given, says why.
bool readRendererPixels(SDL_Renderer* renderer, int& width, int& height, std::vector<std::uint8_t>& rgba,
                        std::string* error = nullptr);

// Writes RGBA pixels (rows from the top) to a PNG file. The file appears complete or not at all: it is
// written beside the target and renamed over it.
bool savePixelsPng(const std::uint8_t* rgba, int width, int height, const std::string& path,
                   std::string* error = nullptr);

// readRendererPixels, then savePixelsPng.
bool saveRendererPng(SDL_Renderer* renderer, const std::string& path, std::string* error = nullptr);

}  // namespace platform::sdl
