/*
 * Reads typed values from a JSON request and formats values for replies. The typed readers go
 * through find(), which makes null and absent the same, and throw invalidParams with the field's
 * name on a bad value.
 */
#include "server/RequestFields.h"

#include "server/ApiError.h"

#include <cstdio>
#include <ctime>
#include <limits>

namespace hoplark::server::fields {

using nlohmann::json;

// The pointer refers into `request` and is valid only while that object lives unchanged.
const json* find(const json& request, const char* name) {
    const auto it = request.find(name);
    return it == request.end() || it->is_null() ? nullptr : &*it;
}

std::string requireString(const json& request, const char* name) {
    const json* value = find(request, name);
    if (!value) throw invalidParams(std::string(name) + " is required.");
    if (!value->is_string()) throw invalidParams(std::string(name) + " must be a string.");
    return value->get<std::string>();
}

bool optionalBool(const json& request, const char* name, bool fallback) {
    const json* value = find(request, name);
    if (!value) return fallback;
    if (!value->is_boolean()) throw invalidParams(std::string(name) + " must be true or false.");
    return value->get<bool>();
}

std::optional<std::int64_t> optionalInteger(const json& request, const char* name, std::int64_t min,
                                            std::int64_t max, bool clampHigh) {
    const json* value = find(request, name);
    if (!value) return std::nullopt;
    if (!value->is_number_integer()) throw invalidParams(std::string(name) + " must be an integer.");
    std::int64_t n;
    // The JSON library keeps parsed non-negative integers as unsigned, so a value above the int64
    // maximum must be caught before the cast turns it negative.
    if (value->is_number_unsigned()) {
        const auto u = value->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            if (clampHigh) return max;
            throw invalidParams(std::string(name) + " is out of range.");
        }
        n = static_cast<std::int64_t>(u);
    } else {
        n = value->get<std::int64_t>();
    }
    // Only the upper end is clamped. With range 1 to 100, 500 becomes 100 but 0 is still refused.
    if (n > max && clampHigh) return max;
    if (n < min || n > max) {
        throw invalidParams(std::string(name) + " must be from " + std::to_string(min) + " to " +
                            std::to_string(max) + ".");
    }
    return n;
}

// 1500 gives "1970-01-01T00:00:01.500Z". tm_year counts from 1900 and tm_mon from 0, hence the
// additions.
std::string isoTime(std::int64_t unixMillis) {
    const std::time_t seconds = static_cast<std::time_t>(unixMillis / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(unixMillis % 1000));
    return text;
}

std::string shortened(const std::string& text, std::size_t max) {
    // The dots come on top of the limit: with max 64, a 70-byte text becomes 67 bytes.
    return text.size() <= max ? text : text.substr(0, max) + "...";
}

} // namespace hoplark::server::fields
