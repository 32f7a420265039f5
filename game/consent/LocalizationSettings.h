#pragma once

// The consent popup's own translations: a CSV file whose first row heads the languages (each header holds
// its language codes in square brackets, "Português [pt-BR] [pt]") and whose other rows hold one text id
// and that text in every language; and fonts for some languages.

#include <map>
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace engine::ui {
class Label;
}

struct FontOverride {
    std::string LanguageCode;  // one or more codes separated by commas; blanks are ignored
    std::string Font;          // font family
};

class LocalizationSettings : public engine::Component {
public:
    std::string LocalizationCsv;
    std::vector<FontOverride> FontOverrides;
    std::string CurrentLanguageCode;
    std::string CurrentTranslatedLanguage;
    std::vector<std::string> csvHeaders;
    std::vector<std::vector<std::string>> csvRows;
    std::map<std::string, std::string> currentTranslations;

    // The device's language identifier ("en_US"), used when SetLanguage is given none.
    static inline std::string deviceLanguage = "en_US";

    // Reads LocalizationCsv (set before the component wakes, or call it again after changing it).
    void ReadCsv();
    void SetLanguage(const std::string& languageCode);
    std::string Get(const std::string& id) const;
    const FontOverride* GetFontOverride() const;
    void SetLabel(engine::ui::Label& label, const std::string& id) const;
    // The column of the closest language to `code`, 1 when none matches.
    int FindIndexOfClosestLanguageMatch(std::string code) const;

    void awake() override { ReadCsv(); }

private:
    void UpdateCurrentTranslations();
};
