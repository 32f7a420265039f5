// PostgreSQL back end: a pool of connections, one transaction per unit of work, prepared statements
// per connection. Several server instances share one database, so conflicts between them (two logins of
// one new device, deadlocks, serialization failures) are expected and answered by running the unit again.
#include "server/Database.h"

#include <condition_variable>
#include <mutex>
#include <unordered_map>

#include <pqxx/pqxx>

namespace hoplark::server {
namespace {

// libpq spreads a connection failure over several indented lines; the log keeps one line per entry.
std::string oneLine(const std::string& message) {
    std::string line;
    // A run of breaks and tabs becomes one space, added only once more text follows.
    // "failed\n\tdetail\n" gives "failed detail", with no space at either end.
    bool pendingSpace = false;
    for (const char c : message) {
        if (c == '\n' || c == '\r' || c == '\t') {
            pendingSpace = !line.empty();
            continue;
        }
        if (pendingSpace && c != ' ') line += ' ';
        pendingSpace = false;
        line += c;
    }
    return line;
}

// Limit for units that lost a conflict. Lost connections and unknown commit outcomes use a lower
// limit in run().
constexpr int kMaxAttempts = 6;

// Our statements are written with '?' placeholders; PostgreSQL numbers them.
std::string numberPlaceholders(const std::string& sql) {
    // "a = ? AND b = ?" becomes "a = $1 AND b = $2", in the order of the parameter vector. Each
    // question mark is replaced, even inside a quoted literal, so statements may use it only as a
    // placeholder.
    std::string out;
    out.reserve(sql.size() + 16);
    int n = 0;
    for (const char c : sql) {
        if (c == '?') {
            out += '$';
            out += std::to_string(++n);
        } else {
            out += c;
        }
    }
    return out;
}

// Ties a connection to the names of the statements prepared on it. PostgreSQL keeps prepared
// statements per connection, so the map must live and die with that connection.
class PgConnection {
  public:
    explicit PgConnection(const std::string& url) : connection(url) {}

    // Prepares a statement on first use and returns its name afterwards. The map size gives the
    // names s0, s1 and so on, which stay unique because entries are never removed. The entry is
    // added after prepare() succeeds, so a failed statement is not remembered as ready.
    const std::string& statementName(const std::string& sql) {
        auto found = prepared_.find(sql);
        if (found != prepared_.end()) return found->second;
        std::string name = std::to_string(prepared_.size());
        name.insert(name.begin(), 's');
        connection.prepare(name, numberPlaceholders(sql));
        return prepared_.emplace(sql, std::move(name)).first->second;
    }

    pqxx::connection connection;

  private:
    std::unordered_map<std::string, std::string> prepared_;
};

// The view of one open transaction that a unit of work gets. It owns neither the connection nor
// the transaction, so a unit must not keep it; committing is left to read() and write().
class PgSession final : public SqlSession {
  public:
    PgSession(PgConnection& connection, pqxx::transaction_base& txn) : connection_(connection), txn_(txn) {}

    Dialect dialect() const override { return Dialect::Postgres; }

    // Copies the whole result out of libpqxx, so the rows remain usable after the transaction
    // ends. NULL becomes monostate and other values, numbers included, arrive as text.
    std::vector<SqlRow> query(const std::string& sql, const std::vector<SqlValue>& params) override {
        const pqxx::result result = run(sql, params);
        std::vector<SqlRow> rows;
        rows.reserve(result.size());
        for (const auto& r : result) {
            SqlRow row;
            row.values.reserve(r.size());
            for (const auto& field : r) {
                if (field.is_null()) {
                    row.values.emplace_back(std::monostate{});
                } else {
                    row.values.emplace_back(std::string(field.c_str(), field.size()));
                }
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    // The number of rows changed is what callers use to see whether an ON CONFLICT insert or a
    // versioned update took effect.
    std::int64_t execute(const std::string& sql, const std::vector<SqlValue>& params) override {
        return static_cast<std::int64_t>(run(sql, params).affected_rows());
    }

    void executeScript(const std::string& sql) override { txn_.exec(sql); }

  private:
    // Sends integers as decimal text too; the server converts each parameter to the type the
    // statement expects.
    pqxx::result run(const std::string& sql, const std::vector<SqlValue>& params) {
        std::vector<std::string> text;
        text.reserve(params.size());
        for (const auto& p : params) {
            if (const auto* n = std::get_if<std::int64_t>(&p)) {
                text.push_back(std::to_string(*n));
            } else if (const auto* s = std::get_if<std::string>(&p)) {
                text.push_back(*s);
            } else {
                // A logic_error falls to the catch-all in run(), so the unit is not repeated for
                // it.
                throw std::logic_error("NULL parameters are not used with PostgreSQL");
            }
        }
        return txn_.exec_prepared(connection_.statementName(sql), pqxx::prepare::make_dynamic_params(text));
    }

    PgConnection& connection_;
    pqxx::transaction_base& txn_;
};

// Lends each unit a connection for its whole duration. Threads share the pool under mutex_, which
// is held only for the bookkeeping, not while a unit runs or a connection is being opened.
class PostgresDatabase final : public Database {
  public:
    // A configured limit below 1 is raised to 1, since acquire() would otherwise wait forever. The
    // connection opened for the start-up test stays in the pool.
    PostgresDatabase(std::string url, const DatabaseOptions& options)
        : url_(std::move(url)), maxConnections_(std::max(1, options.maxConnections)) {
        // Fail at start-up, not at the first request, when the database is unreachable.
        release(acquire());
    }

    Dialect dialect() const override { return Dialect::Postgres; }
    // The URL can contain a password, so only its redacted form is given out.
    std::string describe() const override { return redactDatabaseUrl(url_); }

    void read(const std::function<void(SqlSession&)>& work) override {
        run([&](PgConnection& c) {
            // Repeatable read gives all queries of the unit one snapshot, and the server refuses
            // writes in it.
            pqxx::transaction<pqxx::repeatable_read, pqxx::read_only> txn(c.connection);
            PgSession session(c, txn);
            work(session);
            txn.commit();
        });
    }

    void write(const std::function<void(SqlSession&)>& work) override {
        run([&](PgConnection& c) {
            pqxx::work txn(c.connection);
            PgSession session(c, txn);
            // If the unit throws, commit() is skipped and the transaction's destructor rolls back.
            // This happens before run() puts the connection back in the pool.
            work(session);
            txn.commit();
        });
    }

  private:
    // Runs the unit until it commits or its attempts are used up. Conflicts get up to six
    // attempts; a lost connection or unknown commit outcome ends the loop from the second attempt
    // on. Both share one counter, so a conflict followed by a lost connection already gives up.
    template <typename Unit> void run(const Unit& unit) {
        for (int attempt = 1;; ++attempt) {
            std::unique_ptr<PgConnection> connection;
            try {
                connection = acquire();
                unit(*connection);
                release(std::move(connection));
                return;
            } catch (const pqxx::broken_connection& e) {
                // The connection is gone: drop it. The unit may be repeated, since every write we make
                // is safe to apply twice (best-score posts, fresh sessions).
                discard();
                if (attempt >= 2)
                    throw SqlUnavailableError(std::string("database connection lost: ") + e.what());
            } catch (const pqxx::in_doubt_error& e) {
                // The commit may or may not have taken effect, so a repeat can apply the unit a
                // second time.
                discard();
                if (attempt >= 2)
                    throw SqlUnavailableError(std::string("commit outcome unknown: ") + e.what());
            } catch (const pqxx::transaction_rollback& e) {
                // Deadlocks and serialization failures end the transaction but not the connection,
                // which goes back to the pool with its prepared statements.
                release(std::move(connection));
                if (attempt >= kMaxAttempts) throw SqlRetryableError(e.what());
            } catch (const pqxx::unique_violation& e) {
                // Another transaction inserted the same key first; on the next attempt the unit
                // can see that row.
                release(std::move(connection));
                if (attempt >= kMaxAttempts) throw SqlRetryableError(e.what());
            } catch (const SqlRetryableError&) {
                // Thrown by units themselves, as createPasswordAccount() does, to ask for a
                // rollback and a fresh start.
                release(std::move(connection));
                if (attempt >= kMaxAttempts) throw;
            } catch (...) {
                // There is no connection here when acquire() failed, and it has already given its
                // slot back.
                if (connection) release(std::move(connection));
                throw;
            }
        }
    }

    // Prefers an idle connection, opens a new one while under the limit, and otherwise blocks
    // until release() or discard() signals.
    std::unique_ptr<PgConnection> acquire() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !idle_.empty() || open_ < maxConnections_; });
        if (!idle_.empty()) {
            auto connection = std::move(idle_.back());
            idle_.pop_back();
            return connection;
        }
        // The slot is claimed before unlocking, so other threads cannot exceed the limit while
        // this one connects.
        ++open_;
        lock.unlock();
        try {
            return std::make_unique<PgConnection>(url_);
        } catch (const std::exception& e) {
            // Returns the claimed slot; without this, each failed connect would shrink the pool
            // for good.
            discard();
            throw SqlUnavailableError("cannot connect to PostgreSQL: " + oneLine(e.what()));
        }
    }

    void release(std::unique_ptr<PgConnection> connection) {
        if (!connection) return;
        {
            std::lock_guard lock(mutex_);
            idle_.push_back(std::move(connection));
        }
        // One returned connection can serve one waiter, so waking a single thread is enough.
        ready_.notify_one();
    }

    // Forgets a connection that was handed out and is not coming back.
    void discard() {
        {
            std::lock_guard lock(mutex_);
            // Lowering the count lets a waiting thread open a replacement.
            --open_;
        }
        ready_.notify_one();
    }

    std::string url_;
    int maxConnections_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<std::unique_ptr<PgConnection>> idle_;
    // Counts idle, lent and currently opening connections together, and stays between 0 and
    // maxConnections_.
    int open_ = 0;
};

} // namespace

// Connects before returning, so an unreachable server shows up here as SqlUnavailableError.
std::unique_ptr<Database> openPostgresDatabase(const std::string& url, const DatabaseOptions& options) {
    return std::make_unique<PostgresDatabase>(url, options);
}

} // namespace hoplark::server
