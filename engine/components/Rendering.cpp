/*
 * Turns the scene's render components into one RenderFrame. Trails and particles keep state that
 * lateUpdate() and update() advance with the engine's clock; the const appendTo() methods then
 * read that state and add strips or sprites. buildRenderFrame() ties it together: it takes the
 * camera's view, walks the live objects and their enabled components, writes sprites and text
 * itself, hands the other kinds to their appendTo(), and adds the UI before finishing the frame.
 */
#include "engine/components/Rendering.h"

#include <algorithm>
#include <cmath>

#include "engine/components/Physics2D.h"
#include "engine/core/Engine.h"
#include "engine/ui/UiSystem.h"

namespace engine {

// Trail -------------------------------------------------------------------------------------------------------

void TrailRenderer::lateUpdate() {
    now_ = engine().time().time;
    while (first_ < points_.size() && now_ - points_[first_].born > time) ++first_;
    // Also taken by an empty trail. It runs before the emitting test, so a trail that has stopped
    // emitting still fades out.
    if (first_ == points_.size()) clear();
    if (!emitting) return;
    Vec2 p = transform().position().xy();
    // The test for no live points must come first: back() on an empty list is undefined.
    if (first_ == points_.size() || distance(points_.back().position, p) >= minVertexDistance) {
        // Compacts only when push_back would reallocate and there are expired points to drop; with
        // none, the vector grows.
        if (first_ > 0 && points_.size() == points_.capacity()) {
            points_.erase(points_.begin(), points_.begin() + static_cast<std::ptrdiff_t>(first_));
            first_ = 0;
        }
        points_.push_back({p, now_});
    } else {
        points_.back().position = p;  // keep the head glued to the object
        // Renewing the birth time keeps the head from expiring while the object rests. The points
        // behind it age out until one is left, which appendTo() does not draw.
        points_.back().born = now_;
    }
}

void TrailRenderer::appendTo(RenderFrame& frame) const {
    // A strip needs two points, and the time test guards the division below.
    if (pointCount() < 2 || time <= 0.0f) return;
    StripDraw& s = frame.newStrip(sortingOrder);
    s.points.reserve(pointCount());
    // Oldest first; width and colour go from end (old) to start (new).
    for (std::size_t i = first_; i < points_.size(); ++i) {
        const Point& p = points_[i];
        // With time 0.25, a point born 0.1 s ago has t = 0.4; widths 0.5 to 0 then give 0.3.
        float t = clamp01((now_ - p.born) / time);  // 0 = newest
        s.points.push_back(p.position);
        s.widths.push_back(lerp(startWidth, endWidth, t));
        s.colors.push_back(lerp(startColor, endColor, t));
    }
}

// Line --------------------------------------------------------------------------------------------------------

void LineRenderer::appendTo(RenderFrame& frame) const {
    if (positions.size() < 2) return;
    Affine2 m = useWorldSpace ? Affine2{} : transform().localToWorld();
    // The world points, in a buffer kept from call to call (the frame is built on one thread).
    static thread_local std::vector<Vec2> pts;
    pts.clear();
    for (const Vec3& p : positions) pts.push_back(m.apply(p.xy()));
    // A loop repeats its first point, so the closing segment is drawn and measured like the
    // others.
    if (loop) pts.push_back(pts.front());
    std::size_t n = pts.size();
    auto widthAt = [&](float t) { return lerp(startWidth, endWidth, t); };
    auto colorAt = [&](float t) { return lerp(startColor, endColor, t); };
    if (dashLength <= 0.0f) {
        StripDraw& s = frame.newStrip(sortingOrder);
        for (std::size_t i = 0; i < n; ++i) {
            // Solid lines blend by point index, not by distance: three points get t = 0, 0.5 and 1
            // however they are spaced. Dashes below blend by distance.
            float t = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
            s.points.push_back(pts[i]);
            s.widths.push_back(widthAt(t));
            s.colors.push_back(colorAt(t));
        }
        return;
    }
    // Dashed: dash k covers [k * period, k * period + dashLength] of the distance along the line; each
    // segment draws the parts of the dashes that fall on it. Bounded however long the line is.
    float total = 0.0f;
    for (std::size_t i = 1; i < n; ++i) total += distance(pts[i - 1], pts[i]);
    // All points coincide; dividing by total below would fail.
    if (total <= 0.0f) return;
    // A negative gap counts as 0, so period is at least dashLength and stays above zero.
    const float period = dashLength + std::max(dashGap, 0.0f);
    constexpr int kMaxDashes = 4096;
    int drawn = 0;
    float walked = 0.0f;
    for (std::size_t i = 1; i < n && drawn < kMaxDashes; ++i) {
        Vec2 a = pts[i - 1], b = pts[i];
        float seg = distance(a, b);
        if (seg <= 0.0f) continue;
        // Example: dash 1, gap 0.5, walked 2, seg 2. The period is 1.5, so k runs from 1 to 2:
        // dash 1 covers [1.5, 2.5] and is clipped to [2, 2.5], dash 2 is [3, 4] whole. A dash that
        // crosses a corner becomes one strip per segment, and each counts towards the limit.
        long first = static_cast<long>(std::floor(walked / period));
        long last = static_cast<long>(std::floor((walked + seg) / period));
        for (long k = first; k <= last && drawn < kMaxDashes; ++k) {
            float from = std::max(static_cast<float>(k) * period, walked);
            float to = std::min(static_cast<float>(k) * period + dashLength, walked + seg);
            // Empty when the segment starts in the gap after dash k, or ends exactly where the
            // dash begins.
            if (to <= from) continue;
            float t0 = from / total, t1 = to / total;
            StripDraw& st = frame.newStrip(sortingOrder);
            st.points.push_back(a + (b - a) * ((from - walked) / seg));
            st.points.push_back(a + (b - a) * ((to - walked) / seg));
            st.widths.push_back(widthAt(t0));
            st.widths.push_back(widthAt(t1));
            st.colors.push_back(colorAt(t0));
            st.colors.push_back(colorAt(t1));
            ++drawn;
        }
        walked += seg;
    }
}

// Particles ---------------------------------------------------------------------------------------------------

void ParticleSystem::play() {
    // Seeds once, on the first play() or emit(). Later plays continue the random sequence instead
    // of repeating it, and a seed changed afterwards has no effect.
    if (!seeded_) {
        rng_.seed(settings.seed);
        seeded_ = true;
    }
    playing_ = true;
    playTime_ = 0.0f;
    emitCarry_ = 0.0f;
    if (settings.burstCount > 0) emit(settings.burstCount);
}

void ParticleSystem::awake() {
    // Longest life a particle can draw. With burst 10, rate 20, lifetime 1 and lifetimeRandom 0.5,
    // the room is 2 * 10 + 30 + 4 = 54 particles.
    const float longest = settings.lifetime * (1.0f + std::fabs(settings.lifetimeRandom));
    const float flow = settings.emissionRate * std::max(longest, 0.0f);
    // Two bursts may overlap (a copy played again before its last burst died out).
    particles_.reserve(static_cast<std::size_t>(2 * std::max(settings.burstCount, 0) + std::ceil(flow) + 4.0f));
}

// Without clear, only emission ends: update() keeps moving the living particles, and isAlive()
// stays true until the last one dies.
void ParticleSystem::stop(bool clear) {
    playing_ = false;
    if (clear) particles_.clear();
}

void ParticleSystem::emit(int count) {
    if (!seeded_) {
        rng_.seed(settings.seed);
        seeded_ = true;
    }
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    // Local particles are stored relative to the object and placed by appendTo(), so they follow
    // it; world particles stay where they were emitted.
    Vec2 origin = settings.worldSpace ? transform().position().xy() : Vec2{};
    float baseAngle = settings.worldSpace ? transform().rotation() : 0.0f;
    for (int i = 0; i < count; ++i) {
        // The three draws per particle happen in a fixed order. Reordering them changes the effect
        // a given seed produces. A spread of 90 gives angles within 45 degrees either side of up.
        float a = baseAngle + unit(rng_) * settings.spreadDegrees * 0.5f;
        float speed = settings.startSpeed * (1.0f + unit(rng_) * settings.speedRandom);
        float life = settings.lifetime * (1.0f + unit(rng_) * settings.lifetimeRandom);
        Vec2 dir = rotate({0.0f, 1.0f}, a);
        // The minimum life keeps age / life in appendTo() from dividing by zero.
        particles_.push_back({origin + dir * settings.shapeRadius, dir * speed, 0.0f, std::max(life, 0.01f)});
    }
}

void ParticleSystem::update() {
    const Time& t = engine().time();
    float dt = settings.useUnscaledTime ? t.unscaledDeltaTime : t.deltaTime;
    if (dt <= 0.0f) return;
    if (playing_) {
        playTime_ += dt;
        if (settings.emissionRate > 0.0f) {
            // The fraction carries over between frames: at rate 20 and dt 0.016 each frame adds
            // 0.32, so the fourth reaches 1.28, emits one and keeps 0.28.
            emitCarry_ += settings.emissionRate * dt;
            int n = static_cast<int>(emitCarry_);
            emitCarry_ -= static_cast<float>(n);
            if (n > 0) emit(n);
        }
        // Checked after emitting, so the step that reaches the duration still emits its share.
        if (!settings.loop && playTime_ >= settings.duration) playing_ = false;
    }
    // For drag of 0 or more the factor stays within (0, 1], so a long step slows a particle but
    // cannot reverse it. Drag 2 with dt 0.5 halves the velocity.
    float dragFactor = 1.0f / (1.0f + settings.drag * dt);
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity = (p.velocity + settings.gravity * dt) * dragFactor;
        p.position += p.velocity * dt;
    }
    // Keeps the order of the survivors, so they are still added to the frame in emission order.
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
}

void ParticleSystem::appendTo(RenderFrame& frame) const {
    if (particles_.empty() || settings.sprite == kNoSprite) return;
    Affine2 base = settings.worldSpace ? Affine2{} : transform().localToWorld();
    for (const Particle& p : particles_) {
        float t = clamp01(p.age / p.life);
        float size = lerp(settings.startSize, settings.endSize, t);
        SpriteDraw d;
        d.sprite = settings.sprite;
        d.transform = base * Affine2::trs(p.position, 0.0f, {size, size});
        d.tint = lerp(settings.startColor, settings.endColor, t);
        frame.addSprite(d, settings.sortingOrder);
    }
}

// Camera ------------------------------------------------------------------------------------------------------

Camera* Camera::main(Engine& engine) {
    // An object of that name without a Camera falls through to the search by type. The result can
    // be null.
    if (GameObject* o = engine.find("Main Camera"))
        if (auto* c = o->getComponent<Camera>()) return c;
    return engine.findObjectOfType<Camera>();
}

CameraView Camera::view() const {
    CameraView v;
    v.position = transform().position().xy();
    v.orthographicSize = orthographicSize;
    v.minHalfWidth = minHalfWidth;
    v.background = backgroundColor;
    v.motionBlur = motionBlur;
    v.rotation = transform().rotation();
    return v;
}

Vec2 Camera::screenToWorld(Vec2 pixel, Vec2 screenSize) const {
    CameraView v = view();
    Vec2 half = v.halfExtents(screenSize.y > 0 ? screenSize.x / screenSize.y : 1.0f);
    // Maps pixels to -1..1 with y turned upwards: on an 800 x 600 screen, pixel (600, 150) gives
    // (0.5, 0.5). A zero dimension yields the centre on that axis.
    float nx = screenSize.x > 0 ? pixel.x / screenSize.x * 2.0f - 1.0f : 0.0f;
    float ny = screenSize.y > 0 ? 1.0f - pixel.y / screenSize.y * 2.0f : 0.0f;
    if (v.rotation == 0.0f) return {v.position.x + nx * half.x, v.position.y + ny * half.y};
    return v.position + rotate({nx * half.x, ny * half.y}, v.rotation);
}

// Frame -------------------------------------------------------------------------------------------------------

namespace {

// Bodies moved by the last physics step are drawn where they were between that step's poses, and so is
// everything below them. The list holds a handful of moving bodies, sorted for lookup.
class BodyDrawChanges {
public:
    // Must run before forObject() in each frame. The sort by object address is what lower_bound
    // there relies on, and pointers handed out earlier end with the next gather().
    void gather(Engine& engine) {
        changes_.clear();
        engine.physicsBridge().interpolationChanges(engine.fixedStepFraction(), changes_);
        std::sort(changes_.begin(), changes_.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    }
    // The change for this object: its own body's, or the nearest moving body above it; nullptr if none.
    const Affine2* forObject(const GameObject& o) const {
        if (changes_.empty()) return nullptr;
        // Stops at the first match going up, so a moving parent's change is not added to that of a
        // moving child.
        for (const Transform* t = &o.transform(); t != nullptr; t = t->parent()) {
            const GameObject* g = &t->gameObject();
            auto it = std::lower_bound(changes_.begin(), changes_.end(), g,
                                       [](const auto& e, const GameObject* key) { return e.first < key; });
            if (it != changes_.end() && it->first == g) return &it->second;
        }
        return nullptr;
    }

private:
    std::vector<std::pair<const GameObject*, Affine2>> changes_;
};

}  // namespace

void buildRenderFrame(Engine& engine, RenderFrame& frame) {
    frame.clear();
    if (Camera* cam = Camera::main(engine)) {
        frame.camera = cam->view();
    }
    static thread_local BodyDrawChanges bodies;
    bodies.gather(engine);
    for (const auto& obj : engine.objects()) {
        if (obj->isDestroyed() || !obj->activeInHierarchy()) continue;
        const Affine2* moved = bodies.forObject(*obj);
        std::uint32_t slot = 0;
        for (const auto& comp : obj->components()) {
            // Counted before the skips, so disabling one component does not shift the draw keys of
            // its siblings.
            ++slot;
            if (!comp->enabled() || comp->isDestroyed()) continue;
            Component* c = comp.get();
            if (auto* s = dynamic_cast<SpriteRenderer*>(c)) {
                if (s->sprite == kNoSprite || s->color.a <= 0.0f) continue;
                Vec2 sz{s->size.x * (s->flipX ? -1.0f : 1.0f), s->size.y * (s->flipY ? -1.0f : 1.0f)};
                SpriteDraw d;
                d.sprite = s->sprite;
                d.transform = obj->transform().localToWorld() * Affine2::trs({}, 0.0f, sz);
                // Multiplied from the left because the change is in world space and applies after
                // the object's own transform.
                if (moved != nullptr) d.transform = *moved * d.transform;
                d.tint = s->color;
                d.key = obj->drawKey(slot);
                frame.addSprite(d, s->sortingOrder);
            } else if (auto* tr = dynamic_cast<TrailRenderer*>(c)) {
                tr->appendTo(frame);
            } else if (auto* l = dynamic_cast<LineRenderer*>(c)) {
                l->appendTo(frame);
            } else if (auto* p = dynamic_cast<ParticleSystem*>(c)) {
                p->appendTo(frame);
            } else if (auto* t = dynamic_cast<TextMesh*>(c)) {
                if (t->text.empty() || t->color.a <= 0.0f) continue;
                TextDraw& d = frame.newText(t->sortingOrder);
                d.text = t->text;
                d.position = obj->transform().position().xy();
                // The absolute value keeps the height positive on a mirrored object.
                d.height = t->height * std::fabs(obj->transform().lossyScale().y);
                d.color = t->color;
                d.align = t->align;
                d.rotation = obj->transform().rotation();
                if (moved != nullptr) {
                    d.position = moved->apply(d.position);
                    // The angle of the change's turned x axis, in degrees: a = 0, b = 1 adds 90.
                    d.rotation += std::atan2(moved->b, moved->a) * kRadToDeg;
                }
                d.key = obj->drawKey(slot);
                d.bold = t->bold;
            }
        }
    }
    ui::appendUi(engine, frame);
    frame.finish();
}

}  // namespace engine
