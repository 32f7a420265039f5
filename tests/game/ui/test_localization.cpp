/*
 * Checks how a device locale is turned into a string table, a font and finished texts, and how
 * gaps are filled from English. The shipped tables are first compared with each other as plain
 * JSON; the later tests run the manager on them or on small tables held in memory. The manager
 * keeps its state in statics, so a test resets them, sets the locale and the table source, and
 * only then creates the manager. Captured log lines show whether a fallback was reported, and how
 * often.
 */
#include "engine/core/Engine.h"
#include "game/ui/LanguageManager.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/StringTables.h"
#include "tests/support/GameFixture.h"
#include "tests/support/LogCapture.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// These serve both as file names without ".json" and as the expected "culture" value inside the
// table, so the two must agree.
const char* const kCultures[] = {"en-US", "fr",    "de", "it",     "ja",    "ko",
                                 "pt-BR", "ru-RU", "es", "zh-CHS", "zh-CHT"};
// The keys code reads into LocalizationManager's fields.
const char* const kCodeKeys[] = {"ErrorGooglePlay",
                                 "Phase",
                                 "Version",
                                 "hours",
                                 "minutes",
                                 "seconds",
                                 "meters",
                                 "DoubleJump",
                                 "TripleJump",
                                 "QuadrupleJump",
                                 "SuperJump",
                                 "UseFreeLife",
                                 "SingleStar",
                                 "TwoStars",
                                 "AllThreeStars",
                                 "Score",
                                 "EarnNextStar",
                                 "HighScoreShare",
                                 "HighScoreTournamentShare",
                                 "PraiseNice",
                                 "PraiseSweet",
                                 "PraiseAwesome",
                                 "PraiseUnbelievable",
                                 "PraiseCrazy",
                                 "PraiseInsane"};

// Searches from the folder of the running program, found through Linux's /proc, so the working
// directory doesn't matter. An empty path means that no folder was found.
std::filesystem::path tablesFolder() {
    return findLanguageFolder(std::filesystem::read_symlink("/proc/self/exe").parent_path());
}

nlohmann::json readTable(const std::string& culture) {
    std::ifstream in(tablesFolder() / (culture + ".json"));
    // With exceptions turned off, a missing or broken file gives a discarded value, for which
    // is_object() is false. Callers that can't rely on the file have to check that before
    // indexing.
    return nlohmann::json::parse(in, nullptr, false);
}

// A fresh app start on a device with this locale: the manager is created with the first scene.
struct App {
    // The order matters: the reset drops what an earlier test left, and locale and source must be
    // in place before addComponent creates the manager that uses them. The locale must be one
    // parseLocale accepts, as its result is dereferenced unchecked.
    explicit App(const std::string& locale, std::shared_ptr<StringTableSource> tables) {
        LocalizationManager::resetStatics();
        LocalizationManager::deviceLocale = *parseLocale(locale);
        LocalizationManager::setTableSource(std::move(tables));
        engine.createObject("LocalizationManager").addComponent<LocalizationManager>();
    }
    // A destructor's body runs before the members are destroyed, so the statics are reset while
    // the engine and its manager still exist.
    ~App() { LocalizationManager::resetStatics(); }
    engine::Engine engine;
};

// Warnings of the localisation (other parts warn about events nobody listens to in a bare engine).
int warningsAbout(const LogCapture& log, const std::string& about = {}) {
    // An empty `about` is found at position 0 of any message, so the default counts all warnings
    // tagged "Localization".
    int n = 0;
    for (const auto& line : log.lines)
        n += line.level == engine::log::Level::Warning && line.tag == "Localization" &&
             line.message.find(about) != std::string::npos;
    return n;
}

} // namespace

TEST(Localization, EveryTableHasEveryKeyWithText) {
    ASSERT_FALSE(tablesFolder().empty()) << "data/lang not found above the test program";
    nlohmann::json english = readTable("en-US");
    ASSERT_TRUE(english.is_object());
    for (const char* key : kCodeKeys)
        EXPECT_TRUE(english["strings"].contains(key)) << key;
    for (const char* culture : kCultures) {
        nlohmann::json t = readTable(culture);
        // is_object() comes first because indexing a discarded value by key would throw. If
        // "strings" is absent, indexing inserts a null, which fails the second test.
        ASSERT_TRUE(t.is_object() && t["strings"].is_object()) << culture << " is not a table";
        EXPECT_EQ(t["culture"], culture);
        for (auto& [key, value] : english["strings"].items()) {
            ASSERT_TRUE(t["strings"].contains(key)) << culture << " lacks " << key;
            ASSERT_TRUE(t["strings"][key].is_string()) << culture << " " << key;
            EXPECT_FALSE(t["strings"][key].get<std::string>().empty()) << culture << " " << key;
        }
        // The reverse of the loop above: together they require the same set of keys in each table
        // as in English.
        for (auto& [key, value] : t["strings"].items())
            EXPECT_TRUE(english["strings"].contains(key))
                << culture << " has " << key << ", which English lacks";
        // The score is put in at {0}; a translation without it would still be valid text but would
        // show no number.
        for (const char* share : {"HighScoreShare", "HighScoreTournamentShare"}) {
            std::string text = t["strings"][share].get<std::string>();
            EXPECT_NE(text.find("{0}"), std::string::npos) << culture << " " << share << " lost its score";
        }
        const std::string nameLength = t["strings"]["NameLength"].get<std::string>();
        EXPECT_NE(nameLength.find("{0}"), std::string::npos) << culture << " NameLength lost its shortest length";
        EXPECT_NE(nameLength.find("{1}"), std::string::npos) << culture << " NameLength lost its longest length";
    }
}

TEST(Localization, TheDeviceLanguageChoosesTableAndFont) {
    struct Case {
        const char* locale;
        const char* culture;
        const char* font;
    };
    // A language alone is not enough where only a regional table exists: pt_PT and plain zh get
    // English, while pt_BR and zh_CN get their own. Where the table covers the whole language, the
    // region is ignored, as with es_MX. Encoding and modifier suffixes such as ".UTF-8" and
    // "@euro" don't affect the choice.
    const Case cases[] = {
        {"pt_BR.UTF-8", "pt-BR", "DejaVu Sans"},
        {"pt_PT", "en-US", "DejaVu Sans"},
        {"el_GR", "en-US", "DejaVu Sans"},
        {"nl-NL", "en-US", "DejaVu Sans"},
        {"ar", "en-US", "DejaVu Sans"},
        {"zh", "en-US", "DejaVu Sans"},
        {"zh_CN", "zh-CHS", "Noto Sans CJK SC"},
        {"zh-Hant-TW", "zh-CHT", "Noto Sans CJK TC"},
        {"zh-CHS", "zh-CHS", "Noto Sans CJK SC"},
        {"ja_JP", "ja", "Noto Sans CJK JP"},
        {"ko-KR", "ko", "Noto Sans CJK KR"},
        {"ru_RU", "ru-RU", "DejaVu Sans"},
        {"de_DE@euro", "de", "DejaVu Sans"},
        {"es_MX", "es", "DejaVu Sans"},
        {"fr", "fr", "DejaVu Sans"},
        {"it_IT", "it", "DejaVu Sans"},
        {"en_GB", "en-US", "DejaVu Sans"},
    };
    // One capture spans all the cases, so the zero below also says that an unsupported language
    // such as Greek falls back to English without a warning.
    LogCapture log;
    for (const Case& c : cases) {
        App app(c.locale, std::make_shared<DirectoryStringTables>(tablesFolder()));
        EXPECT_EQ(LanguageManager::Instance().currentCulture(), c.culture) << c.locale;
        EXPECT_EQ(LocalizationManager::LocalFont, c.font) << c.locale;
        EXPECT_EQ(LocalizationManager::Phase, readTable(c.culture)["strings"]["Phase"].get<std::string>())
            << c.locale;
        EXPECT_FALSE(LocalizationManager::HighScoreShareTournament.empty()) << c.locale;
    }
    EXPECT_EQ(warningsAbout(log), 0);
    for (const char* nonsense : {"", "1234", "e", "toolonglanguage", "en_US_x_y_zzzzzz"})
        EXPECT_FALSE(parseLocale(nonsense).has_value()) << nonsense;
}

TEST(Localization, MissingKeysAndTablesFallBackToEnglishWithOneLogLineEach) {
    auto tables = std::make_shared<MemoryStringTables>();
    tables->documents["en-US"] = readTable("en-US").dump();
    tables->documents["fr"] = R"({"englishName": "French", "strings": {"Phase": "Phase FR", "Score": ""}})";
    tables->documents["de"] = R"({"strings": {"Phase": )"; // cut off
    struct Case {
        const char* locale;
        const char* phase;
        const char* score;
        const char* about; // the warnings counted mention this (empty: all of them)
        int warnings;
    };
    // French is filtered by key because its table lacks many others besides "Score". For German
    // and Italian the whole table is unusable, and that must give a single warning in total, not
    // one per key.
    const Case cases[] = {
        {"fr_FR", "Phase FR", "Score", "\"Score\"", 1}, // an empty text counts as missing
        {"de_DE", "Phase", "Score", "", 1},             // broken table
        {"it_IT", "Phase", "Score", "", 1},             // no table
        {"en_US", "Phase", "Score", "", 0},
    };
    for (const Case& c : cases) {
        // Declared before the app, so it also catches warnings logged while the manager starts,
        // and made anew for each case so that counts don't add up.
        LogCapture log;
        App app(c.locale, tables);
        // Repeated lookups of the same key must still leave only one warning.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(LocalizationManager::localize("Phase"), c.phase) << c.locale;
            EXPECT_EQ(LocalizationManager::localize("Score"), c.score) << c.locale;
        }
        EXPECT_EQ(warningsAbout(log, c.about), c.warnings) << c.locale;
        // Keys the tables lack come from the built-in English table, never as an empty text.
        EXPECT_EQ(LocalizationManager::DoubleJump, "Double Jump!") << c.locale;
    }
    LogCapture log;
    App app("en_US", tables);
    // A key that no table knows comes back as its own name; the second call checks that the
    // warning isn't repeated.
    EXPECT_EQ(LocalizationManager::localize("NoSuchKey"), "NoSuchKey");
    EXPECT_EQ(LocalizationManager::localize("NoSuchKey"), "NoSuchKey");
    EXPECT_EQ(warningsAbout(log), 1);
}

class LocalizationInGame : public GameFixture {};

TEST_F(LocalizationInGame, SceneReloadsKeepTheOneManagerAndTheLoadedLanguage) {
    LocalizationManager::resetStatics();
    LocalizationManager::deviceLocale = *parseLocale("ja_JP");
    LocalizationManager::setTableSource(std::make_shared<DirectoryStringTables>(tablesFolder()));
    boot(false);
    // Kept to compare addresses later: the same component has to survive the reloads, not an equal
    // replacement.
    LocalizationManager* first = LocalizationManager::instanceRef;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(LanguageManager::Instance().currentCulture(), "ja");
    for (int i = 0; i < 2; ++i) {
        engine->loadScene("MyScene");
        // Lets the new scene start before the managers are counted, so a second one would have had
        // its chance to appear.
        step(1.0f / 60);
    }
    EXPECT_EQ(engine->findObjectsOfType<LocalizationManager>().size(), 1u);
    EXPECT_EQ(LocalizationManager::instanceRef, first);
    // One load in total shows that the reloads reuse the Japanese table and don't read it again.
    EXPECT_EQ(LanguageManager::Instance().loadCount(), 1);
    EXPECT_EQ(LocalizationManager::Phase, "フェーズ");
    // The statics outlive the engine, so they are reset once it is gone and the next test doesn't
    // start with this one's state.
    engine.reset();
    LocalizationManager::resetStatics();
}
