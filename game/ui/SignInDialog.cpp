/*
 * Drives the sign-in form: Open() wires the fields and picks the form or the account panel,
 * OnSignInPressed() starts an attempt, and the attempt's callback ends in finish(), which shows
 * the result. busy_ is true while an attempt runs and turns away another sign-in or a sign-out.
 * attempt_ numbers the attempts, so a callback whose number is no longer current is ignored.
 * showState() derives the panels, icon and button from the services and busy_, so it has to run
 * after either changes.
 */
#include "game/ui/SignInDialog.h"

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/RichText.h"
#include "game/daily/PlayerNames.h"
#include "game/scene/Sprites.h"
#include "game/services/GameServices.h"
#include "game/ui/LocalizationManager.h"

namespace {

std::string withName(std::string text, const std::string& name) {
    const std::string shown = PlayerNames::forLabel(name);
    const auto at = text.find("{0}");
    // A translation without the placeholder still shows the name, appended after a space.
    if (at == std::string::npos) return text + " " + shown;
    return text.replace(at, 3, shown);
}

}  // namespace

void SignInDialogLogic::wireFields() {
    if (userNameField != nullptr)
        userNameField->onEndEdit = [this] {
            // An edit can end without Enter, so the key is checked before focus moves on; the
            // password field does the same before it submits.
            if (input().getKeyDown(engine::Key::Enter) && passwordField != nullptr) passwordField->activate();
        };
    if (passwordField != nullptr) {
        passwordField->masked = true;
        passwordField->onEndEdit = [this] {
            if (input().getKeyDown(engine::Key::Enter)) OnSignInPressed();
        };
    }
}

void SignInDialogLogic::Open() {
    // Wiring at every opening is harmless: each handler is assigned, not added, so repeated
    // openings do not stack calls.
    wireFields();
    showDialog();
    if (messageText != nullptr) messageText->text.clear();
    showState();
    // The name field takes focus only when there is something to type: not when signed in, nor
    // when an attempt still runs from before the dialog was closed and reopened.
    if (!GameServices::current().isSignedIn() && userNameField != nullptr && !busy_) userNameField->activate();
}

void SignInDialogLogic::showState() {
    GameServices& services = GameServices::current();
    const bool in = services.isSignedIn();
    if (formPanel != nullptr) formPanel->setActive(!in);
    if (accountPanel != nullptr) accountPanel->setActive(in);
    if (accountText != nullptr) accountText->text = withName(LocalizationManager::localize("SignedInAs"), services.displayName());
    if (busyIcon != nullptr) busyIcon->setActive(busy_);
    if (signInButton != nullptr) signInButton->interactable = !busy_;
}

void SignInDialogLogic::OnSignInPressed() {
    if (busy_ || userNameField == nullptr || passwordField == nullptr) return;
    const std::string name = PlayerNames::trimmed(userNameField->text);
    // Copied before the field is emptied. Unlike the name it is not trimmed, so spaces in a
    // password count.
    std::string password = passwordField->text;
    // Nothing of the password stays in the field, whatever the outcome.
    passwordField->text.assign(passwordField->text.size(), '\0');
    passwordField->text.clear();
    passwordField->refresh();
    if (name.empty() || password.empty()) {
        if (messageText != nullptr) {
            messageText->text = LocalizationManager::localize("SignInEmpty");
            messageText->color = Palette::warning;
        }
        // With both fields empty the name gets the focus first.
        if (name.empty()) userNameField->activate();
        else passwordField->activate();
        return;
    }
    userNameField->deactivate();
    passwordField->deactivate();
    busy_ = true;
    if (messageText != nullptr) {
        messageText->text = LocalizationManager::localize("SigningIn");
        messageText->color = Palette::white.withAlpha(0.72f);
    }
    showState();
    const int attempt = ++attempt_;
    auto life = weakLife();
    GameServices::current().signInWithPassword(
        name, password, true, [this, life, attempt](SignInOutcome outcome, const std::string& message) {
            // life is tested first because reading attempt_ needs a living dialog. A callback from
            // attempt 1 is ignored once attempt_ is 2.
            if (!life->alive || attempt != attempt_) return;
            finish(outcome, message);
        });
    password.assign(password.size(), '\0');
}

void SignInDialogLogic::finish(SignInOutcome outcome, const std::string& message) {
    // Cleared before showState(), which would otherwise leave the button disabled and the busy
    // icon showing.
    busy_ = false;
    showState();
    if (messageText != nullptr) {
        messageText->text = outcomeMessage(outcome, message);
        messageText->color = outcome == SignInOutcome::SignedIn ? Palette::accent : Palette::warning;
    }
    // After a failure the name is still filled in and the password empty, so typing resumes there.
    // The dialog may have been closed while waiting, hence the isOpen() test.
    if (outcome != SignInOutcome::SignedIn && passwordField != nullptr && isOpen()) passwordField->activate();
}

std::string SignInDialogLogic::outcomeMessage(SignInOutcome outcome, const std::string& servicesMessage) {
    switch (outcome) {
    case SignInOutcome::SignedIn:
        return LocalizationManager::localize("SignInDone");
    case SignInOutcome::WrongPassword:
        return LocalizationManager::localize("SignInWrongPassword");
    case SignInOutcome::RateLimited:
        return LocalizationManager::localize("SignInRateLimited");
    case SignInOutcome::Invalid: {
        // The services say which rule the name or password broke; shown as text, never as markup.
        std::string line = LocalizationManager::localize("SignInInvalid");
        // The message is cut to 160 bytes before it is escaped, so the cut cannot split an escape
        // sequence. A blank message adds nothing to the line.
        if (!PlayerNames::isBlank(servicesMessage))
            line += " " + engine::ui::escapeRichText(PlayerNames::clean(servicesMessage.substr(0, 160)));
        return line;
    }
    case SignInOutcome::Offline:
        return LocalizationManager::localize("SignInOffline");
    case SignInOutcome::Unavailable:
        return LocalizationManager::localize("SignInUnavailable");
    }
    // Reached only by a value outside the cases above; the message line is then empty.
    return {};
}

void SignInDialogLogic::OnSignOutPressed() {
    if (busy_) return;
    // Moves the number on, so a callback from an earlier attempt can no longer change what is
    // shown.
    ++attempt_;
    GameServices::current().signOut();
    showState();
    if (messageText != nullptr) {
        messageText->text = LocalizationManager::localize("SignedOut");
        messageText->color = Palette::white.withAlpha(0.72f);
    }
}

void SignInDialogLogic::OnClosePressed() {
    if (userNameField != nullptr) userNameField->deactivate();
    if (passwordField != nullptr) {
        passwordField->deactivate();
        // Closing drops the typed password but keeps the name. It does not cancel a running
        // attempt: busy_ stays set until the callback reaches finish().
        passwordField->text.clear();
        passwordField->refresh();
    }
    hideDialog();
}

void SignInDialogLogic::update() {
    if (!isOpen() || userNameField == nullptr || passwordField == nullptr) return;
    // Typing again puts the last attempt's line away.
    if (!busy_ && messageText != nullptr && !input().typedText().empty() &&
        (userNameField->isFocused() || passwordField->isFocused()))
        messageText->text.clear();
    // Tab moves between the two fields.
    if (!isOpen() || !input().getKeyDown(engine::Key::Tab) || userNameField == nullptr || passwordField == nullptr)
        return;
    // The else matters: after this branch the password field has the focus, and a separate test
    // would move it straight back on the same key press. With neither field focused, Tab does
    // nothing.
    if (userNameField->isFocused()) {
        userNameField->deactivate();
        passwordField->activate();
    } else if (passwordField->isFocused()) {
        passwordField->deactivate();
        userNameField->activate();
    }
}
