/*
 * Keeps a set of typed values in memory and moves them between three places: a local JSON file, a
 * remote copy and the running program. Variables enter one shared registry as they are
 * constructed, and loading, merging, resetting and saving all walk that registry. Incoming
 * documents pass checkDocument before a value is taken, so the later typed reads can rely on types
 * and ranges. Local writes get their stamps from one clock that loads and merges push forward.
 * attach comes before a Save that should reach the disk; what Save does then depends on the
 * binding that attach left.
 */
#include "game/services/CloudVariables.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "engine/io/AtomicFile.h"
#include "engine/io/BackgroundWriter.h"
#include "engine/log/Log.h"
#include "game/services/GameServices.h"

namespace {

// The list is a static inside the function, so it exists by the time the first variable's
// constructor asks for it during static initialisation. Entries are never removed, so a registered
// variable must live as long as the process.
std::vector<CloudVariableBase*>& registry() {
    static std::vector<CloudVariableBase*> r;
    return r;
}
constexpr const char* kTag = "CloudSave";
constexpr int kFormat = 2;
// 1 << 20 is 1,048,576 bytes; attach passes it to readFile as the size limit.
constexpr std::size_t kMaxRecordsFileBytes = 1 << 20;

// Only the Lowest rule asks this. Zero counts as unset for numbers, while a string never does, not
// even an empty one.
template <typename T>
bool isUnset(const T& v) {
    if constexpr (std::is_arithmetic_v<T>) return v == T{};
    else return false;
}

// The parts of a stored or remote copy, checked whole before anything is taken from it.
struct Parts {
    // Both pointers lead into the checked document, which must outlive this struct.
    const nlohmann::json* variables = nullptr;
    const nlohmann::json* stamps = nullptr;  // may be absent
};

// Returns an empty string when the copy is sound, else what is wrong with it.
std::string checkDocument(const nlohmann::json& doc, Parts& parts) {
    if (!doc.is_object()) return "not a JSON object";
    // A document without a "variables" member is itself read as the key-to-value map, so a flat
    // copy such as {"HighestPhase": 4} is accepted too.
    parts.variables = doc.contains("variables") ? &doc.at("variables") : &doc;
    if (!parts.variables->is_object()) return "\"variables\" is not an object";
    if (doc.contains("stamps")) {
        parts.stamps = &doc.at("stamps");
        if (!parts.stamps->is_object()) return "\"stamps\" is not an object";
    }
    // The walk goes over the registered variables, not over the document's keys: an unknown key is
    // ignored and a missing one is no error.
    for (auto* v : registry()) {
        auto it = parts.variables->find(v->key());
        if (it != parts.variables->end() && !v->accepts(*it))
            return std::string("\"") + v->key() + "\" has a wrong type";
        if (parts.stamps != nullptr) {
            // An unsigned number too large for 64 signed bits turns negative in the conversion, so
            // the test for 0 or more refuses it as well.
            auto s = parts.stamps->find(v->key());
            if (s != parts.stamps->end() && !(s->is_number_integer() && s->get<std::int64_t>() >= 0))
                return std::string("the stamp of \"") + v->key() + "\" is not a whole number of 0 or more";
        }
    }
    return {};
}

// The stored form of a copy: indented, invalid UTF-8 in a text replaced rather than failing the save.
std::string dump(const nlohmann::json& doc) {
    return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A missing stamp reads as 0, the mark of a value never written. The type was settled by
// checkDocument, which must have run first.
std::int64_t stampOf(const Parts& parts, const char* key) {
    if (parts.stamps == nullptr) return 0;
    auto it = parts.stamps->find(key);
    return it == parts.stamps->end() ? 0 : it->get<std::int64_t>();
}

// Temporary files of saves that were cut short (the process was killed between create and rename).
void removeLeftoverTemporaries(const std::filesystem::path& file) {
    std::error_code ec;
    const std::string prefix = file.filename().string() + ".tmp-";
    // This process's own temporaries are spared, since a write may still be using them. With
    // process id 42, "x.tmp-17-1" is removed and "x.tmp-42-1" stays; the closing dash keeps id 4
    // from matching 42.
    const std::string ours = prefix + std::to_string(::getpid()) + "-";
    std::filesystem::directory_iterator it(file.parent_path().empty() ? "." : file.parent_path(), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) == 0 && name.rfind(ours, 0) != 0) {
            // Removal has its own error code, because a failure stored in ec would end the loop. A
            // file that cannot be removed simply stays.
            std::error_code rmError;
            std::filesystem::remove(it->path(), rmError);
        }
    }
}

}  // namespace

// Only the pointer to the key is kept, so the text must last as long as the variable; string
// literals do. The derived part is not built yet at this point, so nothing virtual may be called
// here.
CloudVariableBase::CloudVariableBase(const char* key, MergeRule rule) : key_(key), rule_(rule) {
    registry().push_back(this);
}

template <typename T>
bool CloudVariable<T>::takes(const T& v) const {
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(v)) return false;  // cannot be stored, and would poison every comparison
    }
    switch (rule()) {
    case MergeRule::Latest: return true;
    case MergeRule::Highest: return v > value_;
    case MergeRule::Lowest:
        // The order of these two tests matters. Holding 5, a write of 0 is refused although 0 is
        // smaller; holding 0, a write of 5 is taken; after that 3 is taken and 8 is not.
        if (isUnset(v)) return false;
        if (isUnset(value_)) return true;
        return v < value_;
    }
    return false;
}

// Under Highest and Lowest, writing the value already held is refused and keeps the old stamp;
// under Latest it is taken and renews the stamp. Nothing is saved until Save is called.
template <typename T>
void CloudVariable<T>::set(T v) {
    if (!takes(v)) return;
    value_ = std::move(v);
    stamp_ = CloudVariables::nextStamp();
}

template <typename T>
void CloudVariable<T>::toJson(nlohmann::json& out) const {
    out[key()] = value_;
}

template <typename T>
bool CloudVariable<T>::accepts(const nlohmann::json& in) const {
    if constexpr (std::is_same_v<T, bool>) {
        return in.is_boolean();
    } else if constexpr (std::is_same_v<T, int>) {
        if (!in.is_number_integer()) return false;
        // Large unsigned numbers are compared before any signed conversion: 18446744073709551615
        // read as a long long would become -1 and pass the range test below.
        if (in.is_number_unsigned()) return in.get<std::uint64_t>() <= std::numeric_limits<int>::max();
        long long v = in.get<long long>();
        return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
    } else if constexpr (std::is_same_v<T, float>) {
        // The test is made after narrowing to float: 1e39 is a finite double but becomes infinite
        // as a float, so it is refused.
        return in.is_number() && std::isfinite(in.get<float>());
    } else {
        return in.is_string();
    }
}

// No merge rule applies here, so a stored value replaces the default even when the rule would have
// refused it as a write.
template <typename T>
void CloudVariable<T>::load(const nlohmann::json& in, std::int64_t stamp) {
    value_ = in.get<T>();
    stamp_ = stamp;
}

// Under Latest, a local 5 with stamp 100 loses to a remote 3 with stamp 120 and to a remote 7 with
// stamp 100, but stays against a remote 3 with stamp 100. Under the other two rules the stamps
// decide nothing: the value alone wins and brings its stamp along, even an older one.
template <typename T>
bool CloudVariable<T>::merge(const nlohmann::json& in, std::int64_t stamp) {
    T remote = in.get<T>();
    // Two writes with the same stamp keep the greater value, as the server does, so that every order of
    // merges ends with the same copy. A value never written (stamp 0) is no write: the local one stays.
    bool take = rule() == MergeRule::Latest ? stamp > stamp_ || (stamp == stamp_ && stamp > 0 && value_ < remote)
                                            : takes(remote);
    if (!take) return false;
    // Compared before the move empties remote. A Latest value that is equal but newer still
    // advances the stamp, yet is reported as unchanged.
    bool changed = !(remote == value_);
    value_ = std::move(remote);
    stamp_ = stamp;
    return changed;
}

// The member templates are defined in this file, so each value type needs its instantiation here.
// A new type also needs its own branch in accepts, whose last branch expects a string.
template class CloudVariable<int>;
template class CloudVariable<bool>;
template class CloudVariable<float>;
template class CloudVariable<std::string>;

using R = MergeRule;
// The quoted key is the name under which a value is stored and merged; changing it makes existing
// copies read as lacking that variable. The order of these definitions is the registry's order.
CloudVariable<int> CloudVariables::PlaytimeSecondsTotal{"PlaytimeSecondsTotal", R::Highest, 0};
CloudVariable<int> CloudVariables::HighestNormalModeScore{"HighestNormalModeScore", R::Highest, 0};
// The rule is Latest, so a lower score replaces a higher one.
CloudVariable<int> CloudVariables::HighestDailyModeScore{"HighestDailyModeScore", R::Latest, 0};
// Starting from 1, a write of 1 is refused and leaves the stamp at 0; a write of 2 is the first
// one taken.
CloudVariable<int> CloudVariables::HighestMultiplier{"HighestMultiplier", R::Highest, 1};
CloudVariable<int> CloudVariables::HighestPhase{"HighestPhase", R::Highest, 1};
// Highest makes this flag one-way: once true, no set or merge turns it back, only a reset or a
// load.
CloudVariable<bool> CloudVariables::InitializedCloudSave{"InitializedCloudSave", R::Highest, false};
CloudVariable<int> CloudVariables::DailyModeMedalsTotal{"DailyModeMedalsTotal", R::Highest, 0};
CloudVariable<bool> CloudVariables::AskForReview{"AskForReview", R::Latest, false};
CloudVariable<bool> CloudVariables::AskForReviewLater{"AskForReviewLater", R::Latest, true};
CloudVariable<bool> CloudVariables::DailyModeLocked{"DailyModeLocked", R::Latest, true};
CloudVariable<int> CloudVariables::CurrentDailyModeMedalEarned{"CurrentDailyModeMedalEarned", R::Latest, 0};
CloudVariable<int> CloudVariables::AdShowCount{"AdShowCount", R::Highest, 0};
CloudVariable<int> CloudVariables::AdOptInCount{"AdOptInCount", R::Highest, 0};
CloudVariable<int> CloudVariables::AdShowIncompleteCount{"AdShowIncompleteCount", R::Highest, 0};
CloudVariable<int> CloudVariables::LeaderboardButtonTapCount{"LeaderboardButtonTapCount", R::Highest, 0};
CloudVariable<int> CloudVariables::AchievementsButtonTapCount{"AchievementsButtonTapCount", R::Highest, 0};
CloudVariable<int> CloudVariables::AdShowSdkErrorTotal{"AdShowSdkErrorTotal", R::Highest, 0};
CloudVariable<int> CloudVariables::AdCancelCount{"AdCancelCount", R::Latest, 0};
CloudVariable<int> CloudVariables::TotalRunCount{"TotalRunCount", R::Highest, 0};
CloudVariable<int> CloudVariables::RunCountPreviousSession{"RunCountPreviousSession", R::Latest, 0};
CloudVariable<int> CloudVariables::AdShowCountPreviousSession{"AdShowCountPreviousSession", R::Latest, 0};
CloudVariable<int> CloudVariables::TotalSessionCount{"TotalSessionCount", R::Highest, 0};
CloudVariable<int> CloudVariables::RunsSinceHighscoreCount{"RunsSinceHighscoreCount", R::Latest, 0};
CloudVariable<int> CloudVariables::ReviewLaterButtonTapCount{"ReviewLaterButtonTapCount", R::Highest, 0};
CloudVariable<int> CloudVariables::LastRunScore{"LastRunScore", R::Latest, 0};
CloudVariable<int> CloudVariables::RewardAdShowCount{"RewardAdShowCount", R::Highest, 0};
CloudVariable<int> CloudVariables::FarthestLeapDistance{"FarthestLeapDistance", R::Highest, 0};
CloudVariable<int> CloudVariables::RunShareCount{"RunShareCount", R::Highest, 0};
CloudVariable<int> CloudVariables::AdOptOutCount{"AdOptOutCount", R::Highest, 0};
CloudVariable<int> CloudVariables::AchievementsUnlocked{"AchievementsUnlocked", R::Highest, 0};
CloudVariable<int> CloudVariables::RewardAdPercentage{"RewardAdPercentage", R::Latest, 0};
// The default 0 means unset under Lowest, so the first non-zero finite value is taken and later
// only smaller ones.
CloudVariable<float> CloudVariables::FirstInitializationDate{"FirstInitializationDate", R::Lowest, 0.0f};
CloudVariable<std::string> CloudVariables::PlayerName{"PlayerName", R::Latest, "0"};
CloudVariable<int> CloudVariables::LastDailySeed{"LastDailySeed", R::Latest, 0};

const std::vector<CloudVariableBase*>& CloudVariables::all() { return registry(); }

// Matches the key exactly and returns null when no variable has it.
CloudVariableBase* CloudVariables::find(const std::string& key) {
    for (auto* v : registry())
        if (key == v->key()) return v;
    return nullptr;
}

std::int64_t CloudVariables::nextStamp() {
    using namespace std::chrono;
    std::int64_t now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    // Stamps rise strictly even within one millisecond or after the system clock was set back:
    // with clock_ at 5000 and now at 4000 or 5000, the result is 5001.
    clock_ = now > clock_ ? now : clock_ + 1;
    return clock_;
}

// With no file bound there is nothing to wait for, which counts as success.
bool CloudVariables::flush() {
    if (binding_ == Binding::Blocked) return false;
    if (binding_ != Binding::File) return true;
    return engine::io::BackgroundWriter::shared().flush(file_).empty();
}

// The flush must come before file_ is cleared, since the writer finds pending saves by that path.
// clock_ is left alone, so later stamps still exceed those given out before.
void CloudVariables::detachAndReset() {
    if (binding_ == Binding::File) engine::io::BackgroundWriter::shared().flush(file_);
    file_.clear();
    damagedCopy_.clear();
    binding_ = Binding::None;
    for (auto* v : registry()) v->reset();
}

void CloudVariables::attach(const std::filesystem::path& file) {
    detachAndReset();
    file_ = file;
    binding_ = Binding::File;
    engine::io::BackgroundWriter::shared().flush(file);  // a save still on its way belongs to what is read here
    removeLeftoverTemporaries(file);
    // The records are some dozens of values; a file far larger is damaged and is moved aside unread.
    engine::io::ReadResult r = engine::io::readFile(file, kMaxRecordsFileBytes);
    // A missing file is the normal first start: the defaults stay and the binding is already File,
    // so the next Save writes there.
    if (!r.exists) return;
    std::string problem;
    if (!r.ok) {
        problem = r.error;
    } else if (!engine::io::isValidUtf8(r.contents)) {
        problem = "not UTF-8 text";
    } else {
        try {
            nlohmann::json doc = nlohmann::json::parse(r.contents);
            Parts parts;
            problem = checkDocument(doc, parts);
            if (problem.empty()) {
                for (auto* v : registry()) {
                    auto it = parts.variables->find(v->key());
                    // A variable the file does not mention keeps its default and stamp 0.
                    if (it == parts.variables->end()) continue;
                    std::int64_t stamp = stampOf(parts, v->key());
                    v->load(*it, stamp);
                    if (stamp > clock_) clock_ = stamp;
                }
                return;
            }
        } catch (const std::exception& e) {
            problem = e.what();
        }
    }
    // Puts every variable back to its default in case an exception interrupted the loading loop
    // partway.
    for (auto* v : registry()) v->reset();
    damagedCopy_ = engine::io::moveAside(file);
    if (damagedCopy_.empty()) {
        // From here Save and flush return false, and the file is not written until another attach.
        binding_ = Binding::Blocked;
        engine::log::error(kTag,
                           "Saved records in {} are damaged ({}) and could not be moved aside; playing from "
                           "defaults and leaving that file untouched (records will not be saved this session)",
                           file.string(), problem);
    } else {
        engine::log::error(kTag, "Saved records in {} are damaged ({}); kept them as {} and started from defaults",
                           file.string(), problem, damagedCopy_.string());
    }
}

nlohmann::json CloudVariables::toDocument() {
    nlohmann::json vars = nlohmann::json::object();
    nlohmann::json stamps = nlohmann::json::object();
    for (auto* v : registry()) {
        v->toJson(vars);
        // Variables still at their default are written too, with stamp 0, so a reader can tell
        // them from real writes.
        stamps[v->key()] = v->stamp();
    }
    return {{"format", kFormat}, {"variables", std::move(vars)}, {"stamps", std::move(stamps)}};
}

std::string CloudVariables::serialize() { return dump(toDocument()); }

std::optional<std::vector<std::string>> CloudVariables::mergeRemote(const nlohmann::json& remote) {
    Parts parts;
    std::string problem = checkDocument(remote, parts);
    if (!problem.empty()) {
        engine::log::error(kTag, "Refused a remote copy of the records: {}", problem);
        return std::nullopt;
    }
    std::vector<std::string> changed;
    for (auto* v : registry()) {
        auto it = parts.variables->find(v->key());
        // A key absent from the remote copy leaves the local value and stamp untouched.
        if (it == parts.variables->end()) continue;
        std::int64_t stamp = stampOf(parts, v->key());
        if (stamp > clock_) clock_ = stamp;  // a write made after this merge must beat everything seen in it
        if (v->merge(*it, stamp)) changed.emplace_back(v->key());
    }
    return changed;
}

bool CloudVariables::Save() {
    // Counts calls, whatever their outcome.
    ++saveCount_;
    bool ok = true;
    GameServices& services = GameServices::current();
    const bool toCloud = services.isSignedIn();
    if (binding_ == Binding::File || toCloud) {
        // One copy of the values serves the disk and the cloud.
        const nlohmann::json doc = toDocument();
        if (binding_ == Binding::File) {
            engine::io::BackgroundWriter& writer = engine::io::BackgroundWriter::shared();
            // Read before the new write is handed over, so the result speaks of an earlier write:
            // a save that fails on disk may return true, and a later call reports the failure.
            ok = writer.lastError(file_).empty();
            writer.write(file_, dump(doc), kTag, "records");
        }
        // The cloud gets its copy even while the local file is blocked, though the method then
        // still returns false.
        if (toCloud) services.saveCloud(doc);
    }
    if (binding_ == Binding::Blocked) ok = false;
    return ok;
}
