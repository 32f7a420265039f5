/*
 * Checks, trims and escapes text, keeping no state between calls. A display name is decoded to
 * code points, trimmed and checked in that form, then cut out of the original bytes by the offsets
 * noted while decoding. The other public functions look at single bytes and need no decoding.
 */
#include "server/Text.h"

#include <vector>

namespace hoplark::server {
namespace {

// Decodes strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool decodeUtf8(std::string_view text, std::vector<char32_t>& out, std::vector<std::size_t>& offsets) {
    // Every code point gets the byte position where it starts, and the text's end is added last,
    // so on success offsets has one entry more than out. After a failure both may hold a partial
    // result.
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t cp = 0;
        if (b0 < 0x80) {
            length = 1;
            cp = b0;
        } else if (b0 >= 0xc2 && b0 <= 0xdf) {
            length = 2;
            cp = b0 & 0x1f;
        } else if (b0 >= 0xe0 && b0 <= 0xef) {
            length = 3;
            cp = b0 & 0x0f;
        } else if (b0 >= 0xf0 && b0 <= 0xf4) {
            length = 4;
            cp = b0 & 0x07;
        } else {
            // Bytes 0x80 to 0xbf only continue a character, 0xc0 and 0xc1 could only begin
            // overlong forms, and 0xf5 upwards would pass U+10FFFF.
            return false;
        }
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xc0) != 0x80) return false;
            // Each continuation byte adds six low bits: c3 ab starts as 3 and becomes 3 * 64 +
            // 0x2b = 0xeb.
            cp = (cp << 6) | (b & 0x3f);
        }
        // The lead byte alone does not rule these out: e0 80 80 would give 0, and f4 90 80 80
        // would give 0x110000.
        if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10ffff)) ||
            (cp >= 0xd800 && cp <= 0xdfff)) {
            return false;
        }
        offsets.push_back(i);
        out.push_back(cp);
        i += length;
    }
    offsets.push_back(text.size());
    return true;
}

bool isWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f ||
           c == 0x3000;
}

bool isControl(char32_t c) {
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

// General category Cf: invisible characters that reorder or hide text (bidi overrides, zero-width
// joiners, tags), plus the line and paragraph separators.
bool isFormatOrSeparator(char32_t c) {
    struct Range {
        char32_t first, last;
    };
    static constexpr Range ranges[] = {
        {0x00ad, 0x00ad},   {0x0600, 0x0605},   {0x061c, 0x061c},   {0x06dd, 0x06dd},   {0x070f, 0x070f},
        {0x0890, 0x0891},   {0x08e2, 0x08e2},   {0x180e, 0x180e},   {0x200b, 0x200f},   {0x2028, 0x202e},
        {0x2060, 0x2064},   {0x2066, 0x206f},   {0xfeff, 0xfeff},   {0xfff9, 0xfffb},   {0x110bd, 0x110bd},
        {0x110cd, 0x110cd}, {0x13430, 0x1343f}, {0x1bca0, 0x1bca3}, {0x1d173, 0x1d17a}, {0xe0001, 0xe0001},
        {0xe0020, 0xe007f},
    };
    for (const auto& r : ranges) {
        if (c >= r.first && c <= r.last) return true;
    }
    return false;
}

// The mask keeps the low 16 bits, so the second test matches the last two code points of every
// plane, such as U+FFFE and U+1FFFF.
bool isNoncharacter(char32_t c) {
    return (c >= 0xfdd0 && c <= 0xfdef) || (c & 0xfffe) == 0xfffe;
}

} // namespace

std::optional<std::string> normalizeDisplayName(std::string_view raw, std::string& whyNot) {
    std::vector<char32_t> cps;
    std::vector<std::size_t> offsets;
    if (!decodeUtf8(raw, cps, offsets)) {
        whyNot = "The display name is not valid UTF-8 text.";
        return std::nullopt;
    }
    std::size_t first = 0;
    std::size_t last = cps.size();
    while (first < last && isWhiteSpace(cps[first]))
        ++first;
    while (last > first && isWhiteSpace(cps[last - 1]))
        --last;
    const std::size_t length = last - first;
    if (length < kMinDisplayNameLength || length > kMaxDisplayNameLength) {
        whyNot = "The display name must be " + std::to_string(kMinDisplayNameLength) + " to " +
                 std::to_string(kMaxDisplayNameLength) +
                 " characters long, not counting spaces at either end.";
        return std::nullopt;
    }
    // Runs on the trimmed range, so a line feed at either end is dropped but one inside refuses
    // the name. A zero-width space is not white space here and refuses it anywhere.
    for (std::size_t i = first; i < last; ++i) {
        if (isControl(cps[i]) || isFormatOrSeparator(cps[i]) || isNoncharacter(cps[i])) {
            whyNot = "The display name contains control or invisible formatting characters.";
            return std::nullopt;
        }
    }
    // With two spaces, Z, o, a two-byte letter and a space, first is 2 and last is 5; the offsets
    // are 2 and 6, so four bytes are kept for three characters.
    return std::string(raw.substr(offsets[first], offsets[last] - offsets[first]));
}

bool isValidDeviceId(std::string_view id) {
    if (id.size() < kMinDeviceIdLength || id.size() > kMaxDeviceIdLength) return false;
    for (const char c : id) {
        // Bytes from 0x80 up fail whether char is signed (they are negative) or unsigned (they
        // exceed 0x7e).
        if (c < 0x20 || c > 0x7e) return false;
    }
    return true;
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::string htmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace hoplark::server
