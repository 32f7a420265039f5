/*
 * Turns bytes into base64 text and back, three bytes to four characters, by packing each group
 * into one 24-bit number. decode is strict and gives nothing at the first character out of place.
 */
#pragma once

// Standard base64 with padding: how a run's replay travels inside the tournament backend's JSON.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base64 {

// Missing bytes of the last group count as zero bits and their characters become '='. "Hi" packs
// to 0x486900, whose six-bit parts 18, 6, 36 and 0 give "SGk=".
inline std::string encode(std::string_view bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        // Without the cast to unsigned char, a byte of 0x80 or more could be sign-extended and
        // spoil the bits above it.
        std::uint32_t n = std::uint32_t(static_cast<unsigned char>(bytes[i])) << 16;
        if (left > 1) n |= std::uint32_t(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (left > 2) n |= std::uint32_t(static_cast<unsigned char>(bytes[i + 2]));
        out += kDigits[(n >> 18) & 63];
        out += kDigits[(n >> 12) & 63];
        out += left > 1 ? kDigits[(n >> 6) & 63] : '=';
        out += left > 2 ? kDigits[n & 63] : '=';
    }
    return out;
}

// Nothing for text that is not base64 (other characters, white space, wrong padding).
inline std::optional<std::string> decode(std::string_view text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    // Empty text passes this test and decodes to an empty string.
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int v[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + static_cast<std::size_t>(k)];
            // Padding is accepted only in the last two places of the last group.
            if (c == '=' && last && k >= 2) {
                ++padding;
                v[k] = 0;
                continue;
            }
            // Once a '=' has been seen no digit may follow, so "AB=C" is refused.
            if (padding > 0 || (v[k] = value(c)) < 0) return std::nullopt;
        }
        const std::uint32_t n = (std::uint32_t(v[0]) << 18) | (std::uint32_t(v[1]) << 12) | (std::uint32_t(v[2]) << 6) |
                                std::uint32_t(v[3]);
        out += static_cast<char>((n >> 16) & 0xff);
        // One '=' leaves two bytes in the group, two leave one.
        if (padding < 2) out += static_cast<char>((n >> 8) & 0xff);
        if (padding < 1) out += static_cast<char>(n & 0xff);
    }
    return out;
}

} // namespace base64
