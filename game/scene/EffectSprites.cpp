#include "game/scene/EffectsScene.h"

#include "game/scene/ShapeLayers.h"
#include "game/scene/Sprites.h"

using engine::Color;
using engine::Primitive;
using engine::ShapeLayer;
using engine::Sprite;
using shapes::layer;

// The background light, the vignette, the character's limbs and the menu's drifting shapes.
void registerEffectSprites(engine::SpriteCatalogue& cat) {
    const Color W = Palette::white, ink = Palette::ink;
    // A wide soft light, brightest at the centre.
    cat.add(Sprite{"LightGradient", {layer(Primitive::Glow, W.withAlpha(0.6f))}, {1, 1}});
    // Dark edges: clear in the middle, darkening toward the edges and most in the corners of whatever
    // rectangle the sprite is stretched over (its outer edge lies past them). The clear middle is left
    // undrawn, which keeps the cost of the overlay to the edges.
    cat.add(Sprite{"Vignette", {layer(Primitive::FadeRing, Palette::black, {1.5f, 1.5f}, {}, 0.85f / 1.5f)}, {1, 1}});
    cat.add(Sprite{"Hand", {layer(Primitive::Circle, ink), layer(Primitive::Circle, W.withAlpha(0.18f), {0.42f, 0.42f}, {-0.14f, 0.16f})}, {1, 1}});
    cat.add(Sprite{"Foot", {layer(Primitive::Capsule, ink, {1.0f, 0.62f})}, {1.0f, 0.62f}});
    cat.add(Sprite{"Pupil", {layer(Primitive::Circle, ink), layer(Primitive::Circle, W, {0.38f, 0.38f}, {0.16f, 0.18f})}, {1, 1}});
    cat.add(Sprite{"MenuRing", {layer(Primitive::Ring, W, {1, 1}, {}, 0.8f)}, {1, 1}});
    cat.add(Sprite{"MenuSquare", {layer(Primitive::RoundRect, W, {1, 1}, {}, 0.2f)}, {1, 1}});
    cat.add(Sprite{"MenuTriangle", {layer(Primitive::RoundTriangle, W, {1, 1}, {}, 0.12f)}, {1, 1}});
}
