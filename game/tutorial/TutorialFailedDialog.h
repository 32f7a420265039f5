#pragma once

#include "engine/core/Component.h"
#include "game/core/GameEvents.h"

// The small dialog a death during the tutorial opens instead of the game-over screen. "Try again" closes it
// and, once it has shrunk away, reloads the game scene; the restart flag of the main menu is still set, so
// a fresh tutorial run begins at once.
class TutorialFailedDialog : public engine::Component {
public:
    bool isEnabled = false;   // the dialog is open
    bool playerDied = false;  // a death opened it

    void OnTryAgain();

    void awake() override;
    void onDisable() override;

private:
    void OnPlayerDied(const GameEventType::PlayerDiedEvent&);
    bool closing_ = false;  // closed by its button: the reload follows the closing animation
};
