/*
 * Forwards the back key and sign-in changes to the derived dialog's hooks only while isOpen()
 * holds, and shows or hides the object through its dialog animation.
 */
#include "game/ui/ServicesDialog.h"

#include "engine/core/Engine.h"
#include "game/core/ExtensionMethods.h"
#include "game/core/GameEvents.h"
#include "game/services/GameServices.h"
#include "game/ui/DialogAnimation.h"

engine::GameObject* ServicesDialog::findObject(engine::Engine& e, const char* name) {
    return e.findIncludingInactive(name);
}

void ServicesDialog::awake() {
    bus().subscribe<GameEventType::BackButtonPressed>(
        [this](const auto&) {
            if (isOpen()) onBackPressed();
        },
        weakLife());
    // This subscription ends only by its token in onDestroy(), so the callback tests life->alive
    // before it touches the dialog.
    auto life = weakLife();
    signedInToken_ = GameServices::current().signedInChanged.subscribe([this, life](bool) {
        if (life->alive && isOpen()) onSignedInChanged();
    });
    gameObject().setActive(false);
}

void ServicesDialog::onDestroy() { GameServices::current().signedInChanged.unsubscribe(signedInToken_); }

bool ServicesDialog::isOpen() const {
    auto* d = getComponent<DialogAnimation>();
    // An active object whose DialogAnimation has isEnabled false counts as closed, so showDialog()
    // may pop it in again.
    return gameObject().activeSelf() && (d == nullptr || d->isEnabled);
}

bool ServicesDialog::showDialog() {
    if (isOpen()) return false;
    ExtensionMethods::EnableWithAnimation(&gameObject(), true, 1.0f);
    return true;
}

void ServicesDialog::hideDialog() { ExtensionMethods::DisableWithAnimation(&gameObject()); }
