#pragma once

#include "engine/core/Component.h"

// A collectable power-up around the ring.
class Pickup : public engine::Component {
public:
    enum class EffectType {
        Magnet = 0,
        Mushroom = 1,
        MegaJump = 2,
        Thunderbolt = 3,
        Star = 4,
        Explosion = 5,
        BlackHole = 6,
        None = 7
    };

    // Every kind but the star gives the player an upward kick when collected.
    static bool jumpsOnPickup(EffectType type) { return type != EffectType::Star; }
};
