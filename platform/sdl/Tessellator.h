#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Sprite.h"

namespace platform::sdl {

// One vertex of a tessellated layer, in sprite units. Edge vertices carry the outline's outward miter
// (length >= 1) and an offset in screen pixels along it, so the one-pixel feather is applied after the
// sprite's transform is known and stays one pixel wide at any zoom.
struct MeshVertex {
    engine::Vec2 position;
    engine::Vec2 miter;    // zero for interior vertices
    float offsetPx = 0.0f;  // -0.5 on the solid side of an edge, +0.5 on the transparent fringe
    bool fringe = false;    // drawn with alpha 0
    float alpha = 1.0f;     // share of the layer's opacity at this vertex (gradients)
};

// A layer's triangles in sprite units (layer offset, rotation, size and clipping already applied).
struct LayerMesh {
    std::vector<MeshVertex> vertices;
    std::vector<int> indices;
    engine::Color color;
};

// Levels of detail: the number of segments a full circle gets. Detail grows with the radius on screen so
// that the chord error stays below a quarter of a pixel.
constexpr int kLodCount = 14;
int segmentsForLod(int lod);
int lodForRadius(float radiusPx);

// Builds the mesh of one layer with full circles split into segmentsForLod(lod) segments.
LayerMesh tessellateLayer(const engine::ShapeLayer& layer, int lod);

}  // namespace platform::sdl
