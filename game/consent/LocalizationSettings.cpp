/*
 * Turns a CSV table, with ids in the first column and a language in each further one, into a map
 * of texts for one language at a time. ReadCsv has to run before SetLanguage, which picks the
 * column and rebuilds the map that Get and SetLabel read.
 */
#include "game/consent/LocalizationSettings.h"

#include <algorithm>

#include "engine/log/Log.h"
#include "engine/ui/Label.h"
#include "game/consent/Csv.h"

namespace {
constexpr const char* kTag = "GdprLocalization";

// Column 0 holds the ids, so the search starts at 1. The brackets force a whole-code match: "en"
// finds "English [en]" but not "English [en-US]". The first match wins; -1 means none.
int headerWith(const std::vector<std::string>& headers, const std::string& code) {
    const std::string bracketed = "[" + code + "]";
    for (std::size_t i = 1; i < headers.size(); ++i)
        if (headers[i].find(bracketed) != std::string::npos) return static_cast<int>(i);
    return -1;
}
}  // namespace

// Replaces only the table; the current texts stay as they are until UpdateCurrentTranslations
// runs.
void LocalizationSettings::ReadCsv() {
    csvHeaders.clear();
    csvRows.clear();
    csvHeaders.reserve(50);
    csvRows.reserve(50);
    std::vector<std::vector<std::string>> rows = readCsv(LocalizationCsv);
    if (rows.empty()) return;
    csvHeaders = std::move(rows.front());
    for (std::size_t i = 1; i < rows.size(); ++i) csvRows.push_back(std::move(rows[i]));
}

int LocalizationSettings::FindIndexOfClosestLanguageMatch(std::string code) const {
    std::replace(code.begin(), code.end(), '_', '-');
    if (int i = headerWith(csvHeaders, code); i >= 0) return i;
    // Only the last part is cut off: "pt_BR" tries [pt-BR], then [pt], while "zh-Hans-CN" tries
    // [zh-Hans] but not [zh].
    if (const auto dash = code.rfind('-'); dash != std::string::npos)
        if (int i = headerWith(csvHeaders, code.substr(0, dash)); i >= 0) return i;
    engine::log::warn(kTag, "Locale header [{}] not found in translations file. Fallback to first language.", code);
    return 1;
}

void LocalizationSettings::SetLanguage(const std::string& languageCode) {
    CurrentLanguageCode = languageCode.empty() ? deviceLanguage : languageCode;
    UpdateCurrentTranslations();
}

void LocalizationSettings::UpdateCurrentTranslations() {
    currentTranslations.clear();
    const int column = FindIndexOfClosestLanguageMatch(CurrentLanguageCode);
    const auto c = static_cast<std::size_t>(column);
    // The fallback column 1 may not exist, for instance in an empty table; the language name is
    // then empty.
    CurrentTranslatedLanguage = c < csvHeaders.size() ? csvHeaders[c] : std::string();
    for (const auto& row : csvRows) {
        if (row.empty() || row[0].empty()) continue;
        // A row short of this column has no text here; it reads as missing.
        if (c < row.size()) currentTranslations[row[0]] = row[c];
    }
}

std::string LocalizationSettings::Get(const std::string& id) const {
    if (auto it = currentTranslations.find(id); it != currentTranslations.end()) return it->second;
    engine::log::error(kTag, "Failed to get translations for id ({}), CurrentLocale ({})", id, CurrentLanguageCode);
    return {};
}

const FontOverride* LocalizationSettings::GetFontOverride() const {
    for (const FontOverride& o : FontOverrides) {
        std::string list;
        for (char ch : o.LanguageCode)
            if (ch != ' ' && ch != '\t') list += ch;
        std::size_t start = 0;
        while (start <= list.size()) {
            // With "ja, ko" and the current code "ko", the list becomes "ja,ko": the first pass
            // compares "ja" (0 to 2), the second "ko" (3 to 5) and matches. The min makes the end
            // of the list close the last entry. The comparison is exact, and empty entries never
            // match.
            const std::size_t comma = std::min(list.find(',', start), list.size());
            if (list.compare(start, comma - start, CurrentLanguageCode) == 0 && comma > start) return &o;
            start = comma + 1;
        }
    }
    return nullptr;
}

void LocalizationSettings::SetLabel(engine::ui::Label& label, const std::string& id) const {
    label.text = Get(id);
    // Without an override for the language the label keeps the font it has.
    if (const FontOverride* o = GetFontOverride()) label.font = o->Font;
}
