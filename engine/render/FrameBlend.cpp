/*
 * Produces an in-between frame by copying the newer frame and pulling its camera, sprites, texts
 * and panels back toward their state in the older one. Each call indexes the older frame's keyed
 * draws, then walks the copied items, finds each partner by key and blends the pair unless the
 * distance between them counts as a jump. Whatever is skipped simply keeps the copied state.
 * Transforms are split into rotation, scale and shear, blended part by part and rebuilt.
 */
#include "engine/render/FrameBlend.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// A 2D affine split into translation, rotation, the two axis scales and the shear between them:
// M = R(angle) * [sx shear; 0 sy].
struct Pose {
    // Angle is in radians. sx is never negative, so a mirrored matrix shows up as a negative sy.
    float tx, ty, angle, sx, sy, shear;
};

// The first column (a, b) gives sx as its length and the angle as its direction; the second
// column, turned back by that angle, gives shear and sy. A horizontal flip, a = -1 and d = 1,
// becomes a half turn with sx = 1 and sy = -1, which compose() turns back into the same matrix.
Pose decompose(const Affine2& m) {
    Pose p{m.tx, m.ty, 0.0f, 0.0f, 0.0f, 0.0f};
    p.sx = std::sqrt(m.a * m.a + m.b * m.b);
    // A collapsed x axis has no direction, and dividing by sx below would give NaN, so angle and
    // shear stay zero.
    if (p.sx <= 0.0f) {
        p.sy = std::sqrt(m.c * m.c + m.d * m.d);
        return p;
    }
    p.angle = std::atan2(m.b, m.a);
    const float cs = m.a / p.sx, sn = m.b / p.sx;
    p.shear = m.c * cs + m.d * sn;
    p.sy = -m.c * sn + m.d * cs;
    return p;
}

Affine2 compose(const Pose& p) {
    const float cs = std::cos(p.angle), sn = std::sin(p.angle);
    return {cs * p.sx, sn * p.sx, cs * p.shear - sn * p.sy, sn * p.shear + cs * p.sy, p.tx, p.ty};
}

// remainder() brings the difference into -180..180, so the turn takes the short way: from 350 to
// 10 the difference is 20, and t = 0.5 gives 360. The result is not wrapped back into one turn.
float blendAngleDegrees(float from, float to, float t) { return from + std::remainder(to - from, 360.0f) * t; }

// Farther than this in one tick is a jump (a copy placed anew, a restart), not motion.
bool jumped(Vec2 from, Vec2 to, float limit) { return (to - from).lengthSquared() > limit * limit; }

using KeyIndex = std::vector<std::pair<std::uint64_t, std::uint32_t>>;

// Items with key 0 are left out, since they have no identity to match across frames.
template <typename T>
void index(KeyIndex& keys, const std::vector<T>& items) {
    keys.clear();
    for (std::uint32_t i = 0; i < items.size(); ++i)
        if (items[i].key != 0) keys.emplace_back(items[i].key, i);
    std::sort(keys.begin(), keys.end());  // by key, then by place: a repeated key matches its first item
}

template <typename T>
const T* match(const KeyIndex& keys, const std::vector<T>& items, std::uint64_t key) {
    if (key == 0) return nullptr;
    // Index 0 is the lowest possible second member, so the search lands on the first entry of a
    // repeated key. The items passed must be the vector the index was built from, unchanged since.
    auto it = std::lower_bound(keys.begin(), keys.end(), std::pair<std::uint64_t, std::uint32_t>{key, 0});
    return it == keys.end() || it->first != key ? nullptr : &items[it->second];
}

}  // namespace

Affine2 blendAffine(const Affine2& from, const Affine2& to, float t) {
    Pose a = decompose(from), b = decompose(to);
    constexpr float kTurn = 2.0f * kPi;
    float turn = std::remainder(b.angle - a.angle, kTurn);
    Pose p{lerp(a.tx, b.tx, t), lerp(a.ty, b.ty, t), a.angle + turn * t, lerp(a.sx, b.sx, t), lerp(a.sy, b.sy, t),
           lerp(a.shear, b.shear, t)};
    return compose(p);
}

void FrameBlender::blend(const RenderFrame& from, const RenderFrame& to, float t, RenderFrame& out) {
    out.assign(to);  // refills out's buffers: nothing allocated from frame to frame
    t = clamp01(t);
    if (t >= 1.0f) return;
    // World distances are measured against the larger half view height: with sizes 5 and 6, a move
    // of more than 6 units in one tick is a jump. Zooming out therefore raises the limit.
    const float worldJump = std::max(from.camera.orthographicSize, to.camera.orthographicSize);
    constexpr float kScreenJump = 400.0f;  // pixels
    const auto limitFor = [&](std::size_t itemSpace) { return itemSpace == 0 ? worldJump : kScreenJump; };

    CameraView& cam = out.camera;
    // A camera cut keeps the newer view whole, so position, zoom and rotation never mix two shots.
    // The items below are still blended on their own.
    if (!jumped(from.camera.position, to.camera.position, worldJump)) {
        cam.position = from.camera.position + (to.camera.position - from.camera.position) * t;
        cam.orthographicSize = lerp(from.camera.orthographicSize, to.camera.orthographicSize, t);
        cam.rotation = blendAngleDegrees(from.camera.rotation, to.camera.rotation, t);
        cam.background = lerp(from.camera.background, to.camera.background, t);
    }

    index(sprites_, from.sprites);
    index(texts_, from.texts);
    index(panels_, from.panels);
    for (const DrawItem& item : out.items) {
        const float limit = limitFor(item.space == Space::World ? 0 : 1);
        switch (item.kind) {
        case DrawKind::Sprite: {
            SpriteDraw& d = out.sprites[item.index];
            const SpriteDraw* f = match(sprites_, from.sprites, d.key);
            // A changed image also rules out blending. The break leaves the draw as copied from
            // `to`.
            if (f == nullptr || f->sprite != d.sprite ||
                jumped({f->transform.tx, f->transform.ty}, {d.transform.tx, d.transform.ty}, limit))
                break;
            d.transform = blendAffine(f->transform, d.transform, t);
            d.tint = lerp(f->tint, d.tint, t);
            break;
        }
        case DrawKind::Text: {
            TextDraw& d = out.texts[item.index];
            const TextDraw* f = match(texts_, from.texts, d.key);
            if (f == nullptr || jumped(f->position, d.position, limit)) break;
            // Here d still holds the newer state, so each field is both the target and the place
            // the result goes. The wording, font and alignment stay those of the newer tick.
            d.position = f->position + (d.position - f->position) * t;
            d.rotation = blendAngleDegrees(f->rotation, d.rotation, t);
            d.height = lerp(f->height, d.height, t);
            d.color = lerp(f->color, d.color, t);
            break;
        }
        case DrawKind::Panel: {
            PanelDraw& d = out.panels[item.index];
            const PanelDraw* f = match(panels_, from.panels, d.key);
            if (f == nullptr || jumped({f->transform.tx, f->transform.ty}, {d.transform.tx, d.transform.ty}, limit))
                break;
            d.transform = blendAffine(f->transform, d.transform, t);
            d.size = f->size + (d.size - f->size) * t;
            d.color = lerp(f->color, d.color, t);
            break;
        }
        case DrawKind::Strip: break;
        }
    }
}

}  // namespace engine
