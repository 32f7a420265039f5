/*
 * Keeps typed key-value settings in memory and moves them to and from a storage object as JSON
 * text. A Prefs loads once on construction, after which getters and setters touch only the map and
 * a dirty flag until save() serializes everything and hands it over. The file storage queues its
 * writes on a shared background writer keyed by path, so it flushes that path before reading or
 * moving the file, and a failed write shows through healthy() instead of store()'s result.
 */
#include "engine/prefs/Prefs.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/io/AtomicFile.h"
#include "engine/io/BackgroundWriter.h"
#include "engine/log/Log.h"

namespace engine {

namespace {
constexpr const char* kTag = "Prefs";
// Preferences are a few hundred small values; a file far larger is damaged and is moved aside unread.
constexpr std::size_t kMaxPrefsFileBytes = 1 << 20;
}

FilePrefsStorage::~FilePrefsStorage() { io::BackgroundWriter::shared().flush(path_); }

std::optional<std::string> FilePrefsStorage::load() {
    // A write may still be queued for this path; reading before it lands would bring back older
    // values than the last save.
    io::BackgroundWriter::shared().flush(path_);
    io::ReadResult r = io::readFile(path_, kMaxPrefsFileBytes);
    if (!r.exists) return std::nullopt;
    // Throwing keeps a read failure apart from a missing file: reload() quarantines the first and
    // treats the second as an ordinary empty start.
    if (!r.ok) throw std::runtime_error(r.error);
    return r.contents;
}

std::string FilePrefsStorage::store(const std::string& contents) {
    // A failed write is logged by the writer when it happens.
    io::BackgroundWriter::shared().write(path_, contents, kTag, "preferences");
    // Empty means accepted, not written: the outcome is known only later, and save() learns of it
    // through healthy().
    return {};
}

bool FilePrefsStorage::healthy() const { return io::BackgroundWriter::shared().lastError(path_).empty(); }

std::string FilePrefsStorage::quarantine() {
    // A write still queued would otherwise recreate the file, or be moved aside itself, while the
    // rename is under way.
    io::BackgroundWriter::shared().flush(path_);
    std::filesystem::path aside = io::moveAside(path_);
    return aside.empty() ? std::string("could not be moved") : "moved to " + aside.string();
}

Prefs::Prefs(std::unique_ptr<PrefsStorage> storage) : storage_(std::move(storage)) { reload(); }

// Both members are reset before storage is touched, so unsaved changes are dropped and each way
// out leaves a consistent state: empty and unchanged, or fully loaded.
void Prefs::reload() {
    values_.clear();
    dirty_ = false;
    std::string problem;
    try {
        std::optional<std::string> text = storage_->load();
        if (!text) return;
        if (!io::isValidUtf8(*text)) throw std::runtime_error("not UTF-8 text");
        nlohmann::json doc = nlohmann::json::parse(*text);
        if (!doc.is_object()) throw std::runtime_error("not a JSON object");
        // Entries gather here and replace values_ only once all three groups have passed, so one
        // bad entry rejects the whole document and never leaves half of it loaded. A key present
        // in several groups takes the value of the last one read: strings over floats over ints.
        std::map<std::string, Value> loaded;
        // A missing group counts as empty, while a group of another JSON type is damage. Other
        // top-level names are ignored and disappear at the next store.
        auto group = [&](const char* name, auto&& accept) {
            if (!doc.contains(name)) return;
            const auto& g = doc.at(name);
            if (!g.is_object()) throw std::runtime_error(std::string("\"") + name + "\" is not an object");
            for (auto it = g.begin(); it != g.end(); ++it) accept(it.key(), it.value());
        };
        group("ints", [&](const std::string& k, const nlohmann::json& v) {
            if (!v.is_number_integer()) throw std::runtime_error("int \"" + k + "\" has a wrong type");
            auto n = v.get<long long>();
            if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
                throw std::runtime_error("int \"" + k + "\" is out of range");
            loaded[k] = static_cast<int>(n);
        });
        group("floats", [&](const std::string& k, const nlohmann::json& v) {
            // Integers are accepted as well, so a hand-edited 3 loads as 3.0f; the ints group has
            // no such leniency and refuses 3.0.
            if (!v.is_number()) throw std::runtime_error("float \"" + k + "\" has a wrong type");
            loaded[k] = v.get<float>();
        });
        group("strings", [&](const std::string& k, const nlohmann::json& v) {
            if (!v.is_string()) throw std::runtime_error("string \"" + k + "\" has a wrong type");
            loaded[k] = v.get<std::string>();
        });
        values_ = std::move(loaded);
        return;
    } catch (const std::exception& e) {
        problem = e.what();
    }
    // Reached only after an exception. Moving the contents away first keeps the next save from
    // overwriting them.
    std::string where = storage_->quarantine();
    log::error(kTag, "Preferences in {} are unreadable ({}); {}; starting with defaults", storage_->describe(),
               problem, where);
}

// The stored type must match exactly; nothing is converted. After setFloat("v", 2.0f), getInt("v",
// 7) returns 7 although hasKey("v") is true. The other getters follow the same rule.
int Prefs::getInt(const std::string& key, int defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    if (auto* v = std::get_if<int>(&it->second)) return *v;
    return defaultValue;
}

float Prefs::getFloat(const std::string& key, float defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    if (auto* v = std::get_if<float>(&it->second)) return *v;
    return defaultValue;
}

std::string Prefs::getString(const std::string& key, const std::string& defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    if (auto* v = std::get_if<std::string>(&it->second)) return *v;
    return defaultValue;
}

void Prefs::setInt(const std::string& key, int value) {
    // Replaces whatever the key held, including a value of another type, since a key has a single
    // slot.
    values_[key] = value;
    dirty_ = true;
}

void Prefs::setFloat(const std::string& key, float value) {
    // JSON has no NaN or infinity: keep the file loadable.
    values_[key] = std::isfinite(value) ? value : 0.0f;
    dirty_ = true;
}

void Prefs::setString(const std::string& key, const std::string& value) {
    values_[key] = value;
    dirty_ = true;
}

bool Prefs::hasKey(const std::string& key) const { return values_.count(key) != 0; }

void Prefs::deleteKey(const std::string& key) {
    // Removing an absent key leaves the flag alone, so it causes no write.
    if (values_.erase(key) != 0) dirty_ = true;
}

void Prefs::deleteAll() {
    if (!values_.empty()) dirty_ = true;
    values_.clear();
}

// The group a value is written in records its type, which the JSON number alone would not. All
// three groups are written even when empty, as objects, because reload() rejects anything else
// under those names.
std::string Prefs::serialize() const {
    nlohmann::json doc = {{"ints", nlohmann::json::object()},
                          {"floats", nlohmann::json::object()},
                          {"strings", nlohmann::json::object()}};
    for (const auto& [k, v] : values_) {
        if (auto* i = std::get_if<int>(&v)) doc["ints"][k] = *i;
        else if (auto* f = std::get_if<float>(&v)) doc["floats"][k] = *f;
        else doc["strings"][k] = std::get<std::string>(v);
    }
    // Invalid UTF-8 in a string value is replaced rather than failing the whole save.
    return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool Prefs::save() {
    // Sampled before store(), because it describes the earlier write and the new one may change
    // the answer.
    const bool healthy = storage_->healthy();
    if (!dirty_ && healthy) return true;
    std::string err = storage_->store(serialize());
    if (!err.empty()) {
        log::error(kTag, "Could not save preferences to {}: {}", storage_->describe(), err);
        return false;
    }
    dirty_ = false;
    // After an earlier background failure this is false even though the values were just handed
    // over again; the following save returns true if that retry has succeeded by then.
    return healthy;
}

}  // namespace engine
