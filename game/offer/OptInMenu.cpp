/*
 * Runs the extra-life dialog as a small state machine held in two flags. A revivable death clears
 * both and opens the dialog. A button press only posts a command; takeNow or declineNow later sets
 * readyToPlayVideo or removeScreen, and update plays the matching fade on unscaled time. A take
 * reaches AdManager only when its fade has ended, whereas a decline sends its events at once and
 * fades afterwards.
 */
#include "game/offer/OptInMenu.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "game/core/SpriteManager.h"
#include "game/offer/AdManager.h"
#include "game/replay/RunRecorder.h"
#include "game/ui/AnimatedButtons.h"
#include "game/ui/LocalizationManager.h"

using namespace GameEventType;

void OptInMenu::awake() {
    auto life = weakLife();
    bus().subscribe<PlayerDiedEvent>([this](const auto& e) { OnPlayerDied(e); }, life);
    bus().subscribe<EarnedExtraLife>([this](const auto& e) { OnEarnedExtraLife(e); }, life);
    bus().subscribe<BackButtonPressed>([this](const auto& e) { OnBackButtonPressed(e); }, life);
    hide();
}

bool OptInMenu::isShown() const { return dialog != nullptr && dialog->activeSelf(); }

AnimatedScaleButton* OptInMenu::pulseOf(engine::ui::Button* b) {
    return b != nullptr ? b->getComponent<AnimatedScaleButton>() : nullptr;
}

void OptInMenu::setPulsing(bool on) {
    for (engine::ui::Button* b : {playVideoButton, noThanksButton})
        if (AnimatedScaleButton* pulse = pulseOf(b)) pulse->setEnabled(on);
}

void OptInMenu::setInteractive(bool on) {
    for (engine::ui::Button* b : {playVideoButton, noThanksButton})
        if (b != nullptr) b->interactable = on;
}

void OptInMenu::hide() {
    if (canvasGroup != nullptr) canvasGroup->alpha = 0.0f;
    if (dialog != nullptr) dialog->setActive(false);
}

// Undoes what the last showing left behind: update may have shrunk a button below zero and
// deactivated it, and the choice switched pulsing and input off.
void OptInMenu::OnPlayerDied(const PlayerDiedEvent& e) {
    if (!e.possibleRevival || dialog == nullptr) return;
    readyToPlayVideo = false;
    removeScreen = false;
    setPulsing(true);
    setInteractive(true);
    for (engine::ui::Button* b : {playVideoButton, noThanksButton})
        if (b != nullptr) {
            b->transform().setLocalScale({1.0f, 1.0f, 1.0f});
            b->gameObject().setActive(true);
        }
    if (canvasGroup != nullptr) canvasGroup->alpha = 0.0f;
    // The height starts at zero; update opens it up once the fade-in is past half.
    dialog->transform().setLocalScale({1.0f, 0.0f, 1.0f});
    dialog->setActive(true);
    if (optInText != nullptr) optInText->text = LocalizationManager::EarnedExtraLife;
    if (playVideoIcon != nullptr) {
        if (auto* r = playVideoIcon->getComponent<engine::ui::RectTransform>()) r->size(HEART_SIZE, HEART_SIZE);
        if (SpriteManager* sprites = SpriteManager::Instance()) playVideoIcon->sprite = sprites->heartIcon;
    }
}

// Nothing changes here until the command is carried out, so two quick presses can both be posted;
// takeNow turns the second away.
void OptInMenu::VideoPlayButtonPressed() {
    if (isShown() && !readyToPlayVideo && !removeScreen) RunCommands::post(engine(), RunCommand::TakeExtraLife);
}

void OptInMenu::KillMeButtonPressed() {
    if (isShown() && !readyToPlayVideo && !removeScreen) RunCommands::post(engine(), RunCommand::DeclineExtraLife);
}

// The first accepted choice wins: once either flag is set, later takes and declines return before
// they are recorded.
void OptInMenu::takeNow() {
    if (!isShown() || readyToPlayVideo || removeScreen) return;
    RunRecorder::noteCommand(engine(), RunCommand::TakeExtraLife);
    readyToPlayVideo = true;
    setPulsing(false);
    setInteractive(false);
}

void OptInMenu::declineNow() {
    // Once closing, the choice is made: a second decline would end the run twice.
    if (!isShown() || readyToPlayVideo || removeScreen) return;
    RunRecorder::noteCommand(engine(), RunCommand::DeclineExtraLife);
    readyToPlayVideo = false;
    setPulsing(false);
    setInteractive(false);
    // Set before the events go out, so a handler that leads back here meets the guard above.
    removeScreen = true;
    triggerEvent(OptedOut{});
    triggerEvent(PlayerDiedEvent{false, true});
}

// Back counts as a decline only from half opacity, about 0.83 s after opening at 0.6 per second.
// It goes through the button's path, so it is posted and recorded in the same way.
void OptInMenu::OnBackButtonPressed(const BackButtonPressed&) {
    if (isShown() && canvasGroup != nullptr && canvasGroup->alpha >= 0.5f) KillMeButtonPressed();
}

void OptInMenu::OnEarnedExtraLife(const EarnedExtraLife&) { hide(); }

void OptInMenu::update() {
    if (!isShown() || canvasGroup == nullptr) return;
    const float d = time().unscaledDeltaTime;
    float& opacity = canvasGroup->alpha;
    auto shrink = [](engine::ui::Button* b, float by) {
        if (b == nullptr || !b->gameObject().activeSelf()) return;
        engine::Vec3 s = b->transform().localScale();
        s = {s.x - by, s.y - by, s.z - by};
        b->transform().setLocalScale(s);
        if (s.x < 0.0f) b->gameObject().setActive(false);
    };
    // From full opacity the fade takes a third of a second. Clearing removeScreen at the end is
    // harmless, because the inactive dialog already makes isShown false.
    if (removeScreen) {
        opacity -= 3.0f * d;
        if (opacity < 0.0f) {
            opacity = 0.0f;
            removeScreen = false;
            dialog->setActive(false);
        }
        if (!readyToPlayVideo) shrink(noThanksButton, 3.0f * d);
        return;
    }
    if (!readyToPlayVideo) {
        if (opacity < 1.0f) opacity = std::min(1.0f, opacity + 0.6f * d);
        if (opacity > 0.5f) {
            engine::Vec3 s = dialog->transform().localScale();
            // Each frame closes a tenth of the remaining gap, giving 0.1, 0.19, 0.271 and so on,
            // so the height nears 1 without overshooting.
            s.y += (1.0f - s.y) * 0.1f;
            dialog->transform().setLocalScale(s);
        }
        return;
    }
    shrink(playVideoButton, 1.5f * d);
    // The frame that brings opacity to zero also deactivates the dialog, so startVideo is called
    // once per take. A fade from 1 lasts a third of a second, in which the button loses about half
    // its scale.
    if (opacity > 0.0f) {
        opacity -= 3.0f * d;
        if (opacity <= 0.0f) {
            opacity = 0.0f;
            dialog->setActive(false);
            if (engine::GameObject* ads = engine().find("AdManager"))
                if (auto* manager = ads->getComponent<AdManager>()) manager->startVideo();
        }
    }
}
