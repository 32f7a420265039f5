#pragma once

#include "engine/core/Component.h"

// The ring at the centre: a circle of radius 2.25 around the world origin.
class CirclePath : public engine::Component {
public:
    float radius = 2.25f;
    float getRadius() const { return radius; }
    void update() override {
        transform().setLocalScale({4.5f, 4.5f, 1.0f});
        radius = 2.25f;
    }
};
