/*
 * Keeps the menu's background moving with thrown balls, drifting shapes and specks of light, all
 * placed by the visual random source. Balls and shapes remember whether they were on screen in the
 * last frame, and it is the change from visible to hidden that leads to a relaunch: after a wait
 * for balls, at once for shapes. Each launch clears that memory, so the trip into view is not
 * taken for leaving it.
 */
#include "game/presentation/MenuDecorations.h"

#include "engine/core/Engine.h"
#include "game/core/GameManager.h"
#include "game/core/View.h"
#include "game/presentation/EffectRandom.h"

using namespace GameEventType;

// Background balls ---------------------------------------------------------------------------------------------

void BackgroundPlayerBall::awake() {
    bus().subscribe<GameStartedEvent>([this](const auto& e) { OnGameStarted(e); }, weakLife());
}

void BackgroundPlayerBall::OnGameStarted(const GameStartedEvent&) { gameObject().setActive(false); }

void BackgroundPlayerBall::start() {
    if (rb == nullptr) rb = getComponent<engine::Rigidbody2D>();
    if (trail == nullptr) trail = getComponent<engine::TrailRenderer>();
    horzExtent = vertExtent * GameManager::getAspectRatio();
}

void BackgroundPlayerBall::fixedUpdate() {
    // Scaling by the mass gives every ball the same downward acceleration, GRAVITY, whatever it
    // weighs.
    if (rb != nullptr) rb->addForce({0.0f, -GRAVITY * rb->mass});
}

void BackgroundPlayerBall::update() {
    const float real = time().unscaledDeltaTime;
    timeSinceLastReset += real;
    if (timeSinceLastReset > 0.1f && trail != nullptr && trail->time <= 0.0f) trail->time = 0.25f;

    const bool onScreen = isOnScreen(engine(), transform().position().xy(), RADIUS);
    // Only the change matters here: coming into view stops the relaunch timer, and leaving view
    // starts it with a random wait.
    if (onScreen && !wasOnScreen_) {
        invisible = false;
        readyForReset = true;
    } else if (!onScreen && wasOnScreen_) {
        invisible = true;
        timeBeforeShowing = 0.0f;
        nextRandomShowTime = EffectRandom::range(1.0f, 2.0f);
    }
    wasOnScreen_ = onScreen;

    // This stays set after a relaunch until the ball is seen, so a throw that never reaches the
    // screen is followed by another.
    if (invisible) {
        timeBeforeShowing += real;
        if (timeBeforeShowing > nextRandomShowTime) {
            timeBeforeShowing = 0.0f;
            reset();
        }
    }
}

void BackgroundPlayerBall::reset() {
    if (rb == nullptr) return;
    // Stops the old motion and spin first, so nothing from the last flight carries into the new
    // one.
    rb->setVelocity({});
    rb->setAngularVelocity(0.0f);
    rb->angularDrag = 0.0f;
    engine::Vec2 at, v;
    // Just over half of the throws come from beyond a side edge; the rest rise from below, near
    // that side and with less sideways speed.
    if (EffectRandom::range(0, 99) <= 50) {
        // With a horzExtent of 10, a left throw starts at x = -12 and heads right; from below it
        // would start between -10 and -6.
        at = {left ? -2.0f - horzExtent : horzExtent + 2.0f, -2.0f - vertExtent + static_cast<float>(EffectRandom::range(0, 7))};
        const int s = EffectRandom::range(3, 9);
        v.x = static_cast<float>(left ? s : -s);
    } else {
        const float r = EffectRandom::range(0.0f, 0.4f * horzExtent);
        at = {left ? r - horzExtent : horzExtent - r, -2.0f - vertExtent};
        const int s = EffectRandom::range(1, 4);
        v.x = static_cast<float>(left ? s : -s);
    }
    v.y = static_cast<float>(EffectRandom::range(20, 29));
    rb->movePosition(at);
    rb->setVelocity(v);
    // Cleared after the move, so no streak is drawn from the old place to the new one.
    if (trail != nullptr) trail->clear();
    // The next throw comes from the opposite side.
    left = !left;
    timeSinceLastReset = 0.0f;
    readyForReset = false;
    timeBeforeShowing = 0.0f;
    // The next relaunch waits as after leaving the screen: a ball thrown from below takes a moment to come
    // into view, and without a wait it would be thrown again every frame before it got there.
    nextRandomShowTime = EffectRandom::range(1.0f, 2.0f);
    wasOnScreen_ = false;
}

// Drifting shapes ----------------------------------------------------------------------------------------------

void MainMenuSprite::start() {
    rb_ = getComponent<engine::Rigidbody2D>();
    // The first launch starts farther out than the 20 used for later ones, and at varied
    // distances, so the shapes do not arrive together.
    launchFrom(static_cast<float>(EffectRandom::range(22, 31)));
    const float s = EffectRandom::range(1.0f, 3.0f);
    transform().setLocalScale({s, s, 1.0f});
}

void MainMenuSprite::launchFrom(float distance) {
    const engine::Vec2 d = EffectRandom::direction();
    // The velocity points back along the chosen direction, so each shape drifts through the centre
    // and is bound to cross the view. Without a body it is only placed and gets no speed.
    const engine::Vec2 v = -d * EffectRandom::range(0.5f, 1.5f);
    if (rb_ != nullptr) {
        rb_->movePosition(d * distance);
        rb_->setVelocity(v);
    } else {
        transform().setPosition({d.x * distance, d.y * distance, 0.0f});
    }
    wasOnScreen_ = false;
}

void MainMenuSprite::update() {
    // Half the scale serves as the radius, so a shape counts as gone only when its whole width has
    // left.
    const float radius = 0.5f * transform().localScale().x;
    const bool onScreen = isOnScreen(engine(), transform().position().xy(), radius);
    if (!onScreen && wasOnScreen_) launchFrom(20.0f);
    else wasOnScreen_ = onScreen;
}

// Specks of light ----------------------------------------------------------------------------------------------

void Bokeh::start() {
    if (sprite == nullptr) sprite = getComponent<engine::SpriteRenderer>();
    // An even pick of the distance, not of the area, makes the specks denser toward the inner edge
    // of their ring.
    const engine::Vec2 at = EffectRandom::direction() * EffectRandom::range(minRange, maxRange);
    transform().setLocalPosition({at.x, at.y, 0.0f});
    alpha = tempAlpha = EffectRandom::range(MIN_ALPHA, MAX_ALPHA);
    if (sprite != nullptr) sprite->color = sprite->color.withAlpha(alpha);
    const float grow = EffectRandom::range(0.75f, 2.5f);
    engine::Vec3 s = transform().localScale();
    // Multiplies the scale already set on the object, so differences between specks made in the
    // scene remain.
    transform().setLocalScale({s.x * grow, s.y * grow, s.z});
    dir = EffectRandom::direction();
    // Comes to between 0.007 and 0.01, so no speck stands still.
    speed = 0.005f + EffectRandom::range(0.002f, 0.005f);
}
