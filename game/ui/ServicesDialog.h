#pragma once

// What the dialogs over the game services share (the achievements, the all-time boards, the sign-in
// dialog): each starts hidden and pops in and out with its dialog animation; while one is open, the back
// key closes it and a sign-in or sign-out shows it again for the player now signed in.

#include "engine/core/Component.h"

namespace engine {
class Engine;
}

class ServicesDialog : public engine::Component {
public:
    // Shown, or popping in.
    bool isOpen() const;

    // Listens for the back key and the sign-in changes, and hides the dialog.
    void awake() override;
    void onDestroy() override;

protected:
    // The dialog of the current scene, hidden or not: the object named Dialog::kObjectName.
    template <class Dialog>
    static Dialog* findDialog(engine::Engine& e) {
        engine::GameObject* o = findObject(e, Dialog::kObjectName);
        return o != nullptr ? o->getComponent<Dialog>() : nullptr;
    }

    // What the back key does while the dialog is open (its close button's work).
    virtual void onBackPressed() = 0;
    // What a sign-in or sign-out does while the dialog is open.
    virtual void onSignedInChanged() = 0;

    // Pops the dialog in unless it is open already; true when it was closed.
    bool showDialog();
    void hideDialog();

private:
    static engine::GameObject* findObject(engine::Engine& e, const char* name);
    int signedInToken_ = 0;
};
