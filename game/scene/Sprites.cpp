#include "game/scene/Sprites.h"

#include <cmath>

using engine::Clip;
using engine::Color;
using engine::Primitive;
using engine::ShapeLayer;
using engine::Sprite;
using engine::Vec2;

namespace {

ShapeLayer layer(Primitive p, Color c, Vec2 size = {1, 1}, Vec2 offset = {}, float param = 0.0f) {
    ShapeLayer l;
    l.primitive = p;
    l.color = c;
    l.size = size;
    l.offset = offset;
    l.param = param;
    return l;
}

ShapeLayer clipped(ShapeLayer l, Clip c) {
    l.clip = c;
    return l;
}

ShapeLayer polygon(std::vector<Vec2> pts, Color c) {
    ShapeLayer l;
    l.primitive = Primitive::Polygon;
    l.vertices = std::move(pts);
    l.color = c;
    return l;
}

ShapeLayer rotated(ShapeLayer l, float degrees) {
    l.rotation = degrees;
    return l;
}

Sprite sprite(const char* name, std::vector<ShapeLayer> layers, Vec2 bounds = {1, 1}) {
    return Sprite{name, std::move(layers), bounds};
}

// A loudspeaker: box and cone.
std::vector<ShapeLayer> speaker(Color c) {
    return {layer(Primitive::RoundRect, c, {0.22f, 0.3f}, {-0.22f, 0}, 0.03f),
            polygon({{-0.14f, -0.15f}, {0.08f, -0.34f}, {0.08f, 0.34f}, {-0.14f, 0.15f}}, c)};
}

// A pair of quavers.
std::vector<ShapeLayer> note(Color c) {
    return {layer(Primitive::Circle, c, {0.24f, 0.2f}, {-0.2f, -0.22f}),
            layer(Primitive::Circle, c, {0.24f, 0.2f}, {0.2f, -0.16f}),
            layer(Primitive::RoundRect, c, {0.06f, 0.52f}, {-0.1f, 0.03f}, 0.02f),
            layer(Primitive::RoundRect, c, {0.06f, 0.52f}, {0.3f, 0.09f}, 0.02f),
            rotated(layer(Primitive::RoundRect, c, {0.46f, 0.1f}, {0.1f, 0.3f}, 0.03f), 8.0f)};
}

}  // namespace

void registerGameSprites(engine::SpriteCatalogue& cat) {
    const Color W = Palette::white, B = Palette::black;

    // The ring and the centre.
    cat.add(sprite("Ring", {layer(Primitive::Ring, Palette::ring, {1, 1}, {}, 0.9f)}));
    cat.add(sprite("InnerDisc", {layer(Primitive::Circle, Palette::innerDisc)}));

    // The player: a white ball with a dark rim; face parts drawn on top.
    cat.add(sprite("PlayerBall", {layer(Primitive::Circle, Palette::ink), layer(Primitive::Circle, W, {0.84f, 0.84f})}));
    cat.add(sprite("Eye", {layer(Primitive::Circle, Palette::ink)}));
    {
        ShapeLayer mouth = layer(Primitive::Arc, Palette::ink, {1, 1}, {}, 0.7f);
        mouth.angleStart = 120.0f;
        mouth.angleEnd = 240.0f;
        cat.add(sprite("Mouth", {mouth}));
    }
    cat.add(sprite("Particle", {layer(Primitive::Circle, W)}));
    cat.add(sprite("Spark", {layer(Primitive::Star, W, {1, 1}, {}, 0.35f)}));

    // Obstacles. Objects face away from the centre, so their lower half (local -y) faces the ring: that
    // is the side a black obstacle can be struck on safely, drawn white.
    cat.add(sprite("WhiteCircle", {layer(Primitive::Circle, Palette::ink), layer(Primitive::Circle, W, {0.88f, 0.88f})}));
    cat.add(sprite("circleObstacle", {layer(Primitive::Circle, B),
                                      clipped(layer(Primitive::Circle, W, {0.8f, 0.8f}), Clip::LowerHalf)}));
    cat.add(sprite("RoundSquare", {layer(Primitive::RoundRect, B, {1, 1}, {}, 0.22f),
                                   clipped(layer(Primitive::RoundRect, W, {0.84f, 0.84f}, {}, 0.15f), Clip::LowerHalf)}));
    cat.add(sprite("RoundSquareAllBlack", {layer(Primitive::RoundRect, B, {1, 1}, {}, 0.22f)}));
    cat.add(sprite("RoundedTriangle", {layer(Primitive::RoundTriangle, Palette::ink, {1, 1}, {}, 0.14f),
                                       layer(Primitive::RoundTriangle, W, {0.82f, 0.82f}, {0, -0.03f}, 0.1f)}));
    cat.add(sprite("RoundedTriangle_allBlack", {layer(Primitive::RoundTriangle, B, {1, 1}, {}, 0.14f)}));
    // A tube is tall: black along its length, white at its inner (lower) end.
    cat.add(sprite("Tube", {layer(Primitive::Capsule, B, {1.08f, 3.8f}),
                            layer(Primitive::Capsule, W, {0.86f, 1.7f}, {0, -0.94f})},
                   {1.08f, 3.8f}));
    cat.add(sprite("tubeAllBlack", {layer(Primitive::Capsule, B, {1.08f, 3.8f})}, {1.08f, 3.8f}));
    cat.add(sprite("ExtraPointsMark", {layer(Primitive::Circle, Palette::gold), layer(Primitive::Circle, W, {0.55f, 0.55f})}));
    cat.add(sprite("PatternQuad", {layer(Primitive::RoundRect, W, {1, 1}, {}, 0.0f)}));
    cat.add(sprite("Spike", {polygon({{-0.22f, -0.5f}, {0.22f, -0.5f}, {0, 0.5f}}, W)}));
    cat.add(sprite("ShortBlast", {layer(Primitive::Ring, W, {1, 1}, {}, 0.82f)}));
    {
        ShapeLayer spikes = layer(Primitive::Star, Palette::warning, {1, 1}, {}, 0.8f);
        spikes.points = 24;
        cat.add(sprite("SpikedCenterLarge", {spikes}));
    }

    // Pickup and interface icons.
    cat.add(sprite("MegaJump", {layer(Primitive::Circle, Palette::accent),
                                polygon({{-0.3f, -0.02f}, {0, 0.32f}, {0.3f, -0.02f}}, W),
                                layer(Primitive::RoundRect, W, {0.18f, 0.34f}, {0, -0.14f}, 0.03f)}));
    cat.add(sprite("filledStar", {layer(Primitive::Star, Palette::gold, {1, 1}, {}, 0.45f)}));
    cat.add(sprite("emptyStar", {layer(Primitive::Star, W.withAlpha(0.35f), {1, 1}, {}, 0.45f)}));
    {
        auto on = speaker(W);
        on.push_back(layer(Primitive::Arc, W, {0.55f, 0.55f}, {0.12f, 0}, 0.78f));
        on.back().angleStart = 40.0f;
        on.back().angleEnd = 140.0f;
        cat.add(sprite("SoundIconOn", on));
        auto off = speaker(W);
        off.push_back(rotated(layer(Primitive::RoundRect, Palette::warning, {0.9f, 0.09f}, {}, 0.04f), 45.0f));
        cat.add(sprite("SoundIconOff", off));
        cat.add(sprite("MusicIconOn", note(W)));
        auto noteOff = note(W);
        noteOff.push_back(rotated(layer(Primitive::RoundRect, Palette::warning, {0.9f, 0.09f}, {}, 0.04f), 45.0f));
        cat.add(sprite("MusicIconOff", noteOff));
    }
    cat.add(sprite("leaderboardIcon_android", {layer(Primitive::RoundRect, W, {0.22f, 0.5f}, {-0.28f, -0.15f}, 0.04f),
                                               layer(Primitive::RoundRect, W, {0.22f, 0.8f}, {0, 0}, 0.04f),
                                               layer(Primitive::RoundRect, W, {0.22f, 0.36f}, {0.28f, -0.22f}, 0.04f)}));
    cat.add(sprite("achievementIcon_android", {layer(Primitive::Circle, W, {0.7f, 0.7f}, {0, 0.1f}),
                                               layer(Primitive::Star, Palette::gold, {0.5f, 0.5f}, {0, 0.1f}, 0.45f),
                                               polygon({{-0.2f, -0.2f}, {0.2f, -0.2f}, {0.32f, -0.48f}, {-0.32f, -0.48f}}, W)}));
    cat.add(sprite("heartIcon", {layer(Primitive::Circle, Palette::warning, {0.54f, 0.54f}, {-0.22f, 0.14f}),
                                 layer(Primitive::Circle, Palette::warning, {0.54f, 0.54f}, {0.22f, 0.14f}),
                                 polygon({{-0.47f, 0.06f}, {0.47f, 0.06f}, {0, -0.45f}}, Palette::warning)}));
}
