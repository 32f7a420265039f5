/*
 * Holds the in-game pause button, the pause dialog it opens and the settings panel. Pausing,
 * resuming and quitting take two steps: the input handlers post a run command, and pauseNow(),
 * resumeNow() or quitNow() carries it out, noting it with the run recorder. The dialog's isEnabled
 * flag is the state they share; each step checks it, so a repeated request has no effect. The
 * settings panel follows the game services' sign-in signals and sets its caption, buttons and
 * icons from them.
 */
#include "game/ui/PauseMenuLogic.h"

#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "game/core/ExtensionMethods.h"
#include "game/core/GameManager.h"
#include "game/core/Player.h"
#include "game/core/SpriteManager.h"
#include "game/core/TimeControl.h"
#include "game/replay/RunRecorder.h"
#include "game/services/GameServices.h"
#include "game/services/Sharing.h"
#include "game/ui/DialogAnimation.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/PlatformScreens.h"
#include "game/ui/SignInDialog.h"
#include "game/daily/PlayerNames.h"

#include <algorithm>
#include <string>

using namespace GameEventType;

// Pause button ---------------------------------------------------------------------------------------------

void PauseButtonLogic::awake() {
    // The button starts hidden and these events switch it on and off, so the subscriptions have to
    // keep working while its object is inactive. An extra life brings it back after a death has
    // hidden it.
    auto life = weakLife();
    bus().subscribe<PlayerDiedEvent>([this](const auto&) { gameObject().setActive(false); }, life);
    bus().subscribe<GameStartedEvent>([this](const auto&) { gameObject().setActive(true); }, life);
    bus().subscribe<EarnedExtraLife>([this](const auto&) { gameObject().setActive(true); }, life);
    gameObject().setActive(false);
}

void PauseButtonLogic::update() {
    if (!input().getKeyDown(engine::Key::Pause)) return;
    // The dialog switches itself off in awake(), so the search has to take in inactive objects,
    // which is what the argument asks for.
    if (auto* menu = engine().findObjectOfType<PauseMenuLogic>(true)) menu->OnPauseKeyPressed();
}

// Pause dialog ---------------------------------------------------------------------------------------------

void PauseMenuLogic::awake() {
    auto life = weakLife();
    bus().subscribe<BackButtonPressed>([this](const auto&) { OnBackButtonPressed(); }, life);
    bus().subscribe<AppLostFocus>([this](const auto&) { OnAppLostFocus(); }, life);
    // Hidden after subscribing: the handlers stay registered, and through them the back key or a
    // loss of focus can open the dialog.
    gameObject().setActive(false);
}

bool PauseMenuLogic::playing() {
    // The player is looked up at the first need and then kept. As long as none is found, the
    // answer is that no run is being played.
    if (player == nullptr)
        if (engine::GameObject* p = engine().find("Player")) player = p->getComponent<Player>();
    return player != nullptr && player->isPlaying();
}

void PauseMenuLogic::OnPausedButtonPressed() {
    // Posts the command and changes nothing itself; isEnabled turns true in pauseNow(), so a press
    // before that posts another command, which pauseNow() then ignores.
    if (!isEnabled) RunCommands::post(engine(), RunCommand::Pause);
}

void PauseMenuLogic::pauseNow() {
    // A second pause command is dropped before it reaches the recorder, so the replay does not get
    // it twice.
    if (isEnabled) return;
    RunRecorder::noteCommand(engine(), RunCommand::Pause);
    isEnabled = true;
    ExtensionMethods::EnableWithAnimation(&gameObject(), true, 1.0f);
    TimeControl::setPaused(true);
    if (settingsButton != nullptr) settingsButton->setActive(true);
}

void PauseMenuLogic::OnAppLostFocus() {
    // Outside play, as in the menu or after a death, losing the focus opens no dialog.
    if (isEnabled || !playing()) return;
    isEnabled = true;
    // Fixed steps: the frame after focus comes back may be seconds long.
    ExtensionMethods::EnableWithAnimation(&gameObject(), false, 1.0f);
    TimeControl::setPaused(true);
}

void PauseMenuLogic::OnBackButtonPressed() {
    if (platformScreenShown(engine())) return;  // an achievements, leaderboards or sign-in screen over the panel
    engine::GameObject* last = DialogAnimation::lastDialogOpened.get();
    // Resumes just when the pause dialog is the one opened last, or none is recorded. With another
    // dialog over it, such as the settings panel, the press is left to that one.
    if (isEnabled && (last == nullptr || last == &gameObject())) {
        OnContinue();
        return;
    }
    if (!isEnabled && playing()) OnPausedButtonPressed();
}

void PauseMenuLogic::OnPauseKeyPressed() {
    // While paused, the pause key follows the back key's rules, so it does not resume the run
    // underneath another dialog either.
    if (isEnabled) OnBackButtonPressed();
    else if (playing()) OnPausedButtonPressed();
}

void PauseMenuLogic::OnContinue() {
    if (isEnabled) RunCommands::post(engine(), RunCommand::Resume);
}

void PauseMenuLogic::resumeNow() {
    if (!isEnabled) return;
    RunRecorder::noteCommand(engine(), RunCommand::Resume);
    isEnabled = false;
    ExtensionMethods::DisableWithAnimation(&gameObject());
    TimeControl::setPaused(false);
    if (settingsButton != nullptr) settingsButton->setActive(false);
}

void PauseMenuLogic::OnQuit() {
    if (isEnabled) RunCommands::post(engine(), RunCommand::Quit);
}

void PauseMenuLogic::quitNow() {
    if (!isEnabled) return;
    RunRecorder::noteCommand(engine(), RunCommand::Quit);
    isEnabled = false;
    ExtensionMethods::DisableWithAnimation(&gameObject());
    // Game time stays frozen until the menu's scene sets it going again.
    triggerEvent(QuitGame{});
}

// Settings panel -------------------------------------------------------------------------------------------

float SettingsMenuLogic::insetFor(float aspectRatio) {
    // Runs in a straight line from 230 at a ratio of 0.55 to 150 at 0.75: 0.65 gives 230 - 40 =
    // 190. The clamp keeps ratios outside that range at the end values, so 0.46 also gives 230.
    const float a = std::clamp(aspectRatio, 0.55f, 0.75f);
    return 230.0f + (a - 0.55f) * (150.0f - 230.0f) / 0.2f;
}

void SettingsMenuLogic::awake() {
    bus().subscribe<SettingsMenuClosed>(
        [this](const auto&) {
            if (NotAuthDialog != nullptr && NotAuthDialog->activeSelf())
                ExtensionMethods::DisableWithAnimation(NotAuthDialog);
        },
        weakLife());
    GameServices& services = GameServices::current();
    auto life = weakLife();
    // These signals belong to the services and not to the scene's event bus, so they are not tied
    // to weakLife() by themselves. The handlers test the life token, and the tokens kept here let
    // onDestroy() unsubscribe.
    signedInToken_ = services.signedInChanged.subscribe([this, life](bool in) {
        if (life->alive) setSignedIn(in);
    });
    // A failed attempt raises its own signal, and the panel then goes back to its signed-out look.
    signInFailedToken_ = services.signInFailed.subscribe([this, life] {
        if (life->alive) setSignedIn(false);
    });
    // The signals report later changes, so the state at this moment has to be read once by hand.
    setSignedIn(services.isSignedIn());
    gameObject().setActive(false);
}

void SettingsMenuLogic::onDestroy() {
    GameServices& services = GameServices::current();
    services.signedInChanged.unsubscribe(signedInToken_);
    services.signInFailed.unsubscribe(signInFailedToken_);
}

void SettingsMenuLogic::start() {
    if (SpriteManager* sprites = SpriteManager::Instance()) {
        if (leaderboardImage != nullptr) leaderboardImage->sprite = sprites->leaderboardIcon_android;
        if (achievementImage != nullptr) achievementImage->sprite = sprites->achievementIcon_android;
    }
    bus().subscribe<BackButtonPressed>(
        [this](const auto&) {
            // A closed panel leaves the back key to the screens under it, an open one to the screens over it.
            if (isOpen() && !platformScreenShown(engine())) OnExitPressed();
        },
        weakLife());
    const float a = std::clamp(GameManager::getAspectRatio(), 0.55f, 0.75f);
    engine::log::info("Settings", "aspect ratio = {}", a);
    const float h = insetFor(a);
    engine::log::info("Settings", "offset height = {}", h);
    if (panelDialog != nullptr)
        if (auto* rt = panelDialog->getComponent<engine::ui::RectTransform>()) {
            rt->anchorMin.y = 0.0f;
            rt->anchorMax.y = 1.0f;
            // With the vertical anchors at 0 and 1 the height is relative to the parent's, so the
            // inset is taken off twice, for top and bottom: an inset of 190 gives -380.
            rt->sizeDelta.y = -2.0f * h;
            rt->setAnchoredPosition({0.0f, 0.0f});
        }
}

bool SettingsMenuLogic::isOpen() const {
    auto* d = getComponent<DialogAnimation>();
    // A panel that is animating shut is still active but no longer enabled, and counts as closed,
    // so a second back press does not close it again.
    return gameObject().activeSelf() && (d == nullptr || d->isEnabled);
}

void SettingsMenuLogic::refreshIcons() {
    SpriteManager* sprites = SpriteManager::Instance();
    if (sprites == nullptr) return;
    // Read from the stored preferences, where a missing entry means on, the same default
    // MainMenuLogic::start() uses.
    const bool sound = PrefsExt::GetBool(engine().prefs(), "sound", true);
    const bool music = PrefsExt::GetBool(engine().prefs(), "music", true);
    if (engine::GameObject* o = engine().find("SoundIcon"))
        if (auto* image = o->getComponent<engine::ui::Image>())
            image->sprite = sound ? sprites->SoundIconOn : sprites->SoundIconOff;
    if (engine::GameObject* o = engine().find("MusicIcon"))
        if (auto* image = o->getComponent<engine::ui::Image>())
            image->sprite = music ? sprites->MusicIconOn : sprites->MusicIconOff;
}

void SettingsMenuLogic::OnSettingsButtonPressed() {
    ExtensionMethods::EnableWithAnimation(&gameObject(), true, 1.0f);
    if (VersionText != nullptr) VersionText->text = LocalizationManager::Version + " " + HOPLARK_VERSION;
    // Worked out again at each opening because the leaderboard button also depends on
    // playingDaily, and a change of that raises no sign-in signal.
    setSignedIn(GameServices::current().isSignedIn());
    refreshIcons();
}

void SettingsMenuLogic::OnRatePressed() { SharingServices::openStorePage(); }

void SettingsMenuLogic::OnZandleworksPressed() {
    triggerEvent(MoreGamesTapped{});
    SharingServices::openPage(SharingServices::makerSite, "Settings");
}

void SettingsMenuLogic::OnFacebookPressed() { SharingServices::openPage(SharingServices::facebookPage, "Settings"); }
void SettingsMenuLogic::OnTwitterPressed() { SharingServices::openPage(SharingServices::twitterPage, "Settings"); }
void SettingsMenuLogic::OnWebsitePressed() { SharingServices::openPage(SharingServices::makerSite, "Settings"); }

void SettingsMenuLogic::OnExitPressed() {
    // The subscriber in awake() reacts to this by closing NotAuthDialog too, so that dialog does
    // not stay behind without its panel.
    triggerEvent(SettingsMenuClosed{});
    ExtensionMethods::DisableWithAnimation(&gameObject());
}

void SettingsMenuLogic::OnSignInPressed() {
    // Just opens the dialog; the panel changes when the services signal the outcome, through the
    // subscriptions made in awake().
    if (SignInDialogLogic* dialog = SignInDialogLogic::find(engine())) dialog->Open();
}

void SettingsMenuLogic::setSignedIn(bool signedIn) {
    if (signInCaption != nullptr) {
        const std::string name = GameServices::current().displayName();
        // Signed out, the caption offers to sign in. Signed in, it shows the player's name, or the
        // sign-out text if the name is blank.
        signInCaption->text = !signedIn ? LocalizationManager::localize("SignIn")
                              : PlayerNames::isBlank(name) ? LocalizationManager::localize("SignOut")
                                                           : PlayerNames::forLabel(name);
    }
    // During a daily run the leaderboard button opens the tournament's board, which needs no sign-in.
    const bool boards = signedIn || GameManager::playingDaily;
    // Signed out during a daily run, the leaderboard button works at full opacity while the
    // achievements button is disabled at half.
    if (leaderboardButton != nullptr) leaderboardButton->interactable = boards;
    if (achievementButton != nullptr) achievementButton->interactable = signedIn;
    if (leaderboardImage != nullptr) leaderboardImage->color = engine::Color::white().withAlpha(boards ? 1.0f : 0.5f);
    if (achievementImage != nullptr) achievementImage->color = engine::Color::white().withAlpha(signedIn ? 1.0f : 0.5f);
    if (loadingIcons != nullptr) loadingIcons->setActive(!signedIn);
}
