#pragma once

#include "engine/core/Component.h"
#include "game/core/GameEvents.h"

namespace engine::ui {
class Button;
class Image;
class Label;
} // namespace engine::ui

class Player;

// Shows the in-game pause button only while a run is live; the pause key (a controller's Start) presses it.
class PauseButtonLogic : public engine::Component {
  public:
    void awake() override;
    void update() override;
};

// Freezes the game behind the pause dialog (pause button, back key, focus loss) and resumes it or quits to
// the menu. Lives on the dialog, whose animation runs on real time while the game is frozen.
class PauseMenuLogic : public engine::Component {
  public:
    bool isEnabled = false; // the game is paused by this dialog
    engine::GameObject* settingsButton = nullptr;
    Player* player = nullptr;

    // The pause button, continue and quit ask for their command (RunCommands), which takes effect at the
    // start of the next tick through pauseNow(), resumeNow() and quitNow().
    void OnPausedButtonPressed();
    // The pause key: pauses a run in play; while paused it answers as the back key does.
    void OnPauseKeyPressed();
    void OnContinue();
    void OnQuit();
    void pauseNow();
    void resumeNow();
    void quitNow();

    void awake() override;

  private:
    bool playing();
    void OnBackButtonPressed();
    void OnAppLostFocus();
};

// The settings panel, reached from the main menu and from the pause dialog.
class SettingsMenuLogic : public engine::Component {
  public:
    engine::GameObject* panelDialog = nullptr;
    engine::ui::Label* VersionText = nullptr;
    engine::GameObject* NotAuthDialog = nullptr;
    engine::ui::Image* leaderboardImage = nullptr;
    engine::ui::Image* achievementImage = nullptr;
    engine::ui::Button* leaderboardButton = nullptr;
    engine::ui::Button* achievementButton = nullptr;
    engine::GameObject* loadingIcons = nullptr;
    // The account row: "Sign in", or the signed-in player's name; it opens the sign-in dialog.
    engine::ui::Label* signInCaption = nullptr;

    // The frame's inset from the top and bottom of the screen, for a width / height ratio.
    static float insetFor(float aspectRatio);

    void OnSettingsButtonPressed();
    void OnExitPressed();
    // Opens the game's store page.
    void OnRatePressed();
    // The maker's games: counted (MoreGamesTapped), then the maker's web site in the browser.
    void OnZandleworksPressed();
    // The maker's pages on two social networks, and its web site, in the browser.
    void OnFacebookPressed();
    void OnTwitterPressed();
    void OnWebsitePressed();
    // Opens the sign-in dialog (signing in, or out when signed in).
    void OnSignInPressed();
    void setSignedIn(bool signedIn);
    bool isOpen() const;

    void awake() override;
    void start() override;
    void onDestroy() override;

  private:
    void refreshIcons();
    int signedInToken_ = 0;
    int signInFailedToken_ = 0;
};
