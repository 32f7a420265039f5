/*
 * Turns passwords into libsodium's Argon2id strings and checks passwords against them. Each string
 * carries its own cost settings, so verify still accepts hashes made with other parameters, and
 * needsRehash tells which those are.
 */
#include "server/Passwords.h"

#include <stdexcept>

#include <sodium.h>

namespace hoplark::server {

PasswordHasher::PasswordHasher(PasswordHashParams params) : params_(params) {
    // sodium_init returns 1 when the library is already initialised, so only a negative result is
    // a failure.
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot be initialised");
    if (params_.passes < crypto_pwhash_OPSLIMIT_MIN || params_.passes > crypto_pwhash_OPSLIMIT_MAX)
        throw std::invalid_argument("the password hash needs 1 or more passes");
    if (params_.memoryBytes < crypto_pwhash_MEMLIMIT_MIN || params_.memoryBytes > crypto_pwhash_MEMLIMIT_MAX)
        throw std::invalid_argument("the password hash memory is out of range (at least 8 KiB)");
}

std::string PasswordHasher::hash(std::string_view password) const {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), params_.passes, params_.memoryBytes,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw std::runtime_error("the password hash ran out of memory");
    }
    return out;
}

bool PasswordHasher::verify(const std::string& stored, std::string_view password) const {
    // crypto_pwhash_STRBYTES counts the terminating zero, so a string this long cannot come from
    // hash().
    if (stored.size() >= crypto_pwhash_STRBYTES) return false;
    return crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}

bool PasswordHasher::needsRehash(const std::string& stored) const {
    // A string libsodium cannot parse gives -1 and so counts as needing a rehash too.
    return crypto_pwhash_str_needs_rehash(stored.c_str(), params_.passes, params_.memoryBytes) != 0;
}

} // namespace hoplark::server
