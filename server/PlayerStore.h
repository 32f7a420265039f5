#pragma once

#include "server/Database.h"
#include "server/Store.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hoplark::server {

struct PasswordLogin {
    AccountRecord account;
    std::string userName;     // as first registered
    std::string passwordHash; // Argon2id text form
};

struct ServiceSession {
    AccountRecord account;
    std::string userName;
    std::int64_t expiresAtMs = 0;
};

struct UnlockRecord {
    std::string achievement; // internal id
    std::int64_t unlockedAtMs = 0;
};

struct StoredCloudCopy {
    std::int64_t version = 0; // 0: never saved
    std::string copy;         // empty when never saved
};

// The game-services data: password logins, service sessions, auth codes, achievements and cloud copies.
// The all-time boards go through Store (the tournament's score tables).
class PlayerStore {
  public:
    explicit PlayerStore(Database& db) : db_(db) {}

    std::optional<PasswordLogin> passwordLogin(const std::string& userKey);
    // Creates an account (display name = user name) with its password login and opens a service session,
    // in one transaction. Nothing when another sign-in took the user key meanwhile.
    std::optional<AccountRecord> createPasswordAccount(const std::string& userKey, const std::string& userName,
                                                       const std::string& passwordHash,
                                                       const std::string& ticketHash, const std::string& titleId,
                                                       std::int64_t nowMs, std::int64_t expiresAtMs);
    // Opens a service session; with `newHash`, replaces the stored password hash (new hash parameters).
    void openSession(std::int64_t accountId, const std::string& ticketHash, const std::string& titleId,
                     std::int64_t expiresAtMs, const std::optional<std::string>& newHash, std::int64_t nowMs);
    std::optional<ServiceSession> session(const std::string& ticketHash, const std::string& titleId,
                                          std::int64_t nowMs);
    void closeSession(const std::string& ticketHash);
    // Expired service sessions and auth codes.
    std::int64_t purgeExpired(std::int64_t nowMs);

    std::vector<UnlockRecord> unlocks(std::int64_t accountId);
    // The unlock time (the first one), and whether this call made it.
    std::pair<std::int64_t, bool> unlock(std::int64_t accountId, const std::string& achievement,
                                         std::int64_t nowMs);

    StoredCloudCopy cloudCopy(std::int64_t accountId);
    // Stores `copy` as version baseVersion + 1 if the stored version is still `baseVersion`; false (and
    // nothing changes) when another upload got there first.
    bool replaceCloudCopy(std::int64_t accountId, std::int64_t baseVersion, const std::string& copy,
                          std::int64_t nowMs);

    // Keeps at most `maxLive` live codes per account: older ones go.
    void addAuthCode(std::int64_t accountId, const std::string& codeHash, std::int64_t expiresAtMs,
                     std::int64_t nowMs, int maxLive);

  private:
    Database& db_;
};

} // namespace hoplark::server
