/*
 * Turns text keys into strings by searching the current culture's table, then en-US, then the
 * built-in English. Tables are read and parsed on first use and cached in tables_, which
 * ChangeLanguage, the lookups and the queries share. ChangeLanguage settles current_ before it
 * notifies, so listeners can fetch their new texts straight away.
 */
#include "game/ui/LanguageManager.h"

#include "engine/log/Log.h"
#include "game/ui/StringTables.h"

#include <nlohmann/json.hpp>

namespace {
constexpr std::string_view kTag = "Localization";
}

LanguageManager& LanguageManager::Instance() {
    static LanguageManager manager;
    return manager;
}

// Cached tables, including remembered absences, came from the old source and must go. The current
// culture stays and is read from the new source at the next lookup.
void LanguageManager::setSource(std::shared_ptr<StringTableSource> source) {
    source_ = std::move(source);
    tables_.clear();
}

void LanguageManager::reset() {
    source_.reset();
    tables_.clear();
    reported_.clear();
    listeners_.clear();
    current_ = kEnglish;
    loads_ = 0;
}

// insert() reports true only for a new pair, so a lookup repeated every frame logs a single line.
void LanguageManager::reportOnce(const std::string& culture, const std::string& what,
                                 const std::string& line) {
    if (reported_.insert({culture, what}).second) engine::log::warn(kTag, "{}", line);
}

LanguageManager::Table LanguageManager::parse(const std::string& culture, const std::string& document,
                                              bool report) {
    Table t;
    // With exceptions turned off, bad JSON comes back as a discarded value, which the next check
    // catches.
    nlohmann::json j = nlohmann::json::parse(document, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("strings") || !j["strings"].is_object()) {
        if (report)
            reportOnce(culture, "",
                       "the string table of " + culture + " is not valid JSON of strings; using English");
        return t;
    }
    t.present = true;
    if (j.contains("englishName") && j["englishName"].is_string())
        t.englishName = j["englishName"].get<std::string>();
    // Empty and non-string values are skipped so that their keys fall through to English instead
    // of showing blank.
    for (auto& [key, value] : j["strings"].items())
        if (value.is_string() && !value.get<std::string>().empty()) t.strings[key] = value.get<std::string>();
    return t;
}

// A failed load is cached too, so the source is not asked again for that culture. The returned
// reference survives later insertions, as std::map does not move its nodes; GetTextValue relies on
// this when it loads English.
const LanguageManager::Table& LanguageManager::table(const std::string& culture) {
    if (auto it = tables_.find(culture); it != tables_.end()) return it->second;
    Table t;
    std::optional<std::string> document = source_ ? source_->read(culture) : std::nullopt;
    if (document)
        t = parse(culture, *document, true);
    else if (culture != kEnglish || source_)
        reportOnce(culture, "", "no string table for " + culture + "; using English");
    return tables_.emplace(culture, std::move(t)).first->second;
}

bool LanguageManager::hasTable(const std::string& culture) {
    return table(culture).present;
}

std::vector<std::string> LanguageManager::keys(const std::string& culture) {
    std::vector<std::string> out;
    for (const auto& [key, value] : table(culture).strings)
        out.push_back(key);
    return out;
}

// If a culture's table is unusable, current_ becomes en-US and the result is false, yet the load
// is still counted and listeners are still told.
bool LanguageManager::ChangeLanguage(const std::string& culture) {
    bool usable = table(culture).present;
    current_ = usable ? culture : kEnglish;
    ++loads_;
    std::erase_if(listeners_, [](const Subscription& s) { return s.owner && !s.owner->alive; });
    // Listeners may change language again; iterate over a copy.
    std::vector<Subscription> listeners = listeners_;
    // Checked again here because an earlier listener may have ended a later one's owner.
    for (auto& s : listeners)
        if (!s.owner || s.owner->alive) s.listener(*this);
    return usable;
}

// Looks only at cached tables and loads nothing; if the table is not cached or has no name, the
// culture code stands in for it, or a fixed name for English.
std::string LanguageManager::CurrentCultureEnglishName() const {
    auto it = tables_.find(current_);
    if (it != tables_.end() && !it->second.englishName.empty()) return it->second.englishName;
    return current_ == kEnglish ? "English (United States)" : current_;
}

std::string LanguageManager::GetTextValue(const std::string& key) {
    const Table& t = table(current_);
    if (auto it = t.strings.find(key); it != t.strings.end()) return it->second;
    // A missing table is left to table() to report, which avoids a line for each key.
    if (t.present)
        reportOnce(current_, key, "no text for \"" + key + "\" in " + current_ + "; using English");
    if (current_ != kEnglish) {
        const Table& en = table(kEnglish);
        if (auto it = en.strings.find(key); it != en.strings.end()) return it->second;
    }
    // Parsed once, on the first key that the loaded tables cannot answer.
    if (!builtInParsed_) {
        builtIn_ = parse(kEnglish, builtInEnglishTable(), false);
        builtInParsed_ = true;
    }
    if (auto it = builtIn_.strings.find(key); it != builtIn_.strings.end()) return it->second;
    // A key nobody translated shows as itself rather than as an empty label.
    reportOnce(kEnglish, key, "no text for \"" + key + "\" in any table");
    return key;
}
