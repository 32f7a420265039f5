#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hoplark::server {

inline constexpr std::size_t kMinDisplayNameLength = 3;
inline constexpr std::size_t kMaxDisplayNameLength = 25;
inline constexpr std::size_t kMinDeviceIdLength = 10;
inline constexpr std::size_t kMaxDeviceIdLength = 128;

// Trims white space at both ends and checks the rest: valid UTF-8, 3 to 25 code points, no control,
// format or line/paragraph separator characters. Returns the trimmed name, stored verbatim, or nothing
// with a reason for the player in `whyNot`.
std::optional<std::string> normalizeDisplayName(std::string_view raw, std::string& whyNot);

// Device identifiers: 10 to 128 printable ASCII characters.
bool isValidDeviceId(std::string_view id);

// Without the spaces and tabs at either end (the white space around an HTTP header value or a listed
// address).
std::string_view trimBlanks(std::string_view text);

// Text for an HTML page: & < > " ' become character references; nothing else changes.
std::string htmlEscape(std::string_view text);

} // namespace hoplark::server
