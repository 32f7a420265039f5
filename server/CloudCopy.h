#pragma once

// A player's cloud copy of the game's 34 records, as the server keeps it: each variable has a type, a
// merge rule and a default, and every value carries the stamp of its write (milliseconds since 1970 UTC,
// on the writing device's clock). The server never takes an uploaded value as it is: it merges it in by
// the variable's rule, so a device with an old copy cannot lower a record.
//
// Each rule is a total order on (value, stamp) pairs and a merge keeps the greater pair, so merging is
// commutative, associative and idempotent: copies merged in any order, any number of times, end equal.
//   Highest: the greater value (true > false); equal values keep the later stamp.
//   Lowest:  the smaller value, 0 counting as unset (every set value beats it); equal values keep the
//            later stamp.
//   Latest:  the later stamp; equal stamps keep the greater value (false < true, numbers, strings by bytes).
//
// The table is the server's own: it holds the names, types, rules and defaults the game uses and must be
// kept in step with it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace hoplark::server {

enum class CloudType { Int, Bool, Float, String };
enum class CloudRule { Highest, Lowest, Latest };

using CloudScalar = std::variant<std::int64_t, bool, double, std::string>;

struct CloudVariableSpec {
    const char* name;
    CloudType type;
    CloudRule rule;
    CloudScalar defaultValue;
};

inline constexpr std::size_t kCloudVariableCount = 34;
inline constexpr std::size_t kMaxCloudStringBytes = 256;
inline constexpr std::int64_t kMaxCloudStamp = 9'007'199'254'740'992; // 2^53

// In the game's declaration order.
const std::array<CloudVariableSpec, kCloudVariableCount>& cloudVariableTable();
// Index into the table, or nothing for a name that is not a cloud variable.
std::optional<std::size_t> cloudVariableIndex(const std::string& name);

struct CloudEntry {
    CloudScalar value;
    std::int64_t stamp = 0;
};

// One value of an upload, checked: `index` into the table.
struct CloudUpload {
    std::size_t index = 0;
    CloudEntry entry;
};

class CloudCopy {
  public:
    // Every variable at its default with stamp 0 (an account that never saved).
    CloudCopy();

    // Checks an uploaded copy {"variables": {...}, "stamps": {...}} whole: any subset of the variables,
    // each of its own type; stamps whole numbers from 0 to 2^53 (missing ones count as 0), and stamps past
    // `nowMs` taken as `nowMs`. Throws ApiError (UnknownVariable, InvalidParams) and takes nothing on any
    // fault.
    static std::vector<CloudUpload> parseUpload(const nlohmann::json& copy, std::int64_t nowMs);

    // A copy as this server stored it; a variable missing from it is at its default.
    static CloudCopy fromStored(const std::string& text);
    std::string toStored() const;

    // Merges one value in by its variable's rule; true when the copy changed.
    bool merge(const CloudUpload& upload);

    const CloudEntry& entry(std::size_t index) const { return entries_[index]; }
    // {"variables": {name: value, ... all 34}, "stamps": {name: stamp, ...}}.
    nlohmann::json toJson() const;

  private:
    std::array<CloudEntry, kCloudVariableCount> entries_;
};

// Whether `candidate` wins over `current` under `rule` (the greater pair of the order above).
bool cloudBeats(CloudRule rule, const CloudEntry& candidate, const CloudEntry& current);

} // namespace hoplark::server
