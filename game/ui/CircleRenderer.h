#pragma once

#include "engine/components/Rendering.h"
#include "engine/core/Component.h"

// Draws a circle (or an ellipse) with the line renderer of its object, in the object's own space, behind
// everything else.
class CircleRenderer : public engine::Component {
public:
    engine::LineRenderer* line = nullptr;
    int segments = 0;
    float xradius = 0.0f;
    float yradius = 0.0f;

    // Takes the object's line renderer and gives it numSegments + 1 points on a circle of this radius.
    void Init(int numSegments, float radius);
    // Point i at i * 360 / segments degrees (0 up, clockwise); the last point closes on the first.
    void CreatePoints();
};
