#pragma once

#include "server/Database.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hoplark::server {

struct AccountRecord {
    std::int64_t id = 0;
    std::string playerId;    // public, 16 upper-case hex digits
    std::string displayName; // empty when the player has not chosen one
    std::int64_t createdAtMs = 0;
};

// The account of a row whose first columns are a.id, a.player_id, a.display_name, a.created_at (in that
// order) of the accounts table.
AccountRecord accountFrom(const SqlRow& row);
// A new account's public id: 16 random upper-case hex digits.
std::string newPlayerId();

struct SessionRecord {
    AccountRecord account;
    std::int64_t expiresAtMs = 0;
};

struct LoginOutcome {
    AccountRecord account;
    bool newlyCreated = false;
};

struct BoardRow {
    std::string playerId;
    std::string displayName;
    std::int64_t score = 0;
    std::int64_t position = 0; // 0-based
};

struct PostOutcome {
    bool improved = false;
    std::int64_t best = 0;
    // A verified post whose replay another player had already posted that day: nothing was changed.
    bool replayOfAnother = false;
};

// A verified run to keep with the score it ranks: the replay as the base64 text it arrived in, and the
// SHA-256 of its bytes.
struct RunRecord {
    std::string replayBase64;
    std::string replayHash;
};

struct StoredReplay {
    std::string playerId;
    std::int64_t score = 0;
    std::string replayBase64;
};

struct AnalyticsEventRecord {
    std::int64_t id = 0;
    std::string name;
    std::string params; // a JSON object, as text
    std::int64_t clientTimeMs = 0;
};

struct AnalyticsIngestOutcome {
    std::int64_t stored = 0;
    std::int64_t duplicates = 0;
};

struct AnalyticsSummary {
    std::int64_t events = 0;
    std::int64_t lastId = 0;
    std::vector<std::pair<std::string, std::int64_t>> byName; // by name
};

// The server's data, on either database. Ordering of a board: score descending, then the earlier time
// the score was reached, then player id.
class Store {
  public:
    explicit Store(std::unique_ptr<Database> db);

    Database& database() { return *db_; }

    // Finds the account linked to (provider, subjectHash), creating it when allowed, and opens a session
    // for it, in one transaction. Nothing when the account does not exist and creation is not allowed.
    std::optional<LoginOutcome> login(const std::string& provider, const std::string& subjectHash,
                                      bool create, const std::string& ticketHash, const std::string& titleId,
                                      std::int64_t nowMs, std::int64_t expiresAtMs);

    // Uses up a one-time auth code (whatever its state) and, when it was live, opens a session for its
    // account, in one transaction. Nothing for an unknown, used or expired code. With `linkAccountId` (the
    // account of the caller's previous tournament session), that account joins the code's one when it has
    // no password of its own: its devices log in to the code's account from then on, and its board rows
    // merge into that account's (the better of the two per tournament).
    struct CodeLogin {
        AccountRecord account;
        bool linked = false;
    };
    std::optional<CodeLogin> loginWithAuthCode(const std::string& codeHash, const std::string& ticketHash,
                                               const std::string& titleId, std::int64_t nowMs,
                                               std::int64_t expiresAtMs,
                                               std::optional<std::int64_t> linkAccountId = std::nullopt);

    // The account of a live session of this title and when the session ends.
    std::optional<SessionRecord> session(const std::string& ticketHash, const std::string& titleId,
                                         std::int64_t nowMs);
    std::optional<AccountRecord> account(std::int64_t accountId);
    void setDisplayName(std::int64_t accountId, const std::string& name);
    std::int64_t purgeExpiredSessions(std::int64_t nowMs);

    // Keeps the best score per player and version; an equal or lower score changes nothing. With a run,
    // the run is recorded for the player (unless another player's already is: then nothing changes) and,
    // when the score is a new best, its replay is kept with it.
    PostOutcome postScore(std::int64_t version, const AccountRecord& account, std::int64_t score,
                          std::int64_t nowMs, const RunRecord* run = nullptr);
    // A post that was not verified, kept apart from the board: the best per player and version.
    void keepUnranked(std::int64_t version, std::int64_t accountId, std::int64_t score, const std::string& reason,
                      std::int64_t nowMs);
    std::optional<std::int64_t> unrankedBest(std::int64_t version, std::int64_t accountId);
    // The replay of a player's ranked best; none when that best has no replay.
    std::optional<StoredReplay> replayOf(std::int64_t version, const std::string& playerId);

    // When the player was first handed the seed of a version: the first record wins, on every instance.
    void recordSeedHandout(std::int64_t version, std::int64_t accountId, std::int64_t nowMs);
    std::optional<std::int64_t> seedHandedAt(std::int64_t version, std::int64_t accountId);

    std::vector<BoardRow> top(std::int64_t version, int count);
    // Up to `count` rows around the player, its own row included at its true position; none when the
    // player has no score in that version.
    std::vector<BoardRow> around(std::int64_t version, std::int64_t accountId, int count);

    // Stores a batch of one install's events in one transaction; an id already stored is left as it was.
    AnalyticsIngestOutcome storeAnalyticsEvents(const std::string& installId,
                                                const std::vector<AnalyticsEventRecord>& events,
                                                std::int64_t nowMs);
    AnalyticsSummary analyticsSummary(const std::string& installId);

    // A read, and a committed write of the health row: throws when either fails.
    void ping();
    void probeWrite(std::int64_t nowMs);

  private:
    std::unique_ptr<Database> db_;
};

} // namespace hoplark::server
