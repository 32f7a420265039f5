/*
 * Builds the game's pictures from stacked shapes and adds them to the catalogue by name.
 * registerGameSprites is the entry point and calls registerPickupSprites part-way, so one call
 * adds both sets. Layers run back to front: where a rim is wanted, a dark shape comes first and a
 * smaller one over it leaves the edge. Sizes are full widths and heights, offsets start at the
 * sprite's centre, and the ball is 1 across. Arc angles run clockwise from the top in degrees (0
 * up, 90 right, 180 down), while rotated() turns counter-clockwise.
 */
#include "game/scene/Sprites.h"

#include "game/scene/ShapeLayers.h"

#include <cmath>

using engine::Clip;
using engine::Color;
using engine::Primitive;
using engine::ShapeLayer;
using engine::Sprite;
using engine::Vec2;

namespace {

using shapes::clipped;
using shapes::layer;
using shapes::polygon;
using shapes::rotated;

// Layers are taken by value and moved in, so a caller can pass a temporary or a named vector it
// keeps. Bounds default to the unit square; the tubes and the ball's power-up parts reach well
// past it and pass their full width and height.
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
    // The right note sits 0.06 higher than the left, head and stem alike. Over the 0.4 between the
    // stems that is a slope of about 8.5 degrees, which the beam's 8-degree turn follows; move one
    // note and the beam needs a new angle.
    return {layer(Primitive::Circle, c, {0.24f, 0.2f}, {-0.2f, -0.22f}),
            layer(Primitive::Circle, c, {0.24f, 0.2f}, {0.2f, -0.16f}),
            layer(Primitive::RoundRect, c, {0.06f, 0.52f}, {-0.1f, 0.03f}, 0.02f),
            layer(Primitive::RoundRect, c, {0.06f, 0.52f}, {0.3f, 0.09f}, 0.02f),
            rotated(layer(Primitive::RoundRect, c, {0.46f, 0.1f}, {0.1f, 0.3f}, 0.03f), 8.0f)};
}

}  // namespace

void registerPickupSprites(engine::SpriteCatalogue& cat);

void registerGameSprites(engine::SpriteCatalogue& cat) {
    const Color W = Palette::white, B = Palette::black;

    // The ring and the centre.
    cat.add(sprite("Ring", {layer(Primitive::Ring, Palette::ring, {1, 1}, {}, 0.9f)}));
    cat.add(sprite("InnerDisc", {layer(Primitive::Circle, Palette::innerDisc)}));

    // The player: a white ball with a dark rim; face parts drawn on top.
    cat.add(sprite("PlayerBall", {layer(Primitive::Circle, Palette::ink), layer(Primitive::Circle, W, {0.84f, 0.84f})}));
    cat.add(sprite("Eye", {layer(Primitive::Circle, Palette::ink)}));
    {
        // Centred on 180, the arc is the bottom of a circle: a smile. The inner value is a share
        // of the outer radius, so the band runs from 0.35 to 0.5 units from the centre.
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
    cat.add(sprite("WhiteRoundRect", {layer(Primitive::RoundRect, W, {1, 1}, {}, 0.2f)}));
    cat.add(sprite("RoundSquareAllBlack", {layer(Primitive::RoundRect, B, {1, 1}, {}, 0.22f)}));
    cat.add(sprite("RoundedTriangle", {layer(Primitive::RoundTriangle, Palette::ink, {1, 1}, {}, 0.14f),
                                       layer(Primitive::RoundTriangle, W, {0.82f, 0.82f}, {0, -0.03f}, 0.1f)}));
    cat.add(sprite("RoundedTriangle_allBlack", {layer(Primitive::RoundTriangle, B, {1, 1}, {}, 0.14f)}));
    // A tube is tall: black along its length, white at its inner (lower) end.
    cat.add(sprite("Tube", {layer(Primitive::Capsule, B, {1.08f, 3.8f}),
                            layer(Primitive::Capsule, W, {0.86f, 1.7f}, {0, -0.94f})},
                   {1.08f, 3.8f}));
    // Keeps the outline and bounds of Tube. There the white capsule is 0.11 narrower on each side,
    // and its lower end, at -0.94 - 0.85 = -1.79, also stops 0.11 short of the black end at -1.9.
    cat.add(sprite("tubeAllBlack", {layer(Primitive::Capsule, B, {1.08f, 3.8f})}, {1.08f, 3.8f}));
    cat.add(sprite("ExtraPointsMark", {layer(Primitive::Circle, Palette::gold), layer(Primitive::Circle, W, {0.55f, 0.55f})}));
    {
        // The invincibility backdrop: a faint wash crossed by diagonal stripes (the quad is scaled up to
        // cover the whole play field, so the stripes are thin in sprite units).
        std::vector<ShapeLayer> pattern{layer(Primitive::RoundRect, W.withAlpha(0.35f), {1, 1}, {}, 0.0f)};
        // Stripes are 0.0075 wide and 0.015 apart, so paint and gap are equal. The offset (c, -c)
        // * 0.7071 moves a stripe by exactly c across its own 45-degree direction. At i = 47, c is
        // 0.705, which brings the last stripe to the corner, 0.7071 from the centre; a smaller
        // spacing needs a higher limit than 47.
        for (int i = -47; i <= 47; ++i) {
            float c = 0.015f * static_cast<float>(i);
            pattern.push_back(rotated(layer(Primitive::RoundRect, W, {1.45f, 0.0075f}, {c * 0.7071f, -c * 0.7071f}, 0.0f), 45.0f));
        }
        cat.add(sprite("PatternQuad", std::move(pattern)));
    }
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
    // The bars differ in height and centre but share one baseline: -0.15 - 0.25, 0 - 0.4 and -0.22
    // - 0.18 all give -0.4. Change a height and its centre must shift by half as much.
    cat.add(sprite("leaderboardIcon_android", {layer(Primitive::RoundRect, W, {0.22f, 0.5f}, {-0.28f, -0.15f}, 0.04f),
                                               layer(Primitive::RoundRect, W, {0.22f, 0.8f}, {0, 0}, 0.04f),
                                               layer(Primitive::RoundRect, W, {0.22f, 0.36f}, {0.28f, -0.22f}, 0.04f)}));
    cat.add(sprite("achievementIcon_android", {layer(Primitive::Circle, W, {0.7f, 0.7f}, {0, 0.1f}),
                                               layer(Primitive::Star, Palette::gold, {0.5f, 0.5f}, {0, 0.1f}, 0.45f),
                                               polygon({{-0.2f, -0.2f}, {0.2f, -0.2f}, {0.32f, -0.48f}, {-0.32f, -0.48f}}, W)}));
    registerPickupSprites(cat);
    cat.add(sprite("heartIcon", {layer(Primitive::Circle, Palette::warning, {0.54f, 0.54f}, {-0.22f, 0.14f}),
                                 layer(Primitive::Circle, Palette::warning, {0.54f, 0.54f}, {0.22f, 0.14f}),
                                 polygon({{-0.47f, 0.06f}, {0.47f, 0.06f}, {0, -0.45f}}, Palette::warning)}));
}

namespace {
ShapeLayer arc(Color c, float size, float inner, float from, float to) {
    ShapeLayer l = layer(Primitive::Arc, c, {size, size}, {}, inner);
    l.angleStart = from;
    l.angleEnd = to;
    return l;
}
// Stars stacked into one picture need the same point count, or their tips no longer line up.
ShapeLayer star(Color c, float size, float inner, int points) {
    ShapeLayer l = layer(Primitive::Star, c, {size, size}, {}, inner);
    l.points = points;
    return l;
}
}  // namespace

// The seven pickup icons (coloured discs with a white or dark symbol, readable at a glance while they pulse
// and spin), the coin, the combo square, the black hole's field, the explosion light, and the parts the
// power-ups add to the ball.
void registerPickupSprites(engine::SpriteCatalogue& cat) {
    const Color W = Palette::white, ink = Palette::ink;
    const Color red = Color::hex(0xff4d5e), green = Color::hex(0x4cd964), purple = Color::hex(0x8f7bff);
    const Color orange = Color::hex(0xff8a3d), steel = Color::hex(0xc9cbe0);
    const ShapeLayer rim = layer(Primitive::Circle, ink);

    // The arc's band lies between 0.29 * 0.42 = 0.122 and 0.29 from the centre, which makes it
    // 0.168 wide around 0.206. The white legs reuse those two numbers to carry on from its ends,
    // and the steel tips overlap the legs by 0.01. A new arc size means new numbers for all four
    // bars.
    cat.add(sprite("Magnet", {rim, layer(Primitive::Circle, red, {0.9f, 0.9f}),
                              arc(W, 0.58f, 0.42f, 90.0f, 270.0f),
                              layer(Primitive::RoundRect, W, {0.168f, 0.2f}, {-0.206f, 0.08f}, 0.01f),
                              layer(Primitive::RoundRect, W, {0.168f, 0.2f}, {0.206f, 0.08f}, 0.01f),
                              layer(Primitive::RoundRect, steel, {0.168f, 0.1f}, {-0.206f, 0.22f}, 0.02f),
                              layer(Primitive::RoundRect, steel, {0.168f, 0.1f}, {0.206f, 0.22f}, 0.02f)}));
    cat.add(sprite("Plus", {rim, layer(Primitive::Circle, green, {0.9f, 0.9f}),
                            layer(Primitive::RoundRect, W, {0.52f, 0.17f}, {}, 0.05f),
                            layer(Primitive::RoundRect, W, {0.17f, 0.52f}, {}, 0.05f)}));
    // The second triangle is the first turned half round the centre, each point negated; they
    // overlap between y = -0.05 and 0.05, which joins the bolt.
    cat.add(sprite("Thunderbolt", {rim, layer(Primitive::Circle, Palette::gold, {0.9f, 0.9f}),
                                   polygon({{0.14f, 0.4f}, {-0.18f, -0.05f}, {0.06f, -0.05f}}, ink),
                                   polygon({{0.18f, 0.05f}, {-0.06f, 0.05f}, {-0.14f, -0.4f}}, ink)}));
    cat.add(sprite("Star", {star(ink, 1.06f, 0.47f, 5), star(Palette::gold, 0.86f, 0.45f, 5),
                            layer(Primitive::Circle, W.withAlpha(0.85f), {0.16f, 0.16f}, {0.0f, 0.02f})}));
    cat.add(sprite("Explode", {star(ink, 1.06f, 0.62f, 12), star(orange, 0.94f, 0.6f, 12),
                               star(Palette::gold, 0.6f, 0.55f, 12), layer(Primitive::Circle, W, {0.26f, 0.26f})}));
    // The three arcs shrink as they go round and overlap by 30 degrees, at 120 to 150 and 240 to
    // 270, so they read as one spiral.
    cat.add(sprite("BlackHole", {rim, layer(Primitive::Circle, purple, {0.9f, 0.9f}),
                                 arc(ink, 0.8f, 0.8f, 0.0f, 150.0f), arc(ink, 0.66f, 0.76f, 120.0f, 270.0f),
                                 arc(ink, 0.54f, 0.72f, 240.0f, 360.0f),
                                 layer(Primitive::Circle, Palette::black, {0.36f, 0.36f})}));

    cat.add(sprite("Coin", {layer(Primitive::Circle, ink), layer(Primitive::Circle, Palette::gold, {0.88f, 0.88f}),
                            layer(Primitive::Ring, Color::hex(0xd9a514), {0.7f, 0.7f}, {}, 0.84f),
                            layer(Primitive::RoundRect, Color::hex(0xd9a514), {0.12f, 0.38f}, {}, 0.05f)}));
    cat.add(sprite("ComboSquare", {layer(Primitive::RoundRect, W, {1, 1}, {}, 0.16f),
                                   layer(Primitive::RoundRect, ink, {0.72f, 0.72f}, {}, 0.1f)}));
    // Soft light, brightest at the centre.
    cat.add(sprite("RadialGradient", {layer(Primitive::Glow, W.withAlpha(0.5f))}));
    {
        // The hole itself: a dark core inside swirling arms; its field's reach as a faint rim.
        std::vector<ShapeLayer> hole{layer(Primitive::Ring, purple.withAlpha(0.35f), {1, 1}, {}, 0.985f)};
        // The translucent discs stack: with ordinary blending the black covers 35% in the outer
        // band, about 58% inside the 0.22 disc and 73% inside the 0.15 one, so the hole darkens in
        // steps.
        for (float s : {0.3f, 0.22f, 0.15f}) hole.push_back(layer(Primitive::Circle, Palette::black.withAlpha(0.35f), {s, s}));
        hole.push_back(arc(purple.withAlpha(0.8f), 0.26f, 0.8f, 0.0f, 140.0f));
        hole.push_back(arc(purple.withAlpha(0.6f), 0.2f, 0.75f, 120.0f, 260.0f));
        hole.push_back(arc(purple.withAlpha(0.5f), 0.14f, 0.7f, 240.0f, 360.0f));
        hole.push_back(layer(Primitive::Circle, Palette::black, {0.08f, 0.08f}));
        cat.add(sprite("BlackHoleField", std::move(hole)));
    }
    // The disc's 0.975 equals the ring's inner edge, so the two translucent reds meet without
    // overlapping.
    cat.add(sprite("MagnetField", {layer(Primitive::Ring, red.withAlpha(0.45f), {1, 1}, {}, 0.975f),
                                   layer(Primitive::Circle, red.withAlpha(0.06f), {0.975f, 0.975f})}));

    // The ball's power-up parts (drawn around the ball, which is one unit across).
    cat.add(sprite("PlayerOutline", {layer(Primitive::Ring, W.withAlpha(0.45f), {1.16f, 1.16f}, {}, 0.88f)}, {1.16f, 1.16f}));
    // The tips reach 0.75 from the centre, against the ball's 0.5. The outline below has the same
    // ten points and a radius 0.07 larger, which leaves a dark edge when it lies behind.
    cat.add(sprite("PlayerSpikes", {star(W, 1.5f, 0.62f, 10)}, {1.5f, 1.5f}));
    cat.add(sprite("PlayerSpikesOutline", {star(ink, 1.64f, 0.6f, 10)}, {1.64f, 1.64f}));
    // Bounds are twice the farthest reach from the centre: hands go to 0.58 + 0.13 = 0.71, giving
    // 1.42, and feet to 0.56 + 0.1 = 0.66, giving 1.32. Moving a limb outward means widening them.
    cat.add(sprite("HandsAndFeet", {layer(Primitive::Circle, ink, {0.26f, 0.26f}, {-0.58f, 0.04f}),
                                    layer(Primitive::Circle, ink, {0.26f, 0.26f}, {0.58f, 0.04f}),
                                    layer(Primitive::Capsule, ink, {0.3f, 0.2f}, {-0.24f, -0.56f}),
                                    layer(Primitive::Capsule, ink, {0.3f, 0.2f}, {0.24f, -0.56f})},
                   {1.42f, 1.32f}));
    // The second arc is the first plus 180 degrees, so the gaps, 110 to 180 and 290 to 360, are
    // equal and the figure looks the same after half a turn.
    cat.add(sprite("OutlineSpinner", {arc(Palette::gold, 1.42f, 0.86f, 0.0f, 110.0f),
                                      arc(Palette::gold, 1.42f, 0.86f, 180.0f, 290.0f)},
                   {1.42f, 1.42f}));
}
