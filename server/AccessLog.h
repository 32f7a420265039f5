#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

namespace hoplark::server {

// The access log file cannot be opened.
struct AccessLogError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One access log record: what an operator needs to see load, never a ticket, device id or body. The
// texts are only read while `AccessLog::write` runs.
struct AccessRecord {
    std::chrono::system_clock::time_point time;
    std::string_view client;
    std::string_view method;
    std::string_view route;
    int status = 0;
    std::size_t bytes = 0;
    double seconds = 0;
};

// The access log, written off the request path. A request formats its line into the buffer of its own
// thread (no lock shared with other threads, no wake-up, no system call); one writer thread takes the
// buffers every `kInterval`, or sooner once one passes `kHandOffBytes`, and writes them in large blocks.
// A buffer holds whole lines only, so no line is ever split or interleaved with another. A full buffer
// drops records (and counts them) rather than slow requests. Each record is one JSON object on one line:
//   {"time":"2026-01-01T12:00:00.123Z","client":"203.0.113.9","method":"POST",
//    "route":"/Client/GetLeaderboard","status":200,"bytes":512,"ms":0.41}
class AccessLog {
  public:
    static constexpr std::size_t kShards = 64;
    static constexpr std::size_t kShardBytes = 1 << 20;
    static constexpr std::size_t kHandOffBytes = 256 << 10;
    static constexpr std::chrono::milliseconds kInterval{100};

    // `target`: "-" for stderr, "off" for nothing, else a file appended to. Throws when it cannot open.
    explicit AccessLog(const std::string& target);
    // Lines go to `sink` one by one, without their newline (tests).
    explicit AccessLog(std::function<void(const std::string&)> sink);
    ~AccessLog();
    AccessLog(const AccessLog&) = delete;
    AccessLog& operator=(const AccessLog&) = delete;

    bool enabled() const { return enabled_; }
    void write(const AccessRecord& record);
    // Reopens the file (after rotation); the next batch goes to the new one. Safe from any thread.
    void reopen();
    // Waits until every record written before the call is out (tests, shutdown).
    void flush();
    std::uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

    static std::string format(const AccessRecord& record);
    static void formatTo(std::string& out, const AccessRecord& record);

  private:
    struct alignas(64) Shard {
        std::mutex mutex;
        std::string text;
    };

    void run();
    void openFile();
    void writeOut(const std::string& text);

    std::string path_;
    bool enabled_ = true;
    std::function<void(const std::string&)> sink_;
    std::FILE* file_ = nullptr;
    bool ownsFile_ = false;

    std::array<Shard, kShards> shards_;
    std::atomic<bool> handOff_{false};
    std::atomic<bool> reopen_{false};
    std::atomic<std::uint64_t> dropped_{0};

    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable drained_;
    std::uint64_t flushWanted_ = 0;
    std::uint64_t flushDone_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace hoplark::server
