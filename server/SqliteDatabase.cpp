// SQLite back end.
//
// Readers take a pooled connection and a deferred transaction; in WAL mode they see one snapshot and
// never wait for the writer. All writes go to one writer thread that commits them in groups: it takes
// every queued write, runs each inside its own savepoint (a failing write rolls back alone), commits once
// and only then wakes the waiting requests. One fsync then covers many score posts, so "acknowledged
// means durable" (synchronous=FULL) costs little throughput. Checkpoints (copying the log back into the
// database file) run on a thread of their own, so a commit never waits for one.
#include "server/Database.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

#include <sqlite3.h>

namespace hoplark::server {
namespace {

// Longest wait of any connection on a lock held by another; after that SQLite returns SQLITE_BUSY,
// which fail() makes retryable.
constexpr int kBusyTimeoutMs = 5000;
// Bounds how many jobs share one commit, and so how long the first waits for the last. With 1300
// jobs queued and no more arriving, the writer commits 512, 512 and 276.
constexpr std::size_t kMaxBatch = 512;
// Includes the first try: the work runs at most five times before the last error reaches the
// caller.
constexpr int kMaxAttempts = 5;
constexpr std::int64_t kIdleWalBytes = 1 << 20;

// The exception type steers the caller: read() and write() run the work again on
// SqlRetryableError. With a null db the text comes from the code alone.
[[noreturn]] void fail(sqlite3* db, int code, const std::string& what) {
    const std::string message = what + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
    // Connections report extended codes, which carry the primary code in the low byte.
    // SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, SQLITE_BUSY, so it is retried like a plain
    // one.
    const int primary = code & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) throw SqlRetryableError(message);
    if (primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN ||
        primary == SQLITE_READONLY || primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) {
        throw SqlUnavailableError(message);
    }
    throw std::runtime_error(message);
}

// One process per database file: an exclusive flock on the file, shared by every instance in this
// process (tests run several). The descriptor stays open until the last instance is gone, since closing
// any descriptor of the file would drop SQLite's own locks in this process.
class ProcessFileLock {
  public:
    explicit ProcessFileLock(const std::string& path) {
        std::error_code error;
        // Different spellings of one path must give one key. Otherwise a second instance would
        // open its own descriptor, and flock treats separate opens as rivals even within one
        // process. The weak form also accepts a file that does not exist yet.
        key_ = std::filesystem::weakly_canonical(path, error).string();
        if (error) key_ = path;
        // Held across open and flock, so two instances starting together cannot both find the
        // entry without users.
        std::lock_guard lock(mutex());
        auto& held = locks()[key_];
        if (held.users == 0) {
            const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0) {
                locks().erase(key_);
                throw SqlUnavailableError("cannot open the SQLite database " + path + ": " + std::strerror(errno));
            }
            // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK instead of hanging
            // the start.
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                // Saved first, because close() may overwrite errno.
                const int why = errno;
                ::close(fd);
                locks().erase(key_);
                if (why == EWOULDBLOCK) {
                    throw SqlUnavailableError("the SQLite database " + path +
                                              " is in use by another process; only one server process may use a "
                                              "SQLite file (several instances need PostgreSQL)");
                }
                throw SqlUnavailableError("cannot lock the SQLite database " + path + ": " + std::strerror(why));
            }
            held.fd = fd;
        }
        ++held.users;
    }
    ~ProcessFileLock() {
        std::lock_guard lock(mutex());
        auto found = locks().find(key_);
        if (found == locks().end()) return;
        // Only the last user closes the descriptor, and that close releases the flock.
        if (--found->second.users == 0) {
            ::close(found->second.fd);
            locks().erase(found);
        }
    }
    ProcessFileLock(const ProcessFileLock&) = delete;
    ProcessFileLock& operator=(const ProcessFileLock&) = delete;

  private:
    struct Held {
        int fd = -1;
        int users = 0;
    };
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::map<std::string, Held>& locks() {
        static std::map<std::string, Held> held;
        return held;
    }
    std::string key_;
};

// One SQLite handle with its cache of prepared statements. It is opened with NOMUTEX, so two
// threads must not use it at once: a pooled reader belongs to one read() at a time, and the writer
// and checkpoint connections each to their own thread while those run.
class SqliteConnection final : public SqlSession {
  public:
    SqliteConnection(const std::string& path, const std::string& synchronous) {
        const int rc = sqlite3_open_v2(
            path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        // SQLite can hand back a handle even when opening fails. Its message must be read before
        // the close, and the handle still has to be closed.
        if (rc != SQLITE_OK) {
            const std::string message = "cannot open the SQLite database " + path + ": " +
                                        (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
            sqlite3_close(db_);
            db_ = nullptr;
            throw SqlUnavailableError(message);
        }
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        sqlite3_extended_result_codes(db_, 1);
        // Reads go through a memory map shared with the page cache instead of a private copy per connection.
        executeScript("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; PRAGMA mmap_size=1073741824; "
                      "PRAGMA synchronous=" +
                      synchronous + ";");
        // When SQLite cannot switch to WAL it may keep the old mode without an error, so the mode
        // is read back. An in-memory database, for one, answers "memory" and is refused.
        const auto mode = query("PRAGMA journal_mode", {});
        if (mode.empty() || mode.front().text(0) != "wal") {
            throw SqlUnavailableError("the SQLite database " + path + " cannot use write-ahead logging");
        }
    }
    ~SqliteConnection() override {
        // sqlite3_close refuses to close a handle that still has unfinalized statements, so these
        // go first.
        for (auto& [sql, statement] : statements_)
            sqlite3_finalize(statement);
        sqlite3_close(db_);
    }
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    Dialect dialect() const override { return Dialect::Sqlite; }

    // Steps to the end and copies every row out, so the result does not depend on the cached
    // statement, which the next call with the same SQL reuses.
    std::vector<SqlRow> query(const std::string& sql, const std::vector<SqlValue>& params) override {
        sqlite3_stmt* statement = prepare(sql, params);
        std::vector<SqlRow> rows;
        while (true) {
            const int rc = sqlite3_step(statement);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) {
                // The statement stays in the cache after an error. Without a reset, binding to it
                // next time would fail with SQLITE_MISUSE.
                sqlite3_reset(statement);
                fail(db_, rc, "query failed");
            }
            SqlRow row;
            const int columns = sqlite3_column_count(statement);
            row.values.reserve(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(statement, c)) {
                case SQLITE_NULL:
                    row.values.emplace_back(std::monostate{});
                    break;
                case SQLITE_INTEGER:
                case SQLITE_FLOAT:
                    // SqlValue has no floating-point case here: a REAL loses its fraction, so 2.9
                    // is returned as 2.
                    row.values.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(statement, c)));
                    break;
                default:
                    row.values.emplace_back(
                        std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, c)),
                                    static_cast<std::size_t>(sqlite3_column_bytes(statement, c))));
                }
            }
            rows.push_back(std::move(row));
        }
        sqlite3_reset(statement);
        return rows;
    }

    // Discards any rows the statement yields. The result is the row count of the connection's
    // latest INSERT, UPDATE or DELETE, so it means nothing after BEGIN, SAVEPOINT or COMMIT.
    std::int64_t execute(const std::string& sql, const std::vector<SqlValue>& params) override {
        sqlite3_stmt* statement = prepare(sql, params);
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        }
        sqlite3_reset(statement);
        if (rc != SQLITE_DONE) fail(db_, rc, "statement failed");
        return sqlite3_changes64(db_);
    }

    // Runs several statements from one string, without parameters or caching. It stops at the
    // first failure, and outside a transaction the statements before it keep their effect.
    void executeScript(const std::string& sql) override {
        char* error = nullptr;
        const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
        if (rc != SQLITE_OK) {
            // Copied before sqlite3_free releases the buffer it comes from.
            const std::string message = error ? error : sqlite3_errstr(rc);
            sqlite3_free(error);
            fail(nullptr, rc, "script failed: " + message);
        }
    }

    // SQLite leaves autocommit mode at BEGIN and returns to it when the transaction ends, also
    // when it rolls back by itself after an error.
    bool inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

  private:
    // Finds or compiles the statement, then binds the parameters. The key is the exact SQL text
    // and entries live as long as the connection, so values belong in params: pasted into the
    // text, each new value would add a statement.
    sqlite3_stmt* prepare(const std::string& sql, const std::vector<SqlValue>& params) {
        auto found = statements_.find(sql);
        sqlite3_stmt* statement = nullptr;
        if (found == statements_.end()) {
            const int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()),
                                              SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
            if (rc != SQLITE_OK) fail(db_, rc, "cannot prepare a statement");
            statements_.emplace(sql, statement);
        } else {
            statement = found->second;
        }
        // A reset keeps the old bindings. Clearing them makes a parameter the caller leaves out
        // NULL instead of the previous call's value.
        sqlite3_clear_bindings(statement);
        for (std::size_t i = 0; i < params.size(); ++i) {
            // SQL parameters are numbered from 1, the vector from 0.
            const int index = static_cast<int>(i + 1);
            int rc = SQLITE_OK;
            if (const auto* n = std::get_if<std::int64_t>(&params[i])) {
                rc = sqlite3_bind_int64(statement, index, *n);
            } else if (const auto* s = std::get_if<std::string>(&params[i])) {
                // SQLITE_TRANSIENT has SQLite copy the text, so the binding does not depend on the
                // caller's string staying alive.
                rc = sqlite3_bind_text64(statement, index, s->data(), s->size(), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
            } else {
                rc = sqlite3_bind_null(statement, index);
            }
            if (rc != SQLITE_OK) fail(db_, rc, "cannot bind a parameter");
        }
        return statement;
    }

    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

class SqliteDatabase final : public Database {
  public:
    // A maxConnections below 1 counts as 1; with no reader allowed, acquireReader() would wait
    // forever.
    SqliteDatabase(std::string path, const DatabaseOptions& options)
        : path_(std::move(path)), synchronous_(options.sqliteSynchronous),
          maxReaders_(std::max(1, options.maxConnections)), walLimit_(options.sqliteWalLimitBytes) {
        if (synchronous_ != "full" && synchronous_ != "normal" && synchronous_ != "extra") {
            throw std::invalid_argument("SQLite synchronous mode must be full, normal or extra");
        }
        const auto parent = std::filesystem::path(path_).parent_path();
        std::error_code error;
        // A bare file name has an empty parent and needs no directory.
        if (!parent.empty() && !std::filesystem::is_directory(parent) &&
            !std::filesystem::create_directories(parent, error)) {
            throw SqlUnavailableError("cannot create the directory of the SQLite database " + path_ + ": " +
                                      error.message());
        }
        // Taken before the first connection opens, so a second process is turned away before it
        // runs any SQL on the file.
        fileLock_ = std::make_unique<ProcessFileLock>(path_);
        writerConnection_ = std::make_unique<SqliteConnection>(path_, synchronous_);
        // After a checkpoint has reset the log, the file is cut back to the limit.
        const std::string sizeLimit = "PRAGMA journal_size_limit=" + std::to_string(walLimit_);
        // With automatic checkpoints on, the commit that pushed the log past SQLite's threshold
        // would do the copying itself, on the writer thread.
        writerConnection_->executeScript("PRAGMA wal_autocheckpoint=0; " + sizeLimit);
        checkpointConnection_ = std::make_unique<SqliteConnection>(path_, synchronous_);
        checkpointConnection_->executeScript(sizeLimit);
        // The threads start last, because both loops use the connections opened above.
        writer_ = std::thread([this] { writerLoop(); });
        checkpointer_ = std::thread([this] { checkpointLoop(); });
    }

    ~SqliteDatabase() override {
        {
            // Setting the flag under the mutex keeps a thread from testing it, missing the
            // notification and then going to sleep.
            std::lock_guard lock(writeMutex_);
            stopping_ = true;
        }
        writeReady_.notify_all();
        checkpointDue_.notify_all();
        // The writer empties the queue before it ends, so every write() already queued still gets
        // its answer.
        writer_.join();
        checkpointer_.join();
        try {
            // With both threads joined, the writer's connection is free for use here. If this
            // fails, the commits are still in the log, which SQLite reads at the next open.
            writerConnection_->executeScript("PRAGMA wal_checkpoint(TRUNCATE)");
        } catch (...) {
        }
    }

    Dialect dialect() const override { return Dialect::Sqlite; }
    std::string describe() const override { return "sqlite:" + path_; }

    // The work may run several times, each time in a new transaction and perhaps on another
    // connection, so it must overwrite its results rather than add to them. It should not call
    // read() itself: with every reader lent out, it would wait for the one it holds.
    void read(const std::function<void(SqlSession&)>& work) override {
        for (int attempt = 1;; ++attempt) {
            auto connection = acquireReader();
            try {
                connection->execute("BEGIN", {});
                work(*connection);
                connection->execute("COMMIT", {});
                releaseReader(std::move(connection));
                return;
            } catch (const SqlRetryableError&) {
                rollbackQuietly(*connection);
                releaseReader(std::move(connection));
                if (attempt >= kMaxAttempts) throw;
            } catch (...) {
                rollbackQuietly(*connection);
                releaseReader(std::move(connection));
                throw;
            }
        }
    }

    // Blocks until the writer thread has run the work and committed. The work must not call
    // write(): the writer would wait for a job that only it can run.
    void write(const std::function<void(SqlSession&)>& work) override {
        for (int attempt = 1;; ++attempt) {
            // A promise can be fulfilled once, so each attempt needs a new job. The pointer to the
            // work stays valid because this call does not return before the job is answered.
            Job job{&work, {}};
            auto done = job.done.get_future();
            {
                std::lock_guard lock(writeMutex_);
                // Tested under the same mutex that guards the queue, so no job can slip in after
                // the writer has seen it empty and stopped.
                if (stopping_) throw SqlUnavailableError("the database is closing");
                queue_.push_back(std::move(job));
            }
            writeReady_.notify_one();
            try {
                done.get();
                return;
            } catch (const SqlRetryableError&) {
                if (attempt >= kMaxAttempts) throw;
            }
        }
    }

  private:
    struct Job {
        const std::function<void(SqlSession&)>* work;
        std::promise<void> done;
    };

    // Hands out an idle reader, or opens one while fewer than maxReaders_ exist, or waits for a
    // return.
    std::unique_ptr<SqliteConnection> acquireReader() {
        std::unique_lock lock(poolMutex_);
        poolReady_.wait(lock, [&] { return !idle_.empty() || openReaders_ < maxReaders_; });
        if (!idle_.empty()) {
            auto connection = std::move(idle_.back());
            idle_.pop_back();
            return connection;
        }
        // Claims the slot before unlocking, so threads opening readers in parallel cannot exceed
        // the limit, while the slow open does not hold up other threads.
        ++openReaders_;
        lock.unlock();
        try {
            auto connection = std::make_unique<SqliteConnection>(path_, synchronous_);
            // Makes SQLite reject writes on this connection, which would otherwise bypass the
            // writer thread.
            connection->executeScript("PRAGMA query_only=1");
            return connection;
        } catch (...) {
            std::lock_guard relock(poolMutex_);
            // Gives the slot back and wakes a waiter, who may now try to open a connection.
            --openReaders_;
            poolReady_.notify_one();
            throw;
        }
    }

    void releaseReader(std::unique_ptr<SqliteConnection> connection) {
        {
            std::lock_guard lock(poolMutex_);
            idle_.push_back(std::move(connection));
        }
        poolReady_.notify_one();
    }

    static void rollbackQuietly(SqliteConnection& connection) {
        // There is nothing to undo if BEGIN failed or SQLite has already rolled back, and ROLLBACK
        // would then be an error.
        if (!connection.inTransaction()) return;
        try {
            connection.executeScript("ROLLBACK");
        } catch (...) {
        }
    }

    void writerLoop() {
        while (true) {
            std::vector<Job> batch;
            {
                std::unique_lock lock(writeMutex_);
                writeReady_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
                // The wait ends with an empty queue only when stopping, so queued jobs are
                // finished first.
                if (queue_.empty()) return;
                while (!queue_.empty() && batch.size() < kMaxBatch) {
                    batch.push_back(std::move(queue_.front()));
                    queue_.pop_front();
                }
            }
            // Runs without the mutex, so new jobs can queue up meanwhile and form the next batch.
            runBatch(batch);
            batches_.fetch_add(1);
            // A log past its limit is checkpointed now rather than at the next round.
            std::error_code error;
            const auto walBytes = std::filesystem::file_size(path_ + "-wal", error);
            if (!error && static_cast<std::int64_t>(walBytes) > walLimit_) checkpointDue_.notify_one();
        }
    }

    void checkpointLoop() {
        std::unique_lock lock(writeMutex_);
        std::uint64_t round = 0;
        std::uint64_t batchesBefore = 0;
        while (!stopping_) {
            // A notification sent while a checkpoint is running finds nobody waiting and is lost;
            // the 250 ms timeout makes up for it. An early wake merely starts a round sooner.
            checkpointDue_.wait_for(lock, std::chrono::milliseconds(250));
            if (stopping_) break;
            // The mutex also guards the write queue, so holding it during a checkpoint would stall
            // every write().
            lock.unlock();
            try {
                // PASSIVE copies what no reader still needs and never blocks the writer or the readers.
                checkpointConnection_->executeScript("PRAGMA wal_checkpoint(PASSIVE)");
                // Readers that never all finish at once, and a writer that never pauses, keep the log from
                // starting over, so past its limit a checkpoint waits for them (holding the writer back).
                // Once writes have (nearly) stopped for a second, the log is given back as well.
                std::error_code error;
                const auto walBytes = static_cast<std::int64_t>(std::filesystem::file_size(path_ + "-wal", error));
                bool quiet = false;
                if (++round % 4 == 0) {
                    // Compares with the count four rounds ago: if that was 40, then 42 is still
                    // quiet and 43 is not.
                    quiet = batches_.load() - batchesBefore <= 2;
                    batchesBefore = batches_.load();
                }
                // RESTART under load: the log then starts over in place (journal_size_limit cuts the
                // file back to the limit), which is cheaper for the writer than growing a new file.
                if (!error && quiet && walBytes > std::min(kIdleWalBytes, walLimit_)) {
                    checkpointConnection_->executeScript("PRAGMA wal_checkpoint(TRUNCATE)");
                } else if (!error && walBytes > walLimit_) {
                    checkpointConnection_->executeScript("PRAGMA wal_checkpoint(RESTART)");
                }
            } catch (...) {
                // A busy or failing checkpoint is retried on the next round; commits are unaffected.
            }
            lock.lock();
        }
    }

    void runBatch(std::vector<Job>& batch) {
        SqliteConnection& db = *writerConnection_;
        std::vector<std::exception_ptr> outcomes(batch.size());
        try {
            // Takes the write lock up front, so no job can fail halfway through the batch for want
            // of it.
            db.execute("BEGIN IMMEDIATE", {});
        } catch (...) {
            for (auto& job : batch)
                job.done.set_exception(std::current_exception());
            return;
        }
        for (std::size_t i = 0; i < batch.size(); ++i) {
            try {
                db.execute("SAVEPOINT job", {});
                (*batch[i].work)(db);
                // Releasing a savepoint inside a transaction only folds its changes into that
                // transaction; nothing is durable before COMMIT. It also frees the name for the
                // next job.
                db.execute("RELEASE job", {});
            } catch (...) {
                outcomes[i] = std::current_exception();
                try {
                    // ROLLBACK TO undoes the changes but leaves the savepoint open, so it must be
                    // released as well.
                    db.executeScript("ROLLBACK TO job; RELEASE job");
                } catch (...) {
                }
            }
        }
        try {
            db.execute("COMMIT", {});
        } catch (...) {
            const auto error = std::current_exception();
            // Ends the transaction if it is still open; the next BEGIN IMMEDIATE would fail inside
            // it. As nothing was kept, jobs that had succeeded get the error too.
            rollbackQuietly(db);
            for (auto& job : batch)
                job.done.set_exception(error);
            return;
        }
        for (std::size_t i = 0; i < batch.size(); ++i) {
            if (outcomes[i]) {
                batch[i].done.set_exception(outcomes[i]);
            } else {
                batch[i].done.set_value();
            }
        }
    }

    std::string path_;
    std::string synchronous_;
    int maxReaders_;
    std::int64_t walLimit_;
    // Counts batches, not jobs, including failed ones; the checkpoint thread reads it without the
    // mutex.
    std::atomic<std::uint64_t> batches_{0};
    std::unique_ptr<ProcessFileLock> fileLock_; // first member with connections: closed after them

    std::mutex poolMutex_;
    std::condition_variable poolReady_;
    std::vector<std::unique_ptr<SqliteConnection>> idle_;
    // Readers that are idle, lent out or being opened.
    int openReaders_ = 0;

    std::unique_ptr<SqliteConnection> writerConnection_;
    std::unique_ptr<SqliteConnection> checkpointConnection_;
    // Guards queue_ and stopping_, and serves both condition variables below.
    std::mutex writeMutex_;
    std::condition_variable writeReady_;
    std::condition_variable checkpointDue_;
    std::deque<Job> queue_;
    bool stopping_ = false;
    std::thread writer_;
    std::thread checkpointer_;
};

} // namespace

std::unique_ptr<Database> openSqliteDatabase(const std::string& path, const DatabaseOptions& options) {
    return std::make_unique<SqliteDatabase>(path, options);
}

} // namespace hoplark::server
