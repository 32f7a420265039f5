#pragma once

// Protected preference values: each value is stored beside a check digest that mixes in two secrets, so a
// value edited outside the game reads as the caller's default. Under key K the store holds K (the value,
// unchanged), K + "_encryption_check" (32 lower-case hex digits) and K + "_used_key" (index 0..5 of the key
// used for the digest).
//
// The secrets are settings with built-in defaults. Every build that reads the same store must use the same
// ones, or its protected values read as defaults. They are never logged.

#include <array>
#include <string>

namespace engine {
class Prefs;
}

class EncryptedPrefs {
public:
    using Keys = std::array<std::string, 6>;

    // Replaces the secrets. Refused (false, nothing changes) when any of them is empty.
    static bool configure(const std::string& privateKey, const Keys& keys);
    // Reads the secrets from a text "<privateKey>;<key0>;...;<key5>" (a settings entry or an environment
    // variable). Refused (false, logged without the text) unless it has exactly seven non-empty fields.
    static bool configureFromText(const std::string& text);
    // If the environment variable HOPLARK_PREFS_SECRETS is set, configures from it (a bad value is reported
    // and the current secrets stay). Returns false only for a bad value.
    static bool configureFromEnvironment();
    // Back to the built-in secrets.
    static void useBuiltInSecrets();

    static void SetInt(engine::Prefs& prefs, const std::string& key, int value);
    static int GetInt(const engine::Prefs& prefs, const std::string& key, int defaultValue = 0);
    static void SetString(engine::Prefs& prefs, const std::string& key, const std::string& value);
    static std::string GetString(const engine::Prefs& prefs, const std::string& key,
                                 const std::string& defaultValue = "");
    static bool HasKey(const engine::Prefs& prefs, const std::string& key);
    // Deletes the value and both of its check entries.
    static void DeleteKey(engine::Prefs& prefs, const std::string& key);
    static void SaveEncryption(engine::Prefs& prefs, const std::string& key, const std::string& type,
                               const std::string& value);
    static bool CheckEncryption(const engine::Prefs& prefs, const std::string& key, const std::string& type,
                                const std::string& value);

    // The same on the current engine's store.
    static void SetInt(const std::string& key, int value);
    static int GetInt(const std::string& key, int defaultValue = 0);
    static void SetString(const std::string& key, const std::string& value);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);

    // MD5 (RFC 1321) of the text's bytes (UTF-8), as 32 lower-case hex digits.
    static std::string Md5(const std::string& text);
};
