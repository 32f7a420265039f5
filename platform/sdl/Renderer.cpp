// Drawing of a RenderFrame.
//
// Sprites: each layer's mesh (sprite units, see Tessellator) is looked up by (sprite, layer, detail) and
// only transformed here. The detail comes from the layer's curvature radius on screen, so a circle that
// fills the window gets hundreds of segments and a distant particle a handful. The feather offsets along
// the outline miters are applied in pixels after the transform; for the usual similarity transforms
// (rotation and uniform scale, possibly mirrored) the transformed miter only needs dividing by the scale,
// other transforms go through the inverse transpose.
//
// Strips are built directly in pixels every frame: four vertices across each point (fringe, core, core,
// fringe), miter-joined, with a transparent row one pixel past each open end.
//
// Everything untextured accumulates in one vertex/index buffer; text needs its texture, so a text item
// flushes the buffer first. Draw order is therefore exactly the frame's order.
#include "platform/sdl/Renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "engine/log/Log.h"

namespace platform::sdl {

namespace {

using engine::Affine2;
using engine::Color;
using engine::Primitive;
using engine::Vec2;

constexpr std::string_view kTag = "RENDER";

Uint8 toByte(float v) { return static_cast<Uint8>(engine::clamp01(v) * 255.0f + 0.5f); }
SDL_Color toSdl(Color c) { return {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)}; }

class Fingerprint {
public:
    void add(float f) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        add(static_cast<std::uint64_t>(bits));
    }
    void add(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            hash_ ^= (v >> (8 * i)) & 0xFF;
            hash_ *= 0x100000001B3ull;
        }
    }
    void add(Vec2 v) { add(v.x), add(v.y); }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xCBF29CE484222325ull;
};

std::uint64_t fingerprintOf(const engine::Sprite& sprite) {
    Fingerprint f;
    f.add(static_cast<std::uint64_t>(sprite.layers.size()));
    for (const engine::ShapeLayer& l : sprite.layers) {
        f.add(static_cast<std::uint64_t>(l.primitive) | static_cast<std::uint64_t>(l.clip) << 8 |
              static_cast<std::uint64_t>(static_cast<std::uint32_t>(l.points)) << 16);
        f.add(l.offset), f.add(l.size), f.add(l.rotation), f.add(l.param);
        f.add(l.angleStart), f.add(l.angleEnd);
        f.add(l.color.r), f.add(l.color.g), f.add(l.color.b), f.add(l.color.a);
        f.add(static_cast<std::uint64_t>(l.vertices.size()));
        for (Vec2 v : l.vertices) f.add(v);
    }
    return f.value();
}

float polygonRadius(const engine::ShapeLayer& l) {
    float r = 0.0f;
    for (Vec2 v : l.vertices) r = std::max(r, Vec2{v.x * l.size.x, v.y * l.size.y}.length());
    return r;
}

// Radius around the layer's offset that holds the whole layer.
float layerExtent(const engine::ShapeLayer& l) {
    float r = l.primitive == Primitive::Polygon ? polygonRadius(l) : 0.5f * l.size.length();
    return l.offset.length() + r;
}

// Radius of the tightest curve of a layer, in sprite units; zero for shapes without curves.
float curveRadius(const engine::ShapeLayer& l) {
    float big = 0.5f * std::max(std::fabs(l.size.x), std::fabs(l.size.y));
    float small = 0.5f * std::min(std::fabs(l.size.x), std::fabs(l.size.y));
    switch (l.primitive) {
    case Primitive::Circle:
    case Primitive::Ring:
    case Primitive::Arc:
    case Primitive::Glow:
    case Primitive::FadeRing: return big;
    case Primitive::Capsule: return small;
    case Primitive::RoundRect:
    case Primitive::RoundTriangle: return std::min(std::max(l.param, 0.0f), small);
    case Primitive::Star:
    case Primitive::Polygon: break;
    }
    return 0.0f;
}

// Half of the layer's thinnest dimension, in sprite units: shapes thinner than a pixel are not inset.
float halfThickness(const engine::ShapeLayer& l) {
    float small = 0.5f * std::min(std::fabs(l.size.x), std::fabs(l.size.y));
    if (l.primitive == Primitive::Ring || l.primitive == Primitive::Arc)
        return small * (1.0f - engine::clamp01(l.param));
    return small;
}

float minScale(const Affine2& m) {
    return std::sqrt(std::min(m.a * m.a + m.b * m.b, m.c * m.c + m.d * m.d));
}

}  // namespace

Renderer::Renderer(SDL_Renderer* renderer)
    : renderer_(renderer), fonts_(std::make_unique<FontLibrary>()),
      text_(std::make_unique<TextCache>(renderer, *fonts_)) {}

Renderer::~Renderer() { releaseBlurTextures(); }

Renderer::SpriteCache& Renderer::cacheFor(engine::SpriteId id, const engine::Sprite& sprite) {
    auto index = static_cast<std::size_t>(id);
    if (index >= sprites_.size()) sprites_.resize(index + 1);
    SpriteCache& cache = sprites_[index];
    if (cache.checkedInFrame == frameNumber_) return cache;
    // A sprite replaced under the same id (a new skin, say) must not keep drawing the old shapes; checking
    // once per frame per sprite costs a hash of a few layers.
    std::uint64_t fingerprint = fingerprintOf(sprite);
    if (cache.checkedInFrame == 0 || fingerprint != cache.fingerprint) {
        cache.layers.clear();
        cache.layers.resize(sprite.layers.size());
        cache.extent = 0.0f;
        for (const engine::ShapeLayer& l : sprite.layers) cache.extent = std::max(cache.extent, layerExtent(l));
        cache.fingerprint = fingerprint;
    }
    cache.checkedInFrame = frameNumber_;
    return cache;
}

void Renderer::draw(const engine::RenderFrame& frame, const engine::SpriteCatalogue& catalogue) {
    ++frameNumber_;
    stats_ = {};
    if (recording_) recorded_.clear();
    if (catalogue_ != &catalogue) {
        sprites_.clear();
        catalogue_ = &catalogue;
    }
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) {
        engine::log::error(kTag, "cannot read the output size: {}", SDL_GetError());
        return;
    }
    width_ = static_cast<float>(w);
    height_ = static_cast<float>(h);

    // The world can be blurred at any moment (an explosion, a blast): its texture is made before it is
    // needed, with the first frame and after every resize, so that no frame pays for it.
    prepareBlurTextures(w, h);
    // Motion blur draws the world into a texture of its own and smears it over the output; the interface
    // is drawn on top afterwards, sharp.
    SDL_Texture* output = SDL_GetRenderTarget(renderer_);
    const Affine2 fullView = frame.camera.worldToScreen(width_, height_);
    const bool blur = frame.camera.motionBlur > 0.0f && beginBlurredWorld(w, h);

    SDL_Color bg = toSdl(frame.camera.background);
    SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
    SDL_RenderClear(renderer_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);

    // Into the half-size world texture everything is drawn at half scale (and culled against its size).
    const Affine2 worldView = blur ? Affine2{0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f} * fullView : fullView;
    if (blur) {
        width_ = static_cast<float>((w + 1) / 2);
        height_ = static_cast<float>((h + 1) / 2);
        clipScale_ = 0.5f;
    }
    const Affine2 screenView{};
    vertices_.clear();
    indices_.clear();
    currentClip_ = -1;
    SDL_RenderSetClipRect(renderer_, nullptr);
    bool worldDone = !blur;
    for (const engine::DrawItem& item : frame.items) {
        if (!worldDone && item.space != engine::Space::World) {
            applyClip(-1, frame);
            flush();
            width_ = static_cast<float>(w);
            height_ = static_cast<float>(h);
            clipScale_ = 1.0f;
            endBlurredWorld(output, frame.camera.motionBlur, fullView);
            worldDone = true;
        }
        applyClip(item.clip, frame);
        const Affine2& view = item.space == engine::Space::World ? worldView : screenView;
        switch (item.kind) {
        case engine::DrawKind::Sprite:
            if (item.index < frame.sprites.size()) drawSprite(frame.sprites[item.index], view, catalogue);
            break;
        case engine::DrawKind::Strip:
            if (item.index < frame.strips.size()) drawStrip(frame.strips[item.index], view);
            break;
        case engine::DrawKind::Text:
            if (item.index < frame.texts.size()) drawText(frame.texts[item.index], view);
            break;
        case engine::DrawKind::Panel:
            if (item.index < frame.panels.size()) drawPanel(frame.panels[item.index], view);
            break;
        }
    }
    applyClip(-1, frame);
    flush();
    if (!worldDone) {
        width_ = static_cast<float>(w);
        height_ = static_cast<float>(h);
        clipScale_ = 1.0f;
        endBlurredWorld(output, frame.camera.motionBlur, fullView);
    }
    previousView_ = fullView;
    previousViewValid_ = true;
}

bool Renderer::prepareBlurTextures(int w, int h) {
    if (blurUnavailable_ || blurMode_ == Blur::Off) return false;
    if (worldTexture_ && blurWidth_ == w && blurHeight_ == h) return true;
    releaseBlurTextures();
    if (!SDL_RenderTargetSupported(renderer_)) {
        blurUnavailable_ = true;
        return false;
    }
    for (SDL_Texture** t : {&worldTexture_, &smearTexture_}) {
        *t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, (w + 1) / 2,
                               (h + 1) / 2);
        if (*t == nullptr) {
            engine::log::warn(kTag, "no motion blur: cannot make its textures: {}", SDL_GetError());
            releaseBlurTextures();
            blurUnavailable_ = true;
            return false;
        }
        SDL_SetTextureScaleMode(*t, SDL_ScaleModeLinear);
    }
    blurWidth_ = w;
    blurHeight_ = h;
    // Go once through a whole blurred frame now, so that a driver sets up its targets and drawing states
    // before play rather than in the middle of it, and time it (to the last pixel): a renderer that takes
    // too long for it (software rasterisers) draws no blur at all rather than stutter whenever it is on.
    SDL_Texture* output = SDL_GetRenderTarget(renderer_);
    const auto pass = [&] {
        if (SDL_SetRenderTarget(renderer_, worldTexture_) != 0) return false;
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_Vertex tri[3] = {{{0, 0}, {255, 255, 255, 255}, {0, 0}},
                             {{static_cast<float>(w), 0}, {255, 255, 255, 255}, {0, 0}},
                             {{0, static_cast<float>(h)}, {255, 255, 255, 255}, {0, 0}}};
        SDL_RenderGeometry(renderer_, nullptr, tri, 3, nullptr, 0);
        previousViewValid_ = false;
        endBlurredWorld(output, 1.0f, Affine2{1.02f, 0.0f, 0.0f, 1.02f, 8.0f, 8.0f}, kMaxBlurCopies);
        Uint32 pixel = 0;
        const SDL_Rect one{0, 0, 1, 1};
        return SDL_RenderReadPixels(renderer_, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4) == 0;
    };
    bool ok = pass();  // the first one pays for setting things up
    const auto begin = std::chrono::steady_clock::now();
    ok = ok && pass();
    SDL_SetRenderTarget(renderer_, output);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    if (!ok || (blurMode_ == Blur::Auto && ms > kMaxBlurMilliseconds)) {
        engine::log::info(kTag, "no motion blur: a blurred frame takes this renderer {:.1f} ms", ms);
        releaseBlurTextures();
        blurUnavailable_ = true;
        return false;
    }
    engine::log::debug(kTag, "motion blur ready: {:.1f} ms a frame", ms);
    return true;
}

bool Renderer::beginBlurredWorld(int w, int h) {
    return prepareBlurTextures(w, h) && SDL_SetRenderTarget(renderer_, worldTexture_) == 0;
}

void Renderer::endBlurredWorld(SDL_Texture* output, float weight, const Affine2& view, int forceCopies) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    // The camera pans, zooms and turns, so from this frame's picture to the last one's is a similarity:
    // T(x) = c + (T(c) - c) + k R(phi) (x - c), in output pixels about the picture's centre c. Earlier
    // moments of the exposure are T^t for t in [0, span]: k^t, t phi and t (T(c) - c).
    float k = 1.0f, phi = 0.0f;
    engine::Vec2 shift{};  // T(c) - c, output pixels
    const float det = view.a * view.d - view.b * view.c;
    const engine::Vec2 centre{0.5f * width_, 0.5f * height_};
    if (previousViewValid_ && det != 0.0f) {
        const Affine2 inverse{view.d / det,
                              -view.b / det,
                              -view.c / det,
                              view.a / det,
                              (view.c * view.ty - view.d * view.tx) / det,
                              (view.b * view.tx - view.a * view.ty) / det};
        const Affine2 t = previousView_ * inverse;
        k = std::sqrt(std::fabs(t.a * t.d - t.b * t.c));
        phi = std::atan2(t.b, t.a);
        shift = t.apply(centre) - centre;
    }
    // The exposure lasts one frame at the usual weight of 0.6, in proportion below it, and at most two.
    const float span = std::min(2.0f, engine::clamp01(weight) / 0.6f);
    // In the half-size textures: the same scale and turn, half the shift.
    int tw = 0, th = 0;
    SDL_QueryTexture(worldTexture_, nullptr, nullptr, &tw, &th);
    const float W = static_cast<float>(tw), H = static_cast<float>(th);
    const engine::Vec2 c{0.5f * W, 0.5f * H};
    shift = shift * 0.5f;
    // Enough copies that neighbours lie a pixel or so apart where the picture moves most (its corners).
    const float ks = std::pow(k, span), turn = span * phi;
    float reach = 0.0f;
    for (engine::Vec2 corner : {engine::Vec2{0, 0}, engine::Vec2{W, 0}, engine::Vec2{0, H}, engine::Vec2{W, H}}) {
        const engine::Vec2 r = corner - c;
        const engine::Vec2 moved{ks * (std::cos(turn) * r.x - std::sin(turn) * r.y) + span * shift.x,
                                 ks * (std::sin(turn) * r.x + std::cos(turn) * r.y) + span * shift.y};
        reach = std::max(reach, (moved - r).length());
    }
    const int copies = forceCopies > 0 ? forceCopies
                                       : std::clamp(static_cast<int>(std::ceil(reach / 1.5f)) + 1, 1, kMaxBlurCopies);
    SDL_SetRenderTarget(renderer_, smearTexture_);
    for (int i = 0; i < copies; ++i) {
        const float t = copies > 1 ? span * static_cast<float>(i) / static_cast<float>(copies - 1) : 0.0f;
        const float kt = std::pow(k, t);
        const SDL_FRect dst{c.x + t * shift.x - kt * c.x, c.y + t * shift.y - kt * c.y, kt * W, kt * H};
        // A running mean: the i-th copy covers 1/(i+1) of what is there.
        SDL_SetTextureBlendMode(worldTexture_, i == 0 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetTextureAlphaMod(worldTexture_, toByte(1.0f / static_cast<float>(i + 1)));
        // Screen y points down, so a positive angle turns clockwise on screen, as SDL turns.
        SDL_RenderCopyExF(renderer_, worldTexture_, nullptr, &dst, static_cast<double>(t * phi * engine::kRadToDeg), nullptr,
                          SDL_FLIP_NONE);
    }
    SDL_SetRenderTarget(renderer_, output);
    SDL_SetTextureBlendMode(smearTexture_, SDL_BLENDMODE_NONE);
    SDL_RenderCopy(renderer_, smearTexture_, nullptr, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    currentClip_ = -1;
}

void Renderer::releaseBlurTextures() {
    if (worldTexture_) SDL_DestroyTexture(worldTexture_);
    if (smearTexture_) SDL_DestroyTexture(smearTexture_);
    worldTexture_ = smearTexture_ = nullptr;
    blurWidth_ = blurHeight_ = 0;
}

void Renderer::flush() {
    if (indices_.empty()) return;
    stats_.geometryCalls++;
    stats_.vertices += static_cast<std::uint32_t>(vertices_.size());
    stats_.indices += static_cast<std::uint32_t>(indices_.size());
    if (SDL_RenderGeometry(renderer_, nullptr, vertices_.data(), static_cast<int>(vertices_.size()),
                           indices_.data(), static_cast<int>(indices_.size())) != 0)
        engine::log::error(kTag, "SDL_RenderGeometry failed: {}", SDL_GetError());
    if (recording_) recorded_.push_back({vertices_, indices_, {}});
    vertices_.clear();
    indices_.clear();
}

void Renderer::drawSprite(const engine::SpriteDraw& draw, const Affine2& view,
                          const engine::SpriteCatalogue& catalogue) {
    if (!catalogue.valid(draw.sprite) || draw.tint.a <= 0.0f) return;
    const engine::Sprite& sprite = catalogue.get(draw.sprite);
    SpriteCache& cache = cacheFor(draw.sprite, sprite);
    const Affine2 m = view * draw.transform;
    const float scale = m.maxScale();
    if (!(scale > 0.0f) || !std::isfinite(scale)) return;

    Vec2 centre = m.apply({});
    float reach = cache.extent * scale + 2.0f;
    if (centre.x + reach < 0.0f || centre.y + reach < 0.0f || centre.x - reach > width_ ||
        centre.y - reach > height_) {
        stats_.spritesCulled++;
        return;
    }

    for (std::size_t li = 0; li < sprite.layers.size(); ++li) {
        const engine::ShapeLayer& layer = sprite.layers[li];
        if (layer.color.a * draw.tint.a <= 0.0f) continue;
        int lod = lodForRadius(curveRadius(layer) * scale);
        std::unique_ptr<LayerMesh>& slot = cache.layers[li][static_cast<std::size_t>(lod)];
        if (!slot) {
            slot = std::make_unique<LayerMesh>(tessellateLayer(layer, lod));
            stats_.meshesBuilt++;
        }
        emitMesh(*slot, m, draw.tint, halfThickness(layer));
    }
}

void Renderer::emitMesh(const LayerMesh& mesh, const Affine2& m, Color tint, float halfThicknessUnits) {
    const float narrow = minScale(m);
    const float det = m.a * m.d - m.b * m.c;
    const float colLen2 = m.a * m.a + m.b * m.b;
    const bool similar = std::fabs(colLen2 - (m.c * m.c + m.d * m.d)) <= 1e-4f * colLen2 &&
                         std::fabs(m.a * m.c + m.b * m.d) <= 1e-4f * colLen2;
    const float invScale = 1.0f / std::sqrt(colLen2);
    const float detSign = det < 0.0f ? -1.0f : 1.0f;
    SDL_Color solid = toSdl(mesh.color * tint);
    SDL_Color fringe = solid;
    fringe.a = 0;
    const float inset = engine::clamp01(halfThicknessUnits * narrow);

    int base = static_cast<int>(vertices_.size());
    for (const MeshVertex& v : mesh.vertices) {
        Vec2 p = m.apply(v.position);
        if (v.offsetPx != 0.0f) {
            float offset = v.fringe ? v.offsetPx : v.offsetPx * inset;
            if (similar) {
                p += m.applyVector(v.miter) * (offset * invScale);
            } else {
                Vec2 n{m.d * v.miter.x - m.b * v.miter.y, m.a * v.miter.y - m.c * v.miter.x};
                float len = n.length();
                if (len > 0.0f) p += n * (detSign * offset * v.miter.length() / len);
            }
        }
        SDL_Color c = v.fringe ? fringe : solid;
        if (v.alpha < 1.0f) c.a = static_cast<Uint8>(static_cast<float>(c.a) * engine::clamp01(v.alpha) + 0.5f);
        vertices_.push_back({{p.x, p.y}, c, {0.0f, 0.0f}});
    }
    for (int i : mesh.indices) indices_.push_back(base + i);
}

void Renderer::drawPanel(const engine::PanelDraw& panel, const Affine2& view) {
    if (panel.color.a <= 0.0f || !(panel.size.x > 0.0f) || !(panel.size.y > 0.0f)) return;
    const Affine2 m = view * panel.transform;
    const float scale = m.maxScale();
    if (!(scale > 0.0f) || !std::isfinite(scale)) return;
    Vec2 centre = m.apply({});
    float reach = 0.5f * panel.size.length() * scale + 2.0f;
    if (centre.x + reach < 0.0f || centre.y + reach < 0.0f || centre.x - reach > width_ || centre.y - reach > height_)
        return;
    float radius = std::clamp(panel.cornerRadius, 0.0f, 0.5f * std::min(panel.size.x, panel.size.y));
    int lod = lodForRadius(radius * scale);
    // Panels keep their size in interface units while they animate (scale lives in the transform), so
    // the mesh is reused frame after frame.
    PanelKey key{panel.size.x, panel.size.y, radius, lod};
    auto it = panels_.find(key);
    if (it == panels_.end()) {
        if (panels_.size() >= kMaxPanelMeshes) panels_.clear();
        engine::ShapeLayer layer;
        layer.primitive = Primitive::RoundRect;
        layer.size = panel.size;
        layer.param = radius;
        it = panels_.emplace(key, tessellateLayer(layer, lod)).first;
        stats_.meshesBuilt++;
    }
    emitMesh(it->second, m, panel.color, 0.5f * std::min(panel.size.x, panel.size.y));
}

void Renderer::applyClip(std::int32_t clip, const engine::RenderFrame& frame) {
    if (clip == currentClip_) return;
    flush();
    currentClip_ = clip;
    if (clip < 0 || static_cast<std::size_t>(clip) >= frame.clips.size()) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    const engine::ClipRect& c = frame.clips[static_cast<std::size_t>(clip)];
    const float k = clipScale_;
    int x0 = static_cast<int>(std::floor(c.x * k)), y0 = static_cast<int>(std::floor(c.y * k));
    int x1 = static_cast<int>(std::ceil((c.x + c.width) * k)), y1 = static_cast<int>(std::ceil((c.y + c.height) * k));
    // SDL treats an empty clip rectangle as no clipping at all; a one-pixel rectangle off screen hides all.
    SDL_Rect r = x1 > x0 && y1 > y0 ? SDL_Rect{x0, y0, x1 - x0, y1 - y0} : SDL_Rect{-10, -10, 1, 1};
    SDL_RenderSetClipRect(renderer_, &r);
}

void Renderer::drawStrip(const engine::StripDraw& strip, const Affine2& view) {
    const std::size_t count = strip.points.size();
    if (count < 2) return;
    const float widthScale = view.maxScale();
    auto widthAt = [&](std::size_t i) {
        return strip.widths.empty() ? 0.0f : strip.widths[std::min(i, strip.widths.size() - 1)];
    };
    auto colorAt = [&](std::size_t i) {
        return strip.colors.empty() ? Color::white() : strip.colors[std::min(i, strip.colors.size() - 1)];
    };

    // Repeated points have no direction; they are dropped (keeping the first one's width and colour).
    std::vector<StripPoint>& pts = stripPoints_;
    pts.clear();
    for (std::size_t i = 0; i < count; ++i) {
        Vec2 p = view.apply(strip.points[i]);
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        if (!pts.empty() && (p - pts.back().p).lengthSquared() < 1e-6f) continue;
        pts.push_back({p, 0.5f * std::fabs(widthAt(i)) * widthScale, colorAt(i)});
    }
    bool closed = strip.closed;
    if (closed && pts.size() > 2 && (pts.front().p - pts.back().p).lengthSquared() < 1e-6f) pts.pop_back();
    const std::size_t n = pts.size();
    if (n < 2) return;
    if (n < 3) closed = false;

    const int firstRow = static_cast<int>(vertices_.size());
    auto addRow = [&](Vec2 p, Vec2 normal, float miter, float halfWidth, Color color, bool transparent) {
        // Lines thinner than a pixel keep a zero-width core and fade instead of getting thinner.
        float core = std::max(halfWidth - 0.5f, 0.0f) * miter;
        float outer = (std::max(halfWidth, 0.5f) + 0.5f) * miter;
        Color c = color;
        if (halfWidth < 0.5f) c.a *= 2.0f * halfWidth;
        SDL_Color solid = toSdl(c), clear = solid;
        clear.a = 0;
        if (transparent) solid = clear;
        for (auto [offset, colour] : {std::pair{outer, clear}, std::pair{core, solid}, std::pair{-core, solid},
                                      std::pair{-outer, clear}}) {
            Vec2 q = p + normal * offset;
            vertices_.push_back({{q.x, q.y}, colour, {0.0f, 0.0f}});
        }
    };
    auto direction = [&](std::size_t from, std::size_t to) { return (pts[to].p - pts[from].p).normalized(); };

    Vec2 startTangent = direction(0, 1), endTangent = direction(n - 2, n - 1);
    if (!closed) {
        Vec2 normal{-startTangent.y, startTangent.x};
        addRow(pts[0].p - startTangent, normal, 1.0f, pts[0].halfWidth, pts[0].color, true);
    }
    for (std::size_t i = 0; i < n; ++i) {
        bool hasPrev = closed || i > 0, hasNext = closed || i + 1 < n;
        Vec2 in = hasPrev ? direction((i + n - 1) % n, i) : Vec2{};
        Vec2 out = hasNext ? direction(i, (i + 1) % n) : Vec2{};
        Vec2 tangent = (in + out).normalized();
        float miter = 1.0f;
        if (tangent.lengthSquared() < 0.5f) {
            tangent = hasNext ? out : in;  // a full reversal: square it off
        } else if (hasPrev && hasNext) {
            Vec2 inNormal{-in.y, in.x};
            miter = 1.0f / std::max(dot(Vec2{-tangent.y, tangent.x}, inNormal), 0.33f);
        }
        addRow(pts[i].p, {-tangent.y, tangent.x}, miter, pts[i].halfWidth, pts[i].color, false);
    }
    if (!closed) {
        Vec2 normal{-endTangent.y, endTangent.x};
        addRow(pts[n - 1].p + endTangent, normal, 1.0f, pts[n - 1].halfWidth, pts[n - 1].color, true);
    }

    const int rows = (static_cast<int>(vertices_.size()) - firstRow) / 4;
    const int joins = closed ? rows : rows - 1;
    // The first halves of the three quads of a join go before their second halves, so that no two
    // consecutive triangles share an edge (see separateNeighbours in the tessellator for why).
    for (int r = 0; r < joins; ++r) {
        int a = firstRow + 4 * r, b = firstRow + 4 * ((r + 1) % rows);
        for (int k = 0; k < 3; ++k) indices_.insert(indices_.end(), {a + k, a + k + 1, b + k + 1});
        for (int k = 0; k < 3; ++k) indices_.insert(indices_.end(), {a + k, b + k + 1, b + k});
    }
}

int Renderer::textCacheHeight(float heightPx) {
    // Small text is made at its own size. Larger text whose size changes from frame to frame (world text
    // as the camera zooms, captions that pop in or swell) is made at the nearest of a few sizes 4 % apart
    // and scaled by at most 2 %, so that it reuses cached textures instead of making new ones every frame.
    constexpr float kExact = 32.0f, kStep = 1.04f;
    const float px = std::round(heightPx);
    if (px <= kExact) return static_cast<int>(px);
    const float steps = std::round(std::log(px / kExact) / std::log(kStep));
    const long at = std::lround(kExact * std::pow(kStep, steps));
    // Whole pixels: where the nearest step rounds more than 2 % away (just above 32 px), the size itself.
    return std::fabs(px / static_cast<float>(at) - 1.0f) <= 0.02f ? static_cast<int>(at) : static_cast<int>(px);
}

void Renderer::drawText(const engine::TextDraw& text, const Affine2& view) {
    if (text.text.empty() || text.color.a <= 0.0f) return;
    float heightPx = text.height * view.maxScale();
    if (!(heightPx >= 1.0f) || heightPx > 4096.0f) return;
    SDL_Color rgb = toSdl(text.color);
    const int renderedPx = textCacheHeight(heightPx);
    const TextCache::Entry& entry = text_->get(text.text, renderedPx, text.bold, rgb, text.font);
    if (!entry.texture) return;
    flush();

    Vec2 anchor = view.apply(text.position);
    const float scale = static_cast<float>(std::lround(heightPx)) / static_cast<float>(renderedPx);
    SDL_SetTextureScaleMode(entry.texture, scale == 1.0f ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    float w = static_cast<float>(entry.width) * scale, h = static_cast<float>(entry.height) * scale;
    float left = text.align == engine::TextAlign::Left     ? anchor.x
                 : text.align == engine::TextAlign::Center ? anchor.x - 0.5f * w
                                                           : anchor.x - w;
    TextCopy copy;
    copy.texture = entry.texture;
    copy.dst = {left, anchor.y - 0.5f * h, w, h};
    // The engine turns counter-clockwise with y up; SDL turns clockwise on a y-down screen.
    copy.angle = -static_cast<double>(text.rotation);
    copy.centre = {anchor.x - left, 0.5f * h};
    copy.alpha = rgb.a;
    SDL_SetTextureAlphaMod(copy.texture, copy.alpha);
    if (SDL_RenderCopyExF(renderer_, copy.texture, nullptr, &copy.dst, copy.angle, &copy.centre,
                          SDL_FLIP_NONE) != 0)
        engine::log::error(kTag, "cannot draw text: {}", SDL_GetError());
    stats_.textDraws++;
    if (recording_) recorded_.push_back({{}, {}, copy});
}

}  // namespace platform::sdl
