#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hoplark::server {

// Cost of one password hash (Argon2id): passes over the memory, and the memory itself. The defaults take
// about 75 ms of one core and 64 MiB on a current machine: slow enough that a stolen database is costly
// to attack, fast enough for a sign-in.
struct PasswordHashParams {
    unsigned long long passes = 3;
    std::size_t memoryBytes = std::size_t{64} << 20;
};

// Argon2id password hashes through libsodium, in its self-describing text form ("$argon2id$v=19$m=...,t=...,
// p=1$salt$hash", random salt). Every call runs the full cost on the calling thread: keep it off threads
// that serve other requests.
class PasswordHasher {
  public:
    // Throws std::invalid_argument for parameters libsodium does not accept, std::runtime_error when
    // libsodium cannot start.
    explicit PasswordHasher(PasswordHashParams params);

    // Throws std::runtime_error when the memory cannot be had.
    std::string hash(std::string_view password) const;
    // Whether `password` is the one `stored` was made from; false for a damaged `stored`.
    bool verify(const std::string& stored, std::string_view password) const;
    // Whether `stored` was made with other parameters than these (rehash it after a right sign-in).
    bool needsRehash(const std::string& stored) const;

    const PasswordHashParams& params() const { return params_; }

  private:
    PasswordHashParams params_;
};

} // namespace hoplark::server
