#pragma once

// The consent popup: title, message, prompt, a privacy-policy button and an accept button, translated from
// its own CSV file. Accepting stores consent and closes it. There is no refusal button: the game's start-up
// callback quits when it is told that tracking is not allowed. The popup is a template of its own canvas
// (built by `templateBuilder`, which the game's scene setup installs) and survives scene loads.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Lifetime.h"
#include "engine/routine/Routine.h"

namespace engine::ui {
class Label;
}
class LocalizationSettings;

class GdprConsentPopupWindow : public engine::Component {
public:
    using Callback = std::function<void(bool trackingAllowed)>;

    LocalizationSettings* Localization = nullptr;
    engine::ui::Label* TitleLabel = nullptr;
    engine::ui::Label* MessageLabel = nullptr;
    engine::ui::Label* PromptLabel = nullptr;
    engine::ui::Label* PrivacyButtonLabel = nullptr;
    engine::ui::Label* YesButtonLabel = nullptr;
    std::vector<std::function<void()>> OnClose;
    // Set by the template: lays the card out for the texts of the language just set.
    std::function<void()> fitToTexts;

    static inline engine::WeakRef<engine::GameObject> lastWindowObject;
    // Builds the popup's object tree and returns its root, which carries this component; none: the template
    // is missing.
    static inline std::function<engine::GameObject*(engine::Engine&)> templateBuilder;
    // The privacy policy's page (a setting; "/privacy-policy" on our site).
    static inline std::string privacyPolicyUrl = "https://hoplark.example/privacy-policy";

    static bool IsOpen();
    static void ShowIfRequired(engine::Engine& engine, Callback onDone);
    static void Show(engine::Engine& engine, Callback onClose);
    static void Show(engine::Engine& engine, const std::string& languageCode, Callback onClose);

    void SetLanguage(const std::string& languageCode);
    void PrivacyButtonClicked();
    void YesButtonClicked();

    static void resetStatics();

private:
    static engine::Routine showIfRequiredRoutine(engine::Engine& engine, engine::GameObject& runner, Callback onDone);
};

// On the scene that opens when the game starts: asks for consent where it is needed, and quits the game
// cleanly if tracking is not allowed.
class Startup : public engine::Component {
public:
    void start() override;
};
