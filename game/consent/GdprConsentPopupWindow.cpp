/*
 * Asks the player for consent when Gdpr says it is needed and hands the resulting tracking
 * decision to callbacks. ShowIfRequired runs a routine on a temporary object: it waits for Gdpr to
 * initialize, then joins a popup that is already open, builds a new one, or calls back directly.
 * The accept button stores the consent first and only then runs the OnClose listeners, which read
 * the decision from Gdpr at that moment. Startup uses this path when the game opens.
 */
#include "game/consent/GdprConsentPopupWindow.h"

#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "engine/ui/Label.h"
#include "game/consent/Gdpr.h"
#include "game/consent/LocalizationSettings.h"
#include "game/services/CloudVariables.h"
#include "game/services/Sharing.h"

namespace {
constexpr const char* kTag = "GDPR";
}

void GdprConsentPopupWindow::resetStatics() {
    lastWindowObject = {};
    templateBuilder = nullptr;
    privacyPolicyUrl = "https://hoplark.example/privacy-policy";
}

// The weak reference reads as null once the popup is destroyed, so no one has to clear it.
bool GdprConsentPopupWindow::IsOpen() { return lastWindowObject.get() != nullptr; }

void GdprConsentPopupWindow::ShowIfRequired(engine::Engine& engine, Callback onDone) {
    engine::GameObject& runner = engine.createObject("GdprPopupRunner");
    engine.dontDestroyOnLoad(runner);
    auto& routines = runner.addComponent<RoutineRunner>();
    routines.startCoroutine(showIfRequiredRoutine(engine, runner, std::move(onDone)));
}

// onDone is taken by value so that the routine keeps its own copy across the wait; engine and
// runner are references and must outlive it.
engine::Routine GdprConsentPopupWindow::showIfRequiredRoutine(engine::Engine& engine, engine::GameObject& runner,
                                                              Callback onDone) {
    co_await engine::until([] { return Gdpr::IsInitialized; });
    if (Gdpr::IsConsentPromptRequired()) {
        // A scene loaded while the popup is up asks again: the open popup answers both.
        engine::GameObject* open = lastWindowObject.get();
        if (auto* window = open != nullptr ? open->getComponent<GdprConsentPopupWindow>() : nullptr)
            window->OnClose.push_back([onDone] {
                if (onDone) onDone(Gdpr::IsTrackingAllowed());
            });
        else
            Show(engine, onDone);
    }
    else if (onDone) onDone(Gdpr::IsTrackingAllowed());
    engine.destroy(runner);
}

void GdprConsentPopupWindow::Show(engine::Engine& engine, Callback onClose) { Show(engine, std::string(), std::move(onClose)); }

void GdprConsentPopupWindow::Show(engine::Engine& engine, const std::string& languageCode, Callback onClose) {
    engine::GameObject* root = templateBuilder ? templateBuilder(engine) : nullptr;
    GdprConsentPopupWindow* window = root != nullptr ? root->getComponent<GdprConsentPopupWindow>() : nullptr;
    // A root without this component counts as a missing template too, and is destroyed so that no
    // unusable canvas stays on screen.
    if (window == nullptr) {
        engine::log::error(kTag, "The consent popup's template \"Zandle/GdprConsentPopupWindow\" is missing");
        if (root != nullptr) engine.destroy(*root);
        return;
    }
    lastWindowObject = root->weak();
    engine.dontDestroyOnLoad(*root);
    // An empty code selects the device language.
    window->SetLanguage(languageCode);
    window->OnClose.push_back([onClose] {
        if (onClose) onClose(Gdpr::IsTrackingAllowed());
    });
}

void GdprConsentPopupWindow::SetLanguage(const std::string& languageCode) {
    if (Localization == nullptr) return;
    Localization->SetLanguage(languageCode);
    const std::pair<engine::ui::Label*, const char*> labels[] = {{TitleLabel, "gdpr_title"},
                                                                 {MessageLabel, "gdpr_message1"},
                                                                 {PromptLabel, "gdpr_message2"},
                                                                 {PrivacyButtonLabel, "gdpr_privacypolicy_button"},
                                                                 {YesButtonLabel, "gdpr_accept_button"}};
    for (auto [label, id] : labels)
        if (label != nullptr) Localization->SetLabel(*label, id);
    // Runs last, because the layout depends on the texts just set. Labels the template left null
    // are skipped above.
    if (fitToTexts) fitToTexts();
}

void GdprConsentPopupWindow::PrivacyButtonClicked() {
    // The null check comes first, so a platform without a URL opener ends in the same warning as a
    // failed opening.
    if (SharingServices::urls == nullptr || !SharingServices::urls->openUrl(privacyPolicyUrl))
        engine::log::warn(kTag, "Could not open the privacy policy at {}", privacyPolicyUrl);
}

void GdprConsentPopupWindow::YesButtonClicked() {
    // On a first answer this also runs Gdpr's own waiting callbacks, before any OnClose listener.
    Gdpr::SetIsTrackingAllowed(true);
    // Moved into a local, so the listeners run from a list the popup no longer holds and a second
    // click does not call them again.
    auto listeners = std::move(OnClose);
    // Hidden now and destroyed at the start of the next frame, never under the button that is calling.
    engine::Engine* e = &engine();
    gameObject().setActive(false);
    // Holds the popup weakly: if something else destroys it before the posted call runs, nothing
    // is left to do.
    e->dispatcher().post([e, popup = gameObject().weak()] {
        if (engine::GameObject* o = popup.get()) e->destroy(*o);
    });
    for (auto& listener : listeners) listener();
}

void Startup::start() {
    engine::Engine* e = &engine();
    // Captures the engine and not this component, whose scene may be gone by the time the player
    // answers.
    GdprConsentPopupWindow::ShowIfRequired(*e, [e](bool trackingAllowed) {
        if (trackingAllowed) return;
        engine::log::info(kTag, "Tracking is not allowed: the game closes");
        // Everything is kept before the frame loop ends: the records and the preferences.
        CloudVariables::Save();
        e->prefs().save();
        e->quit();
    });
}
