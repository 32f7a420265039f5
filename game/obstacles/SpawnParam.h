#pragma once

#include "engine/core/Math.h"

class LineObject;

// What a new obstacle should look like and do. Created anew for each spawn; the obstacle reads it while it
// spawns and keeps nothing of it (except that it writes itself into the record's line object).
class SpawnParam {
public:
    enum class ObstacleType { CIRCLE = 0, SQUARE = 1, TRIANGLE = 2, TUBE = 3, NONE = 4 };

    LineObject* lineObject = nullptr;
    engine::Vec3 pos{};
    bool forceWorthExtra = false;
    engine::Vec2 movementLength{};
    engine::Vec2 movementSpeed{};
    float obstacleAngle = -1000.0f;
    engine::Vec3 scale{};
    ObstacleType type = ObstacleType::CIRCLE;
    engine::Vec3 velocity{};
    engine::Vec3 angularVelocity{};
    bool superBlack = false;
    float spawnAngle = 0.0f;
    float distance = 0.0f;
    bool allBlack = false;
};
