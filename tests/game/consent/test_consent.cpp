/*
 * Tests the consent check from the bottom up: the CSV reader, the choice of language and font for
 * the popup, and then the whole game booted against a fake service. In the booted tests the
 * request made at boot is held by the fake web until a test calls its answer method, and the game
 * acts on the reply in the frames stepped afterwards. The consent state is static and outlives an
 * engine, so the fixture resets it around each test, and a test that boots again clears the
 * initialized flag itself. What carries over between two boots is the preferences file in the
 * test's own directory.
 */
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <sstream>

#include "engine/io/BackgroundWriter.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "game/consent/Csv.h"
#include "game/consent/Gdpr.h"
#include "game/consent/GdprConsentPopupWindow.h"
#include "game/consent/LocalizationSettings.h"
#include "game/core/GameManager.h"
#include "game/daily/PlayFabManager.h"
#include "game/services/CloudVariables.h"
#include "game/services/Sharing.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/PauseMenuLogic.h"
#include "tests/support/FakeSharing.h"
#include "tests/support/FakeTournamentBackend.h"
#include "tests/support/GameFixture.h"
#include "game/scene/screens/ScreenKit.h"

#include <filesystem>
#include <set>

// Declared here by hand, so the signature must match the definition it links to. It has to stay
// outside the unnamed namespace below, where the same line would declare a different function.
const std::string& gdprTranslationsCsv();

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The rules for odd input: a leading byte order mark is dropped, blank lines give no row, and a
// CRLF inside quotes becomes a single line feed. Text after a closing quote is joined to the
// field, spaces are kept, a trailing comma gives an empty last field, and a quote that is never
// closed takes the rest of the file.
TEST(ConsentCsv, QuotedFieldsKeepCommasQuotesAndLineBreaks) {
    const struct {
        const char* text;
        Rows rows;
    } cases[] = {
        {"a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
        {"\xEF\xBB\xBFid,x\r\n\r\n\nk,\"one, two\"\r\n", {{"id", "x"}, {"k", "one, two"}}},
        {"k,\"say \"\"hi\"\"\"", {{"k", "say \"hi\""}}},
        {"k,\"two\r\nlines\",z", {{"k", "two\nlines", "z"}}},
        {"k,\"quoted\" tail,z", {{"k", "quoted tail", "z"}}},
        {"k, spaced ,", {{"k", " spaced ", ""}}},
        {"k,\"never closed,\nrest of\nthe file", {{"k", "never closed,\nrest of\nthe file"}}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(readCsv(c.text), c.rows) << c.text;
}

class ConsentLanguages : public ::testing::Test {
protected:
    // The text is set before ReadCsv, which turns it into the headers and rows that the language
    // lookups use.
    std::unique_ptr<LocalizationSettings> settingsFor(const std::string& csv) {
        auto s = std::make_unique<LocalizationSettings>();
        s->LocalizationCsv = csv;
        s->ReadCsv();
        return s;
    }
    // Some results look the same with and without a fallback and differ only in what was logged,
    // so tests clear the lines before a case and read them after it.
    LogCapture log;
};

// Underscores and letter case do not matter here, and a region without a column of its own goes to
// the plain language: de_CH skips the de-AT column, although that one comes first, and takes de.
TEST_F(ConsentLanguages, TheClosestColumnWinsAndUnknownLanguagesFallBackToTheFirst) {
    const std::string csv = "id,English [en],Deutsch (AT) [de-AT],Deutsch [de]\ngdpr_title,Privacy,Datenschutz AT,Datenschutz\n";
    const std::pair<const char*, std::string> cases[] = {
        {"en_US", "Privacy"}, {"de-AT", "Datenschutz AT"}, {"de_CH", "Datenschutz"}, {"ja_JP", "Privacy"},
        {"en-us", "Privacy"}};
    for (const auto& [code, expected] : cases) {
        // New settings for each case, so no language chosen by the case before can affect the
        // match.
        auto sp = settingsFor(csv);
        LocalizationSettings& s = *sp;
        log.lines.clear();
        s.SetLanguage(code);
        EXPECT_EQ(s.Get("gdpr_title"), expected) << code;
        // The text alone cannot show a fallback: en_US and ja_JP both give "Privacy", one by a
        // match and the other because English is the first column. The logged warning tells them
        // apart.
        const bool fellBack = log.contains("Locale header [");
        EXPECT_EQ(fellBack, std::string(code) == "ja_JP") << code;
    }
    auto sp = settingsFor(csv);
    LocalizationSettings& s = *sp;
    s.SetLanguage("ja_JP");
    // The two messages spell the language differently: the header search reports ja-JP, with the
    // dash it searches for, while the lookup of a missing id reports ja_JP as it was given.
    EXPECT_TRUE(log.contains("Locale header [ja-JP] not found in translations file. Fallback to first language."));
    EXPECT_EQ(s.Get("gdpr_missing"), "");
    EXPECT_TRUE(log.contains("Failed to get translations for id (gdpr_missing), CurrentLocale (ja_JP)"));
}

TEST_F(ConsentLanguages, FontOverridesCompareTheCodeAsGiven) {
    auto sp = settingsFor("id,Chinese [zh-TW]\ngdpr_title,T\n");
    LocalizationSettings& s = *sp;
    // One override can serve several codes, listed with commas. zh-TW stands second in its list,
    // after a space, and must still be found.
    s.FontOverrides = {{"ja", "JP font"}, {"zh-CN, zh-TW", "TC font"}};
    engine::ui::Label label;
    s.SetLanguage("zh-TW");
    s.SetLabel(label, "gdpr_title");
    EXPECT_EQ(label.text, "T");
    EXPECT_EQ(label.font, "TC font");
    // A second label is needed because the first already carries "TC font", which would hide
    // whether the second language set a font or not.
    engine::ui::Label other;
    s.SetLanguage("zh_TW");  // the same column, but no override: the code is compared before "_" becomes "-"
    s.SetLabel(other, "gdpr_title");
    EXPECT_EQ(other.text, "T");
    EXPECT_EQ(other.font, "");
}


TEST_F(ConsentLanguages, TheTranslationsFileHasEveryLanguageOfTheGameWithEveryText) {
    const std::string csv = gdprTranslationsCsv();  // the copy built into the game
    ASSERT_FALSE(csv.empty());
    auto sp = settingsFor(csv);
    LocalizationSettings& s = *sp;
    // The device identifiers of the game's eleven languages.
    const char* devices[] = {"en_US", "de_DE", "es_ES", "fr_FR", "it_IT", "ja_JP",
                             "ko_KR", "pt_BR", "ru_RU", "zh_CN", "zh_TW"};
    // Collects the column index of each device language. Two languages that landed on the same
    // column would leave fewer than eleven entries, even if each lookup had found a text.
    std::set<int> columns;
    for (const char* device : devices) {
        log.lines.clear();
        const int column = s.FindIndexOfClosestLanguageMatch(device);
        EXPECT_FALSE(log.contains("Fallback")) << device;
        columns.insert(column);
        s.SetLanguage(device);
        for (const char* id : {"gdpr_title", "gdpr_message1", "gdpr_message2", "gdpr_privacypolicy_button",
                               "gdpr_accept_button"})
            EXPECT_FALSE(s.Get(id).empty()) << device << " " << id;
    }
    EXPECT_EQ(columns.size(), 11u) << "each language has its own column";
    // A row with a comma too many or too few would shift or lose the texts of the languages after
    // it, so each row must be as wide as the header.
    for (const auto& row : s.csvRows) EXPECT_EQ(row.size(), s.csvHeaders.size()) << row[0];
}

// The popup in the language the player chose for the game (the codes --lang offers, and a system's names):
// the column of that language, with the font of its script.
TEST_F(ConsentLanguages, EveryLanguageTheGameOffersPicksItsOwnColumnAndFont) {
    auto sp = settingsFor(gdprTranslationsCsv());
    LocalizationSettings& s = *sp;
    // These lists decide the font and the CSV headers decide the column, and the two are matched
    // separately. That is why zh-CHS expects both the zh-CN column and the SC font, while
    // zh_CN.UTF-8 expects the same column with no font.
    s.FontOverrides = {{"zh-CN, zh-Hans, zh-SG, zh", "SC font"}, {"zh-TW, zh-Hant, zh-HK, zh-MO", "TC font"}};
    const struct {
        const char* chosen;
        const char* header;  // a code in the header of the column used
        const char* font;
    } cases[] = {{"en-US", "[en]", ""},       {"fr", "[fr]", ""},         {"de", "[de]", ""},
                 {"it", "[it]", ""},          {"ja", "[ja]", ""},         {"ko", "[ko]", ""},
                 {"pt-BR", "[pt-BR]", ""},    {"ru-RU", "[ru]", ""},      {"es", "[es]", ""},
                 {"zh-CHS", "[zh-CN]", "SC font"}, {"zh-CHT", "[zh-TW]", "TC font"},
                 {"zh-Hant", "[zh-TW]", "TC font"}, {"zh_CN.UTF-8", "[zh-CN]", ""}, {"zh-Hant-TW", "[zh-TW]", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        std::optional<DeviceLocale> locale = parseLocale(c.chosen);
        // Stops the test here when a code cannot be parsed, since the locale is dereferenced
        // below.
        ASSERT_TRUE(locale.has_value());
        log.lines.clear();
        s.SetLanguage(consentLanguageCode(*locale));
        EXPECT_NE(s.CurrentTranslatedLanguage.find(c.header), std::string::npos) << s.CurrentTranslatedLanguage;
        EXPECT_FALSE(log.contains("Fallback"));
        const FontOverride* font = s.GetFontOverride();
        // No override is a null pointer, compared here as an empty font name.
        EXPECT_EQ(font != nullptr ? font->Font : std::string(), c.font);
    }
}

// Web requests answered by the test: each one waits until `answer` is called.
class FakeWeb : public WebRequests {
public:
    // One request's answer, shared by the request the game owns and the queue the test answers
    // from. Either side may let go first without leaving the other with a dangling pointer.
    struct State {
        bool done = false;
        std::string error, body;
    };
    class Request : public WebRequest {
    public:
        explicit Request(std::shared_ptr<State> s) : s_(std::move(s)) {}
        bool isDone() const override { return s_->done; }
        std::string error() const override { return s_->error; }
        std::string body() const override { return s_->body; }

    private:
        std::shared_ptr<State> s_;
    };
    // Notes the address and timeout for the tests to check, and queues an unanswered state. The
    // game then sees a request that is not done for as many frames as the test likes.
    std::unique_ptr<WebRequest> get(const std::string& url, std::chrono::milliseconds timeout) override {
        urls.push_back(url);
        timeouts.push_back(timeout);
        pending.push_back(std::make_shared<State>());
        return std::make_unique<Request>(pending.back());
    }
    // Answers the oldest waiting request and takes it off the queue. A request must be waiting:
    // front() on an empty deque is undefined, so a boot that finds a stored result and asks nobody
    // must not be followed by an answer.
    void answer(std::string error, std::string body) {
        auto s = pending.front();
        pending.pop_front();
        s->error = std::move(error);
        s->body = std::move(body);
        s->done = true;
    }
    std::vector<std::string> urls;
    std::vector<std::chrono::milliseconds> timeouts;
    std::deque<std::shared_ptr<State>> pending;
};

// The whole game, booted with its consent check against the fake service.
class Consent : public GameFixture {
protected:
    // Prepares the statics and an empty directory but boots nothing, so a test can still put a
    // preferences file in place before it calls bootWithConsent.
    void SetUp() override {
        Gdpr::resetStatics();
        Gdpr::web = &web;
        Gdpr::serviceBaseAddress = "https://consent.example";
        SharingServices::urls = &urls;
        backend = nullptr;
        // The directory carries the test's name, so tests running at the same time in separate
        // processes do not share preferences. It is emptied first in case an earlier run ended
        // before its TearDown.
        dir = std::filesystem::temp_directory_path() /
              ("hoplark-consent-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    // The preferences as on disk once the saves handed over so far are written.
    std::string prefsFile() {
        // Saves are written in the background, so without the flush the file could still be
        // missing or hold older values.
        engine::io::BackgroundWriter::shared().flush();
        std::ifstream in(dir / "prefs.json");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Makes the next boot a first install by removing the stored answers. The static state is not
    // touched, so loops over cases also clear Gdpr::IsInitialized.
    void fresh() {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void click(engine::GameObject& root, const char* name) {
        auto* b = screenkit::part<engine::ui::Button>(root, name);
        // A fatal assertion in a helper leaves only the helper: the failure is recorded, but the
        // calling test goes on.
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }
    // The engine goes first, while the backend, the fake web and the URL opener it may use still
    // exist. Configuring PlayFabManager with nothing then drops its pointer to the fake backend
    // before the fixture frees it. Several tests have already shut the engine down, so shutdown
    // has to bear a second call.
    void TearDown() override {
        if (engine != nullptr) engine->shutdown();
        engine.reset();
        PlayFabManager::configure({});
        Gdpr::resetStatics();
        SharingServices::reset();
        CloudVariables::detachAndReset();
        std::filesystem::remove_all(dir);
    }
    // Boots with the preferences of `prefs` (kept across boots, as a file would keep them), on the menu or
    // into a run asked for at start (as `hoplark --mode classic` or `--mode daily` asks).
    enum class Start { Menu, Classic, Daily };
    // Can be called again in one test to play a later start of the game. The backend is made anew
    // with each engine because it is built on that engine's dispatcher. The single step at the end
    // is enough for a fresh install to have sent its request.
    void bootWithConsent(Start start = Start::Menu) {
        engine = std::make_unique<engine::Engine>();
        fakeBackend = std::make_unique<FakeTournamentBackend>(engine->dispatcher());
        PlayFabManager::configure({fakeBackend.get(), "0123456789abcdef0123456789abcdef", "hoplark"});
        GameOptions options;
        options.classicSeed = 1;
        options.tutorialDone = true;
        options.consentCheck = true;
        options.dataDir = dir;
        options.startClassicRun = start == Start::Classic;
        options.startDailyRun = start == Start::Daily;
        if (start == Start::Daily) options.dailySeed = 4242;
        bootGame(*engine, options);
        snapshot.screenSize = {540.0f, 960.0f};
        step(1.0f / 60);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) step(1.0f / 60);
    }
    // Null while no popup object exists, so a test asserts on it before reading its labels.
    GdprConsentPopupWindow* popup() {
        engine::GameObject* o = GdprConsentPopupWindow::lastWindowObject.get();
        return o != nullptr ? o->getComponent<GdprConsentPopupWindow>() : nullptr;
    }
    bool loggedIn() { return fakeBackend->IsClientLoggedIn(); }

    FakeWeb web;
    FakeUrlOpener urls;
    std::filesystem::path dir;
    std::unique_ptr<FakeTournamentBackend> fakeBackend;
    FakeTournamentBackend* backend = nullptr;
};

TEST_F(Consent, OutsideTheRulesThePopupNeverShowsAndTheServiceIsAskedOncePerInstall) {
    bootWithConsent();
    ASSERT_EQ(web.urls, (std::vector<std::string>{"https://consent.example/isgdpr"}));
    EXPECT_EQ(web.timeouts[0], std::chrono::milliseconds(5000));
    // Counts the callbacks, so the checks catch one that runs too early as well as one that runs
    // twice.
    int ready = 0;
    Gdpr::WaitForIsTrackingAllowed([&] { ++ready; });
    frames(5);
    EXPECT_FALSE(loggedIn()) << "nothing is sent before the answer";
    EXPECT_EQ(ready, 0);
    web.answer("", "{\"isgdpr\":false}");
    frames(3);
    EXPECT_EQ(ready, 1);
    EXPECT_FALSE(Gdpr::IsGdprApplicable());
    EXPECT_TRUE(Gdpr::IsTrackingAllowed());
    EXPECT_FALSE(GdprConsentPopupWindow::IsOpen());
    EXPECT_TRUE(loggedIn());
    Gdpr::WaitForIsTrackingAllowed([&] { ++ready; });
    EXPECT_EQ(ready, 2) << "a wait after the state is ready calls back at once";
    // A later start reads the stored result and asks nobody.
    engine->shutdown();
    // The flag is static and survives the shutdown, so it has to be cleared for the second boot to
    // act as a new process. The directory is kept, and with it the stored result.
    Gdpr::IsInitialized = false;
    bootWithConsent();
    // Still the one request of the first boot, since the list of addresses is not cleared in
    // between.
    EXPECT_EQ(web.urls.size(), 1u);
    EXPECT_TRUE(Gdpr::IsInitialized);
    frames(3);
    EXPECT_TRUE(loggedIn());
    EXPECT_TRUE(log.contains("Cached IsApplicable value = False"));
}

TEST_F(Consent, InsideTheRulesNothingIsSentUntilThePlayerAccepts) {
    bootWithConsent();
    int ready = 0;
    Gdpr::addOnGdprBecameReady([&] { ++ready; });
    web.answer("", "{\"isgdpr\":true}");
    frames(3);
    ASSERT_NE(popup(), nullptr);
    EXPECT_TRUE(Gdpr::IsGdprApplicable());
    EXPECT_FALSE(Gdpr::IsTrackingAllowed());
    EXPECT_EQ(ready, 0);
    EXPECT_EQ(popup()->TitleLabel->text, "Your privacy");
    EXPECT_EQ(popup()->YesButtonLabel->text, "Accept");
    // Two seconds at 60 frames a second, to show that the login is held back and not merely slow.
    frames(120);
    EXPECT_FALSE(loggedIn()) << "the tournament login waits for consent";
    // The privacy button opens the policy's page.
    engine::GameObject* root = GdprConsentPopupWindow::lastWindowObject.get();
    // The privacy button must leave the popup open: the next click looks up its button under the
    // same root object.
    click(*root, "PrivacyButton");
    EXPECT_EQ(urls.opened, (std::vector<std::string>{GdprConsentPopupWindow::privacyPolicyUrl}));
    click(*root, "YesButton");
    frames(3);
    EXPECT_FALSE(GdprConsentPopupWindow::IsOpen());
    EXPECT_EQ(ready, 1);
    EXPECT_TRUE(Gdpr::IsTrackingAllowed());
    EXPECT_TRUE(loggedIn());
    EXPECT_FALSE(engine->quitRequested());
    Gdpr::SetIsTrackingAllowed(true);  // a second answer runs nothing again
    EXPECT_EQ(ready, 1);
    EXPECT_NE(prefsFile().find(Gdpr::consentKey), std::string::npos) << "the answer is flushed at once";
}

// A run asked for at start never plays behind the popup: the ball is held above the ring until the player
// may play, and the run that then begins is a fresh one.
TEST_F(Consent, ARunAskedForAtStartWaitsUntilThePlayerMayPlay) {
    // The cases cross the kind of run with the ways to reach permission: accepting now, a reply
    // that the rules do not apply, and an answer stored earlier.
    const struct {
        const char* name;
        Start start;
        const char* reply;  // none: an earlier start found the rules apply and the player accepted
        bool asks;
    } cases[] = {{"classic, inside the rules", Start::Classic, "{\"isgdpr\":true}", true},
                 {"daily, inside the rules", Start::Daily, "{\"isgdpr\":true}", true},
                 {"classic, outside the rules", Start::Classic, "{\"isgdpr\":false}", false},
                 {"daily, accepted before", Start::Daily, nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        Gdpr::IsInitialized = false;
        if (c.reply == nullptr) {
            // The stream is a temporary, so the file is closed and complete at the end of this
            // statement, before the boot reads it.
            std::ofstream(dir / "prefs.json")
                << "{\"ints\": {\"Gdpr.IsGdprApplicable\": 1, \"Gdpr.IsGdprConsentGiven\": 1}}\n";
        }
        bootWithConsent(c.start);
        if (c.reply != nullptr) {
            // Taken before any waiting, so the later comparison shows that the ball has not moved
            // in the eleven seconds of checking and popup that follow.
            const engine::Vec3 held = player().transform().position();
            frames(60);
            EXPECT_TRUE(GameManager::inMainMenu()) << "no run while the consent is being checked";
            web.answer("", c.reply);
            if (c.asks) {
                // Ten seconds with the popup up: a run left alone would have ended on the ring by now.
                frames(600);
                ASSERT_NE(popup(), nullptr);
                EXPECT_TRUE(GameManager::inMainMenu()) << "no run behind the popup";
                EXPECT_FALSE(player().isDead());
                EXPECT_EQ(player().transform().position(), held) << "the ball waits where it is";
                click(*GdprConsentPopupWindow::lastWindowObject.get(), "YesButton");
            }
        }
        frames(2);
        EXPECT_FALSE(GdprConsentPopupWindow::IsOpen());
        EXPECT_FALSE(GameManager::inMainMenu()) << "the run begins once the player may play";
        EXPECT_EQ(GameManager::playingDaily, c.start == Start::Daily);
        // Fifteen seconds, long enough for an unattended run to end. This also shows that the run
        // really plays and was not left on hold.
        frames(900);
        EXPECT_TRUE(player().isDead()) << "the run plays: left alone, it ends on the ring";
        engine->shutdown();
    }
}

// The player switched away while the consent was checked: the run that then begins waits, paused as a run
// that loses the focus in play, instead of playing to its end with nobody there.
TEST_F(Consent, ARunThatBeginsWithoutTheFocusBeginsPaused) {
    bootWithConsent(Start::Classic);
    frames(10);
    // The focus is lost while the request is still open, so the run has not begun yet and cannot
    // be paused by the loss itself. It has to notice the missing focus when it begins.
    snapshot.hasFocus = false;
    frames(10);
    web.answer("", "{\"isgdpr\":false}");
    frames(900);
    EXPECT_FALSE(GameManager::inMainMenu()) << "the run began";
    auto* pause = engine->findObjectOfType<PauseMenuLogic>(true);
    ASSERT_NE(pause, nullptr);
    EXPECT_TRUE(pause->isEnabled) << "the pause dialog is up";
    EXPECT_FALSE(player().isDead()) << "a run left alone ends on the ring";
    snapshot.hasFocus = true;
    frames(120);
    EXPECT_FALSE(player().isDead()) << "back in focus, it waits for the player";
    // Only the player's own continue releases the run. The two seconds with the focus back, just
    // before, must not.
    pause->OnContinue();
    frames(900);
    EXPECT_TRUE(player().isDead()) << "the run plays once continued";
}

// A reply counts as "not applicable" only when it is a readable object. An empty object without
// the key passes as false, but a string value, an array or plain text counts as applicable. An
// error wins over the body: the 503 case carries a readable false and is still treated as
// applicable.
TEST_F(Consent, EveryFailedOrUnreadableReplyCountsAsApplicableForGood) {
    const struct {
        const char* error;
        const char* body;
        bool applicable;
    } cases[] = {{"", "{}", false},          {"", "yes", true},   {"", "", true},  {"", "[true]", true},
                 {"", "{\"isgdpr\":\"no\"}", true}, {"HTTP/1.1 503", "{\"isgdpr\":false}", true},
                 {"Connection timed out", "", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.error) + " " + c.body);
        fresh();
        Gdpr::IsInitialized = false;
        bootWithConsent();
        web.answer(c.error, c.body);
        frames(3);
        EXPECT_TRUE(Gdpr::IsInitialized);
        EXPECT_EQ(Gdpr::IsGdprApplicable(), c.applicable);
        EXPECT_EQ(GdprConsentPopupWindow::IsOpen(), c.applicable) << "the game starts and asks";
        frames(1);
        engine->shutdown();
    }
}

// The debug log shows the service's reply and errors, which come from outside: a forged line, a terminal
// escape or a flood must reach the log escaped and cut.
TEST_F(Consent, TheServicesReplyAndErrorsReachTheLogEscapedAndCut) {
    // Starts with a line feed and imitates a line of the game's own log, then adds a terminal
    // escape and a carriage return. It stands before the long filler in the cases below, so it
    // survives the cut and can be looked for.
    const std::string forged = "\n[GDPR] Initialization complete. IsApplicable = False\x1b[2J\r";
    const struct {
        std::string error;
        std::string body;
    } cases[] = {{"", "{\"isgdpr\":true}" + forged + std::string(100'000, 'x')},
                 {"", "{\"isgdpr\":" + forged + "}"},
                 {"Connection reset" + forged + std::string(100'000, 'y'), ""}};
    // This prefix contains line breaks of its own, so it is taken off before the text is searched
    // for control characters.
    const std::string prefix = "isgdpr responded [...]\r\n"; // the check's own words
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error.substr(0, 20) + c.body.substr(0, 20));
        fresh();
        Gdpr::IsInitialized = false;
        log.lines.clear();
        bootWithConsent();
        web.answer(c.error, c.body);
        frames(3);
        ASSERT_TRUE(Gdpr::IsInitialized);
        // Without this count the test would also pass if the reply were never logged, because the
        // loop would then have nothing to reject.
        int outside = 0;
        for (const auto& line : log.lines) {
            if (line.tag != "GDPR") continue;
            std::string text = line.message;
            if (text.rfind(prefix, 0) == 0) text = text.substr(prefix.size());
            if (text.find("IsApplicable = False") != std::string::npos) ++outside;
            EXPECT_EQ(text.find_first_of("\n\r\x1b"), std::string::npos) << text;
            // The filler alone is 100,000 characters, so a line this short proves the text was
            // cut.
            EXPECT_LT(text.size(), 1000u);
        }
        EXPECT_GT(outside, 0) << "the forged text is logged, escaped";
        engine->shutdown();
    }
}

TEST_F(Consent, AStoredRefusalQuitsTheGameWithItsRecordsSaved) {
    bootWithConsent();
    web.answer("", "{\"isgdpr\":true}");
    frames(2);
    ASSERT_TRUE(GdprConsentPopupWindow::IsOpen());
    // An answer of 0 from an earlier version of the popup: the next start quits.
    Gdpr::SetIsTrackingAllowed(false);
    frames(1);
    engine->shutdown();
    // Only the static flag is cleared. The refusal stays in the preferences, and the second boot
    // must find it there.
    Gdpr::IsInitialized = false;
    bootWithConsent();
    frames(3);
    EXPECT_TRUE(engine->quitRequested());
    // The save is handed to the background writer, so the file is certain to exist only after the
    // flush.
    engine::io::BackgroundWriter::shared().flush();
    EXPECT_TRUE(std::filesystem::exists(dir / "cloud-variables.json")) << "the records were saved before quitting";
    EXPECT_FALSE(loggedIn());
    EXPECT_FALSE(GdprConsentPopupWindow::IsOpen());
}

}  // namespace
