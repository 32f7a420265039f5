#pragma once

// Standard base64 (RFC 4648: the alphabet with + and /, padded with =): how a run's replay travels inside
// the tournament's JSON, written by the game and read by the server.

#include <optional>
#include <string>
#include <string_view>

namespace hoplark::base64 {

std::string encode(std::string_view bytes);

// Nothing for text that is not base64: other characters, white space, a length that is not a multiple of
// four, missing or misplaced padding.
std::optional<std::string> decode(std::string_view text);

} // namespace hoplark::base64
