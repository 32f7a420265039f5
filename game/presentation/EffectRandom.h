#pragma once

#include <cmath>

#include "engine/core/Math.h"
#include "engine/core/SeededRandom.h"

// The random source of purely visual things (menu decorations, light specks, the tilt of a caption). It is
// kept apart from the game's own sources so that drawing more or fewer of them never changes a run.
class EffectRandom : public engine::SeededRandom<EffectRandom, 20170101u> {
public:
    // A direction picked evenly around the circle.
    static engine::Vec2 direction() {
        float a = range(0.0f, 360.0f) * engine::kDegToRad;
        return {std::sin(a), std::cos(a)};
    }
};
