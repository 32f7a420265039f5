#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

// Procedural vector shapes. Every sprite is a stack of layers drawn back to front, each a primitive in the
// sprite's local units (a sprite of "size 1" spans [-0.5, 0.5] on both axes). The renderer tessellates the
// primitives at a detail chosen from their size on screen and feathers their edges by about a pixel.
enum class Primitive : std::uint8_t {
    Circle,         // ellipse filling size
    Ring,           // annulus: outer ellipse = size, inner = size * param (0..1)
    RoundRect,      // rectangle of size with corner radius param (local units)
    RoundTriangle,  // isosceles triangle pointing up (+y) inside size, corner radius param
    Capsule,        // stadium: the shorter axis of size is the diameter of the rounded ends
    Star,           // star with `points` tips; inner radius = param * outer radius
    Polygon,        // convex polygon given by `vertices` (counter-clockwise, local units)
    Arc,            // part of a ring: inner radius ratio param, from angleStart to angleEnd (degrees, 0 = up, clockwise)
    Glow,           // ellipse filling size, opaque at the centre and fading smoothly to nothing at its rim
    FadeRing,       // annulus like Ring, transparent at the inner ellipse and growing opaque toward the outer one
};

// Which part of a convex primitive to keep (the half-coloured obstacles show their dangerous side).
enum class Clip : std::uint8_t { None, LowerHalf, UpperHalf, LeftHalf, RightHalf };

struct ShapeLayer {
    Primitive primitive = Primitive::Circle;
    Vec2 offset{};        // centre of the layer in sprite units
    Vec2 size{1.0f, 1.0f};
    float rotation = 0.0f;  // degrees, counter-clockwise
    float param = 0.0f;
    int points = 5;
    float angleStart = 0.0f;
    float angleEnd = 360.0f;
    Clip clip = Clip::None;
    Color color = Color::white();
    std::vector<Vec2> vertices;  // Polygon only
};

struct Sprite {
    std::string name;
    std::vector<ShapeLayer> layers;
    Vec2 bounds{1.0f, 1.0f};  // full width and height of the drawn shape in sprite units
};

using SpriteId = std::int32_t;
constexpr SpriteId kNoSprite = -1;

// The sprite catalogue: sprites registered by name, looked up by id when drawing. Ids are stable for the
// life of the catalogue, so renderers may cache tessellations per id.
class SpriteCatalogue {
public:
    SpriteId add(Sprite sprite);
    SpriteId find(const std::string& name) const;  // kNoSprite when unknown
    const Sprite& get(SpriteId id) const { return sprites_[static_cast<std::size_t>(id)]; }
    bool valid(SpriteId id) const { return id >= 0 && static_cast<std::size_t>(id) < sprites_.size(); }
    std::size_t size() const { return sprites_.size(); }

private:
    std::vector<Sprite> sprites_;
};

}  // namespace engine
