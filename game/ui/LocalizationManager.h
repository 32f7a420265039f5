#pragma once

#include "engine/core/Component.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class LanguageManager;
class StringTableSource;

// The device's language as the system reports it.
enum class SystemLanguage {
    English,
    French,
    German,
    Italian,
    Japanese,
    Korean,
    Portuguese,
    Russian,
    Spanish,
    ChineseSimplified,
    ChineseTraditional,
    Chinese, // Chinese: no script or region to tell which
    Other,
};

struct DeviceLocale {
    SystemLanguage language = SystemLanguage::English;
    std::string precise = "en_US"; // language and region joined by an underscore
};

// Reads a locale name as systems and people write it: "pt_BR.UTF-8", "pt-BR", "zh-Hant-TW", "zh_CN",
// "el", or one of our culture codes ("zh-CHS", "ru-RU"). Nothing for text that is no locale name.
std::optional<DeviceLocale> parseLocale(std::string_view name);

// The language code the consent popup picks its column (and font) by: the device's identifier, except for
// a Chinese locale that names its script and no region (the game's own "zh-CHS" and "zh-CHT", or "zh-Hant"),
// whose identifier "zh" alone would not tell the two scripts apart: it gives "zh-Hans" or "zh-Hant".
std::string consentLanguageCode(const DeviceLocale& locale);

// Picks the game's language once at start-up from the device's language, loads its string table, copies
// the texts that code composes into the static fields below and names the font for the language's script.
// One instance lives for the whole app; copies made by scene reloads remove themselves.
class LocalizationManager : public engine::Component {
  public:
    // Composed texts, filled at every language load -------------------------------------------------------
    static inline std::string ErrorGooglePlay;
    static inline std::string Phase;
    static inline std::string Version;
    static inline std::string Hours;
    static inline std::string Minutes;
    static inline std::string Seconds;
    static inline std::string Meters;
    static inline std::string DoubleJump;
    static inline std::string TripleJump;
    static inline std::string QuadrupleJump;
    static inline std::string SuperJump;
    static inline std::string EarnedExtraLife;
    static inline std::string ASingleStar;
    static inline std::string TwoStars;
    static inline std::string AllThreeStars;
    static inline std::string Score;
    static inline std::string ToEarnNextStar;
    static inline std::string HighScoreShareClassic;    // format: {0} is the score
    static inline std::string HighScoreShareTournament; // format: {0} is the score

    // Fonts for the scripts (font families); the scene may change them --------------------------------------
    std::string ExtendedASCII = "DejaVu Sans";
    std::string Cyrillic = "DejaVu Sans";
    std::string SimplifiedChinese = "Noto Sans CJK SC";
    std::string TraditionalChinese = "Noto Sans CJK TC";
    std::string Japanese = "Noto Sans CJK JP";
    std::string Korean = "Noto Sans CJK KR";
    // The font chosen for the system language; also the interface's default font.
    static inline std::string LocalFont;

    static inline LocalizationManager* instanceRef = nullptr;
    LanguageManager* languageManager = nullptr;

    // Platform input, set before the first scene loads
    // -------------------------------------------------------- The device's language (the desktop reads it
    // from the system, or from --lang).
    static inline DeviceLocale deviceLocale;
    // Where the tables come from (none: only the built-in English table).
    static void setTableSource(std::shared_ptr<StringTableSource> source);

    // Operations
    // ---------------------------------------------------------------------------------------------
    static std::string localize(const std::string& key);
    static SystemLanguage appLanguage() { return deviceLocale.language; }
    // The culture code loaded for a device locale.
    static std::string cultureFor(const DeviceLocale& locale);
    void loadApplicationLanguage();
    void loadFont();

    void awake() override;
    void onDestroy() override;

    // Back to a fresh process's state (tests, tools running many games in one process).
    static void resetStatics();

  private:
    void OnLanguageLoaded(LanguageManager& manager);
};
