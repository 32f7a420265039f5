/*
 * Turns a device locale name into a language and culture, has LanguageManager load that culture's
 * table, and keeps the most used texts in static strings that other code reads directly. The load
 * calls back into OnLanguageLoaded(), which refreshes those strings, selects the font and then
 * announces the change. The device locale is read during awake(), so it must be set before that,
 * or loadApplicationLanguage() called again afterwards.
 */
#include "game/ui/LocalizationManager.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneSurvivor.h"
#include "engine/log/Log.h"
#include "engine/ui/TextMeasurer.h"
#include "game/core/GameEvents.h"
#include "game/ui/LanguageManager.h"
#include "game/ui/StringTables.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

constexpr std::string_view kTag = "Localization";

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// non-ASCII bytes give where char is signed.
std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The empty check matters: all_of is true for an empty range.
bool isAlpha(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalpha(c) != 0; });
}

// Expects lower-case parts. For Chinese an explicit script outranks the region, so zh-Hans-HK is
// simplified although hk alone means traditional. With neither, the plain Chinese value is
// returned, which cultureFor() maps to English.
SystemLanguage languageOf(const std::string& code, const std::string& script, const std::string& region) {
    if (code == "en") return SystemLanguage::English;
    if (code == "fr") return SystemLanguage::French;
    if (code == "de") return SystemLanguage::German;
    if (code == "it") return SystemLanguage::Italian;
    if (code == "ja") return SystemLanguage::Japanese;
    if (code == "ko") return SystemLanguage::Korean;
    if (code == "pt") return SystemLanguage::Portuguese;
    if (code == "ru") return SystemLanguage::Russian;
    if (code == "es") return SystemLanguage::Spanish;
    if (code == "zh") {
        if (script == "hans" || script == "chs") return SystemLanguage::ChineseSimplified;
        if (script == "hant" || script == "cht") return SystemLanguage::ChineseTraditional;
        if (region == "cn" || region == "sg") return SystemLanguage::ChineseSimplified;
        if (region == "tw" || region == "hk" || region == "mo") return SystemLanguage::ChineseTraditional;
        return SystemLanguage::Chinese;
    }
    return SystemLanguage::Other;
}

} // namespace

// Accepts a language of two or three letters followed by optional script and region parts, split
// at hyphens or underscores. Anything unrecognised rejects the whole name rather than being
// skipped: "C" is too short, and "en_US_POSIX" has a part that is neither script nor region.
std::optional<DeviceLocale> parseLocale(std::string_view name) {
    // Drop an encoding or modifier ("pt_BR.UTF-8", "de_DE@euro").
    name = name.substr(0, std::min(name.find('.'), name.find('@')));
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The <= lets an empty name or a trailing separator produce an empty part, which the checks
    // below reject: "pt_" gives "pt" and "", hence no locale.
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("-_", start);
        if (end == std::string_view::npos) end = name.size();
        parts.push_back(lower(name.substr(start, end - start)));
        start = end + 1;
    }
    if (parts.empty() || parts[0].size() < 2 || parts[0].size() > 3 || !isAlpha(parts[0]))
        return std::nullopt;
    std::string script, region;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string& p = parts[i];
        bool digits = !p.empty() &&
                      std::all_of(p.begin(), p.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
        // Four letters, or the older chs and cht, are a script; two letters or three digits are a
        // region, as in "es-419".
        if (p == "chs" || p == "cht" || (p.size() == 4 && isAlpha(p)))
            script = p;
        else if ((p.size() == 2 && isAlpha(p)) || (p.size() == 3 && digits))
            region = p;
        else
            return std::nullopt;
    }
    DeviceLocale l;
    l.language = languageOf(parts[0], script, region);
    std::string upper = region;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // The script is left out: "zh-Hant-TW" becomes "zh_TW", and "zh-Hans" becomes just "zh", with
    // the distinction kept only in the language field.
    l.precise = region.empty() ? parts[0] : parts[0] + "_" + upper;
    return l;
}

// Restores the script that precise drops. Only a name without a region needs it: "zh" with
// simplified Chinese gives "zh-Hans", while "zh_TW" is returned as it is.
std::string consentLanguageCode(const DeviceLocale& locale) {
    if (locale.precise.find('_') == std::string::npos) {
        if (locale.language == SystemLanguage::ChineseSimplified) return "zh-Hans";
        if (locale.language == SystemLanguage::ChineseTraditional) return "zh-Hant";
    }
    return locale.precise;
}

void LocalizationManager::setTableSource(std::shared_ptr<StringTableSource> source) {
    LanguageManager::Instance().setSource(std::move(source));
}

std::string LocalizationManager::localize(const std::string& key) {
    return LanguageManager::Instance().GetTextValue(key);
}

std::string LocalizationManager::cultureFor(const DeviceLocale& locale) {
    switch (locale.language) {
    case SystemLanguage::French:
        return "fr";
    case SystemLanguage::German:
        return "de";
    case SystemLanguage::Italian:
        return "it";
    case SystemLanguage::Japanese:
        return "ja";
    case SystemLanguage::Korean:
        return "ko";
    case SystemLanguage::Portuguese:
        // Only Brazilian Portuguese has its own culture here; "pt_PT" and a bare "pt" get English.
        return locale.precise == "pt_BR" ? "pt-BR" : "en-US";
    case SystemLanguage::Russian:
        return "ru-RU";
    case SystemLanguage::Spanish:
        return "es";
    case SystemLanguage::ChineseSimplified:
        return "zh-CHS";
    case SystemLanguage::ChineseTraditional:
        return "zh-CHT";
    case SystemLanguage::English:
    case SystemLanguage::Chinese:
    case SystemLanguage::Other:
        break;
    }
    return "en-US";
}

// These statics outlive any one game, so a second game in the same process would otherwise start
// with the first one's texts, locale and font. A new cached string has to be added both to this
// list and to OnLanguageLoaded().
void LocalizationManager::resetStatics() {
    instanceRef = nullptr;
    deviceLocale = {};
    LocalFont.clear();
    for (std::string* s :
         {&ErrorGooglePlay, &Phase, &Version, &Hours, &Minutes, &Seconds, &Meters, &DoubleJump, &TripleJump,
          &QuadrupleJump, &SuperJump, &EarnedExtraLife, &ASingleStar, &TwoStars, &AllThreeStars, &Score,
          &ToEarnNextStar, &HighScoreShareClassic, &HighScoreShareTournament})
        s->clear();
    LanguageManager::Instance().reset();
    engine::ui::setDefaultFont("");
}

void LocalizationManager::awake() {
    if (engine::keepFirstAcrossLoads(instanceRef, *this) != nullptr) return;  // a reloaded scene's copy: gone
    languageManager = &LanguageManager::Instance();
    // Registered before the first load, because it is that load's notification that fills the
    // strings. A duplicate from a reloaded scene has returned above and so does not listen.
    languageManager->OnLanguageChanged([this](LanguageManager& m) { OnLanguageLoaded(m); }, weakLife());
    loadApplicationLanguage();
}

void LocalizationManager::onDestroy() {
    // A duplicate being destroyed must not clear the reference to the surviving instance.
    if (instanceRef == this) instanceRef = nullptr;
}

void LocalizationManager::loadApplicationLanguage() {
    if (languageManager != nullptr) languageManager->ChangeLanguage(cultureFor(deviceLocale));
}

// The order matters: strings first, then the font, then the event, so that anything redrawing on
// the event sees the new language complete.
void LocalizationManager::OnLanguageLoaded(LanguageManager& manager) {
    engine::log::info(kTag, "currently loaded culture = {}", manager.CurrentCultureEnglishName());
    ErrorGooglePlay = localize("ErrorGooglePlay");
    Phase = localize("Phase");
    Version = localize("Version");
    Hours = localize("hours");
    Minutes = localize("minutes");
    Seconds = localize("seconds");
    Meters = localize("meters");
    DoubleJump = localize("DoubleJump");
    TripleJump = localize("TripleJump");
    QuadrupleJump = localize("QuadrupleJump");
    SuperJump = localize("SuperJump");
    // The field and its table key differ here, as they do for several others, so renaming one does
    // not rename the other.
    EarnedExtraLife = localize("UseFreeLife");
    ASingleStar = localize("SingleStar");
    TwoStars = localize("TwoStars");
    AllThreeStars = localize("AllThreeStars");
    Score = localize("Score");
    ToEarnNextStar = localize("EarnNextStar");
    HighScoreShareClassic = localize("HighScoreShare");
    HighScoreShareTournament = localize("HighScoreTournamentShare");
    loadFont();
    triggerEvent(GameEventType::LangaugeChanged{});
}

// Languages without a case of their own, such as French or German, share the extended ASCII font.
// The choice also becomes the UI's default font.
void LocalizationManager::loadFont() {
    switch (appLanguage()) {
    case SystemLanguage::Japanese:
        LocalFont = Japanese;
        break;
    case SystemLanguage::Korean:
        LocalFont = Korean;
        break;
    case SystemLanguage::Russian:
        LocalFont = Cyrillic;
        break;
    case SystemLanguage::ChineseSimplified:
        LocalFont = SimplifiedChinese;
        break;
    case SystemLanguage::ChineseTraditional:
        LocalFont = TraditionalChinese;
        break;
    default:
        LocalFont = ExtendedASCII;
        break;
    }
    engine::ui::setDefaultFont(LocalFont);
}
