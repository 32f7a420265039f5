/*
 * Turns the look of character skins into vector sprites and adds them to the engine's catalogue. A
 * builder per part maps a style name to a list of shape layers in that part's own space, later
 * layers lying over earlier ones, and falls back to a plain shape for a style it doesn't know. The
 * right eye is derived from the left by reflection. The parts are registered as separate sprites
 * and also merged, scaled to their places on the ball, into one gallery sprite. That gallery
 * sprite doubles as the mark that a skin is done, so it has to be added last.
 */
#include "game/scene/SkinSprites.h"

#include <cmath>
#include <string>

#include "game/scene/ShapeLayers.h"
#include "game/scene/Sprites.h"
#include "game/services/CharacterSkin.h"

using engine::Clip;
using engine::Color;
using engine::Primitive;
using engine::ShapeLayer;
using engine::Sprite;
using engine::Vec2;
using shapes::clipped;
using shapes::layer;
using shapes::polygon;
using shapes::rotated;

namespace {

// Where the parts sit on the ball (as the player is built): the eyes, the face holding the mouth, and the
// outline's renderer size.
constexpr Vec2 kLeftEyeAt{-0.15f, 0.14f};
// Eye layers are built about their own origin and shrunk by this: a 1.9 wide "big" eye covers
// about 0.25 of the ball's width.
constexpr float kEyeScale = 0.13f;
constexpr Vec2 kFaceAt{0.0f, 0.02f};
constexpr float kFaceScale = 0.42f;
// Used as layer size, as the registered sprite's size and as the gallery scale, so a change here
// acts in all three places.
constexpr float kOutlineScale = 1.16f;
// A share of the ball's width: 0.84 leaves a rim of 0.08 on either side.
constexpr float kFill = 0.84f;  // the fill inside the dark rim

Color faded(Color c, float opacity) { return c.withAlpha(c.a * opacity); }

// Works in ball units, with the centre at the origin. Parts that belong behind the ball are pushed
// before the rim and fill, markings after them. "ears" and "flame" therefore appear in both
// halves, and an unknown style yields just rim and fill.
std::vector<ShapeLayer> body(const SkinLook::Part& p) {
    const Color rim = Palette::ink, fill = p.color, a = p.accent;
    std::vector<ShapeLayer> out;
    if (p.style == "ears") {
        // Round ears behind the ball, with their inner colour.
        for (float side : {-1.0f, 1.0f}) {
            out.push_back(layer(Primitive::Circle, rim, {0.36f, 0.36f}, {0.33f * side, 0.36f}));
            out.push_back(layer(Primitive::Circle, a, {0.26f, 0.26f}, {0.33f * side, 0.36f}));
        }
    }
    // The middle lick is upright and 0.44 tall; the outer two are 0.34 and turned 22 degrees in
    // opposite directions.
    if (p.style == "flame") {
        // Three licks of flame over the head.
        for (int i = -1; i <= 1; ++i)
            out.push_back(rotated(layer(Primitive::RoundTriangle, a, {0.22f, 0.34f + (i == 0 ? 0.1f : 0.0f)},
                                        {0.16f * static_cast<float>(i), 0.46f}, 0.04f),
                                  -22.0f * static_cast<float>(i)));
    }
    out.push_back(layer(Primitive::Circle, rim));
    out.push_back(layer(Primitive::Circle, fill, {kFill, kFill}));
    const float r = kFill / 2.0f;
    if (p.style == "belly" || p.style == "flame") {
        out.push_back(layer(Primitive::Circle, a, {0.5f, 0.4f}, {0.0f, -0.15f}));
    } else if (p.style == "stripes") {
        // Bands as wide as the ball is where they end, so they never leave it.
        for (float y : {-0.24f, 0.0f, 0.24f}) {
            // The band's width is the chord of the fill circle at this distance from the centre.
            // For y = 0.24 the edge is 0.29, and with r = 0.42 the width is about 0.61; the middle
            // band gets about 0.83.
            const float edge = std::fabs(y) + 0.05f;
            // The clamp keeps the root real should a band be placed beyond the fill's radius; the
            // present three all lie inside it.
            const float w = 2.0f * std::sqrt(std::max(0.0f, r * r - edge * edge));
            out.push_back(layer(Primitive::RoundRect, a, {w, 0.1f}, {0.0f, y - 0.02f}, 0.05f));
        }
    } else if (p.style == "star") {
        out.push_back(layer(Primitive::Star, a.withAlpha(0.5f), {0.3f, 0.3f}, {0.2f, -0.17f}, 0.45f));
        out.push_back(layer(Primitive::Star, a.withAlpha(0.35f), {0.16f, 0.16f}, {-0.22f, -0.2f}, 0.45f));
        out.push_back(layer(Primitive::Circle, a.withAlpha(0.6f), {0.05f, 0.05f}, {-0.05f, 0.32f}));
    } else if (p.style == "band") {
        out.push_back(layer(Primitive::Ring, a, {0.7f, 0.7f}, {}, 0.82f));
    } else if (p.style == "spots") {
        const Vec2 spots[] = {{-0.24f, -0.1f}, {0.22f, -0.2f}, {0.05f, -0.3f}, {0.27f, 0.12f}, {-0.2f, 0.26f}};
        for (Vec2 s : spots) out.push_back(layer(Primitive::Circle, a, {0.1f, 0.1f}, s));
    } else if (p.style == "cap") {
        // Same size as the fill, so the cap covers exactly its upper half and the dark rim stays
        // visible around it.
        out.push_back(clipped(layer(Primitive::Circle, a, {kFill, kFill}), Clip::UpperHalf));
        out.push_back(layer(Primitive::RoundRect, a, {0.05f, 0.16f}, {0.0f, 0.5f}, 0.02f));
        out.push_back(layer(Primitive::Circle, Palette::warning, {0.1f, 0.1f}, {0.0f, 0.58f}));
    } else if (p.style == "ears") {
        out.push_back(layer(Primitive::Circle, a.withAlpha(0.18f), {0.46f, 0.36f}, {0.0f, -0.16f}));
    }
    return out;
}

// Draws the left eye; the right one is reflected from it, so off-centre details such as the glint
// change sides there. Sizes above 1 are fine, since they are relative to the eye and not to the
// ball.
std::vector<ShapeLayer> eye(const SkinLook::Part& p) {
    const Color c = p.color, shine = p.accent;
    const ShapeLayer glint = layer(Primitive::Circle, shine, {0.38f, 0.38f}, {0.16f, 0.18f});
    if (p.style == "dot") return {layer(Primitive::Circle, c, {0.7f, 0.7f})};
    if (p.style == "big")
        return {layer(Primitive::Circle, Palette::ink, {1.9f, 1.9f}), layer(Primitive::Circle, shine, {1.6f, 1.6f}),
                layer(Primitive::Circle, c, {1.0f, 1.0f}, {0.1f, -0.1f}), glint};
    // The bar spans y from -0.08 to 0.12 and so hides the straight cut of the half circle at 0.
    if (p.style == "sleepy")
        return {clipped(layer(Primitive::Circle, c, {1.2f, 1.2f}), Clip::LowerHalf),
                layer(Primitive::RoundRect, c, {1.5f, 0.2f}, {0.0f, 0.02f}, 0.1f)};
    if (p.style == "star") return {layer(Primitive::Star, c, {1.7f, 1.7f}, {}, 0.45f)};
    if (p.style == "patch")
        return {rotated(layer(Primitive::Circle, c, {1.9f, 2.4f}, {-0.15f, -0.1f}), -30.0f),
                layer(Primitive::Circle, shine, {0.9f, 0.9f}), layer(Primitive::Circle, Palette::ink, {0.55f, 0.55f}),
                layer(Primitive::Circle, shine, {0.2f, 0.2f}, {0.1f, 0.12f})};
    if (p.style == "heart")
        return {layer(Primitive::Circle, c, {0.8f, 0.8f}, {-0.3f, 0.2f}), layer(Primitive::Circle, c, {0.8f, 0.8f}, {0.3f, 0.2f}),
                polygon({{-0.68f, 0.08f}, {0.0f, -0.75f}, {0.68f, 0.08f}, {0.0f, 0.3f}}, c)};
    if (p.style == "square")
        return {layer(Primitive::RoundRect, Palette::ink, {1.5f, 1.5f}, {}, 0.25f),
                layer(Primitive::RoundRect, c, {1.1f, 1.1f}, {}, 0.15f)};
    return {layer(Primitive::Circle, c), glint};  // "round"
}

// The part's opacity is folded into the colour once, so all layers of a style fade alike.
std::vector<ShapeLayer> outline(const SkinLook::Part& p) {
    const Color c = faded(p.color, p.opacity);
    const Vec2 full{kOutlineScale, kOutlineScale};
    if (p.style == "double")
        return {layer(Primitive::Ring, c, full, {}, 0.93f), layer(Primitive::Ring, c, {1.04f, 1.04f}, {}, 0.95f)};
    if (p.style == "glow") return {layer(Primitive::FadeRing, c, {1.3f, 1.3f}, {}, 0.72f)};
    if (p.style == "dashed") {
        std::vector<ShapeLayer> out;
        for (int i = 0; i < 12; ++i) {
            ShapeLayer arc = layer(Primitive::Arc, c, full, {}, 0.88f);
            // Twelve arcs of 20 degrees with gaps of 10: the first runs from 4 to 24, the last
            // from 334 to 354, so none crosses 360.
            arc.angleStart = 30.0f * static_cast<float>(i) + 4.0f;
            arc.angleEnd = arc.angleStart + 20.0f;
            out.push_back(arc);
        }
        return out;
    }
    return {layer(Primitive::Ring, c, full, {}, 0.88f)};  // "ring"
}

std::vector<ShapeLayer> mouth(const SkinLook::Part& p) {
    const Color c = p.color;
    // An arc centred on 180 degrees, the bottom of the circle; "fangs" reuses it beneath its
    // teeth.
    ShapeLayer smile = layer(Primitive::Arc, c, {1, 1}, {}, 0.7f);
    smile.angleStart = 120.0f;
    smile.angleEnd = 240.0f;
    if (p.style == "grin")
        return {clipped(layer(Primitive::Circle, c, {0.8f, 0.7f}, {0.0f, 0.05f}), Clip::LowerHalf),
                clipped(layer(Primitive::Circle, p.accent, {0.36f, 0.26f}, {0.0f, -0.22f}), Clip::LowerHalf)};
    // The triangles are turned by 180 degrees so that their tips point down.
    if (p.style == "fangs") {
        std::vector<ShapeLayer> out{smile};
        for (float x : {-0.18f, 0.18f})
            out.push_back(rotated(layer(Primitive::RoundTriangle, p.accent, {0.14f, 0.2f}, {x, -0.38f}, 0.02f), 180.0f));
        return out;
    }
    if (p.style == "o") return {layer(Primitive::Ring, c, {0.42f, 0.5f}, {0.0f, -0.12f}, 0.55f)};
    if (p.style == "beak")
        return {rotated(layer(Primitive::RoundTriangle, c, {0.46f, 0.4f}, {0.0f, -0.05f}, 0.06f), 180.0f)};
    if (p.style == "flat") return {layer(Primitive::Capsule, c, {0.6f, 0.12f}, {0.0f, -0.25f})};
    return {smile};  // "smile"
}

// The same layers seen in a mirror (the right eye).
std::vector<ShapeLayer> mirrored(std::vector<ShapeLayer> layers) {
    // Moving the offset and negating the rotation is enough for shapes that are symmetric about
    // their own vertical axis. Half clips, polygon vertices and arcs carry a side of their own and
    // are flipped separately; upper and lower clips stay as they are.
    for (ShapeLayer& l : layers) {
        l.offset.x = -l.offset.x;
        l.rotation = -l.rotation;
        if (l.clip == Clip::LeftHalf) l.clip = Clip::RightHalf;
        else if (l.clip == Clip::RightHalf) l.clip = Clip::LeftHalf;
        // Negating x reverses the winding: the heart's left, bottom, right, top becomes right,
        // bottom, left, top, which is clockwise until the order is turned round.
        for (Vec2& v : l.vertices) v.x = -v.x;
        std::vector<Vec2> reversed(l.vertices.rbegin(), l.vertices.rend());  // keep them counter-clockwise
        l.vertices = std::move(reversed);
        if (l.primitive == Primitive::Arc) {
            // Reflection swaps the ends as well, so start stays below end: 30 to 50 becomes 310 to
            // 330. Both values are computed before either field is overwritten.
            float start = 360.0f - l.angleEnd, end = 360.0f - l.angleStart;
            l.angleStart = start;
            l.angleEnd = end;
        }
    }
    return layers;
}

// Layers moved into a parent's space: scaled about the parent's origin by k, then put at `at`.
void place(std::vector<ShapeLayer>& into, std::vector<ShapeLayer> layers, Vec2 at, float k) {
    // Appends to what is already there, so the order of calls decides which part lies on top.
    // Rotations and arc angles need no change, because the scale is the same in both directions.
    for (ShapeLayer& l : layers) {
        l.offset = {at.x + l.offset.x * k, at.y + l.offset.y * k};
        l.size = {l.size.x * k, l.size.y * k};
        // For these two shapes param is a corner radius, a length that must shrink with the shape:
        // 0.25 on a square eye becomes 0.0325. For rings, arcs and stars it is a proportion and
        // stays.
        if (l.primitive == Primitive::RoundRect || l.primitive == Primitive::RoundTriangle) l.param *= k;
        for (Vec2& v : l.vertices) v = {at.x + v.x * k, at.y + v.y * k};
        into.push_back(std::move(l));
    }
}

}  // namespace

// Entries must not be null, as they are dereferenced unchecked.
void registerSkinSprites(engine::SpriteCatalogue& cat, const std::vector<std::shared_ptr<CharacterSkin>>& skins) {
    for (const auto& skin : skins) {
        // Makes repeated calls harmless: a skin already registered is skipped whole, which also
        // means that a later change to its look is not picked up.
        if (cat.find(skin->GallerySprite()) != engine::kNoSprite) continue;
        const SkinLook& look = skin->look;
        // Kept in variables because both eyes are needed again for the gallery; the sprites below
        // get copies.
        std::vector<ShapeLayer> left = eye(look.eyes), right = mirrored(left);
        cat.add(Sprite{skin->BodySprite(), body(look.body), {1.0f, 1.0f}});
        cat.add(Sprite{skin->LeftEyeSprite(), left, {1.0f, 1.0f}});
        cat.add(Sprite{skin->RightEyeSprite(), right, {1.0f, 1.0f}});
        cat.add(Sprite{skin->OutlineSprite(), outline(look.outline), {kOutlineScale, kOutlineScale}});
        cat.add(Sprite{skin->FaceSprite(), mouth(look.face), {1.0f, 1.0f}});

        // The whole character as the game draws it, for the gallery and the menu's skin button.
        std::vector<ShapeLayer> all;
        place(all, body(look.body), {}, 1.0f);
        place(all, left, kLeftEyeAt, kEyeScale);
        place(all, right, {-kLeftEyeAt.x, kLeftEyeAt.y}, kEyeScale);
        place(all, mouth(look.face), kFaceAt, kFaceScale);
        // The outline's layers already include the scale, so here the plain ring ends up 1.16 *
        // 1.16, about 1.35 across. Placed last, it lies over the other parts.
        place(all, outline(look.outline), {}, kOutlineScale);
        cat.add(Sprite{skin->GallerySprite(), std::move(all), {1.5f, 1.5f}});
    }
}
