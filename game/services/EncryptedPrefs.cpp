/*
 * Stores preferences as plain values and makes a read depend on a matching digest. Each setter
 * writes the value and then goes through SaveEncryption, which picks a key at random and stores
 * the digest and the key's index. Each getter reads the value back and passes it to
 * CheckEncryption, which recomputes the digest with the stored index. Both paths share one
 * process-wide set of secrets, so these must be configured before the first protected read or
 * write.
 */
#include "game/services/EncryptedPrefs.h"

#include <openssl/evp.h>

#include <cstdlib>
#include <memory>
#include <random>

#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"

namespace {

constexpr const char* kTag = "EncryptedPrefs";
constexpr const char* kCheckSuffix = "_encryption_check";
constexpr const char* kUsedKeySuffix = "_used_key";
constexpr const char* kSecretsVariable = "HOPLARK_PREFS_SECRETS";

// Built-in defaults of the secrets. Changing them makes every protected value already stored read as its
// default, so they stay as they are.
const std::string kBuiltInPrivateKey = "5e0c2f7a-91b4-4d3e-a86f-c27d1b9e40a3";
// Order matters as well as content: the stored index selects a key by position, so swapping two
// entries breaks the digests made with them.
const EncryptedPrefs::Keys kBuiltInKeys = {"orbitPebble7", "lark_Hop2041", "ringDust093",
                                           "whiteSmash18", "blackEdge555", "loopStar3106"};

struct Secrets {
    std::string privateKey = kBuiltInPrivateKey;
    EncryptedPrefs::Keys keys = kBuiltInKeys;
};

// Built on the first call by copying the built-in strings above, so that call must come after this
// file's globals are initialised. No lock guards later changes.
Secrets& secrets() {
    static Secrets s;
    return s;
}

// Both bounds are inclusive, hence the minus one: six keys give 0 to 5. Each thread has its own
// generator, so calls need no lock.
int randomKeyIndex() {
    static thread_local std::mt19937 rng{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, static_cast<int>(kBuiltInKeys.size()) - 1)(rng);
}

// For key "coins", type "int", index 2 and value "40" the digested text is coins_int_, the private
// key, an underscore, the third key and _40. Including the type keeps an int from passing as a
// string. The index is not checked here, so callers must pass one in range.
std::string digestFor(const std::string& key, const std::string& type, int index, const std::string& value) {
    const Secrets& s = secrets();
    return EncryptedPrefs::Md5(key + "_" + type + "_" + s.privateKey + "_" + s.keys[static_cast<std::size_t>(index)] +
                               "_" + value);
}

// Needs a current engine, and so do the overloads without a store argument.
engine::Prefs& currentPrefs() { return engine::Engine::current()->prefs(); }

}  // namespace

bool EncryptedPrefs::configure(const std::string& privateKey, const Keys& keys) {
    // Every field is checked before the first assignment, so a refusal cannot leave old and new
    // secrets mixed.
    if (privateKey.empty()) return false;
    for (const auto& k : keys)
        if (k.empty()) return false;
    secrets().privateKey = privateKey;
    secrets().keys = keys;
    return true;
}

bool EncryptedPrefs::configureFromText(const std::string& text) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    // Empty fields are kept: "a;;b" gives three, and a trailing ';' adds an empty one, so seven
    // good fields followed by ';' count as eight and are refused.
    while (true) {
        std::size_t end = text.find(';', start);
        fields.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    Keys keys;
    // The count is tested first because the loop below reads up to fields[6].
    bool ok = fields.size() == 1 + keys.size();
    if (ok) {
        for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = fields[i + 1];
        ok = configure(fields[0], keys);
    }
    if (!ok)
        engine::log::error(kTag,
                           "The protected-preference secrets setting is malformed: it needs seven non-empty fields "
                           "separated by ';' (it has {}); keeping the current secrets",
                           fields.size());
    return ok;
}

bool EncryptedPrefs::configureFromEnvironment() {
    const char* text = std::getenv(kSecretsVariable);
    // Unset counts as success, but a variable set to empty text yields one empty field and is
    // refused.
    if (text == nullptr) return true;
    return configureFromText(text);
}

void EncryptedPrefs::useBuiltInSecrets() { secrets() = Secrets{}; }

std::string EncryptedPrefs::Md5(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), text.data(), text.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) {
        // No digest can match an empty text, so protected values then read as their defaults.
        engine::log::error(kTag, "MD5 is not available from the crypto library");
        return {};
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: byte 0xa7 becomes "a7".
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 0x0f]);
    }
    if (out.size() < 32) out.insert(0, 32 - out.size(), '0');
    return out;
}

void EncryptedPrefs::SaveEncryption(engine::Prefs& prefs, const std::string& key, const std::string& type,
                                    const std::string& value) {
    // The index is drawn anew on each save, so saving the same value twice can store different
    // digests.
    int index = randomKeyIndex();
    prefs.setString(key + kCheckSuffix, digestFor(key, type, index, value));
    prefs.setInt(key + kUsedKeySuffix, index);
}

bool EncryptedPrefs::CheckEncryption(const engine::Prefs& prefs, const std::string& key, const std::string& type,
                                     const std::string& value) {
    int index = prefs.getInt(key + kUsedKeySuffix, 0);
    // The index comes from the store, so it must be range-checked before digestFor uses it to pick
    // a key. A missing index reads as 0.
    if (index < 0 || index >= static_cast<int>(kBuiltInKeys.size())) return false;
    if (!prefs.hasKey(key + kCheckSuffix)) return false;
    std::string expected = digestFor(key, type, index, value);
    // An empty digest means hashing failed; without this test it would equal an empty stored check
    // and the value would pass.
    return !expected.empty() && prefs.getString(key + kCheckSuffix) == expected;
}

void EncryptedPrefs::SetInt(engine::Prefs& prefs, const std::string& key, int value) {
    prefs.setInt(key, value);
    SaveEncryption(prefs, key, "int", std::to_string(value));
}

int EncryptedPrefs::GetInt(const engine::Prefs& prefs, const std::string& key, int defaultValue) {
    int value = prefs.getInt(key, 0);
    // The stored number is turned back into the same decimal text SetInt digested. If 40 was saved
    // and the store now holds 99, the digest of "99" does not match and the default is returned. A
    // missing key ends the same way, having no check entry.
    return CheckEncryption(prefs, key, "int", std::to_string(value)) ? value : defaultValue;
}

void EncryptedPrefs::SetString(engine::Prefs& prefs, const std::string& key, const std::string& value) {
    prefs.setString(key, value);
    SaveEncryption(prefs, key, "string", value);
}

std::string EncryptedPrefs::GetString(const engine::Prefs& prefs, const std::string& key,
                                      const std::string& defaultValue) {
    std::string value = prefs.getString(key, "");
    return CheckEncryption(prefs, key, "string", value) ? value : defaultValue;
}

// Looks only at the value entry, so true does not promise that a getter will return the stored
// value.
bool EncryptedPrefs::HasKey(const engine::Prefs& prefs, const std::string& key) { return prefs.hasKey(key); }

void EncryptedPrefs::DeleteKey(engine::Prefs& prefs, const std::string& key) {
    prefs.deleteKey(key);
    prefs.deleteKey(key + kCheckSuffix);
    prefs.deleteKey(key + kUsedKeySuffix);
}

void EncryptedPrefs::SetInt(const std::string& key, int value) { SetInt(currentPrefs(), key, value); }
int EncryptedPrefs::GetInt(const std::string& key, int defaultValue) {
    return GetInt(currentPrefs(), key, defaultValue);
}
void EncryptedPrefs::SetString(const std::string& key, const std::string& value) {
    SetString(currentPrefs(), key, value);
}
std::string EncryptedPrefs::GetString(const std::string& key, const std::string& defaultValue) {
    return GetString(currentPrefs(), key, defaultValue);
}
bool EncryptedPrefs::HasKey(const std::string& key) { return HasKey(currentPrefs(), key); }
void EncryptedPrefs::DeleteKey(const std::string& key) { DeleteKey(currentPrefs(), key); }
