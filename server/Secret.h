#pragma once

#include <filesystem>
#include <string>

namespace hoplark::server {

// The minimum length of a configured secret: 32 characters, e.g. 128 bits as hex.
inline constexpr std::size_t kMinSecretLength = 32;
// The largest secret file read; a larger one is refused.
inline constexpr std::size_t kMaxSecretFileBytes = 4096;

// Returns the server secret. A non-empty `fromEnvironment` wins; otherwise the file is read, and created
// (mode 0600, 256 random bits as hex) when missing. Throws std::runtime_error with a message for the
// operator when the secret is too short, the file is larger than kMaxSecretFileBytes or cannot be read
// or written. `warning` receives a note
// when the file is readable by other users.
std::string loadOrCreateServerSecret(const std::string& fromEnvironment, const std::filesystem::path& file,
                                     std::string& warning);

} // namespace hoplark::server
