#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace hoplark::server {

// A bound parameter or a column value. Statements never contain outside text: every value travels here.
using SqlValue = std::variant<std::monostate, std::int64_t, std::string>;

struct SqlRow {
    std::vector<SqlValue> values;

    bool isNull(std::size_t column) const {
        return std::holds_alternative<std::monostate>(values.at(column));
    }
    // Integer columns; PostgreSQL hands sums back as numeric text, which is parsed here.
    std::int64_t integer(std::size_t column) const;
    std::string text(std::size_t column) const;
};

enum class Dialect { Sqlite, Postgres };

// One transaction's view of the database. Statements use '?' placeholders in both dialects.
class SqlSession {
  public:
    virtual ~SqlSession() = default;
    virtual Dialect dialect() const = 0;
    virtual std::vector<SqlRow> query(const std::string& sql, const std::vector<SqlValue>& params = {}) = 0;
    // Returns the number of rows changed.
    virtual std::int64_t execute(const std::string& sql, const std::vector<SqlValue>& params = {}) = 0;
    // Several statements without parameters (schema migrations).
    virtual void executeScript(const std::string& sql) = 0;
};

// A conflict that running the transaction again resolves: a racing insert on another instance, a
// deadlock, a serialization failure, a busy database.
struct SqlRetryableError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The database cannot be reached or refused the work for reasons outside the request.
struct SqlUnavailableError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct DatabaseOptions {
    // SQLite, write-ahead log either way; a post is acknowledged only after its commit. "normal": the log
    // is flushed to disk at each checkpoint (every quarter second), so a crash or kill of the server loses
    // nothing acknowledged and a power loss about the last checkpoint interval. "full": flushed at every
    // commit, so a power loss loses nothing acknowledged either, at roughly half the post throughput.
    std::string sqliteSynchronous = "normal";
    // SQLite: when the write-ahead log grows past this many bytes, a checkpoint waits for the readers,
    // copies it back and truncates it, so that sustained writes cannot grow it without bound.
    std::int64_t sqliteWalLimitBytes = 64ll * 1024 * 1024;
    // Upper bound of open connections per instance (readers for SQLite, all work for PostgreSQL).
    int maxConnections = 16;
};

class Database {
  public:
    virtual ~Database() = default;
    virtual Dialect dialect() const = 0;
    // Runs `work` in a read-only transaction that sees one consistent snapshot.
    virtual void read(const std::function<void(SqlSession&)>& work) = 0;
    // Runs `work` in a read-write transaction and returns once the commit is durable. `work` may run more
    // than once when a retryable conflict aborts it, so it must reset what it reports at its start.
    virtual void write(const std::function<void(SqlSession&)>& work) = 0;
    // A human-readable description without credentials, for logs.
    virtual std::string describe() const = 0;
};

// "sqlite:PATH" or "postgresql://..." / "postgres://...". Throws std::invalid_argument for other forms.
std::unique_ptr<Database> openDatabase(const std::string& url, const DatabaseOptions& options);

std::unique_ptr<Database> openSqliteDatabase(const std::string& path, const DatabaseOptions& options);
std::unique_ptr<Database> openPostgresDatabase(const std::string& url, const DatabaseOptions& options);

// Removes the password from a connection URL so that it can be logged.
std::string redactDatabaseUrl(const std::string& url);

} // namespace hoplark::server
