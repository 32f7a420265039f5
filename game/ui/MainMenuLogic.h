#pragma once

#include "engine/core/Component.h"

// Decides, each time the game scene loads, whether it shows the menu or starts a run at once.
class MainMenuLogic : public engine::Component {
public:
    // The next load of the game scene starts a run at once instead of showing the menu.
    static inline bool gameHasRestarted = false;

    void start() override;
};
