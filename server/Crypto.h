#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hoplark::server {

// Bytes from the operating system's CSPRNG (OpenSSL RAND_bytes); throws if the generator fails, because a
// predictable ticket or secret is worse than no reply.
std::vector<std::uint8_t> randomBytes(std::size_t count);

std::string toHex(const std::uint8_t* data, std::size_t size);
inline std::string toHex(const std::vector<std::uint8_t>& bytes) {
    return toHex(bytes.data(), bytes.size());
}

// Lower-case hex of SHA-256(text).
std::string sha256Hex(std::string_view text);

// Raw HMAC-SHA256(key, message).
std::vector<std::uint8_t> hmacSha256(std::string_view key, std::string_view message);

// Comparison whose duration does not depend on where the strings differ.
bool constantTimeEquals(std::string_view a, std::string_view b);

} // namespace hoplark::server
