// Tessellation of sprite layers.
//
// Every primitive becomes closed outlines (counter-clockwise around the filled side) plus fill triangles
// that reuse the outline's vertices. Each outline vertex is emitted twice: once on the solid side and once
// on a transparent fringe, both along the vertex's outward miter. The renderer moves them half a pixel
// inwards and outwards after transforming the sprite, which gives a one-pixel alpha ramp across every edge
// (edges look anti-aliased without multisampling) while the shape keeps its true size.
//
// Shapes are built with positive sizes in the primitive's own frame; a negative size mirrors the finished
// mesh (positions and miters alike, so miters stay outward) and the layer rotation and offset place it in
// sprite units last. Half clipping cuts in the primitive's frame through its centre: a convex (or star)
// outline is clipped by the half plane, a ring or arc keeps the part of its angle range inside the half.
#include "platform/sdl/Tessellator.h"

#include <algorithm>
#include <cmath>

namespace platform::sdl {

namespace {

using engine::Clip;
using engine::Primitive;
using engine::Vec2;
using Loop = std::vector<Vec2>;

constexpr int kSegments[kLodCount] = {6, 8, 12, 16, 24, 32, 48, 64, 96, 128, 192, 256, 384, 512};
constexpr float kTwoPi = 2.0f * engine::kPi;

Vec2 rightNormal(Vec2 d) { return Vec2{d.y, -d.x}.normalized(); }

float signedArea(const Loop& loop) {
    float area = 0.0f;
    for (std::size_t i = 0; i < loop.size(); ++i) area += cross(loop[i], loop[(i + 1) % loop.size()]);
    return area * 0.5f;
}

// Drops repeated points (rounded corners that meet, degenerate input): they have no edge direction. Points
// that only rounding tells apart count as one: where the arcs of a capsule meet they lie a few millionths
// apart, and the edge between them would turn the fringe's miters inwards into a visible sliver.
void dropDuplicates(Loop& loop) {
    float extent = 0.0f;
    for (Vec2 p : loop) extent = std::max({extent, std::abs(p.x), std::abs(p.y)});
    const float eps = std::max(1e-6f, extent * 1e-5f);
    Loop out;
    out.reserve(loop.size());
    for (Vec2 p : loop)
        if (out.empty() || (p - out.back()).lengthSquared() > eps * eps) out.push_back(p);
    while (out.size() > 1 && (out.front() - out.back()).lengthSquared() <= eps * eps) out.pop_back();
    loop = std::move(out);
}

void makeCounterClockwise(Loop& loop) {
    if (signedArea(loop) < 0.0f) std::reverse(loop.begin(), loop.end());
}

Loop ellipse(Vec2 half, int segments) {
    Loop loop;
    loop.reserve(static_cast<std::size_t>(segments));
    for (int i = 0; i < segments; ++i) {
        float a = kTwoPi * static_cast<float>(i) / static_cast<float>(segments);
        loop.push_back({half.x * std::cos(a), half.y * std::sin(a)});
    }
    return loop;
}

// Replaces every corner of a convex counter-clockwise polygon by a circular arc of the given radius
// tangent to both of its edges.
Loop roundCorners(const Loop& poly, float radius, int segmentsFull) {
    if (radius <= 0.0f || poly.size() < 3) return poly;
    Loop out;
    std::size_t n = poly.size();
    for (std::size_t i = 0; i < n; ++i) {
        Vec2 prev = poly[(i + n - 1) % n], v = poly[i], next = poly[(i + 1) % n];
        Vec2 n0 = rightNormal(v - prev), n1 = rightNormal(next - v);
        float cosTurn = dot(n0, n1);
        Vec2 centre = v - (n0 + n1) * (radius / (1.0f + cosTurn));
        float turn = std::atan2(cross(n0, n1), cosTurn);
        int steps = std::max(1, static_cast<int>(std::ceil(static_cast<float>(segmentsFull) * turn / kTwoPi)));
        float start = std::atan2(n0.y, n0.x);
        for (int k = 0; k <= steps; ++k) {
            float a = start + turn * static_cast<float>(k) / static_cast<float>(steps);
            out.push_back(centre + Vec2{std::cos(a), std::sin(a)} * radius);
        }
    }
    return out;
}

// Sutherland-Hodgman against the half plane dot(p, keep) >= 0.
Loop clipHalfPlane(const Loop& loop, Vec2 keep) {
    Loop out;
    std::size_t n = loop.size();
    for (std::size_t i = 0; i < n; ++i) {
        Vec2 a = loop[i], b = loop[(i + 1) % n];
        float da = dot(a, keep), db = dot(b, keep);
        if (da >= 0.0f) out.push_back(a);
        if ((da >= 0.0f) != (db >= 0.0f)) out.push_back(a + (b - a) * (da / (da - db)));
    }
    return out;
}

Vec2 clipAxis(Clip clip) {
    switch (clip) {
    case Clip::LowerHalf: return {0.0f, -1.0f};
    case Clip::UpperHalf: return {0.0f, 1.0f};
    case Clip::LeftHalf: return {-1.0f, 0.0f};
    case Clip::RightHalf: return {1.0f, 0.0f};
    case Clip::None: break;
    }
    return {};
}

// The kept half expressed in degrees clockwise from up, the angle convention of arcs.
void clipAngles(Clip clip, float& from, float& to) {
    switch (clip) {
    case Clip::LowerHalf: from = 90.0f, to = 270.0f; return;
    case Clip::UpperHalf: from = -90.0f, to = 90.0f; return;
    case Clip::RightHalf: from = 0.0f, to = 180.0f; return;
    case Clip::LeftHalf: from = 180.0f, to = 360.0f; return;
    case Clip::None: from = 0.0f, to = 360.0f; return;
    }
}

Clip mirrorClip(Clip clip, bool mirrorX, bool mirrorY) {
    if (mirrorX && clip == Clip::LeftHalf) return Clip::RightHalf;
    if (mirrorX && clip == Clip::RightHalf) return Clip::LeftHalf;
    if (mirrorY && clip == Clip::LowerHalf) return Clip::UpperHalf;
    if (mirrorY && clip == Clip::UpperHalf) return Clip::LowerHalf;
    return clip;
}

class MeshBuilder {
public:
    explicit MeshBuilder(LayerMesh& mesh) : mesh_(mesh) {}

    int addInterior(Vec2 p) {
        mesh_.vertices.push_back({p, {}, 0.0f, false});
        return static_cast<int>(mesh_.vertices.size() - 1);
    }

    // Emits the solid and fringe vertex of every point of a closed loop (filled side on the left) and the
    // fringe quads between them. Returns the index of the first solid vertex; solid vertex i of the loop is
    // at base + 2 * i.
    int addLoop(const Loop& loop) {
        int base = static_cast<int>(mesh_.vertices.size());
        std::size_t n = loop.size();
        for (std::size_t i = 0; i < n; ++i) {
            Vec2 prev = loop[(i + n - 1) % n], p = loop[i], next = loop[(i + 1) % n];
            Vec2 n0 = rightNormal(p - prev), n1 = rightNormal(next - p);
            Vec2 m = n0 + n1;
            m = m.lengthSquared() > 1e-12f ? m.normalized() : n0;
            // Sharp tips would send the miter far out; past 4x the feather simply gets narrower there.
            float len = 1.0f / std::max(dot(m, n0), 0.25f);
            mesh_.vertices.push_back({p, m * len, -0.5f, false});
            mesh_.vertices.push_back({p, m * len, 0.5f, true});
        }
        for (std::size_t i = 0; i < n; ++i) {
            int a = base + 2 * static_cast<int>(i), b = base + 2 * static_cast<int>((i + 1) % n);
            quad(a, a + 1, b + 1, b);
        }
        return base;
    }

    void triangle(int a, int b, int c) { mesh_.indices.insert(mesh_.indices.end(), {a, b, c}); }
    void quad(int a, int b, int c, int d) {
        triangle(a, b, c);
        triangle(a, c, d);
    }

private:
    LayerMesh& mesh_;
};

// Fills a loop that is star-shaped around `centre` with a fan.
void addFilledLoop(MeshBuilder& b, Loop loop, Vec2 centre) {
    dropDuplicates(loop);
    if (loop.size() < 3) return;
    makeCounterClockwise(loop);
    int c = b.addInterior(centre);
    int base = b.addLoop(loop);
    int n = static_cast<int>(loop.size());
    for (int i = 0; i < n; ++i) b.triangle(c, base + 2 * i, base + 2 * ((i + 1) % n));
}

Vec2 arcPoint(Vec2 half, float degreesClockwiseFromUp) {
    float r = degreesClockwiseFromUp * engine::kDegToRad;
    return {half.x * std::sin(r), half.y * std::cos(r)};
}

// A piece of an elliptical annulus from `from` to `to` (degrees clockwise from up, to > from).
void addArc(MeshBuilder& b, Vec2 half, float innerRatio, float from, float to, int segmentsFull) {
    float span = std::min(to - from, 360.0f);
    if (span <= 0.0f || innerRatio >= 1.0f) return;
    int steps = std::max(1, static_cast<int>(std::ceil(static_cast<float>(segmentsFull) * span / 360.0f)));
    bool full = span >= 360.0f;
    Vec2 innerHalf = half * innerRatio;
    bool pie = innerRatio <= 1e-3f;

    if (full) {
        Loop outer = ellipse(half, steps);
        if (pie) return addFilledLoop(b, outer, {});
        Loop inner = ellipse(innerHalf, steps);
        std::reverse(inner.begin(), inner.end());
        int o = b.addLoop(outer), in = b.addLoop(inner);
        // The inner loop runs backwards: its point at angle step a sits at index steps - 1 - a.
        auto innerAt = [&](int a) { return in + 2 * (steps - 1 - a % steps); };
        for (int i = 0; i < steps; ++i) b.quad(o + 2 * i, o + 2 * ((i + 1) % steps), innerAt(i + 1), innerAt(i));
        return;
    }

    // Counter-clockwise outline: the outer edge from `to` back to `from`, then the inner edge forwards.
    Loop loop;
    for (int k = 0; k <= steps; ++k)
        loop.push_back(arcPoint(half, to - span * static_cast<float>(k) / static_cast<float>(steps)));
    if (pie) {
        loop.push_back({});
        int base = b.addLoop(loop);
        int centre = base + 2 * (steps + 1);
        for (int k = 0; k < steps; ++k) b.triangle(centre, base + 2 * k, base + 2 * (k + 1));
        return;
    }
    for (int k = 0; k <= steps; ++k)
        loop.push_back(arcPoint(innerHalf, from + span * static_cast<float>(k) / static_cast<float>(steps)));
    int base = b.addLoop(loop);
    auto outerAt = [&](int k) { return base + 2 * k; };
    auto innerAt = [&](int k) { return base + 2 * (steps + 1 + (steps - k)); };  // same angle as outerAt(k)
    for (int k = 0; k < steps; ++k) b.quad(outerAt(k), outerAt(k + 1), innerAt(k + 1), innerAt(k));
}

void addClippedArcs(MeshBuilder& b, Vec2 half, float innerRatio, float start, float end, Clip clip,
                    int segments) {
    if (end < start) std::swap(start, end);
    end = std::min(end, start + 360.0f);
    if (clip == Clip::None) return addArc(b, half, innerRatio, start, end, segments);
    float keepFrom = 0.0f, keepTo = 0.0f;
    clipAngles(clip, keepFrom, keepTo);
    // Shift the kept half by whole turns so that every overlap with [start, end] is found.
    float shift = std::floor((start - keepTo) / 360.0f) * 360.0f;
    for (int turn = 0; turn < 4; ++turn, shift += 360.0f) {
        float from = std::max(start, keepFrom + shift), to = std::min(end, keepTo + shift);
        if (to > from) addArc(b, half, innerRatio, from, to, segments);
    }
}

Loop convexOutline(const engine::ShapeLayer& layer, Vec2 size, int segments) {
    Vec2 half = size * 0.5f;
    switch (layer.primitive) {
    case Primitive::Circle: return ellipse(half, segments);
    case Primitive::RoundRect: {
        Loop rect{{-half.x, -half.y}, {half.x, -half.y}, {half.x, half.y}, {-half.x, half.y}};
        return roundCorners(rect, std::clamp(layer.param, 0.0f, std::min(half.x, half.y)), segments);
    }
    case Primitive::Capsule: {
        Loop rect{{-half.x, -half.y}, {half.x, -half.y}, {half.x, half.y}, {-half.x, half.y}};
        return roundCorners(rect, std::min(half.x, half.y), segments);
    }
    case Primitive::RoundTriangle: {
        Loop tri{{-half.x, -half.y}, {half.x, -half.y}, {0.0f, half.y}};
        float perimeter = size.x + 2.0f * std::sqrt(half.x * half.x + size.y * size.y);
        float inradius = perimeter > 0.0f ? size.x * size.y / perimeter : 0.0f;
        return roundCorners(tri, std::clamp(layer.param, 0.0f, inradius * 0.99f), segments);
    }
    case Primitive::Star: {
        int tips = std::max(2, layer.points);
        float innerRatio = layer.param > 0.0f ? layer.param : 0.5f;
        Loop star;
        for (int i = 0; i < 2 * tips; ++i) {
            float a = engine::kPi * 0.5f + engine::kPi * static_cast<float>(i) / static_cast<float>(tips);
            float r = (i % 2 == 0) ? 1.0f : innerRatio;
            star.push_back({half.x * r * std::cos(a), half.y * r * std::sin(a)});
        }
        return star;
    }
    case Primitive::Polygon: {
        Loop poly;
        for (Vec2 v : layer.vertices) poly.push_back({v.x * size.x, v.y * size.y});
        return poly;
    }
    case Primitive::Ring:
    case Primitive::Arc:
    case Primitive::Glow:
    case Primitive::FadeRing: break;
    }
    return {};
}

// Soft shapes: concentric bands between ellipses of the layer, with the opacity given per ring of
// vertices and blended across each band, so a single layer shades smoothly. Their soft edges need no
// fringe; a fade ring's outer edge is hard (it is meant to reach past what it darkens).
void addGradient(LayerMesh& mesh, const engine::ShapeLayer& layer, Vec2 half, int segments) {
    const bool glow = layer.primitive == Primitive::Glow;
    const float inner = glow ? 0.0f : std::clamp(layer.param, 0.0f, 1.0f);
    constexpr int kBands = 12;
    auto opacity = [&](float t) {  // t from the inner edge (0) to the outer one (1)
        return glow ? (1.0f - t) * (1.0f - t) : t * t;
    };
    MeshBuilder b(mesh);
    const int first = static_cast<int>(mesh.vertices.size());
    for (int k = 0; k <= kBands; ++k) {
        const float t = static_cast<float>(k) / kBands;
        const float r = inner + (1.0f - inner) * t;
        for (int i = 0; i < segments; ++i) {
            const float a = kTwoPi * static_cast<float>(i) / static_cast<float>(segments);
            mesh.vertices.push_back({{half.x * r * std::cos(a), half.y * r * std::sin(a)}, {}, 0.0f, false, opacity(t)});
        }
    }
    for (int k = 0; k < kBands; ++k) {
        if (glow && k == 0) {
            // The innermost ring is the centre point repeated: a fan around it.
            for (int i = 0; i < segments; ++i)
                b.triangle(first, first + segments + i, first + segments + (i + 1) % segments);
            continue;
        }
        for (int i = 0; i < segments; ++i) {
            const int a0 = first + k * segments + i, a1 = first + k * segments + (i + 1) % segments;
            b.quad(a0, a0 + segments, a1 + segments, a1);
        }
    }
}

Vec2 average(const Loop& loop) {
    Vec2 sum{};
    for (Vec2 p : loop) sum += p;
    return loop.empty() ? sum : sum / static_cast<float>(loop.size());
}

// SDL's software renderer turns two consecutive triangles that share an edge into a filled rectangle
// when their corners line up on the axes, and its test is loose enough to fire for fan triangles around a
// centre that lies on the axes of their outer vertices (a diamond becomes two squares). Triangles within
// one layer never overlap, so their order is free: they are reordered so that no two consecutive ones
// share an edge, which keeps every renderer drawing the true triangles.
void separateNeighbours(std::vector<int>& indices) {
    std::size_t count = indices.size() / 3;
    if (count < 2) return;
    auto shared = [&](std::size_t a, std::size_t b) {
        int n = 0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) n += indices[3 * a + static_cast<std::size_t>(i)] == indices[3 * b + static_cast<std::size_t>(j)];
        return n;
    };
    std::vector<bool> used(count, false);
    std::vector<int> out;
    out.reserve(indices.size());
    std::size_t last = 0, cursor = 0;
    for (std::size_t placed = 0; placed < count; ++placed) {
        while (used[cursor]) ++cursor;
        std::size_t pick = cursor;
        if (placed > 0) {
            // The next few unused triangles nearly always include one that does not touch the last one.
            for (std::size_t c = cursor, tries = 0; c < count && tries < 16; ++c) {
                if (used[c]) continue;
                ++tries;
                if (shared(last, c) < 2) {
                    pick = c;
                    break;
                }
            }
        }
        used[pick] = true;
        out.insert(out.end(), indices.begin() + static_cast<std::ptrdiff_t>(3 * pick),
                   indices.begin() + static_cast<std::ptrdiff_t>(3 * pick + 3));
        last = pick;
    }
    indices = std::move(out);
}

}  // namespace

int segmentsForLod(int lod) { return kSegments[std::clamp(lod, 0, kLodCount - 1)]; }

int lodForRadius(float radiusPx) {
    constexpr float kTolerancePx = 0.25f;
    if (!(radiusPx > kTolerancePx * 2.0f)) return 0;
    // A chord of angle t deviates from the arc by r (1 - cos(t / 2)).
    float needed = engine::kPi / std::acos(1.0f - kTolerancePx / radiusPx);
    for (int lod = 0; lod < kLodCount; ++lod)
        if (static_cast<float>(kSegments[lod]) >= needed) return lod;
    return kLodCount - 1;
}

LayerMesh tessellateLayer(const engine::ShapeLayer& layer, int lod) {
    LayerMesh mesh;
    mesh.color = layer.color;
    if (!std::isfinite(layer.size.x) || !std::isfinite(layer.size.y)) return mesh;
    int segments = segmentsForLod(lod);
    bool mirrorX = layer.size.x < 0.0f, mirrorY = layer.size.y < 0.0f;
    Vec2 size{std::fabs(layer.size.x), std::fabs(layer.size.y)};
    Clip clip = mirrorClip(layer.clip, mirrorX, mirrorY);
    MeshBuilder builder(mesh);

    if (layer.primitive == Primitive::Glow || layer.primitive == Primitive::FadeRing) {
        addGradient(mesh, layer, size * 0.5f, segments);
    } else if (layer.primitive == Primitive::Ring || layer.primitive == Primitive::Arc) {
        float start = layer.primitive == Primitive::Ring ? 0.0f : layer.angleStart;
        float end = layer.primitive == Primitive::Ring ? 360.0f : layer.angleEnd;
        addClippedArcs(builder, size * 0.5f, std::max(layer.param, 0.0f), start, end, clip, segments);
    } else {
        Loop outline = convexOutline(layer, size, segments);
        dropDuplicates(outline);
        makeCounterClockwise(outline);
        if (clip != Clip::None) outline = clipHalfPlane(outline, clipAxis(clip));
        // Stars are only star-shaped around their centre; convex outlines fan from their vertex average,
        // which stays inside even when the polygon is off-centre.
        Vec2 centre = layer.primitive == Primitive::Star ? Vec2{} : average(outline);
        addFilledLoop(builder, std::move(outline), centre);
    }

    separateNeighbours(mesh.indices);
    Vec2 mirror{mirrorX ? -1.0f : 1.0f, mirrorY ? -1.0f : 1.0f};
    for (MeshVertex& v : mesh.vertices) {
        v.position = layer.offset + engine::rotate({v.position.x * mirror.x, v.position.y * mirror.y},
                                                    layer.rotation);
        v.miter = engine::rotate({v.miter.x * mirror.x, v.miter.y * mirror.y}, layer.rotation);
    }
    return mesh;
}

}  // namespace platform::sdl
