#pragma once

#include "engine/components/Physics2D.h"
#include "engine/core/Component.h"

// A spike thrown by the explosion power-up: flies straight out, smashes the black obstacles it touches,
// passes through white ones, and goes back to its pool after 5 s or when it leaves the screen.
class Spike : public engine::Component {
public:
    static constexpr float SPEED = 16.0f;
    static inline int spikesInScene = 0;

    float timeSinceSpawned = 0.0f;

    void init(engine::Vec3 position, engine::Vec2 direction, float degrees);
    void onEnable() override;
    void onDisable() override;
    void update() override;
    void onTriggerEnter(engine::Collider& other) override;
};
