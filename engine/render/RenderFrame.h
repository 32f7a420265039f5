#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Sprite.h"

namespace engine {

// What one frame shows, flattened from the scene after Engine::step. Renderers draw it without looking at
// the scene. World items use world units (y up); screen items use pixels (origin top-left, y down).
enum class Space : std::uint8_t { World, Screen };

struct CameraView {
    Vec2 position{};
    float orthographicSize = 5.0f;  // half of the view's height in world units
    float minHalfWidth = 0.0f;      // narrow screens widen the view so this much stays visible across
    Color background = Color::black();

    // Half extents of the visible world for a screen of the given aspect (width / height).
    Vec2 halfExtents(float aspect) const {
        float halfH = orthographicSize;
        float halfW = halfH * aspect;
        if (halfW < minHalfWidth && aspect > 0.0f) {
            halfW = minHalfWidth;
            halfH = halfW / aspect;
        }
        return {halfW, halfH};
    }
    // World -> pixel transform for a screen of the given size.
    Affine2 worldToScreen(float widthPx, float heightPx) const {
        Vec2 half = halfExtents(heightPx > 0 ? widthPx / heightPx : 1.0f);
        float sx = widthPx * 0.5f / half.x, sy = heightPx * 0.5f / half.y;
        return {sx, 0.0f, 0.0f, -sy, widthPx * 0.5f - position.x * sx, heightPx * 0.5f + position.y * sy};
    }
};

struct SpriteDraw {
    SpriteId sprite = kNoSprite;
    Affine2 transform{};  // sprite units -> world (or screen) units
    Color tint = Color::white();
};

// A strip along points, with a width and colour at every point (trails, lines, dotted circles).
struct StripDraw {
    std::vector<Vec2> points;
    std::vector<float> widths;  // one per point
    std::vector<Color> colors;  // one per point
    bool closed = false;
};

enum class TextAlign : std::uint8_t { Left, Center, Right };

struct TextDraw {
    std::string text;  // UTF-8
    Vec2 position{};   // anchor point (see align), vertical centre of the line
    float height = 1.0f;  // line height in world units (or pixels for screen items)
    Color color = Color::white();
    TextAlign align = TextAlign::Center;
    float rotation = 0.0f;  // degrees
    bool bold = false;
};

enum class DrawKind : std::uint8_t { Sprite, Strip, Text };

struct DrawItem {
    DrawKind kind = DrawKind::Sprite;
    Space space = Space::World;
    std::int32_t sortingOrder = 0;  // lower draws first
    std::uint32_t sequence = 0;     // ties keep scene order
    std::uint32_t index = 0;        // into the array of its kind
};

struct RenderFrame {
    CameraView camera;
    std::vector<SpriteDraw> sprites;
    std::vector<StripDraw> strips;
    std::vector<TextDraw> texts;
    std::vector<DrawItem> items;  // sorted by (space, sortingOrder, sequence) by finish()

    void clear() {
        sprites.clear();
        strips.clear();
        texts.clear();
        items.clear();
    }
    void addSprite(const SpriteDraw& s, std::int32_t order, Space space = Space::World);
    void addStrip(StripDraw s, std::int32_t order, Space space = Space::World);
    void addText(TextDraw t, std::int32_t order, Space space = Space::World);
    // Sorts the items: world first, then screen; within a space by sorting order, ties in added order.
    void finish();
};

}  // namespace engine
