/*
 * Turns untrusted bytes into printable text in one pass: each step decodes a sequence, picks its
 * escaped or literal form, and adds that form only if it fits whole.
 */
#include "engine/log/Log.h"

#include <cstdint>

namespace engine::log {
namespace {

// Length of the well-formed UTF-8 sequence at `i` and its code point, or 0 when the byte starts none.
std::size_t sequenceAt(std::string_view text, std::size_t i, char32_t& cp) {
    // Lead bytes 0xc0, 0xc1 and above 0xf4 match no branch, leaving `n` at 0.
    const auto b0 = static_cast<unsigned char>(text[i]);
    std::size_t n = 0;
    if (b0 < 0x80) n = 1, cp = b0;
    else if (b0 >= 0xc2 && b0 <= 0xdf) n = 2, cp = b0 & 0x1f;
    else if (b0 >= 0xe0 && b0 <= 0xef) n = 3, cp = b0 & 0x0f;
    else if (b0 >= 0xf0 && b0 <= 0xf4) n = 4, cp = b0 & 0x07;
    if (n == 0 || i + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xc0) != 0x80) return 0;
        // For 0xc3 0xa9, `cp` goes from 0x03 to 0xe9.
        cp = (cp << 6) | (b & 0x3f);
    }
    // Rejects overlong forms such as e0 80 80, which decodes to 0.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10ffff)) || (cp >= 0xd800 && cp <= 0xdfff))
        return 0;
    return n;
}

// Characters that end a line, move the cursor or reorder what follows when a terminal or viewer shows them.
bool mustEscape(char32_t c) {
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029 || (c >= 0x202a && c <= 0x202e) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0x200e || c == 0x200f || c == 0x061c;
}

void escapeInto(std::string& out, char32_t c) {
    switch (c) {
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: break;
    }
    out += c < 0x80 ? fmt::format("\\x{:02x}", static_cast<unsigned>(c))
                    : fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
}

} // namespace

std::string outsideText(std::string_view text, std::size_t maxBytes) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t cp = 0;
        const std::size_t n = sequenceAt(text, i, cp);
        std::string piece;
        if (n == 0) {
            piece = fmt::format("\\x{:02x}", static_cast<unsigned>(static_cast<unsigned char>(text[i])));
        } else if (mustEscape(cp)) {
            escapeInto(piece, cp);
        } else {
            piece.assign(text.substr(i, n));
        }
        // Measures the escaped form. With a limit of 4, "abc" and two newlines give "abc... (2
        // more bytes)": the note counts input bytes and comes on top of the limit.
        if (out.size() + piece.size() > maxBytes) break;
        out += piece;
        // A bad byte is skipped alone, so a valid character right after it is still decoded.
        i += n == 0 ? 1 : n;
    }
    if (i < text.size()) out += fmt::format("... ({} more bytes)", text.size() - i);
    return out;
}

} // namespace engine::log
