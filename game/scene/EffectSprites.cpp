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
    {
        // A wide soft light: many faint discs, densest at the centre, so that the steps between them stay
        // below what the eye picks out on a dark background.
        std::vector<ShapeLayer> glow;
        constexpr int kSteps = 32;
        for (int i = 0; i < kSteps; ++i) {
            float s = 1.0f - static_cast<float>(i) / kSteps;
            glow.push_back(layer(Primitive::Circle, W.withAlpha(0.022f), {s, s}));
        }
        cat.add(Sprite{"LightGradient", std::move(glow), {1, 1}});
    }
    {
        // Dark edges: rings that all reach past the corners, each opening a little less, so the darkness
        // deepens toward the edges of whatever rectangle the sprite is stretched over.
        std::vector<ShapeLayer> edges;
        constexpr int kSteps = 48;
        for (int i = 0; i < kSteps; ++i) {
            float inner = 1.3f - 0.0107f * static_cast<float>(i);
            edges.push_back(layer(Primitive::Ring, Palette::black.withAlpha(0.02f), {1.6f, 1.6f}, {}, inner / 1.6f));
        }
        cat.add(Sprite{"Vignette", std::move(edges), {1, 1}});
    }
    cat.add(Sprite{"Hand", {layer(Primitive::Circle, ink), layer(Primitive::Circle, W, {0.55f, 0.55f}, {-0.06f, 0.08f})}, {1, 1}});
    cat.add(Sprite{"Foot", {layer(Primitive::Capsule, ink, {1.0f, 0.62f})}, {1.0f, 0.62f}});
    cat.add(Sprite{"Pupil", {layer(Primitive::Circle, ink), layer(Primitive::Circle, W, {0.38f, 0.38f}, {0.16f, 0.18f})}, {1, 1}});
    cat.add(Sprite{"MenuRing", {layer(Primitive::Ring, W, {1, 1}, {}, 0.8f)}, {1, 1}});
    cat.add(Sprite{"MenuSquare", {layer(Primitive::RoundRect, W, {1, 1}, {}, 0.2f)}, {1, 1}});
    cat.add(Sprite{"MenuTriangle", {layer(Primitive::RoundTriangle, W, {1, 1}, {}, 0.12f)}, {1, 1}});
}
