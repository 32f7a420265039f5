#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include <SDL.h>

#include "engine/render/RenderFrame.h"
#include "engine/render/Sprite.h"
#include "platform/sdl/FontLibrary.h"
#include "platform/sdl/Tessellator.h"
#include "platform/sdl/TextCache.h"

namespace platform::sdl {

// Draws RenderFrames on any SDL_Renderer (a window's, or a software renderer on a surface).
//
// Sprites are tessellated once per (sprite, layer, level of detail) and only transformed per draw; runs of
// untextured items (sprites, strips) go out as one SDL_RenderGeometry call, broken only where a text
// texture has to be drawn in between, so the draw order of the frame is kept exactly.
class Renderer {
public:
    explicit Renderer(SDL_Renderer* renderer);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Clears to the camera's background and draws every item of a finished frame, in its order, at the
    // renderer's output size. `catalogue` is the one the frame's sprite ids come from; sprites replaced in
    // it are noticed and tessellated again.
    void draw(const engine::RenderFrame& frame, const engine::SpriteCatalogue& catalogue);

    // What the last draw() did.
    struct Stats {
        std::uint32_t geometryCalls = 0;
        std::uint32_t vertices = 0;
        std::uint32_t indices = 0;
        std::uint32_t textDraws = 0;
        std::uint32_t spritesCulled = 0;
        std::uint32_t meshesBuilt = 0;  // tessellations made during the draw (cache misses)
    };
    const Stats& stats() const { return stats_; }

    // Motion blur: Auto draws it where a blurred frame is quick to draw (it is timed once, before play),
    // On always where render targets exist, Off never.
    enum class Blur { Auto, On, Off };
    void setBlur(Blur mode) { blurMode_ = mode; }

    TextCache& textCache() { return *text_; }
    FontLibrary& fonts() { return *fonts_; }
    SDL_Renderer* sdlRenderer() const { return renderer_; }

    // Benchmarks replay the exact calls of a draw without this class: while recording, every geometry
    // batch and text copy of draw() is kept (the text textures stay owned by the cache).
    struct TextCopy {
        SDL_Texture* texture = nullptr;
        SDL_FRect dst{};
        double angle = 0.0;
        SDL_FPoint centre{};
        Uint8 alpha = 255;
    };
    struct Command {
        std::vector<SDL_Vertex> vertices;  // empty for a text copy
        std::vector<int> indices;
        TextCopy text;
    };
    void setRecording(bool on) { recording_ = on; }
    const std::vector<Command>& recorded() const { return recorded_; }

    // The pixel height a text of this size is made at in the text cache.
    static int textCacheHeight(float heightPx);

private:
    struct SpriteCache {
        std::uint64_t fingerprint = 0;
        std::uint64_t checkedInFrame = 0;
        float extent = 0.0f;  // radius around the sprite origin that holds every layer
        std::vector<std::array<std::unique_ptr<LayerMesh>, kLodCount>> layers;
    };

    SpriteCache& cacheFor(engine::SpriteId id, const engine::Sprite& sprite);
    void drawSprite(const engine::SpriteDraw& draw, const engine::Affine2& view,
                    const engine::SpriteCatalogue& catalogue);
    void drawStrip(const engine::StripDraw& strip, const engine::Affine2& view);
    void drawText(const engine::TextDraw& text, const engine::Affine2& view);
    void drawPanel(const engine::PanelDraw& panel, const engine::Affine2& view);
    // Appends a mesh in sprite units through m, tinted; halfThicknessUnits limits the feather inset.
    void emitMesh(const LayerMesh& mesh, const engine::Affine2& m, engine::Color tint, float halfThicknessUnits);
    void applyClip(std::int32_t clip, const engine::RenderFrame& frame);
    void flush();
    // Motion blur: the world layer is drawn at half resolution into a texture of its own (false: not
    // possible, draw directly), which is laid several times along the camera's motion since the previous
    // frame into a second one, each copy weighted equally (a smear, not a row of sharp copies); that one
    // is scaled up onto the output.
    bool prepareBlurTextures(int w, int h);
    bool beginBlurredWorld(int w, int h);
    void endBlurredWorld(SDL_Texture* output, float weight, const engine::Affine2& view, int forceCopies = 0);
    void releaseBlurTextures();

    SDL_Renderer* renderer_;
    std::unique_ptr<FontLibrary> fonts_;
    std::unique_ptr<TextCache> text_;
    const engine::SpriteCatalogue* catalogue_ = nullptr;
    std::vector<SpriteCache> sprites_;
    struct PanelKey {
        float width, height, radius;
        int lod;
        bool operator<(const PanelKey& o) const {
            return std::tie(width, height, radius, lod) < std::tie(o.width, o.height, o.radius, o.lod);
        }
    };
    static constexpr std::size_t kMaxPanelMeshes = 512;
    std::map<PanelKey, LayerMesh> panels_;
    std::int32_t currentClip_ = -1;
    std::uint64_t frameNumber_ = 0;
    float width_ = 0.0f, height_ = 0.0f;

    struct StripPoint {
        engine::Vec2 p;
        float halfWidth;
        engine::Color color;
    };
    std::vector<StripPoint> stripPoints_;  // scratch, kept to avoid an allocation per strip
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    Stats stats_;
    static constexpr int kMaxBlurCopies = 12;
    static constexpr double kMaxBlurMilliseconds = 6.0;  // for a whole blurred frame of nothing but the blur
    SDL_Texture* worldTexture_ = nullptr;  // half the output's size
    SDL_Texture* smearTexture_ = nullptr;  // the same size
    int blurWidth_ = 0, blurHeight_ = 0;   // the output size it was made for
    Blur blurMode_ = Blur::Auto;
    bool blurUnavailable_ = false;         // render targets failed, or too slow: no blur, no more tries
    float clipScale_ = 1.0f;               // clip rectangles are in output pixels; the world texture is smaller
    engine::Affine2 previousView_{};       // the world view of the last frame drawn
    bool previousViewValid_ = false;
    bool recording_ = false;
    std::vector<Command> recorded_;
};

}  // namespace platform::sdl
