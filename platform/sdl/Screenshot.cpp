/*
 * Copies the renderer's current output into a surface, forces it opaque and encodes it as PNG
 * under a temporary name that is then renamed. Call it after drawing and before SDL_RenderPresent,
 * which leaves the back buffer undefined.
 */
#include "platform/sdl/Screenshot.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include <SDL_image.h>

namespace platform::sdl {

namespace {

// Returns false so that callers can report and leave in one statement; a null error drops the
// message.
bool fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

}  // namespace

bool saveRendererPng(SDL_Renderer* renderer, const std::string& path, std::string* error) {
    int w = 0, h = 0;
    if (!renderer || SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0)
        return fail(error, std::string("no frame to save: ") + SDL_GetError());
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return fail(error, std::string("out of memory for a screenshot: ") + SDL_GetError());
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, surface->pixels, surface->pitch) != 0) {
        SDL_FreeSurface(surface);
        return fail(error, std::string("cannot read the frame: ") + SDL_GetError());
    }
    // A translucent clear colour would otherwise make a see-through picture of an opaque screen.
    for (int y = 0; y < h; ++y) {
        // Rows are pitch bytes apart, which may exceed 4 * w; RGBA32 keeps alpha in byte 3 on
        // either endianness.
        auto* row = static_cast<Uint8*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
        for (int x = 0; x < w; ++x) row[4 * x + 3] = 255;
    }
    // Staying in the target's directory keeps the rename within one file system.
    std::string temporary = path + ".part";
    int saved = IMG_SavePNG(surface, temporary.c_str());
    SDL_FreeSurface(surface);
    if (saved != 0) {
        std::remove(temporary.c_str());
        return fail(error, "cannot write " + path + ": " + IMG_GetError());
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::remove(temporary.c_str());
        return fail(error, "cannot write " + path + ": " + ec.message());
    }
    return true;
}

}  // namespace platform::sdl
