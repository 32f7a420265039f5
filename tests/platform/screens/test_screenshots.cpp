// The game's screens drawn off screen with the software renderer in four scripts at a phone, a tablet and a
// desktop size, checked for what a machine can see: every character has a glyph in the face that draws
// it, every label lies inside the window and is large enough to read, and no two labels of one screen
// cover each other. HOPLARK_SCREENSHOTS=DIR keeps the pictures for a look.
#include "engine/components/Rendering.h"
#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextMeasurer.h"
#include "game/consent/GdprConsentPopupWindow.h"
#include "game/consent/LocalizationSettings.h"
#include "game/core/Player.h"
#include "game/scene/MyScene.h"
#include "game/services/CloudVariables.h"
#include "game/tools/BotPlayer.h"
#include "game/ui/CharacterSkinMenuLogic.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/AchievementsMenuLogic.h"
#include "game/ui/SignInDialog.h"
#include "game/services/SocialManager.h"
#include "engine/ui/ScrollView.h"
#include "game/ui/StringTables.h"
#include "platform/sdl/FontLibrary.h"
#include "platform/sdl/SdlTextMeasurer.h"
#include "platform/sdl/Window.h"
#include "tests/support/FakeGameServices.h"
#include "tests/support/LogCapture.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace ui = engine::ui;
using engine::GameObject;

// Corners in window pixels, with y growing downwards.
struct Box {
    float x0, y0, x1, y1;
    // The boxes must reach into each other by more than slack on both axes. With slack 1, spans 0
    // to 10 and 9.5 to 20 do not count as overlapping, while 0 to 10 and 8 to 20 do.
    bool overlaps(const Box& o, float slack) const {
        return x0 + slack < o.x1 && o.x0 + slack < x1 && y0 + slack < o.y1 && o.y0 + slack < y1;
    }
};

// A label as the player sees it: its text's box in pixels and how opaque it is.
struct Shown {
    // Borrowed from the engine, so a Shown is of use only while that engine lives.
    const ui::Label* label;
    std::string path;   // object names from the screen's root, for messages
    GameObject* screen; // the child of the canvas it belongs to
    Box box;
    float alpha;
    float pixelHeight; // of its smallest run
};

float groupAlpha(GameObject& o) {
    float a = 1.0f;
    for (engine::Transform* t = &o.transform(); t != nullptr; t = t->parent())
        if (auto* g = t->gameObject().getComponent<ui::CanvasGroup>(); g != nullptr && g->enabled())
            a *= g->alpha;
    return a;
}

// Works out where each label's text really lies, which can be smaller or larger than the label's
// rectangle. It relies on an up-to-date layout, so check() builds the render frame first.
std::vector<Shown> visibleLabels(engine::Engine& e) {
    std::vector<Shown> out;
    for (ui::Label* l : e.findObjectsOfType<ui::Label>()) {
        if (!l->enabled() || l->text.empty()) continue;
        GameObject& o = l->gameObject();
        auto* rt = o.getComponent<ui::RectTransform>();
        if (rt == nullptr) continue;
        const float alpha = groupAlpha(o) * l->color.a;
        const ui::Rect local = rt->rect(), screen = rt->screenRect();
        // Leaves out what a player could not see, such as a group at 0.2 with a colour alpha of
        // 0.2, which makes 0.04. The local sizes are tested here because the next step divides by
        // them.
        if (alpha < 0.05f || local.width <= 0.0f || local.height <= 0.0f || screen.width < 0.5f ||
            screen.height < 0.5f)
            continue;
        // Pixels per local unit on each axis. The text is laid out in local units and scaled with
        // these afterwards.
        const float kx = screen.width / local.width, ky = screen.height / local.height;
        const ui::TextLayout& lay = const_cast<ui::Label*>(l)->layout(local.size());
        // Takes the line spacing factor back out of the height: a layout 48 high with spacing 1.2
        // and ky 2 gives 80 pixels.
        const float w = lay.width * kx, h = lay.height / l->lineSpacing * ky;
        // Places the text inside the rectangle by its alignment. Centred text 240 wide in a
        // rectangle at 100 and 200 wide starts at 80, so text that spills over its rectangle is
        // measured where it really is.
        float x = l->hAlign == ui::HAlign::Left    ? screen.x
                  : l->hAlign == ui::HAlign::Right ? screen.x + screen.width - w
                                                   : screen.x + 0.5f * (screen.width - w);
        float y = l->vAlign == ui::VAlign::Top      ? screen.y
                  : l->vAlign == ui::VAlign::Bottom ? screen.y + screen.height - h
                                                    : screen.y + 0.5f * (screen.height - h);
        float smallest = 1e9f;
        for (const auto& line : lay.lines)
            for (const auto& run : line.runs)
                smallest = std::min(smallest, run.size * ky);
        std::string path = o.name();
        GameObject* root = &o;
        // Climbs until it meets a Canvas, so root ends as the canvas's direct child. A label Text
        // under Play under Menu gets the path "Menu/Play/Text" and the root Menu; a direct child
        // of the canvas is its own root.
        for (engine::Transform* t = o.transform().parent(); t != nullptr; t = t->parent()) {
            if (t->gameObject().getComponent<ui::Canvas>() != nullptr) break;
            root = &t->gameObject();
            path = root->name() + "/" + path;
        }
        out.push_back({l, path, root, {x, y, x + w, y + h}, alpha, smallest});
    }
    return out;
}

// code selects the game's language, while file only goes into picture names and failure messages.
struct Language {
    const char* code;
    const char* file;
};
const Language kLanguages[] = {{"en-US", "en"}, {"ru-RU", "ru"}, {"ja", "ja"}, {"zh-CHS", "zh"}};
// Phone, tablet and desktop, and a tall phone (width / height below 0.5) for the tall layouts.
const engine::Vec2 kSizes[] = {{540, 960}, {768, 1024}, {1280, 720}, {540, 1170}};

class Screens : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* dir = std::getenv("HOPLARK_SCREENSHOTS");
        // Unset or empty leaves keepDir empty, and check() then saves nothing.
        if (dir != nullptr && *dir != '\0') {
            keepDir = dir;
            std::filesystem::create_directories(keepDir);
        }
        // The search starts at the folder of the running executable, so the working directory does
        // not matter.
        tables = findLanguageFolder(std::filesystem::read_symlink("/proc/self/exe").parent_path());
        ASSERT_FALSE(tables.empty()) << "no string tables near the test";
    }

    void open(const Language& lang, engine::Vec2 size) {
        LocalizationManager::resetStatics();
        LocalizationManager::deviceLocale = *parseLocale(lang.code);
        LocalizationSettings::deviceLanguage = consentLanguageCode(LocalizationManager::deviceLocale);
        LocalizationManager::setTableSource(std::make_shared<DirectoryStringTables>(tables));
        platform::sdl::WindowOptions wo;
        wo.offscreen = true;
        wo.width = static_cast<int>(size.x);
        wo.height = static_cast<int>(size.y);
        std::string error;
        window = platform::sdl::Window::open(wo, &error);
        ASSERT_NE(window, nullptr) << error;
        measurer = std::make_unique<platform::sdl::SdlTextMeasurer>(window->renderer().fonts());
        ui::installTextMeasurer(measurer.get());
        engine = std::make_unique<engine::Engine>();
        GameOptions options;
        options.classicSeed = 3;
        options.tutorialDone = true;
        bootGame(*engine, options);
        // A player with some history, so that the statistics show long numbers.
        CloudVariables::HighestNormalModeScore.set(1234);
        CloudVariables::PlaytimeSecondsTotal.set(3725);
        CloudVariables::FarthestLeapDistance.set(87);
        CloudVariables::HighestMultiplier.set(12);
        CloudVariables::HighestPhase.set(6);
        snapshot.screenSize = size;
        bot = BotPlayer{}; // it remembers the last engine's player
        where = std::string(lang.file) + "-" + std::to_string(wo.width) + "x" + std::to_string(wo.height);
    }
    void close() {
        engine->shutdown();
        engine.reset();
        ui::installTextMeasurer(nullptr);
        measurer.reset();
        window.reset();
        LocalizationManager::resetStatics();
        LocalizationSettings::deviceLanguage = "en_US";
    }

    // Advances in frames of 1/30 second, so 1.5 seconds are 45 frames. The added 0.5 rounds, so
    // that a product just below a whole number does not lose a frame.
    void step(float seconds, bool play = false) {
        const int frames = static_cast<int>(seconds * 30.0f + 0.5f);
        for (int i = 0; i < frames; ++i) {
            snapshot.touches.clear();
            // The touch list is cleared for each frame, so the bot's touch at the middle of the
            // window lasts only as long as the bot keeps asking for it.
            if (play && bot.decide(*engine)) snapshot.touches.push_back({1, snapshot.screenSize * 0.5f});
            engine->step(1.0f / 30, snapshot);
        }
    }
    void click(const char* name) {
        engine::buildRenderFrame(*engine, frame); // lays the interface out as it is now
        GameObject* o = engine->find(name);
        ASSERT_NE(o, nullptr) << where << ": " << name << " is not on screen";
        // One frame with the finger down and one without make a click. Each click takes a new
        // touch id, so it is not mistaken for an earlier touch going on.
        snapshot.touches = {{++touchId, o->getComponent<ui::RectTransform>()->screenRect().center()}};
        engine->step(1.0f / 30, snapshot);
        snapshot.touches.clear();
        engine->step(1.0f / 30, snapshot);
    }

    // Draws the current frame and checks its labels; `screen` names the picture.
    void check(const char* screen) {
        SCOPED_TRACE(where + " " + screen);
        engine::buildRenderFrame(*engine, frame);
        window->draw(frame, engine->sprites());
        if (!keepDir.empty())
            window->savePng((keepDir / (std::string(screen) + "-" + where + ".png")).string());

        platform::sdl::FontLibrary& fonts = window->renderer().fonts();
        for (const engine::TextDraw& t : frame.texts) {
            // One face is chosen for the whole text, so that single face must cover all of its
            // characters. A negative index means that none was found.
            const int face = fonts.chooseFace(t.text, t.bold, t.font);
            ASSERT_GE(face, 0) << "no face for \"" << t.text << "\"";
            for (char32_t c : platform::sdl::FontLibrary::decodeUtf8(t.text)) {
                // Control characters, the space and the ideographic space U+3000 draw nothing, so
                // they need no glyph.
                if (c <= U' ' || c == 0x3000) continue;
                EXPECT_TRUE(fonts.covers(face, c))
                    << "\"" << t.text << "\" has U+" << std::hex << static_cast<unsigned>(c) << " missing in "
                    << fonts.face(face).family;
            }
        }

        const float W = snapshot.screenSize.x, H = snapshot.screenSize.y;
        std::vector<Shown> labels = visibleLabels(*engine);
        EXPECT_FALSE(labels.empty());
        for (const Shown& s : labels) {
            // One pixel of tolerance on each side allows for rounding.
            EXPECT_TRUE(s.box.x0 >= -1.0f && s.box.y0 >= -1.0f && s.box.x1 <= W + 1.0f &&
                        s.box.y1 <= H + 1.0f)
                << s.path << " \"" << s.label->text << "\" leaves the screen: " << s.box.x0 << "," << s.box.y0
                << " - " << s.box.x1 << "," << s.box.y1;
            EXPECT_GE(s.pixelHeight, 11.0f) << s.path << " \"" << s.label->text << "\" is too small to read";
        }
        // Starting j after i compares each pair once and no label with itself.
        for (std::size_t i = 0; i < labels.size(); ++i)
            for (std::size_t j = i + 1; j < labels.size(); ++j) {
                const Shown &a = labels[i], &b = labels[j];
                if (a.screen != b.screen) continue; // another screen's labels lie under a dialog's dim layer
                EXPECT_FALSE(a.box.overlaps(b.box, 1.0f)) << a.path << " \"" << a.label->text << "\" and "
                                                          << b.path << " \"" << b.label->text << "\" overlap";
            }
    }

    std::filesystem::path keepDir, tables;
    std::unique_ptr<platform::sdl::Window> window;
    std::unique_ptr<platform::sdl::SdlTextMeasurer> measurer;
    std::unique_ptr<engine::Engine> engine;
    engine::InputSnapshot snapshot;
    engine::RenderFrame frame;
    BotPlayer bot;
    std::string where;
    std::int64_t touchId = 10;
    LogCapture log;
    FakeGameServices services;
};

// A player with an account: some achievements unlocked, long names on the boards.
void fillServices(FakeGameServices& s) {
    s.achievements = std::vector<AchievementState>{
        {"Score50", true, 1767225600}, {"Score100", true, 1767312000}, {"Distance60", true, 0}, {"Multi10", true, 1767398400},
        {"skin_goldie", true, 1767484800}};
    std::vector<LeaderboardRow> top;
    for (int i = 1; i <= 12; ++i)
        top.push_back({i, i == 3 ? "<b>Mallory</b> the Great" : "Player number " + std::to_string(i), 99999 - 37 * i, i == 12});
    s.boards["HighScore"] = top;
    s.boards["HighestLeap"] = {{1, "Ann", 104, false}, {2, "Rumpelstilzchen-Großmann", 97, true}};
    s.signedInName = "Rumpelstilzchen-Großmann";
}

} // namespace

TEST_F(Screens, EveryScreenInFourScriptsAtPhoneTabletAndDesktopSizes) {
    for (const Language& lang : kLanguages)
        for (engine::Vec2 size : kSizes) {
            open(lang, size);
            step(1.5f);
            check("menu");
            // Nobody signed in: the notice, then the sign-in dialog it leads to.
            services.signedIn = false;
            click("MenuAchievementButton");
            step(0.8f);
            check("notsignedin");
            click("NotAuthSignInButton");
            step(0.8f);
            snapshot.text = "alice";
            engine->step(1.0f / 30, snapshot);
            snapshot.text.clear();
            click("SignInSubmitButton");  // no password: the dialog says what is missing
            step(0.3f);
            check("signin");
            click("SignInCloseButton");
            step(0.8f);
            // Signed in: the achievements, the boards and the account.
            fillServices(services);
            services.signedIn = true;
            click("MenuAchievementButton");
            step(1.0f);
            check("achievements");
            // Further down: the loop and star rows, whose descriptions are the longest.
            AchievementsMenuLogic::find(*engine)->list->setOffset(182.0f * 18.0f);
            step(0.2f);
            check("achievements-loops");
            // At the end: the character skins' achievements, each with its skin's picture.
            AchievementsMenuLogic::find(*engine)->list->setOffset(1e6f);
            step(0.2f);
            check("achievements-skins");
            click("AchievementsCloseButton");
            step(0.8f);
            click("MenuLeaderboardButton");
            step(1.0f);
            check("leaderboards");
            click("TabHighestLeap");
            step(0.3f);
            check("leaderboards-leap");
            click("BoardsCloseButton");
            step(0.8f);
            SignInDialogLogic::find(*engine)->Open();
            step(0.8f);
            check("account");
            click("SignInCloseButton");
            step(0.8f);
            services.signedIn = false;
            // The consent popup over the menu, in its own translations.
            GdprConsentPopupWindow::Show(*engine, nullptr);
            step(0.3f);
            ASSERT_TRUE(GdprConsentPopupWindow::IsOpen()) << where;
            check("consent");
            click("YesButton");
            step(0.2f);
            ASSERT_FALSE(GdprConsentPopupWindow::IsOpen()) << where;
            click("CharacterSkinButton");
            step(0.8f);
            check("skins");
            // A locked skin, with its padlock and its (longer) unlock hint.
            engine->find("CharacterSkinMenu")->getComponent<CharacterSkinMenuLogic>()->setNormalizedPosition(0.5f);
            step(0.6f);
            check("skins-locked");
            click("SkinsCloseButton");
            click("SkinsCloseButton");
            engine->findIncludingInactive("CharacterSkinMenu")->setActive(false);
            click("PlayButton");
            step(1.2f);
            check("modes");
            click("ClassicButton");
            step(0.8f);
            step(6.0f, true);
            check("run");
            click("PauseButton");
            step(0.6f);
            check("pause");
            click("PauseSettingsButton");
            step(0.7f);
            check("settings");
            click("CloseButton");
            step(0.5f);
            click("ContinueButton");
            step(0.3f);
            // A run that set three records: the game-over screen lists them.
            Player& ball = *engine->find("Player")->getComponent<Player>();
            ball.beatPreviousHighScore = ball.beatPreviousFarthestDistance =
                ball.hasAchievedHighestMultiplier = true;
            SocialManager::newAchievement = true;  // and unlocked an achievement: all four rows
            // A score over the classic baseline after an hour of play: the second chance, declined.
            ball.score = 430;
            ball.setPlayerDead(true);
            step(2.0f);
            ASSERT_NE(engine->find("OptInDialog"), nullptr) << where << ": no offer";
            check("offer");
            click("NoThanksButton");
            step(3.5f);
            check("gameover");
            close();
            if (HasFatalFailure()) return;
        }
}
