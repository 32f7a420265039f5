/*
 * Turns player names, as raw UTF-8 bytes, into text that can be shown, measured or accepted. The
 * functions that judge or rebuild a whole name first decode it to code points, so limits count
 * characters rather than bytes, and malformed input becomes U+FFFD instead of failing. Display
 * drops unwanted characters and cuts long names, while the check of a typed name refuses them and
 * returns a localized reason. Nothing is kept between calls.
 */
#include "game/daily/PlayerNames.h"

#include "engine/ui/RichText.h"
#include "game/ui/LocalizationManager.h"

#include <vector>

namespace PlayerNames {
namespace {

constexpr char32_t kReplacement = 0xfffd;

// Decodes UTF-8, turning every byte that does not start a valid sequence into U+FFFD.
std::vector<char32_t> decode(std::string_view text) {
    std::vector<char32_t> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        std::size_t n = 0;
        char32_t cp = 0;
        if (b0 < 0x80) n = 1, cp = b0;
        else if (b0 >= 0xc2 && b0 <= 0xdf) n = 2, cp = b0 & 0x1f;
        else if (b0 >= 0xe0 && b0 <= 0xef) n = 3, cp = b0 & 0x0f;
        else if (b0 >= 0xf0 && b0 <= 0xf4) n = 4, cp = b0 & 0x07;
        // A sequence cut off by the end of the text fails here, before its missing bytes are read.
        bool ok = n > 0 && i + n <= text.size();
        for (std::size_t k = 1; ok && k < n; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            ok = (b & 0xc0) == 0x80;
            cp = (cp << 6) | (b & 0x3f);
        }
        // Refuses code points written in more bytes than they need (E0 80 80 gives 0), values
        // above U+10FFFF, and surrogates. Two-byte forms need no such test, since lead bytes C0
        // and C1 are already excluded.
        if (ok && ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10ffff)) ||
                   (cp >= 0xd800 && cp <= 0xdfff)))
            ok = false;
        if (!ok) {
            out.push_back(kReplacement);
            // Only one byte is skipped, so a valid character right after a broken lead byte is
            // still read. A lone E2 82 gives two U+FFFD.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += n;
    }
    return out;
}

// Expects a code point that decode() produced and does no range check itself. For U+00E9 it
// appends C3 A9.
void encode(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xc0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xe0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    }
}

bool isWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f ||
           c == 0x3000;
}

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }

// Invisible characters that reorder, join or hide text, and the line and paragraph separators.
bool isFormatOrSeparator(char32_t c) {
    struct Range {
        char32_t first, last;
    };
    static constexpr Range ranges[] = {
        {0x00ad, 0x00ad}, {0x034f, 0x034f}, {0x061c, 0x061c}, {0x115f, 0x1160}, {0x180b, 0x180f},
        {0x200b, 0x200f}, {0x2028, 0x202e}, {0x2060, 0x206f}, {0x3164, 0x3164}, {0xfe00, 0xfe0f},
        {0xfeff, 0xfeff}, {0xfff9, 0xfffb}, {0x1d173, 0x1d17a}, {0xe0000, 0xe0fff},
    };
    for (const auto& r : ranges)
        if (c >= r.first && c <= r.last) return true;
    return false;
}

} // namespace

std::string clean(std::string_view raw) {
    std::string out;
    std::size_t shown = 0;
    for (char32_t cp : decode(raw)) {
        if (isControl(cp) || isFormatOrSeparator(cp)) continue;
        // Tested before appending, so the ellipsis appears only when another visible character
        // follows, and comes on top of the kMaxShown kept.
        if (shown == kMaxShown) {
            out += "\u2026";
            break;
        }
        encode(cp, out);
        ++shown;
    }
    return out;
}

// Escaping comes last, so the cut counts the name's own characters and cannot split an escape.
std::string forLabel(std::string_view raw) { return engine::ui::escapeRichText(clean(raw)); }

// Empty text counts as blank; malformed bytes do not.
bool isBlank(std::string_view text) {
    for (char32_t cp : decode(text))
        if (!isWhiteSpace(cp)) return false;
    return true;
}

std::string trimmed(std::string_view text) {
    const std::vector<char32_t> cps = decode(text);
    std::size_t first = 0, last = cps.size();
    while (first < last && isWhiteSpace(cps[first])) ++first;
    while (last > first && isWhiteSpace(cps[last - 1])) --last;
    std::string out;
    for (std::size_t i = first; i < last; ++i) encode(cps[i], out);
    return out;
}

std::size_t length(std::string_view text) { return decode(text).size(); }

// An empty result means the name is accepted. Spaces around the name do not count towards its
// length.
std::string whyRefused(std::string_view name) {
    const std::string t = trimmed(name);
    const std::size_t n = length(t);
    if (n < kMinLength || n > kMaxLength) {
        std::string text = LocalizationManager::localize("NameLength");
        if (const auto at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, std::to_string(kMinLength));
        if (const auto at = text.find("{1}"); at != std::string::npos) text.replace(at, 3, std::to_string(kMaxLength));
        return text;
    }
    // Malformed bytes were re-encoded as U+FFFD by trimmed(), so they are caught here too.
    for (char32_t cp : decode(t))
        if (cp == kReplacement || isControl(cp) || isFormatOrSeparator(cp))
            return LocalizationManager::localize("NameInvisible");
    return {};
}

// Steps back over continuation bytes to the lead byte: 61 C3 A9 becomes 61. A combining mark is
// removed on its own, leaving its base letter.
void popLastCharacter(std::string& text) {
    if (text.empty()) return;
    std::size_t i = text.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xc0) == 0x80) --i;
    text.erase(i);
}

} // namespace PlayerNames
