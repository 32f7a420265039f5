#pragma once

// Drawing between ticks. The game advances in fixed ticks of 1/60 s; a display that refreshes at another
// rate draws, at each of its frames, the scene as it stood a fraction of the way from the frame built
// after the previous tick to the one built after the last tick. Items are matched by their keys: a sprite,
// text or panel found in both frames is drawn in between (position, rotation, scale, colour), the camera
// too; anything new, unkeyed, or that jumped farther than a tick's motion could take it is drawn as the last
// tick left it. Strips (trails, lines) and particles are drawn as the last tick left them.

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/render/RenderFrame.h"

namespace engine {

// The affine `from` moved the fraction t of the way to `to`, turning, stretching and shearing along the
// shortest way rather than blending the matrices (which would shrink a fast turn halfway).
Affine2 blendAffine(const Affine2& from, const Affine2& to, float t);

class FrameBlender {
public:
    // out = `to` with every item that `from` also holds drawn the fraction t (0..1) of the way from its
    // state in `from`. `out` must be neither of the inputs; its storage is reused from call to call.
    void blend(const RenderFrame& from, const RenderFrame& to, float t, RenderFrame& out);

private:
    // (key, index) of the keyed items of `from`, sorted: lists kept from call to call, so that matching
    // allocates nothing once warm.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> sprites_, texts_, panels_;
};

}  // namespace engine
