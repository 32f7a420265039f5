#pragma once

#include "engine/core/Component.h"

// A coin the scene may place: each touch of the ball moves it one ring radius farther out (up to seven) to
// a new angle away from straight up, and announces CollectedCoin.
class Coin : public engine::Component {
public:
    static constexpr float RING_RADIUS = 2.25f;
    static constexpr float MAX_DIST = 7.0f;

    float angle = 45.0f;
    float dist = 2.0f;
    float radius = 2.0f * RING_RADIUS;

    void ChangeCoinPosition();
    void playerJumpedOver() { ChangeCoinPosition(); }
    float getDist() const { return dist; }

    void start() override;
    void update() override;
    void onTriggerEnter(engine::Collider& other) override;

private:
    void place();
};
