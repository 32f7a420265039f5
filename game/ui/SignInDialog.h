#pragma once

// The sign-in dialog of the settings panel. Signed out it asks for a user name and a password, typed in the
// window (the password shown as dots; Enter moves from the name to the password and signs in from there) and
// says in one line how the attempt ended. Signed in it names the player and offers to sign out. The password
// is handed to the game services and cleared from the field at once; it is never logged or kept.

#include <string>

#include "game/ui/ServicesDialog.h"

namespace engine::ui {
class Button;
class InputField;
class Label;
}  // namespace engine::ui
enum class SignInOutcome;

class SignInDialogLogic : public ServicesDialog {
public:
    static constexpr const char* kObjectName = "SignInDialog";

    engine::ui::InputField* userNameField = nullptr;
    engine::ui::InputField* passwordField = nullptr;
    engine::GameObject* formPanel = nullptr;     // the two fields and the sign-in button
    engine::GameObject* accountPanel = nullptr;  // the signed-in name and the sign-out button
    engine::ui::Label* accountText = nullptr;    // "Signed in as NAME"
    engine::ui::Label* messageText = nullptr;    // how the last attempt ended
    engine::ui::Button* signInButton = nullptr;
    engine::GameObject* busyIcon = nullptr;

    static SignInDialogLogic* find(engine::Engine& e) { return findDialog<SignInDialogLogic>(e); }

    void Open();
    void OnSignInPressed();
    void OnSignOutPressed();
    void OnClosePressed();
    bool busy() const { return busy_; }

    // The player's line for an outcome; the services' own message is added where it says what to change.
    static std::string outcomeMessage(SignInOutcome outcome, const std::string& servicesMessage);

    void update() override;

private:
    void onBackPressed() override { OnClosePressed(); }
    // A sign-in or sign-out made elsewhere while the dialog is open, unless it is this dialog's own.
    void onSignedInChanged() override {
        if (!busy_) showState();
    }
    void showState();
    void wireFields();
    void finish(SignInOutcome outcome, const std::string& message);
    bool busy_ = false;
    int attempt_ = 0;
};
