#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

// Where the string tables come from. A table is a JSON document:
//   {"culture": "fr", "englishName": "French", "strings": {"Phase": "Phase", ...}}
class StringTableSource {
  public:
    virtual ~StringTableSource() = default;
    // The document of the culture's table, or nothing when there is none.
    virtual std::optional<std::string> read(const std::string& culture) = 0;
};

// Tables as <folder>/<culture>.json.
class DirectoryStringTables : public StringTableSource {
  public:
    explicit DirectoryStringTables(std::filesystem::path folder) : folder_(std::move(folder)) {}
    std::optional<std::string> read(const std::string& culture) override;
    const std::filesystem::path& folder() const { return folder_; }

  private:
    std::filesystem::path folder_;
};

// Tables held in memory (tests, tools).
class MemoryStringTables : public StringTableSource {
  public:
    std::map<std::string, std::string> documents;
    std::optional<std::string> read(const std::string& culture) override;
};

// The folder "data/lang" holding en-US.json in `start` or the nearest of its parents, or
// <prefix>/share/hoplark/data/lang for an installed program; empty when none is found. Given the
// executable's folder this finds the tables of a build tree, of the source tree around it, and of an
// installation, without any fixed path.
std::filesystem::path findLanguageFolder(const std::filesystem::path& start);

// The English table compiled into the program: the last fallback, so that no label is ever empty.
const std::string& builtInEnglishTable();
