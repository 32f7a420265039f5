#pragma once

// What moves behind the main menu: balls with trails thrown up across the screen, shapes drifting in from
// far away, and faint specks of light.

#include "engine/components/Physics2D.h"
#include "engine/components/Rendering.h"
#include "engine/core/Component.h"
#include "game/core/GameEvents.h"

// A ball thrown up from below or from the side, over and over, alternating sides; hidden for a run.
class BackgroundPlayerBall : public engine::Component {
public:
    engine::Rigidbody2D* rb = nullptr;
    engine::TrailRenderer* trail = nullptr;
    bool invisible = true;
    bool readyForReset = false;
    // The side of the next launch, shared by every ball so that launches alternate.
    static inline bool left = true;
    float timeSinceLastReset = 0.0f;
    float horzExtent = 0.0f;
    float vertExtent = 16.0f;
    float timeBeforeShowing = 0.0f;
    float nextRandomShowTime = 0.0f;
    static constexpr float GRAVITY = 9.81f;  // the throw falls back like a thrown ball
    static constexpr float RADIUS = 0.5f;

    void awake() override;
    void start() override;
    void update() override;
    void fixedUpdate() override;
    void reset();
    void OnGameStarted(const GameEventType::GameStartedEvent&);

private:
    bool wasOnScreen_ = false;
};

// A shape that drifts in toward the centre from far away, and comes back from another direction each time it
// has crossed the screen.
class MainMenuSprite : public engine::Component {
public:
    void start() override;
    void update() override;

private:
    void launchFrom(float distance);
    engine::Rigidbody2D* rb_ = nullptr;
    bool wasOnScreen_ = false;
};

// A faint speck of light placed at random around the ring; it then stays still.
class Bokeh : public engine::Component {
public:
    static constexpr float MIN_ALPHA = 0.03f;
    static constexpr float MAX_ALPHA = 0.075f;
    static constexpr float minRange = 5.0f;
    static constexpr float maxRange = 50.0f;

    float alpha = 0.0f;
    float tempAlpha = 0.0f;
    engine::SpriteRenderer* sprite = nullptr;
    engine::Vec2 dir{};
    float speed = 0.0f;

    void start() override;
};
