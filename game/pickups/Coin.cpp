/*
 * Places a coin on a circle round the origin and moves it outwards each time it is collected. The
 * polar pair of angle and dist is the real position; place() derives the transform from it, so it
 * must follow any change to either.
 */
#include "game/pickups/Coin.h"

#include <algorithm>
#include <cmath>

#include "engine/components/Physics2D.h"
#include "engine/core/Engine.h"
#include "game/core/GameEvents.h"
#include "game/core/GameRandom.h"

void Coin::place() {
    radius = RING_RADIUS * dist;
    float r = angle * engine::kDegToRad;
    transform().setPosition({radius * std::sin(r), radius * std::cos(r), 0.0f});
}

void Coin::start() {
    // Angle 0 is straight up, so this range starts the coin at least 45 degrees away from it.
    angle = static_cast<float>(GameRandom::range(45, 314));
    place();
}

void Coin::update() { transform().setRotation(transform().rotation() + 4.5f * 60.0f * time().deltaTime); }

void Coin::onTriggerEnter(engine::Collider& other) {
    if (other.gameObject().tag() == "Player") ChangeCoinPosition();
}

void Coin::ChangeCoinPosition() {
    // The starting dist of 2 becomes 3 at the first touch, a radius of 6.75; the cap of 7 gives
    // 15.75.
    dist = std::min(dist + 1.0f, MAX_DIST);
    int a = GameRandom::range(45, 179);
    int b = GameRandom::range(0, 99);
    angle += b <= 50 ? static_cast<float>(a) : -static_cast<float>(a);
    if (angle > 360.0f) angle -= 360.0f;
    if (angle < 0.0f) angle += 360.0f;
    // Runs after the wrap to keep the coin 15 degrees clear of the top: 5 becomes 20, and 350
    // becomes 335.
    if (angle < 15.0f) angle += 15.0f;
    if (angle > 345.0f) angle -= 15.0f;
    place();
    triggerEvent(GameEventType::CollectedCoin{});
}
