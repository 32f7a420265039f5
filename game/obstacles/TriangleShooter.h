#pragma once

#include "engine/core/Component.h"

class Player;

// A daily hazard at 15 units from the centre: every mDelay seconds it sends a black triangle straight
// outwards at mSpeed, until 6 seconds after the player has passed its angle; then it removes itself.
class TriangleShooter : public engine::Component {
public:
    float mAngle = 0.0f;
    float mDelay = 2147483648.0f;
    float mSpeed = 0.0f;
    float timeUntilNextSpawn = 1.0f;
    float timeUntilExpires = -1.0f;
    float spawnPlayerAngleDiff = 0.0f;
    Player* player = nullptr;

    void init(float angle, float delay, float velocity);
    void update() override;

    // Triangles sent so far (for reports).
    int shots = 0;

private:
    void findPlayer();
    void shoot();
};
