#pragma once

#include "engine/core/Component.h"

class Player;
class ObstacleManager;
class BlackHolePointsLogic;

// The black hole's field, a circular trigger of about 25 units where the hole opened: black obstacles in
// it are turned towards the hole, stretched, faded and pulled in harder the closer they come, and
// swallowed (for the multiplier in points) once they reach it.
class BlackHoleEffect : public engine::Component {
public:
    static constexpr float FIELD_RADIUS = 25.0f;

    Player* player = nullptr;
    ObstacleManager* obstacleManager = nullptr;
    int numObstaclesEffected = 1;
    static inline BlackHolePointsLogic* blackHolePoints = nullptr;

    void start() override;
    void onEnable() override;
    void onTriggerStay(engine::Collider& other) override;
};
