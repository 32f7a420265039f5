#pragma once

// Players' display names as the tournament screens handle them. Names come from other players through the
// backend: they are shown as typed, never as markup, and nothing in them may change how a row is drawn.

#include <cstddef>
#include <string>
#include <string_view>

namespace PlayerNames {

// The backend's bounds on a name, in characters (code points), not counting spaces at either end.
inline constexpr std::size_t kMinLength = 3;
inline constexpr std::size_t kMaxLength = 25;
// Longer names (which the backend refuses) are cut here with an ellipsis.
inline constexpr std::size_t kMaxShown = 32;

// The name for a rich text label: invalid UTF-8 becomes U+FFFD; control, invisible formatting (bidi
// overrides, zero-width characters) and line or paragraph separators are dropped; it is cut to kMaxShown
// characters and escaped, so tags in it show as typed.
std::string forLabel(std::string_view raw);
// The same text before escaping (for the name field and tests).
std::string clean(std::string_view raw);

// Empty or only white space.
bool isBlank(std::string_view text);
// The text without white space at either end.
std::string trimmed(std::string_view text);
// Characters (code points) of valid UTF-8 text.
std::size_t length(std::string_view text);
// Why the backend would refuse this name as a display name, for the player; empty when it would take it.
std::string whyRefused(std::string_view name);

// Removes the last character (code point) of UTF-8 text.
void popLastCharacter(std::string& text);

} // namespace PlayerNames
