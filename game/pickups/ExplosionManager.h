#pragma once

#include "engine/core/Math.h"

// Explosions at a point: the burst the player sees, the camera shake, and (for damaging ones) the
// destruction of what is near.
class ExplosionManager {
public:
    static void createExplosion(engine::Vec3 position, int combo, bool damage);
};
