/*
 * Holds a player's cloud variables on the server and merges uploads into them, variable by
 * variable. One table gives each variable its name, type, rule and default, and its index is the
 * key shared by uploads and entries. An upload passes through strict parsing, which throws on the
 * first bad value, and its entries are then merged one at a time under the rule of their variable.
 * Stored text is read back leniently instead, with defaults standing in for what cannot be used.
 * Each entry keeps its value and stamp together, and a merge replaces both or neither.
 */
#include "server/CloudCopy.h"

#include "server/ApiError.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace hoplark::server {
namespace {

using nlohmann::json;
using T = CloudType;
using R = CloudRule;

// Names, types, rules and defaults of the game's cloud variables, in its declaration order.
const std::array<CloudVariableSpec, kCloudVariableCount> kTable = {{
    {"PlaytimeSecondsTotal", T::Int, R::Highest, std::int64_t{0}},
    {"HighestNormalModeScore", T::Int, R::Highest, std::int64_t{0}},
    {"HighestDailyModeScore", T::Int, R::Latest, std::int64_t{0}},
    {"HighestMultiplier", T::Int, R::Highest, std::int64_t{1}},
    {"HighestPhase", T::Int, R::Highest, std::int64_t{1}},
    {"InitializedCloudSave", T::Bool, R::Highest, false},
    {"DailyModeMedalsTotal", T::Int, R::Highest, std::int64_t{0}},
    {"AskForReview", T::Bool, R::Latest, false},
    {"AskForReviewLater", T::Bool, R::Latest, true},
    {"DailyModeLocked", T::Bool, R::Latest, true},
    {"CurrentDailyModeMedalEarned", T::Int, R::Latest, std::int64_t{0}},
    {"AdShowCount", T::Int, R::Highest, std::int64_t{0}},
    {"AdOptInCount", T::Int, R::Highest, std::int64_t{0}},
    {"AdShowIncompleteCount", T::Int, R::Highest, std::int64_t{0}},
    {"LeaderboardButtonTapCount", T::Int, R::Highest, std::int64_t{0}},
    {"AchievementsButtonTapCount", T::Int, R::Highest, std::int64_t{0}},
    {"AdShowSdkErrorTotal", T::Int, R::Highest, std::int64_t{0}},
    {"AdCancelCount", T::Int, R::Latest, std::int64_t{0}},
    {"TotalRunCount", T::Int, R::Highest, std::int64_t{0}},
    {"RunCountPreviousSession", T::Int, R::Latest, std::int64_t{0}},
    {"AdShowCountPreviousSession", T::Int, R::Latest, std::int64_t{0}},
    {"TotalSessionCount", T::Int, R::Highest, std::int64_t{0}},
    {"RunsSinceHighscoreCount", T::Int, R::Latest, std::int64_t{0}},
    {"ReviewLaterButtonTapCount", T::Int, R::Highest, std::int64_t{0}},
    {"LastRunScore", T::Int, R::Latest, std::int64_t{0}},
    {"RewardAdShowCount", T::Int, R::Highest, std::int64_t{0}},
    {"FarthestLeapDistance", T::Int, R::Highest, std::int64_t{0}},
    {"RunShareCount", T::Int, R::Highest, std::int64_t{0}},
    {"AdOptOutCount", T::Int, R::Highest, std::int64_t{0}},
    {"AchievementsUnlocked", T::Int, R::Highest, std::int64_t{0}},
    {"RewardAdPercentage", T::Int, R::Latest, std::int64_t{0}},
    {"FirstInitializationDate", T::Float, R::Lowest, 0.0},
    {"PlayerName", T::String, R::Latest, std::string("0")},
    {"LastDailySeed", T::Int, R::Latest, std::int64_t{0}},
}};

// A JSON value of the variable's type, or nothing.
std::optional<CloudScalar> scalarOf(const CloudVariableSpec& column, const json& value) {
    switch (column.type) {
    case T::Int:
        if (!value.is_number_integer()) return std::nullopt;
        // The library keeps parsed non-negative integers as unsigned. They are compared as
        // unsigned first, because a value beyond the signed 64-bit range would wrap when read as
        // signed. 2147483647 passes and 2147483648 is refused.
        if (value.is_number_unsigned()) {
            const auto u = value.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
            return CloudScalar{static_cast<std::int64_t>(u)};
        } else {
            const auto n = value.get<std::int64_t>();
            if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
                return std::nullopt;
            return CloudScalar{n};
        }
    case T::Bool:
        if (!value.is_boolean()) return std::nullopt;
        return CloudScalar{value.get<bool>()};
    case T::Float: {
        if (!value.is_number()) return std::nullopt;
        const double d = value.get<double>();
        // The game keeps a single-precision float: anything it could not hold is refused.
        if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) return std::nullopt;
        return CloudScalar{d};
    }
    case T::String:
        if (!value.is_string() || value.get_ref<const std::string&>().size() > kMaxCloudStringBytes)
            return std::nullopt;
        return CloudScalar{value.get<std::string>()};
    }
    // Reached only if the type is none of the listed enum values.
    return std::nullopt;
}

// The wording completes "must be ..." in the upload error. The 256 is written out here while
// `scalarOf` checks kMaxCloudStringBytes, so the two have to change together.
const char* typeText(CloudType type) {
    switch (type) {
    case T::Int:
        return "a 32-bit integer";
    case T::Bool:
        return "true or false";
    case T::Float:
        return "a finite number";
    case T::String:
        return "a text of at most 256 bytes";
    }
    return "?";
}

// -1, 0, 1; both values have the same alternative (they belong to one variable).
int compare(const CloudScalar& a, const CloudScalar& b) {
    // This keeps `std::get` below from throwing: it is reached only when both hold the same
    // alternative.
    if (a.index() != b.index()) return a.index() < b.index() ? -1 : 1;
    return std::visit(
        [&](const auto& left) {
            const auto& right = std::get<std::decay_t<decltype(left)>>(b);
            return left < right ? -1 : (right < left ? 1 : 0);
        },
        a);
}

// Zero counts as "never set" for keep-lowest variables. Without this, the default 0.0 of
// FirstInitializationDate would be lower than any real date and could never be replaced.
bool isUnset(const CloudScalar& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return *i == 0;
    if (const auto* d = std::get_if<double>(&v)) return *d == 0.0;
    return false;
}

json toJsonValue(const CloudScalar& v) {
    return std::visit([](const auto& x) { return json(x); }, v);
}

} // namespace

const std::array<CloudVariableSpec, kCloudVariableCount>& cloudVariableTable() {
    return kTable;
}

std::optional<std::size_t> cloudVariableIndex(const std::string& name) {
    for (std::size_t i = 0; i < kTable.size(); ++i) {
        if (name == kTable[i].name) return i;
    }
    return std::nullopt;
}

// Says whether the candidate should replace the current entry. A candidate equal in both value and
// stamp never wins, so merging the same upload twice changes nothing the second time.
bool cloudBeats(CloudRule rule, const CloudEntry& candidate, const CloudEntry& current) {
    switch (rule) {
    case R::Highest: {
        const int c = compare(candidate.value, current.value);
        // With equal values the newer stamp wins, so the entry still takes on the later stamp
        // although its value stays.
        return c != 0 ? c > 0 : candidate.stamp > current.stamp;
    }
    case R::Lowest: {
        const bool candidateUnset = isUnset(candidate.value);
        const bool currentUnset = isUnset(current.value);
        // Exactly one side is unset here, and the set one wins: candidate 5.0 beats current 0.0,
        // while candidate 0.0 loses to current 5.0. When both are unset, only the stamps decide.
        if (candidateUnset != currentUnset) return currentUnset;
        const int c = candidateUnset ? 0 : compare(candidate.value, current.value);
        return c != 0 ? c < 0 : candidate.stamp > current.stamp;
    }
    case R::Latest:
        // The stamp comes first and the value only breaks ties, so two devices with the same stamp
        // end up with the same result in either order: 3 and 7 at one stamp give 7.
        if (candidate.stamp != current.stamp) return candidate.stamp > current.stamp;
        return compare(candidate.value, current.value) > 0;
    }
    return false;
}

// Defaults carry stamp 0, so under keep-latest any upload with a positive stamp replaces them.
CloudCopy::CloudCopy() {
    for (std::size_t i = 0; i < kTable.size(); ++i)
        entries_[i] = CloudEntry{kTable[i].defaultValue, 0};
}

// Throws on the first problem and merges nothing itself, so a refused upload leaves the stored
// copy as it was. Variables may be left out; only those present produce an entry.
std::vector<CloudUpload> CloudCopy::parseUpload(const json& copy, std::int64_t nowMs) {
    if (!copy.is_object()) throw invalidParams("Copy must be an object.");
    const auto variables = copy.find("variables");
    if (variables == copy.end() || !variables->is_object())
        throw invalidParams("Copy.variables must be an object of cloud variables by name.");
    // Points into `copy`, so it is valid only while the argument lives; null means that the upload
    // has no stamps.
    const json* stamps = nullptr;
    if (const auto found = copy.find("stamps"); found != copy.end() && !found->is_null()) {
        if (!found->is_object()) throw invalidParams("Copy.stamps must be an object of stamps by name.");
        stamps = &*found;
    }
    auto unknown = [](const std::string& name) {
        // The echoed name is cut to 64 bytes so that a huge key does not come back in the error.
        return ApiError(400, "UnknownVariable",
                        "There is no cloud variable named \"" +
                            (name.size() <= 64 ? name : name.substr(0, 64) + "...") + "\".");
    };
    // All stamps are checked before any variable is read, including those whose variable is not in
    // the upload. The loop below can therefore convert a stamp without checking it again.
    if (stamps) {
        for (const auto& [name, stamp] : stamps->items()) {
            if (!cloudVariableIndex(name)) throw unknown(name);
            // The sign is tested before the unsigned read below, where -1 would turn into a huge
            // number.
            const bool whole = stamp.is_number_unsigned() ||
                               (stamp.is_number_integer() && stamp.get<std::int64_t>() >= 0);
            if (!whole || stamp.get<std::uint64_t>() > static_cast<std::uint64_t>(kMaxCloudStamp))
                throw invalidParams("The stamp of \"" + name + "\" must be an integer from 0 to 2^53.");
        }
    }
    std::vector<CloudUpload> out;
    for (const auto& [name, value] : variables->items()) {
        const auto index = cloudVariableIndex(name);
        if (!index) throw unknown(name);
        const auto& column = kTable[*index];
        auto scalar = scalarOf(column, value);
        if (!scalar) throw invalidParams("\"" + name + "\" must be " + typeText(column.type) + ".");
        // A variable without a stamp counts as 0, so under keep-latest it loses to every entry
        // with a positive stamp.
        std::int64_t stamp = 0;
        if (stamps) {
            if (const auto s = stamps->find(name); s != stamps->end())
                stamp = static_cast<std::int64_t>(s->get<std::uint64_t>());
        }
        // A device whose clock runs ahead would otherwise win every later keep-latest merge.
        if (stamp > nowMs) stamp = nowMs;
        out.push_back(CloudUpload{*index, CloudEntry{std::move(*scalar), stamp}});
    }
    return out;
}

// Never refuses: text that does not parse or is not an object gives a copy of defaults, and a
// single missing or ill-typed variable falls back to its own default while the others are kept.
// Names that are not in the table are ignored.
CloudCopy CloudCopy::fromStored(const std::string& text) {
    CloudCopy copy;
    const json stored = json::parse(text, nullptr, false);
    if (!stored.is_object()) return copy;
    const auto variables = stored.find("variables");
    const auto stamps = stored.find("stamps");
    if (variables == stored.end() || !variables->is_object()) return copy;
    for (std::size_t i = 0; i < kTable.size(); ++i) {
        const auto value = variables->find(kTable[i].name);
        if (value == variables->end()) continue;
        auto scalar = scalarOf(kTable[i], *value);
        if (!scalar) continue;
        std::int64_t stamp = 0;
        if (stamps != stored.end() && stamps->is_object()) {
            const auto s = stamps->find(kTable[i].name);
            // A missing or non-integer stamp becomes 0 and the value is still kept.
            if (s != stamps->end() && s->is_number_integer()) stamp = s->get<std::int64_t>();
        }
        copy.entries_[i] = CloudEntry{std::move(*scalar), stamp};
    }
    return copy;
}

// Writes the same shape that `fromStored` reads. Invalid UTF-8 in a text value is replaced, where
// the library's default would throw and the copy could not be saved.
std::string CloudCopy::toStored() const {
    return toJson().dump(-1, ' ', false, json::error_handler_t::replace);
}

// Returns true when the entry changed, which includes a change of the stamp alone. The index is
// used unchecked, so it must come from `parseUpload` or the table.
bool CloudCopy::merge(const CloudUpload& upload) {
    CloudEntry& current = entries_[upload.index];
    if (!cloudBeats(kTable[upload.index].rule, upload.entry, current)) return false;
    current = upload.entry;
    return true;
}

// Writes every variable, defaults and zero stamps included, so a reader gets the full set whatever
// was uploaded.
json CloudCopy::toJson() const {
    json variables = json::object();
    json stamps = json::object();
    for (std::size_t i = 0; i < kTable.size(); ++i) {
        variables[kTable[i].name] = toJsonValue(entries_[i].value);
        stamps[kTable[i].name] = entries_[i].stamp;
    }
    return json{{"variables", std::move(variables)}, {"stamps", std::move(stamps)}};
}

} // namespace hoplark::server
