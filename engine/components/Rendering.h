#pragma once

// Components that describe what an object looks like. They draw nothing themselves: buildRenderFrame()
// flattens the active ones into a RenderFrame after each step, which a renderer (or a test) reads.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/RenderFrame.h"

namespace engine {

class SpriteRenderer : public Component {
public:
    SpriteId sprite = kNoSprite;
    Color color = Color::white();
    std::int32_t sortingOrder = 0;
    bool flipX = false;
    bool flipY = false;
    Vec2 size{1.0f, 1.0f};  // sprite units -> local units
};

// A ribbon behind a moving object: points dropped as it moves, each living `time` seconds of game time.
class TrailRenderer : public Component {
public:
    float time = 0.25f;
    float startWidth = 0.5f;
    float endWidth = 0.0f;
    Color startColor = Color::white();
    Color endColor = Color::white().withAlpha(0.0f);
    float minVertexDistance = 0.05f;
    bool emitting = true;
    std::int32_t sortingOrder = 0;

    void clear() {
        points_.clear();
        first_ = 0;
    }
    void awake() override { points_.reserve(256); }
    void lateUpdate() override;
    void onEnable() override { clear(); }
    void appendTo(RenderFrame& frame) const;
    std::size_t pointCount() const { return points_.size() - first_; }

private:
    struct Point {
        Vec2 position;
        float born;
    };
    // Live points are points_[first_..]: old ones are dropped from the front by moving first_, and the
    // list is compacted in place when it would grow, so a steady trail allocates nothing.
    std::vector<Point> points_;
    std::size_t first_ = 0;
    float now_ = 0.0f;
};

class LineRenderer : public Component {
public:
    std::vector<Vec3> positions;
    bool useWorldSpace = true;
    bool loop = false;
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    Color startColor = Color::white();
    Color endColor = Color::white();
    std::int32_t sortingOrder = 0;
    // Dashes: when above 0, the line is drawn as dashes of this length with gaps of dashGap (world units).
    float dashLength = 0.0f;
    float dashGap = 0.0f;

    void appendTo(RenderFrame& frame) const;
};

// A simple deterministic particle emitter: bursts and a steady rate, particles moving in straight lines
// with optional gravity and drag, fading and shrinking over their life. Simulated in game time.
class ParticleSystem : public Component {
public:
    struct Settings {
        SpriteId sprite = kNoSprite;
        float lifetime = 1.0f;
        float lifetimeRandom = 0.0f;  // +- fraction
        float startSpeed = 2.0f;
        float speedRandom = 0.5f;     // +- fraction
        float startSize = 0.2f;
        float endSize = 0.0f;
        Color startColor = Color::white();
        Color endColor = Color::white().withAlpha(0.0f);
        float emissionRate = 0.0f;  // per second while playing
        int burstCount = 0;         // emitted at once by play()
        float spreadDegrees = 360.0f;  // cone around the object's up direction
        // Particles start this far out along their direction; with a negative speed they converge.
        float shapeRadius = 0.0f;
        Vec2 gravity{};
        float drag = 0.0f;
        bool loop = false;
        float duration = 1.0f;
        bool worldSpace = true;
        bool useUnscaledTime = false;
        std::int32_t sortingOrder = 0;
        std::uint32_t seed = 1;
    } settings;

    // Room for as many particles as the settings keep alive at once, so that playing allocates nothing.
    void awake() override;
    // Room for n particles at once, for a system whose settings grow in play.
    void reserve(std::size_t n) { particles_.reserve(n); }
    void play();
    void stop(bool clear = false);
    void emit(int count);
    bool isPlaying() const { return playing_; }
    bool isAlive() const { return playing_ || !particles_.empty(); }
    std::size_t particleCount() const { return particles_.size(); }
    void update() override;
    void appendTo(RenderFrame& frame) const;

private:
    struct Particle {
        Vec2 position;
        Vec2 velocity;
        float age;
        float life;
    };
    std::vector<Particle> particles_;
    std::mt19937 rng_{1};
    bool seeded_ = false;
    bool playing_ = false;
    float playTime_ = 0.0f;
    float emitCarry_ = 0.0f;
};

class TextMesh : public Component {
public:
    std::string text;
    float height = 1.0f;  // line height in local units
    Color color = Color::white();
    TextAlign align = TextAlign::Center;
    bool bold = false;
    std::int32_t sortingOrder = 0;
};

class Camera : public Component {
public:
    float orthographicSize = 5.0f;
    float minHalfWidth = 0.0f;
    Color backgroundColor = Color::black();
    // Weight of the previous frames blended into each new one (0: none). Renderers that cannot blend frames
    // ignore it.
    float motionBlur = 0.0f;

    static Camera* main(Engine& engine);
    // Pixel (origin top-left) -> world point for a screen of the given size.
    Vec2 screenToWorld(Vec2 pixel, Vec2 screenSize) const;
    // What this camera shows now, as the renderer gets it.
    CameraView view() const;
};

// Flattens the scene's active render components into the frame (cleared first).
void buildRenderFrame(Engine& engine, RenderFrame& frame);

}  // namespace engine
