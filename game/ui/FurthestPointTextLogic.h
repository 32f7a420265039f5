#pragma once

#include <string>

#include "engine/core/Component.h"
#include "game/core/GameEvents.h"

namespace engine::ui {
class Label;
}

// The word of praise that pops up when a leap beats the record: chosen by how far out the player is,
// tilted a little (never upside down), then growing slowly while it fades.
class FurthestPointTextLogic : public engine::Component {
public:
    engine::ui::Label* text = nullptr;
    bool farthestReached = false;
    float alpha = 0.0f;
    float scale = 0.0f;

    // The praise for a leap that reached distance d from the centre (localised).
    static std::string praiseFor(float d);
    // The word's base tilt for a player at this angle, before the random part: within [-20, 20] degrees.
    static float baseTilt(float playerAngle);

    void awake() override;
    void update() override;
    void OnBeatFarthestDistance(const GameEventType::BeatFarthestDistance&);
};
