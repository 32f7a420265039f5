// The consent popup's card drawn off screen in every language of the game: it is as tall as its texts need,
// with no empty band inside it, and no text is cut. HOPLARK_SCREENSHOTS=DIR keeps the pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/components/Rendering.h"
#include "engine/core/Engine.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "game/consent/GdprConsentPopupWindow.h"
#include "game/consent/LocalizationSettings.h"
#include "game/scene/MyScene.h"
#include "game/scene/screens/ScreenKit.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/StringTables.h"
#include "tests/platform/screens/OffscreenScreens.h"
#include "tests/support/LogCapture.h"

namespace {

namespace ui = engine::ui;
using engine::GameObject;

// A vertical stretch of the card, in pixels from the top of the window.
struct Span {
    std::string what;
    float top, bottom;
};

class ConsentCard : public OffscreenScreens {
protected:
    void SetUp() override {
        findKeepDir();
        tables = findLanguageFolder(std::filesystem::read_symlink("/proc/self/exe").parent_path());
        ASSERT_FALSE(tables.empty()) << "no string tables near the test";
        openWindow();
    }
    void TearDown() override {
        if (engine) engine->shutdown();
        engine.reset();
        closeWindow();
        LocalizationManager::resetStatics();
        LocalizationSettings::deviceLanguage = "en_US";
    }
    // The game on its menu in this language, with the popup shown over it and laid out.
    GdprConsentPopupWindow& showIn(const std::string& code) {
        if (engine) engine->shutdown();
        LocalizationManager::resetStatics();
        LocalizationManager::deviceLocale = *parseLocale(code);
        LocalizationSettings::deviceLanguage = consentLanguageCode(LocalizationManager::deviceLocale);
        LocalizationManager::setTableSource(std::make_shared<DirectoryStringTables>(tables));
        engine = std::make_unique<engine::Engine>();
        GameOptions options;
        options.tutorialDone = true;
        bootGame(*engine, options);
        snapshot.screenSize = window->pixelSize();
        for (int i = 0; i < 10; ++i) engine->step(1.0f / 30, snapshot);
        GdprConsentPopupWindow::Show(*engine, nullptr);
        for (int i = 0; i < 10; ++i) engine->step(1.0f / 30, snapshot);
        engine::buildRenderFrame(*engine, frame);
        window->draw(frame, engine->sprites());
        if (!keepDir.empty()) window->savePng((keepDir / ("consent-card-" + code + ".png")).string());
        return *GdprConsentPopupWindow::lastWindowObject.get()->getComponent<GdprConsentPopupWindow>();
    }

    // Where a label's text lies on screen; fails the test when the text does not fit its box at the size
    // it is drawn (it would be cut).
    Span textOf(ui::Label& label, const char* what) {
        auto* r = label.getComponent<ui::RectTransform>();
        const ui::Rect local = r->rect(), screen = r->screenRect();
        const ui::TextLayout& lay = label.layout(local.size());
        EXPECT_TRUE(lay.fits) << what << " \"" << label.text << "\" does not fit its box";
        EXPECT_LE(lay.height, local.height + 0.5f) << what << " \"" << label.text << "\" is cut";
        EXPECT_LE(lay.width, local.width + 0.5f) << what << " \"" << label.text << "\" is cut";
        const float h = lay.height * screen.height / local.height;
        const float top = label.vAlign == ui::VAlign::Top      ? screen.y
                          : label.vAlign == ui::VAlign::Bottom ? screen.y + screen.height - h
                                                               : screen.y + 0.5f * (screen.height - h);
        return {what, top, top + h};
    }
    static Span boxOf(GameObject& o, const char* what) {
        const ui::Rect r = o.getComponent<ui::RectTransform>()->screenRect();
        return {what, r.y, r.y + r.height};
    }

    std::filesystem::path tables;
    std::unique_ptr<engine::Engine> engine;
    engine::InputSnapshot snapshot;
    engine::RenderFrame frame;
    LogCapture log;
};

TEST_F(ConsentCard, FitsItsTextsInEveryLanguageWithoutAHoleOrACut) {
    // Reference units of the card (940 wide) between one part and the next, and from the card's edges:
    // its margins and the gaps between its parts, no empty band.
    constexpr float kMostEmpty = 80.0f;
    for (const char* code : {"en-US", "fr", "de", "it", "ja", "ko", "pt-BR", "ru-RU", "es", "zh-CHS", "zh-CHT"}) {
        SCOPED_TRACE(code);
        GdprConsentPopupWindow& popup = showIn(code);
        GameObject& root = popup.gameObject();
        GameObject* card = screenkit::descendant(root, "Card");
        GameObject* privacy = screenkit::descendant(root, "PrivacyButton");
        GameObject* yes = screenkit::descendant(root, "YesButton");
        ASSERT_TRUE(card != nullptr && privacy != nullptr && yes != nullptr);
        const ui::Rect cardRect = card->getComponent<ui::RectTransform>()->screenRect();
        const float unit = cardRect.width / 940.0f;  // pixels per reference unit
        const std::vector<Span> parts = {textOf(*popup.TitleLabel, "title"), textOf(*popup.MessageLabel, "message"),
                                         textOf(*popup.PromptLabel, "prompt"), boxOf(*privacy, "privacy button"),
                                         boxOf(*yes, "accept button")};
        for (ui::Label* l : {popup.TitleLabel, popup.MessageLabel, popup.PromptLabel})
            EXPECT_FALSE(l->text.empty());
        float above = cardRect.y;
        std::string last = "the card's top";
        for (const Span& s : parts) {
            EXPECT_GE(s.top, above - 0.5f) << s.what << " overlaps " << last;
            EXPECT_LE((s.top - above) / unit, kMostEmpty) << "empty space between " << last << " and " << s.what;
            above = s.bottom;
            last = s.what;
        }
        EXPECT_LE((cardRect.y + cardRect.height - above) / unit, kMostEmpty) << "empty space below " << last;
        EXPECT_GE(cardRect.y, 0.0f) << "the card leaves the window";
        EXPECT_LE(cardRect.y + cardRect.height, window->pixelSize().y) << "the card leaves the window";
    }
}

}  // namespace
