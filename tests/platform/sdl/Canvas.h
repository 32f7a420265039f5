/*
 * Gives drawing tests a picture they can check pixel by pixel, with no window. A test fills the
 * public frame and catalogue, directly or through the add functions, then calls draw(), which
 * renders the frame and copies the result into a byte buffer. The sampling functions read that
 * buffer alone, so a change to the frame shows up after the next draw().
 */
#pragma once

#include <cstdint>
#include <vector>

#include <SDL.h>

#include "engine/render/RenderFrame.h"
#include "engine/render/Sprite.h"
#include "platform/sdl/Renderer.h"

namespace platform::sdl::testing {

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
};

// A software renderer drawing into memory, with a renderer of ours on it; pixels are read back after
// drawing. The default camera shows 10 world units across the height, so 20 pixels per unit at 200x200.
class Canvas {
public:
    explicit Canvas(int width = 200, int height = 200)
        : width(width), height(height),
          surface_(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32)),
          sdl_(SDL_CreateSoftwareRenderer(surface_)), renderer(std::make_unique<Renderer>(sdl_)) {
        frame.camera.orthographicSize = 5.0f;
        frame.camera.background = engine::Color::hex(0x102030);
    }
    ~Canvas() {
        // The renderer still refers to sdl_, and sdl_ draws into the surface, so they go in the
        // reverse of the order they were made in.
        renderer.reset();
        SDL_DestroyRenderer(sdl_);
        SDL_FreeSurface(surface_);
    }

    void draw() {
        frame.finish();
        renderer->draw(frame, catalogue);
        // Zeroing first means a failed read-back shows transparent black, not the picture of an
        // earlier draw.
        pixels_.assign(static_cast<std::size_t>(width * height * 4), 0);
        SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_RGBA32, pixels_.data(), width * 4);
    }
    // Needs a draw() before it and coordinates inside the canvas; row 0 is the top one.
    Rgba at(int x, int y) const {
        const std::uint8_t* p = &pixels_[static_cast<std::size_t>((y * width + x) * 4)];
        return {p[0], p[1], p[2], p[3]};
    }
    // The pixel under a world point.
    Rgba atWorld(engine::Vec2 world) const {
        // On the default canvas x = 1.8 is 36 pixels right of the centre, so column 136.
        engine::Vec2 px = frame.camera.worldToScreen(static_cast<float>(width), static_cast<float>(height)).apply(world);
        return at(static_cast<int>(px.x), static_cast<int>(px.y));
    }
    SDL_Renderer* sdl() const { return sdl_; }

    engine::SpriteId addSprite(const std::string& name, std::vector<engine::ShapeLayer> layers) {
        engine::Sprite s;
        s.name = name;
        s.layers = std::move(layers);
        return catalogue.add(std::move(s));
    }
    void addSpriteDraw(engine::SpriteId id, engine::Vec2 at, float scale, std::int32_t order = 0,
                       engine::Color tint = engine::Color::white()) {
        engine::SpriteDraw d;
        d.sprite = id;
        d.transform = engine::Affine2::trs(at, 0.0f, {scale, scale});
        d.tint = tint;
        frame.addSprite(d, order);
    }

    const int width, height;
    engine::RenderFrame frame;
    engine::SpriteCatalogue catalogue;

private:
    SDL_Surface* surface_;
    SDL_Renderer* sdl_;
    std::vector<std::uint8_t> pixels_;

public:
    // Declared after sdl_ because members are initialised in declaration order and this one is
    // built from sdl_.
    std::unique_ptr<Renderer> renderer;
};

// Compares the colour channels within the tolerance and ignores alpha. Floats are rounded to
// bytes, so 0.5 becomes 128.
inline bool near(Rgba a, engine::Color c, int tolerance = 3) {
    auto ch = [](float v) { return static_cast<int>(v * 255.0f + 0.5f); };
    return std::abs(a.r - ch(c.r)) <= tolerance && std::abs(a.g - ch(c.g)) <= tolerance &&
           std::abs(a.b - ch(c.b)) <= tolerance;
}

inline engine::ShapeLayer layer(engine::Primitive p, engine::Color color, engine::Vec2 size = {1.0f, 1.0f}) {
    engine::ShapeLayer l;
    l.primitive = p;
    l.color = color;
    l.size = size;
    return l;
}

}  // namespace platform::sdl::testing
