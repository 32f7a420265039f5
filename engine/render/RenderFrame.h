#pragma once

#include <cmath>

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
    float motionBlur = 0.0f;  // weight of the previous frames in the world layer (0: none)
    float rotation = 0.0f;    // the camera's world rotation, degrees counter-clockwise: the world turns the other way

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
        if (rotation == 0.0f) return {sx, 0.0f, 0.0f, -sy, widthPx * 0.5f - position.x * sx, heightPx * 0.5f + position.y * sy};
        // View coordinates are the world turned by -rotation about the camera's position.
        const float r = rotation * kDegToRad, cs = std::cos(r), sn = std::sin(r);
        const float a = sx * cs, b = sy * sn, c = sx * sn, d = -sy * cs;
        return {a, b, c, d, widthPx * 0.5f - (a * position.x + c * position.y), heightPx * 0.5f - (b * position.x + d * position.y)};
    }
};

struct SpriteDraw {
    SpriteId sprite = kNoSprite;
    Affine2 transform{};  // sprite units -> world (or screen) units
    Color tint = Color::white();
    std::uint64_t key = 0;  // the same thing in the next tick's frame has the same key (0: unmatched)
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
    std::string font;  // preferred font family (empty: chosen by the text's script)
    std::uint64_t key = 0;  // as SpriteDraw::key
};

// A flat rectangle with rounded corners (interface panels). Drawn with feathered edges like sprites.
struct PanelDraw {
    Affine2 transform{};  // panel units (origin at its centre) -> world (or screen) units
    Vec2 size{1.0f, 1.0f};
    float cornerRadius = 0.0f;
    Color color = Color::white();
    std::uint64_t key = 0;  // as SpriteDraw::key
};

// An axis-aligned clipping rectangle in pixels (origin top-left); items outside it are cut away.
struct ClipRect {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

enum class DrawKind : std::uint8_t { Sprite, Strip, Text, Panel };

struct DrawItem {
    DrawKind kind = DrawKind::Sprite;
    Space space = Space::World;
    std::int32_t sortingOrder = 0;  // lower draws first
    std::uint32_t sequence = 0;     // ties keep scene order
    std::uint32_t index = 0;        // into the array of its kind
    std::int32_t clip = -1;         // into clips, -1 for none
};

struct RenderFrame {
    CameraView camera;
    std::vector<SpriteDraw> sprites;
    std::vector<StripDraw> strips;
    std::vector<TextDraw> texts;
    std::vector<PanelDraw> panels;
    std::vector<ClipRect> clips;
    std::vector<DrawItem> items;  // sorted by (space, sortingOrder, sequence) by finish()
    // The clip stamped on items added from now on (-1: none); the interface sets it around scroll views.
    std::int32_t activeClip = -1;

    // Empties the frame for the next one. The strips and texts drawn are kept aside with their buffers, so
    // that a frame like the last one fills them again without allocating.
    void clear();
    void addSprite(const SpriteDraw& s, std::int32_t order, Space space = Space::World);
    void addStrip(StripDraw s, std::int32_t order, Space space = Space::World);
    void addText(TextDraw t, std::int32_t order, Space space = Space::World);
    // A new, empty strip (or text) to fill in place, reusing the buffers of one from an earlier frame.
    StripDraw& newStrip(std::int32_t order, Space space = Space::World);
    TextDraw& newText(std::int32_t order, Space space = Space::World);
    void addPanel(const PanelDraw& p, std::int32_t order, Space space = Space::World);
    // Adds a clip rectangle and returns its index for activeClip.
    std::int32_t addClip(ClipRect r);
    // Sorts the items: world first, then screen; within a space by sorting order, ties in added order.
    void finish();
    // Becomes a copy of another frame, refilling this one's buffers (a frame kept from frame to frame).
    void assign(const RenderFrame& other);

private:
    StripDraw& reusedStrip();
    TextDraw& reusedText();

    std::vector<StripDraw> spareStrips_;
    std::vector<TextDraw> spareTexts_;
};

}  // namespace engine
