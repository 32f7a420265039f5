#pragma once

// Reading the fields of a request object: a field present with null counts as absent, and anything of the
// wrong type or out of range is refused with InvalidParams (never rounded, wrapped or guessed).

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace hoplark::server::fields {

const nlohmann::json* find(const nlohmann::json& request, const char* name);
std::string requireString(const nlohmann::json& request, const char* name);
bool optionalBool(const nlohmann::json& request, const char* name, bool fallback);
// A JSON integer within [min, max]; with clampHigh, larger values become max.
std::optional<std::int64_t> optionalInteger(const nlohmann::json& request, const char* name, std::int64_t min,
                                            std::int64_t max, bool clampHigh = false);
// ISO 8601 in UTC with milliseconds: "2026-01-01T12:00:00.000Z".
std::string isoTime(std::int64_t unixMillis);
// A text from a request for a message: cut to `max` bytes.
std::string shortened(const std::string& text, std::size_t max = 64);

} // namespace hoplark::server::fields
