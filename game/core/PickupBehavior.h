#pragma once

#include "engine/core/Component.h"

// Base of every effect component that lives on the player.
class PickupBehavior : public engine::Component {
public:
    // Starts (or restarts) the effect.
    virtual void ApplyEffect() = 0;
    // Undoes what the effect changed and disables the component.
    virtual void RemoveEffect() { setEnabled(false); }
};
