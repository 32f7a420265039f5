#include "game/scene/InterfaceScene.h"
#include "game/scene/screens/ScreenKit.h"

#include "engine/ui/Canvas.h"
#include "game/consent/GdprConsentPopupWindow.h"
#include "game/consent/LocalizationSettings.h"
#include "game/ui/AnimatedButtons.h"

using namespace screenkit;

// The consent popup
// ----------------------------------------------------------------------------------------------------

const std::string& gdprTranslationsCsv();

GameObject* buildGdprConsentPopup(Engine& e) {
    // A canvas of its own, above the game's, so that the popup stays over every scene.
    ui::Canvas& canvas = ui::createCanvas(e, "GdprConsentPopupWindow");
    canvas.sortingOrder = 5000;
    GameObject& root = canvas.gameObject();
    auto& localization = root.addComponent<LocalizationSettings>();
    localization.LocalizationCsv = gdprTranslationsCsv();
    localization.ReadCsv();
    localization.FontOverrides = {{"ja", "Noto Sans CJK JP"},
                                  {"ko", "Noto Sans CJK KR"},
                                  {"zh-CN, zh-Hans, zh-SG, zh", "Noto Sans CJK SC"},
                                  {"zh-TW, zh-Hant, zh-HK, zh-MO", "Noto Sans CJK TC"}};

    ui::Image& dim = ui::createPanel(e, "Dim", canvas.transform(), Color::hex(0x07070f, 0.85f));
    rt(dim).stretch();
    ui::Image& card = ui::createPanel(e, "Card", dim.transform(), kSolidCard, kCorner);
    rt(card).size(940.0f, 1400.0f);
    Transform& c = card.transform();

    ui::Label& title = text(e, "TitleLabel", c, "", 88.0f, Palette::white, true);
    place(rt(title), ui::Anchor::Top, 0.0f, -60.0f, 840.0f, 120.0f);
    ui::Label& message = text(e, "MessageLabel", c, "", 46.0f, kSoft);
    message.wrap = true;
    message.hAlign = engine::ui::HAlign::Left;
    message.vAlign = engine::ui::VAlign::Top;
    place(rt(message), ui::Anchor::Top, 0.0f, -220.0f, 840.0f, 640.0f);
    ui::Label& prompt = text(e, "PromptLabel", c, "", 50.0f, Palette::white, true);
    prompt.wrap = true;
    place(rt(prompt), ui::Anchor::Bottom, 0.0f, 390.0f, 840.0f, 150.0f);

    ui::Button& privacy = ui::createButton(e, "PrivacyButton", c, "", 0.0f, kGhost, 50.0f);
    privacy.pressedScale = 0.96f;
    place(rt(privacy), ui::Anchor::Bottom, 0.0f, 240.0f, 620.0f, 120.0f);
    ui::Label& privacyLabel = text(e, "PrivacyButtonLabel", privacy.transform(), "", 50.0f);
    rt(privacyLabel).stretch(20.0f, 10.0f, 20.0f, 10.0f);

    ui::Button& yes = ui::createButton(e, "YesButton", c, "", 0.0f, Palette::gold, 70.0f);
    yes.pressedScale = 0.95f;
    place(rt(yes), ui::Anchor::Bottom, 0.0f, 60.0f, 620.0f, 150.0f);
    ui::Label& yesLabel = text(e, "YesButtonLabel", yes.transform(), "", 64.0f, Palette::ink, true);
    rt(yesLabel).stretch(20.0f, 10.0f, 20.0f, 10.0f);
    auto& pulse = yes.gameObject().addComponent<AnimatedScaleButton>();
    pulse.scaleAmmount = 0.03f;
    pulse.scaleSpeed = 0.1f;

    auto& window = root.addComponent<GdprConsentPopupWindow>();
    window.Localization = &localization;
    window.TitleLabel = &title;
    window.MessageLabel = &message;
    window.PromptLabel = &prompt;
    window.PrivacyButtonLabel = &privacyLabel;
    window.YesButtonLabel = &yesLabel;
    onClick<GdprConsentPopupWindow>(privacy, root, [](GdprConsentPopupWindow& w) { w.PrivacyButtonClicked(); });
    onClick<GdprConsentPopupWindow>(yes, root, [](GdprConsentPopupWindow& w) { w.YesButtonClicked(); });
    return &root;
}
