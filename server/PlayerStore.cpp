/*
 * Keeps player accounts, password logins, sessions, unlocks, cloud copies and auth codes in SQL
 * tables. Public methods run their statements as one unit through db_.read or db_.write, and
 * results leave the unit through a local variable captured by reference. The database may run a
 * unit more than once after a conflict, so work inside the lambdas has to give the right result
 * when repeated. Times are passed in by the caller as milliseconds, and session tickets and auth
 * codes are handled here only as hashes.
 */
#include "server/PlayerStore.h"

namespace hoplark::server {
namespace {

// These four columns take indexes 0 to 3 in each query that starts with them, so extra columns
// begin at 4. Adding a column here shifts the literal indexes in passwordLogin() and session().
const std::string kAccountColumns = "a.id, a.player_id, a.display_name, a.created_at";

} // namespace

std::optional<PasswordLogin> PlayerStore::passwordLogin(const std::string& userKey) {
    std::optional<PasswordLogin> found;
    db_.read([&](SqlSession& s) {
        const auto rows = s.query("SELECT " + kAccountColumns +
                                      ", p.user_name, p.password_hash FROM password_logins p "
                                      "JOIN accounts a ON a.id = p.account_id WHERE p.user_key = ?",
                                  {userKey});
        // An unknown key is not an error: it leaves `found` empty. Index 4 is user_name and 5 is
        // password_hash, right after the account columns.
        if (!rows.empty())
            found = PasswordLogin{accountFrom(rows.front()), rows.front().text(4), rows.front().text(5)};
    });
    return found;
}

std::optional<AccountRecord> PlayerStore::createPasswordAccount(const std::string& userKey,
                                                                const std::string& userName,
                                                                const std::string& passwordHash,
                                                                const std::string& ticketHash,
                                                                const std::string& titleId, std::int64_t nowMs,
                                                                std::int64_t expiresAtMs) {
    std::optional<AccountRecord> created;
    db_.write([&](SqlSession& s) {
        // An earlier attempt may have filled this before its commit failed, and the repeat can
        // leave through the return below, so the old value must go first.
        created.reset();
        // Settles the common case before anything is written: a key already taken ends the unit
        // with no new account, and the caller gets nothing.
        if (!s.query("SELECT 1 FROM password_logins WHERE user_key = ?", {userKey}).empty()) return;
        AccountRecord account;
        account.playerId = newPlayerId();
        account.displayName = userName;
        account.createdAtMs = nowMs;
        // The database assigns the id, and both later inserts refer to it, so the account row has
        // to come first.
        account.id = s.query("INSERT INTO accounts(player_id, display_name, created_at) VALUES(?, ?, ?) "
                             "RETURNING id",
                             {account.playerId, userName, nowMs})
                         .front()
                         .integer(0);
        // On PostgreSQL a racing sign-in on another instance may insert the same key first: nothing is
        // inserted then, and the whole transaction (the account too) is dropped.
        if (s.execute("INSERT INTO password_logins(user_key, account_id, user_name, password_hash, created_at, "
                      "changed_at) VALUES(?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING",
                      {userKey, account.id, userName, passwordHash, nowMs, nowMs}) == 0) {
            // Throwing, rather than returning, is what rolls back the account row inserted above.
            // When the unit runs again, the SELECT at its top finds the other login and the method
            // returns nothing.
            throw SqlRetryableError("a password login was created concurrently");
        }
        s.execute("INSERT INTO service_sessions(ticket_hash, account_id, title_id, expires_at) VALUES(?, ?, ?, ?)",
                  {ticketHash, account.id, titleId, expiresAtMs});
        created = account;
    });
    return created;
}

void PlayerStore::openSession(std::int64_t accountId, const std::string& ticketHash, const std::string& titleId,
                              std::int64_t expiresAtMs, const std::optional<std::string>& newHash,
                              std::int64_t nowMs) {
    db_.write([&](SqlSession& s) {
        // Without a new hash the stored one stays as it is. With one, the hash and the new session
        // are committed together, so a failure leaves neither.
        if (newHash) {
            s.execute("UPDATE password_logins SET password_hash = ?, changed_at = ? WHERE account_id = ?",
                      {*newHash, nowMs, accountId});
        }
        s.execute("INSERT INTO service_sessions(ticket_hash, account_id, title_id, expires_at) VALUES(?, ?, ?, ?)",
                  {ticketHash, accountId, titleId, expiresAtMs});
    });
}

// Looks a ticket up for one title: the right hash with another title finds nothing. The expiry
// test is strict, so a session with expires_at 1000 is found at 999 but no longer at 1000, which
// is the moment purgeExpired() may delete it.
std::optional<ServiceSession> PlayerStore::session(const std::string& ticketHash, const std::string& titleId,
                                                   std::int64_t nowMs) {
    std::optional<ServiceSession> found;
    db_.read([&](SqlSession& s) {
        const auto rows = s.query("SELECT " + kAccountColumns +
                                      ", t.expires_at, p.user_name FROM service_sessions t "
                                      "JOIN accounts a ON a.id = t.account_id "
                                      "LEFT JOIN password_logins p ON p.account_id = a.id "
                                      "WHERE t.ticket_hash = ? AND t.expires_at > ? AND t.title_id = ?",
                                  {ticketHash, nowMs, titleId});
        if (!rows.empty()) {
            const auto& row = rows.front();
            // The LEFT JOIN keeps accounts that have no password login; their user_name is NULL
            // and becomes an empty string here.
            found = ServiceSession{accountFrom(row), row.isNull(5) ? std::string() : row.text(5), row.integer(4)};
        }
    });
    return found;
}

// Closing an unknown or already closed ticket deletes no row and is not reported, so a repeated
// call does no harm.
void PlayerStore::closeSession(const std::string& ticketHash) {
    db_.write([&](SqlSession& s) { s.execute("DELETE FROM service_sessions WHERE ticket_hash = ?", {ticketHash}); });
}

std::int64_t PlayerStore::purgeExpired(std::int64_t nowMs) {
    std::int64_t removed = 0;
    db_.write([&](SqlSession& s) {
        // Plain assignment restarts the count if the unit is repeated; only the second delete adds
        // to it. With 3 sessions and 2 codes expired, the result is 5.
        removed = s.execute("DELETE FROM service_sessions WHERE expires_at <= ?", {nowMs});
        removed += s.execute("DELETE FROM auth_codes WHERE expires_at <= ?", {nowMs});
    });
    return removed;
}

std::vector<UnlockRecord> PlayerStore::unlocks(std::int64_t accountId) {
    std::vector<UnlockRecord> out;
    db_.read([&](SqlSession& s) {
        // Rows collected by an attempt that was rolled back would otherwise appear twice. The
        // query sets no order, so callers must not rely on one.
        out.clear();
        for (const auto& row :
             s.query("SELECT achievement, unlocked_at FROM achievements WHERE account_id = ?", {accountId}))
            out.push_back(UnlockRecord{row.text(0), row.integer(1)});
    });
    return out;
}

// Inserts first and reads only on a conflict, which lets the database decide between simultaneous
// unlocks. A first call at 1000 gives {1000, true}; a second at 5000 gives {1000, false}, because
// the stored time is never overwritten.
std::pair<std::int64_t, bool> PlayerStore::unlock(std::int64_t accountId, const std::string& achievement,
                                                  std::int64_t nowMs) {
    std::pair<std::int64_t, bool> outcome{0, false};
    db_.write([&](SqlSession& s) {
        const bool inserted =
            s.execute("INSERT INTO achievements(account_id, achievement, unlocked_at) VALUES(?, ?, ?) "
                      "ON CONFLICT DO NOTHING",
                      {accountId, achievement, nowMs}) == 1;
        std::int64_t at = nowMs;
        if (!inserted) {
            const auto rows = s.query("SELECT unlocked_at FROM achievements WHERE account_id = ? AND achievement = ?",
                                      {accountId, achievement});
            // The insert met an existing row, yet the row is gone by the time of this SELECT.
            // Running the unit again lets the insert succeed.
            if (rows.empty()) throw SqlRetryableError("an unlock vanished");
            at = rows.front().integer(0);
        }
        outcome = {at, inserted};
    });
    return outcome;
}

StoredCloudCopy PlayerStore::cloudCopy(std::int64_t accountId) {
    StoredCloudCopy stored;
    db_.read([&](SqlSession& s) {
        // Back to version 0 with an empty copy, which is also the answer when the account has no
        // row. That 0 can be passed on as the baseVersion of replaceCloudCopy().
        stored = {};
        const auto rows = s.query("SELECT version, copy FROM cloud_copies WHERE account_id = ?", {accountId});
        if (!rows.empty()) stored = StoredCloudCopy{rows.front().integer(0), rows.front().text(1)};
    });
    return stored;
}

bool PlayerStore::replaceCloudCopy(std::int64_t accountId, std::int64_t baseVersion, const std::string& copy,
                                   std::int64_t nowMs) {
    bool replaced = false;
    db_.write([&](SqlSession& s) {
        // Compare and set on the version: the copy was merged from version `baseVersion`, so it may only
        // replace that version. Versions start at 1, so a base of 0 means "there is no copy yet".
        if (baseVersion == 0) {
            // Of two first uploads only one inserts its row; the other changes no rows and reports
            // false.
            replaced = s.execute("INSERT INTO cloud_copies(account_id, version, copy, updated_at) VALUES(?, 1, ?, ?) "
                                 "ON CONFLICT DO NOTHING",
                                 {accountId, copy, nowMs}) == 1;
        } else {
            // With base 3, the row becomes version 4 only while it is still at 3. A second upload
            // also based on 3 then matches no row and gets false, so its caller has to read the
            // newer copy and merge again.
            replaced = s.execute("UPDATE cloud_copies SET version = ?, copy = ?, updated_at = ? "
                                 "WHERE account_id = ? AND version = ?",
                                 {baseVersion + 1, copy, nowMs, accountId, baseVersion}) == 1;
        }
    });
    return replaced;
}

// Makes room before inserting: expired codes go, and of the rest the maxLive - 1 with the latest
// expiry stay. With maxLive 3 the offset is 2, so two old codes remain beside the new one. maxLive
// must be at least 1, or the offset turns negative.
void PlayerStore::addAuthCode(std::int64_t accountId, const std::string& codeHash, std::int64_t expiresAtMs,
                              std::int64_t nowMs, int maxLive) {
    db_.write([&](SqlSession& s) {
        // The OFFSET needs a LIMIT that limits nothing, and the dialects spell it differently:
        // PostgreSQL rejects a negative LIMIT.
        const std::string all = s.dialect() == Dialect::Postgres ? "LIMIT ALL" : "LIMIT -1";
        // Expired codes sort last, so they never push a live one past the offset; code_hash
        // settles ties between equal expiry times.
        s.execute("DELETE FROM auth_codes WHERE account_id = ? AND (expires_at <= ? OR code_hash IN "
                  "(SELECT code_hash FROM auth_codes WHERE account_id = ? ORDER BY expires_at DESC, code_hash " +
                      all + " OFFSET ?))",
                  {accountId, nowMs, accountId, std::int64_t{maxLive - 1}});
        s.execute("INSERT INTO auth_codes(code_hash, account_id, expires_at) VALUES(?, ?, ?)",
                  {codeHash, accountId, expiresAtMs});
    });
}

} // namespace hoplark::server
