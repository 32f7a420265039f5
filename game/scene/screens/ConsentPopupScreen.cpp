#include "game/scene/InterfaceScene.h"
#include "game/scene/screens/ScreenKit.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Canvas.h"
#include "game/consent/GdprConsentPopupWindow.h"
#include "game/consent/LocalizationSettings.h"
#include "game/ui/AnimatedButtons.h"

using namespace screenkit;

// The consent popup
// ----------------------------------------------------------------------------------------------------

const std::string& gdprTranslationsCsv();

namespace {

// The card's measures, in reference units: its texts stack from the top, its buttons sit at the bottom, and
// the card is as tall as the texts of its language need.
constexpr float kCardWidth = 940.0f;
constexpr float kTextWidth = 840.0f;
constexpr float kTitleTop = 60.0f, kTitleMaxHeight = 120.0f;  // a wider title shrinks to fit
constexpr float kMessageGap = 40.0f, kMessageMaxHeight = 600.0f;  // a longer message shrinks to fit
constexpr float kMessageTop = kTitleTop + kTitleMaxHeight + kMessageGap;
constexpr float kPromptGap = 44.0f, kPromptMaxHeight = 150.0f;
constexpr float kButtonsGap = 36.0f;
constexpr float kButtonsHeight = 360.0f;  // privacy button, accept button and the card's bottom margin

// The height a label's text takes in a box of this width, at most `maxHeight` (where it shrinks instead).
float textHeight(ui::Label& label, float maxHeight) {
    if (label.text.empty()) return 0.0f;
    const ui::TextLayout& lay = label.layout({kTextWidth, maxHeight});
    return std::min(std::ceil(lay.height), maxHeight);
}

}  // namespace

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
    rt(card).size(kCardWidth, 1400.0f);
    Transform& c = card.transform();

    ui::Label& title = text(e, "TitleLabel", c, "", 88.0f, Palette::white, true);
    place(rt(title), ui::Anchor::Top, 0.0f, -kTitleTop, kTextWidth, kTitleMaxHeight);
    ui::Label& message = text(e, "MessageLabel", c, "", 46.0f, kSoft);
    message.wrap = true;
    message.hAlign = engine::ui::HAlign::Left;
    message.vAlign = engine::ui::VAlign::Top;
    place(rt(message), ui::Anchor::Top, 0.0f, -kMessageTop, kTextWidth, kMessageMaxHeight);
    ui::Label& prompt = text(e, "PromptLabel", c, "", 50.0f, Palette::white, true);
    prompt.wrap = true;
    place(rt(prompt), ui::Anchor::Top, 0.0f, -(kMessageTop + kMessageMaxHeight + kPromptGap), kTextWidth,
          kPromptMaxHeight);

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
    // Short texts make a short card, long ones a tall one: no empty band inside it in any language.
    window.fitToTexts = [&card, &title, &message, &prompt] {
        const float titleHeight = textHeight(title, kTitleMaxHeight);
        const float messageHeight = textHeight(message, kMessageMaxHeight);
        const float promptHeight = textHeight(prompt, kPromptMaxHeight);
        rt(title).size(kTextWidth, titleHeight);
        const float messageTop = kTitleTop + titleHeight + kMessageGap;
        place(rt(message), ui::Anchor::Top, 0.0f, -messageTop, kTextWidth, messageHeight);
        const float promptTop = messageTop + messageHeight + kPromptGap;
        place(rt(prompt), ui::Anchor::Top, 0.0f, -promptTop, kTextWidth, promptHeight);
        rt(card).size(kCardWidth, promptTop + promptHeight + kButtonsGap + kButtonsHeight);
    };
    onClick<GdprConsentPopupWindow>(privacy, root, [](GdprConsentPopupWindow& w) { w.PrivacyButtonClicked(); });
    onClick<GdprConsentPopupWindow>(yes, root, [](GdprConsentPopupWindow& w) { w.YesButtonClicked(); });
    return &root;
}
