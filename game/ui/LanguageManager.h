#pragma once

#include "engine/core/Lifetime.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class StringTableSource;

// The string-table package: loads a culture's table from a source, answers keys from it, and tells its
// listeners when a language has been loaded. A missing key, or a missing or broken table, falls back to
// the English table (then to the built-in English table), with one log line per culture and key.
class LanguageManager {
  public:
    static LanguageManager& Instance();

    void setSource(std::shared_ptr<StringTableSource> source);
    // Loads and switches to the culture (falling back to English when its table is missing), then
    // notifies. Returns false when the culture's own table could not be used.
    bool ChangeLanguage(const std::string& culture);
    std::string GetTextValue(const std::string& key);

    const std::string& currentCulture() const { return current_; }
    // The English name of the table in use ("Japanese"), from the table itself.
    std::string CurrentCultureEnglishName() const;
    // Whether a table exists for the culture (loaded on demand).
    bool hasTable(const std::string& culture);
    // Keys of a culture's table, sorted (empty when it has none).
    std::vector<std::string> keys(const std::string& culture);

    using Listener = std::function<void(LanguageManager&)>;
    // Called after every load, until the owner (if given) is destroyed.
    void OnLanguageChanged(Listener listener, std::shared_ptr<engine::Lifetime> owner = nullptr) {
        listeners_.push_back({std::move(listener), std::move(owner)});
    }
    int loadCount() const { return loads_; }

    // Forgets tables, listeners and reported keys (tests, and tools running many games in one process).
    void reset();

    static constexpr const char* kEnglish = "en-US";

  private:
    struct Table {
        bool present = false;
        std::string englishName;
        std::map<std::string, std::string> strings;
    };
    const Table& table(const std::string& culture);
    Table parse(const std::string& culture, const std::string& document, bool report);
    void reportOnce(const std::string& culture, const std::string& what, const std::string& line);

    std::shared_ptr<StringTableSource> source_;
    std::map<std::string, Table> tables_;
    std::set<std::pair<std::string, std::string>> reported_;
    struct Subscription {
        Listener listener;
        std::shared_ptr<engine::Lifetime> owner;
    };
    std::vector<Subscription> listeners_;
    std::string current_ = kEnglish;
    Table builtIn_;
    bool builtInParsed_ = false;
    int loads_ = 0;
};
