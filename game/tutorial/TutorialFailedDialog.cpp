/*
 * Opens on a death in tutorial mode and reloads the scene once closed. OnTryAgain() only starts
 * the closing animation; onDisable() does the reload when closing_ is set.
 */
#include "game/tutorial/TutorialFailedDialog.h"

#include "engine/core/Engine.h"
#include "game/core/ExtensionMethods.h"
#include "game/core/GameManager.h"
#include "game/core/TimeControl.h"

using namespace GameEventType;

void TutorialFailedDialog::awake() {
    bus().subscribe<PlayerDiedEvent>([this](const auto& e) { OnPlayerDied(e); }, weakLife());
    gameObject().setActive(false);
}

void TutorialFailedDialog::OnPlayerDied(const PlayerDiedEvent&) {
    if (!GameManager::tutorialModeOn()) return;
    ExtensionMethods::EnableWithAnimation(&gameObject(), true, 1.0f);
    isEnabled = true;
    playerDied = true;
    closing_ = false;
}

void TutorialFailedDialog::OnTryAgain() {
    // Ignores further presses during the closing animation.
    if (!isEnabled) return;
    isEnabled = false;
    closing_ = true;
    ExtensionMethods::DisableWithAnimation(&gameObject());
}

void TutorialFailedDialog::onDisable() {
    // Only the end of the closing animation reloads: a scene that is being left takes the dialog with it.
    if (!playerDied || !closing_) return;
    // Cleared before the load, so that another disable while the scene goes away cannot request a
    // second reload.
    playerDied = false;
    closing_ = false;
    TimeControl::reset();
    engine().loadScene("MyScene");
}
