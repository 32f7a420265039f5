/*
 * Copies a renderer's output into memory and encodes it as a PNG, with the pixel buffer as the
 * only link between the two steps. Each step reports failure through its return value and an
 * optional message, so the combined call stops at the first one that fails.
 */
#include "platform/sdl/Screenshot.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include <SDL_image.h>

namespace platform::sdl {

namespace {

// Returns false so that a caller can set the message and leave in one statement; a null error
// drops the message.
bool fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

}  // namespace

bool readRendererPixels(SDL_Renderer* renderer, int& width, int& height, std::vector<std::uint8_t>& rgba,
                        std::string* error) {
    int w = 0, h = 0;
    if (!renderer || SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0)
        return fail(error, std::string("no frame to read: ") + SDL_GetError());
    // Rows are packed without padding, w * 4 bytes each: 640 x 480 needs 1,228,800 bytes.
    rgba.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), w * 4) != 0)
        return fail(error, std::string("cannot read the frame: ") + SDL_GetError());
    // A translucent clear colour would otherwise make a see-through picture of an opaque screen.
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    // The sizes are set only on success, whereas rgba may already be resized when the read fails.
    width = w;
    height = h;
    return true;
}

bool savePixelsPng(const std::uint8_t* rgba, int width, int height, const std::string& path, std::string* error) {
    if (rgba == nullptr || width <= 0 || height <= 0) return fail(error, "no picture to save");
    // The surface borrows the caller's pixels instead of copying them, so they must stay alive
    // until it is freed.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba), width, height, 32,
                                                              width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return fail(error, std::string("out of memory for a picture: ") + SDL_GetError());
    std::string temporary = path + ".part";
    int saved = IMG_SavePNG(surface, temporary.c_str());
    SDL_FreeSurface(surface);
    if (saved != 0) {
        std::remove(temporary.c_str());
        return fail(error, "cannot write " + path + ": " + IMG_GetError());
    }
    std::error_code ec;
    // With an error_code, a failed rename is reported here instead of thrown.
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::remove(temporary.c_str());
        return fail(error, "cannot write " + path + ": " + ec.message());
    }
    return true;
}

bool saveRendererPng(SDL_Renderer* renderer, const std::string& path, std::string* error) {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    if (!readRendererPixels(renderer, w, h, rgba, error)) return false;
    return savePixelsPng(rgba.data(), w, h, path, error);
}

}  // namespace platform::sdl
