#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace engine {

// Where the preferences live. load() returns nullopt when there is nothing stored yet.
class PrefsStorage {
public:
    virtual ~PrefsStorage() = default;
    virtual std::optional<std::string> load() = 0;
    // Returns an empty string on success (or when the contents are on their way), else what went wrong.
    virtual std::string store(const std::string& contents) = 0;
    // False while the last store that finished failed (a store done in the background fails after it returned):
    // the values are stored again at the next save even if they did not change.
    virtual bool healthy() const { return true; }
    // Called when the stored contents cannot be understood: keep them for inspection somewhere else.
    // Returns a description of where they went.
    virtual std::string quarantine() = 0;
    virtual std::string describe() const = 0;
};

// A file under the data folder, written atomically off the calling thread (io::BackgroundWriter: a save in a
// frame never waits for the disk); a damaged file is renamed aside.
class FilePrefsStorage : public PrefsStorage {
public:
    explicit FilePrefsStorage(std::filesystem::path path) : path_(std::move(path)) {}
    ~FilePrefsStorage() override;  // waits for its stores to reach the disk
    std::optional<std::string> load() override;
    std::string store(const std::string& contents) override;
    bool healthy() const override;
    std::string quarantine() override;
    std::string describe() const override { return path_.string(); }

private:
    std::filesystem::path path_;
};

// Kept in memory only (tests, and when no data folder can be used).
class MemoryPrefsStorage : public PrefsStorage {
public:
    std::optional<std::string> load() override { return contents; }
    std::string store(const std::string& c) override {
        contents = c;
        ++writes;
        return {};
    }
    std::string quarantine() override {
        contents.reset();
        return "discarded";
    }
    std::string describe() const override { return "memory"; }

    std::optional<std::string> contents;
    int writes = 0;
};

// The key-value preferences store: one int, float or string per key. Values change in memory at once and
// reach storage on save() (the engine also saves when the app loses focus and on shutdown).
class Prefs {
public:
    explicit Prefs(std::unique_ptr<PrefsStorage> storage = std::make_unique<MemoryPrefsStorage>());

    int getInt(const std::string& key, int defaultValue = 0) const;
    float getFloat(const std::string& key, float defaultValue = 0.0f) const;
    std::string getString(const std::string& key, const std::string& defaultValue = "") const;
    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void setString(const std::string& key, const std::string& value);
    bool hasKey(const std::string& key) const;
    void deleteKey(const std::string& key);
    void deleteAll();

    // Writes the values if they changed since the last save (or the last store failed). Returns false if
    // storage failed (logged); the values stay in memory and the next save tries again. A file store
    // finishes in the background: its failure shows at the next save.
    bool save();
    // Reads storage again, replacing what is in memory. A damaged store is moved aside, reported in one
    // log line, and the values start empty (defaults).
    void reload();

    std::string serialize() const;
    PrefsStorage& storage() { return *storage_; }

private:
    using Value = std::variant<int, float, std::string>;
    std::unique_ptr<PrefsStorage> storage_;
    std::map<std::string, Value> values_;
    bool dirty_ = false;
};

}  // namespace engine
