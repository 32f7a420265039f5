/*
 * Keeps accounts, sessions, scores and replays in SQL, running each operation as a callback inside
 * one Database read or write transaction. A callback may run again after a retryable error, so
 * results that build up are reset at its start. Besides the scores table, two count tables hold
 * the number of rows per score and per block of 1024 scores; whatever changes a score must adjust
 * both in the same transaction, because ranks are summed from them. The board is ordered by score
 * descending, then reached_at, then player_id, and the rank, the top list and the window around a
 * player must all follow that order.
 */
#include "server/Store.h"

#include "server/Crypto.h"

#include <algorithm>
#include <cctype>

namespace hoplark::server {
namespace {

// Width of one block of the coarse rank histogram (scores >> 10). With the default score limit of one
// million there are at most ~1000 blocks, and a block holds at most 1024 distinct scores.
constexpr int kBlockBits = 10;

// Score 2500 gives 2500 >> 10 = 2, the block that holds scores 2048 to 3071.
std::int64_t blockOf(std::int64_t score) {
    return score >> kBlockBits;
}

// appendRows() reads these columns by position, so their order must match it. The trailing space
// lets callers append a WHERE clause directly.
const std::string kRowColumns = "SELECT s.player_id, a.display_name, s.score FROM scores s "
                                "JOIN accounts a ON a.id = s.account_id ";

// Adds to out without clearing it, so a list can be filled by two queries in turn. The position is
// left at 0 for the caller to set, and a NULL name becomes an empty string.
void appendRows(const std::vector<SqlRow>& rows, std::vector<BoardRow>& out) {
    for (const auto& r : rows) {
        out.push_back(BoardRow{r.text(0), r.isNull(1) ? std::string() : r.text(1), r.integer(2), 0});
    }
}

// Adds delta to the number of players holding exactly this score, creating the row if needed. A
// count that falls to 0 keeps its row, which adds nothing to the sums.
void adjustHistograms(SqlSession& s, std::int64_t version, std::int64_t score, std::int64_t delta) {
    s.execute("INSERT INTO score_counts(version, score, n) VALUES(?, ?, ?) "
              "ON CONFLICT(version, score) DO UPDATE SET n = score_counts.n + excluded.n",
              {version, score, delta});
}

// The same for a whole block; the caller passes the block number, not the score.
void adjustBlocks(SqlSession& s, std::int64_t version, std::int64_t block, std::int64_t delta) {
    s.execute("INSERT INTO score_blocks(version, block, n) VALUES(?, ?, ?) "
              "ON CONFLICT(version, block) DO UPDATE SET n = score_blocks.n + excluded.n",
              {version, block, delta});
}

// Number of rows ahead of (score, reachedAt, playerId) in the board order.
std::int64_t rowsAhead(SqlSession& s, std::int64_t version, std::int64_t score, std::int64_t reachedAt,
                       const std::string& playerId) {
    // Adds up three parts so that few rows are read. For score 2500 these are all blocks above 2
    // (scores from 3072), the scores 2501 to 3071 within block 2, and the players tied at 2500 who
    // come first. The result is also the player's zero-based position.
    const std::int64_t block = blockOf(score);
    const auto higherBlocks = s.query(
        "SELECT COALESCE(SUM(n), 0) FROM score_blocks WHERE version = ? AND block > ?", {version, block});
    const auto higherInBlock =
        s.query("SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE version = ? AND score > ? AND score < ?",
                {version, score, (block + 1) << kBlockBits});
    // The pair is compared from left to right: an earlier reached_at goes ahead, and at equal
    // times the smaller player_id does.
    const auto earlierTies = s.query("SELECT COUNT(*) FROM scores WHERE version = ? AND score = ? "
                                     "AND (reached_at, player_id) < (?, ?)",
                                     {version, score, reachedAt, playerId});
    return higherBlocks.front().integer(0) + higherInBlock.front().integer(0) +
           earlierTies.front().integer(0);
}

} // namespace

// Expects id, player_id, display_name and created_at as the first four columns, in that order.
// Further columns are ignored, which lets session() add the expiry as a fifth.
AccountRecord accountFrom(const SqlRow& row) {
    AccountRecord a;
    a.id = row.integer(0);
    a.playerId = row.text(1);
    a.displayName = row.isNull(2) ? std::string() : row.text(2);
    a.createdAtMs = row.integer(3);
    return a;
}

std::string newPlayerId() {
    // The cast to unsigned char below is needed because toupper is undefined for negative values
    // other than EOF.
    std::string id = toHex(randomBytes(8));
    for (char& c : id)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return id;
}

Store::Store(std::unique_ptr<Database> db) : db_(std::move(db)) {}

// Finds the account behind an identity, or creates both if allowed, and opens a session in the
// same transaction, so no account is left behind without its identity. The result is empty when
// the identity is unknown and create is false.
std::optional<LoginOutcome> Store::login(const std::string& provider, const std::string& subjectHash,
                                         bool create, const std::string& ticketHash,
                                         const std::string& titleId, std::int64_t nowMs,
                                         std::int64_t expiresAtMs) {
    std::optional<LoginOutcome> outcome;
    db_->write([&](SqlSession& s) {
        // A retried callback must not leave the outcome of an earlier run standing when it returns
        // early.
        outcome.reset();
        const auto found = s.query("SELECT a.id, a.player_id, a.display_name, a.created_at FROM identities i "
                                   "JOIN accounts a ON a.id = i.account_id "
                                   "WHERE i.provider = ? AND i.subject_hash = ?",
                                   {provider, subjectHash});
        LoginOutcome result;
        if (!found.empty()) {
            result.account = accountFrom(found.front());
        } else {
            if (!create) return;
            result.account.playerId = newPlayerId();
            result.account.createdAtMs = nowMs;
            // RETURNING gives the generated id, which the identity and session rows below refer
            // to.
            const auto inserted = s.query(
                "INSERT INTO accounts(player_id, display_name, created_at) VALUES(?, NULL, ?) RETURNING id",
                {result.account.playerId, nowMs});
            result.account.id = inserted.front().integer(0);
            s.execute(
                "INSERT INTO identities(provider, subject_hash, account_id, created_at) VALUES(?, ?, ?, ?)",
                {provider, subjectHash, result.account.id, nowMs});
            result.newlyCreated = true;
        }
        s.execute("INSERT INTO sessions(ticket_hash, account_id, expires_at, title_id) VALUES(?, ?, ?, ?)",
                  {ticketHash, result.account.id, expiresAtMs, titleId});
        outcome = std::move(result);
    });
    return outcome;
}

// Moves the daily board rows of `from` to `to`; where both have a row, the better one (higher, or as high
// and reached earlier) stays as `to`'s and the counters lose the other.
static void mergeBoardRows(SqlSession& s, std::int64_t from, const AccountRecord& to) {
    // On PostgreSQL the rows are locked so that a post on another instance cannot change a score
    // between reading it here and adjusting the counters. SQLite has no FOR UPDATE and needs none,
    // with one writer at a time.
    const std::string lock = s.dialect() == Dialect::Postgres ? " FOR UPDATE" : "";
    // Rows with a negative version are left with the old account. The fixed order by version lets
    // concurrent merges lock rows in the same sequence.
    const auto rows = s.query(
        "SELECT version, score, reached_at FROM scores WHERE account_id = ? AND version >= 0 ORDER BY version" + lock,
        {from});
    for (const auto& row : rows) {
        const std::int64_t version = row.integer(0);
        const std::int64_t theirs = row.integer(1);
        const std::int64_t theirTime = row.integer(2);
        const auto mine = s.query("SELECT score, reached_at FROM scores WHERE version = ? AND account_id = ?" + lock,
                                  {version, to.id});
        // Only the owner changes; the score stays on the board, so the counters are already right.
        if (mine.empty()) {
            s.execute("UPDATE scores SET account_id = ?, player_id = ? WHERE version = ? AND account_id = ?",
                      {to.id, to.playerId, version, from});
            continue;
        }
        const std::int64_t ours = mine.front().integer(0);
        const std::int64_t ourTime = mine.front().integer(1);
        s.execute("DELETE FROM scores WHERE version = ? AND account_id = ?", {version, from});
        // Two rows become one, so exactly one score leaves the counters. With 900 on the old
        // account and 700 on the new, the kept row is raised to 900 and 700 is dropped; with 700
        // against 900, the kept row stays and 700 is dropped again.
        std::int64_t dropped = theirs;
        // On equal scores the earlier time wins. The dropped value is then the same either way,
        // and its count falls from 2 to 1.
        if (theirs > ours || (theirs == ours && theirTime < ourTime)) {
            s.execute("UPDATE scores SET score = ?, reached_at = ? WHERE version = ? AND account_id = ?",
                      {theirs, theirTime, version, to.id});
            dropped = ours;
        }
        adjustHistograms(s, version, dropped, -1);
        adjustBlocks(s, version, blockOf(dropped), -1);
    }
}

// Exchanges a one-time code for a session on the code's account. If linkAccountId names a
// different account, its identities and board rows may move over too, all in the same transaction.
std::optional<Store::CodeLogin> Store::loginWithAuthCode(const std::string& codeHash, const std::string& ticketHash,
                                                         const std::string& titleId, std::int64_t nowMs,
                                                         std::int64_t expiresAtMs,
                                                         std::optional<std::int64_t> linkAccountId) {
    std::optional<CodeLogin> outcome;
    db_->write([&](SqlSession& s) {
        outcome.reset();
        // Deleting is what makes a code single-use: of two logins racing with one code, only one deletes it.
        const auto used =
            s.query("DELETE FROM auth_codes WHERE code_hash = ? RETURNING account_id, expires_at", {codeHash});
        // An expired code is refused but stays deleted, since returning from the callback still
        // commits. A code whose expiry equals nowMs counts as expired.
        if (used.empty() || used.front().integer(1) <= nowMs) return;
        const auto rows = s.query("SELECT id, player_id, display_name, created_at FROM accounts WHERE id = ?",
                                  {used.front().integer(0)});
        // The code is used up here as well, though no session is opened.
        if (rows.empty()) return;
        CodeLogin login{accountFrom(rows.front()), false};
        // Linking is skipped when both are the same account, or when the other one has a password
        // login of its own; the login itself still goes ahead.
        if (linkAccountId && *linkAccountId != login.account.id &&
            s.query("SELECT 1 FROM password_logins WHERE account_id = ?", {*linkAccountId}).empty()) {
            // From now on, a login through any of these identities reaches the code's account.
            s.execute("UPDATE identities SET account_id = ? WHERE account_id = ?", {login.account.id, *linkAccountId});
            mergeBoardRows(s, *linkAccountId, login.account);
            login.linked = true;
        }
        s.execute("INSERT INTO sessions(ticket_hash, account_id, expires_at, title_id) VALUES(?, ?, ?, ?)",
                  {ticketHash, login.account.id, expiresAtMs, titleId});
        outcome = std::move(login);
    });
    return outcome;
}

// Looks up a live session together with its account. A session stored without a title matches
// every title; otherwise the title must be the same.
std::optional<SessionRecord> Store::session(const std::string& ticketHash, const std::string& titleId,
                                            std::int64_t nowMs) {
    std::optional<SessionRecord> found;
    db_->read([&](SqlSession& s) {
        const auto rows =
            s.query("SELECT a.id, a.player_id, a.display_name, a.created_at, t.expires_at FROM sessions t "
                    "JOIN accounts a ON a.id = t.account_id "
                    "WHERE t.ticket_hash = ? AND t.expires_at > ? AND (t.title_id = ? OR t.title_id IS NULL)",
                    {ticketHash, nowMs, titleId});
        // Column 4 is the expiry, just past the four that accountFrom() reads.
        if (!rows.empty()) found = SessionRecord{accountFrom(rows.front()), rows.front().integer(4)};
    });
    return found;
}

std::optional<AccountRecord> Store::account(std::int64_t accountId) {
    std::optional<AccountRecord> account;
    db_->read([&](SqlSession& s) {
        const auto rows =
            s.query("SELECT id, player_id, display_name, created_at FROM accounts WHERE id = ?", {accountId});
        if (!rows.empty()) account = accountFrom(rows.front());
    });
    return account;
}

// An unknown account id matches no row, so nothing changes and no error is raised.
void Store::setDisplayName(std::int64_t accountId, const std::string& name) {
    db_->write([&](SqlSession& s) {
        s.execute("UPDATE accounts SET display_name = ? WHERE id = ?", {name, accountId});
    });
}

// Removes exactly what session() no longer accepts: that needs expires_at > nowMs, this deletes
// expires_at <= nowMs. Returns the number of rows deleted.
std::int64_t Store::purgeExpiredSessions(std::int64_t nowMs) {
    std::int64_t removed = 0;
    db_->write(
        [&](SqlSession& s) { removed = s.execute("DELETE FROM sessions WHERE expires_at <= ?", {nowMs}); });
    return removed;
}

// Records a score if it beats the player's best and keeps the counters in step. Steps in order:
// claim the run if one is given, insert or read the player's row, then compare, update and count.
// The outcome tells whether the score was taken and which best now stands.
PostOutcome Store::postScore(std::int64_t version, const AccountRecord& account, std::int64_t score,
                             std::int64_t nowMs, const RunRecord* run) {
    PostOutcome outcome;
    db_->write([&](SqlSession& s) {
        // Each attempt starts from a fresh outcome, whatever an earlier one had stored.
        outcome = PostOutcome{};
        if (run) {
            // The first player to post a run owns it; a racing insert on another instance waits for
            // this one's commit and then reads the owner.
            s.execute("INSERT INTO verified_runs(version, replay_hash, account_id) VALUES(?, ?, ?) "
                      "ON CONFLICT DO NOTHING",
                      {version, run->replayHash, account.id});
            const auto owner = s.query("SELECT account_id FROM verified_runs WHERE version = ? AND replay_hash = ?",
                                       {version, run->replayHash});
            // Throwing this type makes the database run the whole callback again.
            if (owner.empty()) throw SqlRetryableError("run row vanished during a post");
            // The run belongs to another account, so the score is not taken. The answer carries
            // the player's existing best, or 0 if there is none, and the last field marks this
            // case.
            if (owner.front().integer(0) != account.id) {
                const auto best =
                    s.query("SELECT score FROM scores WHERE version = ? AND account_id = ?", {version, account.id});
                outcome = PostOutcome{false, best.empty() ? 0 : best.front().integer(0), true};
                return;
            }
        }
        // Called only where a new best is stored, with that same score, because replayOf() returns
        // a replay only if its score equals the ranked one.
        auto keepReplay = [&] {
            if (!run) return;
            s.execute("INSERT INTO score_replays(version, account_id, score, replay) VALUES(?, ?, ?, ?) "
                      "ON CONFLICT(version, account_id) DO UPDATE SET score = excluded.score, "
                      "replay = excluded.replay",
                      {version, account.id, score, run->replayBase64});
        };
        std::vector<SqlRow> current;
        // With several instances, two first posts could both find no row, so PostgreSQL tries the
        // insert first and lets the conflict decide.
        if (s.dialect() == Dialect::Postgres) {
            const auto inserted =
                s.execute("INSERT INTO scores(version, account_id, player_id, score, reached_at) "
                          "VALUES(?, ?, ?, ?, ?) ON CONFLICT DO NOTHING",
                          {version, account.id, account.playerId, score, nowMs});
            // Zero rows inserted means the player already has one. After a successful insert,
            // current stays empty, which marks a first score below.
            if (inserted == 0) {
                // Another post of this player may be racing on a second instance: lock the row first.
                current = s.query("SELECT score FROM scores WHERE version = ? AND account_id = ? FOR UPDATE",
                                  {version, account.id});
                // The row that caused the conflict is gone by now, for instance moved by an
                // account merge, so the post starts over.
                if (current.empty()) throw SqlRetryableError("score row vanished during a post");
            }
        } else {
            // SQLite writes one at a time: look first, then insert or update.
            current = s.query("SELECT score FROM scores WHERE version = ? AND account_id = ?",
                              {version, account.id});
            if (current.empty()) {
                s.execute("INSERT INTO scores(version, account_id, player_id, score, reached_at) VALUES(?, "
                          "?, ?, ?, ?)",
                          {version, account.id, account.playerId, score, nowMs});
            }
        }
        // Both branches have inserted the row by this point, so the score is only added to the
        // counters; there is no old one to take out.
        if (current.empty()) {
            adjustHistograms(s, version, score, 1);
            adjustBlocks(s, version, blockOf(score), 1);
            keepReplay();
            outcome = PostOutcome{true, score};
            return;
        }
        const std::int64_t old = current.front().integer(0);
        // An equal score changes nothing either, so the player keeps the earlier reached_at and
        // the place it gives among ties.
        if (score <= old) {
            outcome = PostOutcome{false, old};
            return;
        }
        s.execute("UPDATE scores SET score = ?, reached_at = ? WHERE version = ? AND account_id = ?",
                  {score, nowMs, version, account.id});
        // Histogram rows are always touched lowest score first, then lowest block first, so that
        // concurrent posts on PostgreSQL lock them in one global order and cannot deadlock.
        adjustHistograms(s, version, old, -1);
        adjustHistograms(s, version, score, 1);
        // Within one block the -1 and +1 would cancel out. Going from 2500 to 2600 stays in block
        // 2 and skips this; going from 2500 to 3100 takes one from block 2 and adds one to block
        // 3.
        if (blockOf(old) != blockOf(score)) {
            adjustBlocks(s, version, blockOf(old), -1);
            adjustBlocks(s, version, blockOf(score), 1);
        }
        keepReplay();
        outcome = PostOutcome{true, score};
    });
    return outcome;
}

// Keeps the highest unranked score per player and version in a table of its own, so neither the
// board nor its counters see it. A lower or equal score also leaves the stored reason and time
// alone.
void Store::keepUnranked(std::int64_t version, std::int64_t accountId, std::int64_t score, const std::string& reason,
                         std::int64_t nowMs) {
    db_->write([&](SqlSession& s) {
        s.execute("INSERT INTO unranked_scores(version, account_id, score, reason, posted_at) VALUES(?, ?, ?, ?, ?) "
                  "ON CONFLICT(version, account_id) DO UPDATE SET score = excluded.score, reason = excluded.reason, "
                  "posted_at = excluded.posted_at WHERE excluded.score > unranked_scores.score",
                  {version, accountId, score, reason, nowMs});
    });
}

// Empty when nothing unranked is stored, which keeps that case apart from a stored score of 0.
std::optional<std::int64_t> Store::unrankedBest(std::int64_t version, std::int64_t accountId) {
    std::optional<std::int64_t> best;
    db_->read([&](SqlSession& s) {
        const auto rows =
            s.query("SELECT score FROM unranked_scores WHERE version = ? AND account_id = ?", {version, accountId});
        best = rows.empty() ? std::nullopt : std::optional<std::int64_t>(rows.front().integer(0));
    });
    return best;
}

// Empty if the player is unknown, has no score or has no replay for the current best. After 900
// with a run and then 1000 without one, the stored replay still says 900, the join finds no match
// and nothing is returned.
std::optional<StoredReplay> Store::replayOf(std::int64_t version, const std::string& playerId) {
    std::optional<StoredReplay> found;
    db_->read([&](SqlSession& s) {
        // Only the replay of the best that ranks: the row and its replay are written together.
        const auto rows = s.query("SELECT a.player_id, s.score, r.replay FROM accounts a "
                                  "JOIN scores s ON s.version = ? AND s.account_id = a.id "
                                  "JOIN score_replays r ON r.version = s.version AND r.account_id = s.account_id "
                                  "AND r.score = s.score WHERE a.player_id = ?",
                                  {version, playerId});
        found = rows.empty() ? std::nullopt
                             : std::optional<StoredReplay>(
                                   StoredReplay{rows.front().text(0), rows.front().integer(1), rows.front().text(2)});
    });
    return found;
}

// The first time stands: a later call that meets an existing row leaves handed_at as it was.
void Store::recordSeedHandout(std::int64_t version, std::int64_t accountId, std::int64_t nowMs) {
    db_->write([&](SqlSession& s) {
        s.execute("INSERT INTO seed_handouts(version, account_id, handed_at) VALUES(?, ?, ?) ON CONFLICT DO NOTHING",
                  {version, accountId, nowMs});
    });
}

std::optional<std::int64_t> Store::seedHandedAt(std::int64_t version, std::int64_t accountId) {
    std::optional<std::int64_t> at;
    db_->read([&](SqlSession& s) {
        const auto rows =
            s.query("SELECT handed_at FROM seed_handouts WHERE version = ? AND account_id = ?", {version, accountId});
        at = rows.empty() ? std::nullopt : std::optional<std::int64_t>(rows.front().integer(0));
    });
    return at;
}

// Returns the best rows, leader first, each with its zero-based position.
std::vector<BoardRow> Store::top(std::int64_t version, int count) {
    std::vector<BoardRow> rows;
    db_->read([&](SqlSession& s) {
        // Needed because appendRows() adds to the list: a second run would otherwise repeat the
        // rows of the first.
        rows.clear();
        appendRows(s.query(kRowColumns +
                               "WHERE s.version = ? ORDER BY s.score DESC, s.reached_at, s.player_id LIMIT ?",
                           {version, std::int64_t{count}}),
                   rows);
    });
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].position = static_cast<std::int64_t>(i);
    return rows;
}

// Returns up to count rows in board order with the player among them, or none if the player has no
// score in this version. The rank comes from the counters, and the neighbours' positions are
// worked out from it.
std::vector<BoardRow> Store::around(std::int64_t version, std::int64_t accountId, int count) {
    std::vector<BoardRow> result;
    db_->read([&](SqlSession& s) {
        result.clear();
        const auto mine =
            s.query("SELECT s.player_id, a.display_name, s.score, s.reached_at FROM scores s "
                    "JOIN accounts a ON a.id = s.account_id WHERE s.version = ? AND s.account_id = ?",
                    {version, accountId});
        if (mine.empty() || count < 1) return;
        const std::string playerId = mine.front().text(0);
        const std::int64_t score = mine.front().integer(2);
        const std::int64_t reachedAt = mine.front().integer(3);
        const std::int64_t position = rowsAhead(s, version, score, reachedAt, playerId);

        // Fetch as many neighbours on each side as could be shown, then centre the window on the
        // player, giving the unused side's share to the other at either end of the board.
        const std::int64_t others = count - 1;
        std::vector<BoardRow> above; // nearest first
        // Nearest first means walking the board order backwards: tied players who come before this
        // one, starting with the latest.
        appendRows(s.query(kRowColumns +
                               "WHERE s.version = ? AND s.score = ? AND (s.reached_at, s.player_id) < (?, ?) "
                               "ORDER BY s.reached_at DESC, s.player_id DESC LIMIT ?",
                           {version, score, reachedAt, playerId, others}),
                   above);
        // If the ties do not fill the list, it goes on with higher scores, lowest first, so it
        // still runs outward from the player without a gap.
        if (static_cast<std::int64_t>(above.size()) < others) {
            appendRows(s.query(kRowColumns +
                                   "WHERE s.version = ? AND s.score > ? "
                                   "ORDER BY s.score ASC, s.reached_at DESC, s.player_id DESC LIMIT ?",
                               {version, score, others - static_cast<std::int64_t>(above.size())}),
                       above);
        }
        std::vector<BoardRow> below; // nearest first
        // The mirror image below the player: later ties first, then lower scores in normal board
        // order.
        appendRows(s.query(kRowColumns +
                               "WHERE s.version = ? AND s.score = ? AND (s.reached_at, s.player_id) > (?, ?) "
                               "ORDER BY s.reached_at, s.player_id LIMIT ?",
                           {version, score, reachedAt, playerId, others}),
                   below);
        if (static_cast<std::int64_t>(below.size()) < others) {
            appendRows(s.query(kRowColumns + "WHERE s.version = ? AND s.score < ? "
                                             "ORDER BY s.score DESC, s.reached_at, s.player_id LIMIT ?",
                               {version, score, others - static_cast<std::int64_t>(below.size())}),
                       below);
        }
        // An odd number of neighbours puts the extra one below: count 10 leaves 9 others, 4 above
        // and 5 below.
        const std::int64_t wantAbove = others / 2;
        const std::int64_t wantBelow = others - wantAbove;
        const std::int64_t haveAbove = static_cast<std::int64_t>(above.size());
        const std::int64_t haveBelow = static_cast<std::int64_t>(below.size());
        // Near the bottom, with 9 above and 2 below, max(4, 9 - 2) takes 7 above and then 2 below.
        // Near the top, with 1 above and 9 below, it takes 1 above and then 8 below. Both give 10
        // rows with the player.
        const std::int64_t takeAbove =
            std::min(haveAbove, std::max(wantAbove, others - std::min(haveBelow, wantBelow)));
        const std::int64_t takeBelow = std::min(haveBelow, others - takeAbove);

        // The list is nearest first but the result is best first, so it is read backwards. With
        // the player at position 20 and 4 rows taken, i runs from 3 to 0 and gives positions 16 to
        // 19.
        for (std::int64_t i = takeAbove - 1; i >= 0; --i) {
            above[static_cast<std::size_t>(i)].position = position - 1 - i;
            result.push_back(above[static_cast<std::size_t>(i)]);
        }
        std::vector<BoardRow> own;
        // The player's own query starts with the same three columns as kRowColumns, so
        // appendRows() can read it; the fourth, reached_at, is ignored.
        appendRows(mine, own);
        own.front().position = position;
        result.push_back(own.front());
        for (std::int64_t i = 0; i < takeBelow; ++i) {
            below[static_cast<std::size_t>(i)].position = position + 1 + i;
            result.push_back(below[static_cast<std::size_t>(i)]);
        }
    });
    return result;
}

// Checks that a reader can be had and a query runs; a failure reaches the caller as an exception.
void Store::ping() {
    db_->read([](SqlSession& s) { s.query("SELECT 1"); });
}

// Goes through the normal write path, so returning means that a commit succeeded. The fixed id 1
// keeps overwriting one row, so repeated probes do not make the table grow.
void Store::probeWrite(std::int64_t nowMs) {
    db_->write([&](SqlSession& s) {
        s.execute("INSERT INTO health_probe(id, checked_at) VALUES(1, ?) "
                  "ON CONFLICT(id) DO UPDATE SET checked_at = excluded.checked_at",
                  {nowMs});
    });
}

} // namespace hoplark::server
