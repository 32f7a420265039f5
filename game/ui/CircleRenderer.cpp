/*
 * Computes the points of a closed outline and hands them to the object's line renderer.
 */
#include "game/ui/CircleRenderer.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "game/scene/SortingLayers.h"

void CircleRenderer::Init(int numSegments, float radius) {
    line = getComponent<engine::LineRenderer>();
    if (line == nullptr) return;
    line->sortingOrder = SortingLayers::order(SortingLayers::Background);
    // At least one segment, because CreatePoints() divides by this number.
    segments = numSegments > 0 ? numSegments : 1;
    xradius = yradius = radius;
    line->useWorldSpace = false;
    line->loop = false;  // the points close the circle themselves
    CreatePoints();
}

void CircleRenderer::CreatePoints() {
    if (line == nullptr) return;
    // One point more than segments, to close the outline: 4 segments give points at 0, 90, 180,
    // 270 and 360 degrees.
    line->positions.assign(static_cast<std::size_t>(segments) + 1, {});
    for (int i = 0; i <= segments; ++i) {
        float a = static_cast<float>(i) * 360.0f / static_cast<float>(segments) * engine::kDegToRad;
        line->positions[static_cast<std::size_t>(i)] = {std::sin(a) * xradius, std::cos(a) * yradius, 0.0f};
    }
}
