#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace hoplark::server {

// The access log file cannot be opened.
struct AccessLogError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One access log record: what an operator needs to see load, never a ticket, device id or body.
struct AccessRecord {
    std::chrono::system_clock::time_point time;
    std::string client;
    std::string method;
    std::string route;
    int status = 0;
    std::size_t bytes = 0;
    double seconds = 0;
};

// The access log, written off the request path: requests only queue their record; one thread formats
// and writes them in batches. A full queue drops records (and counts them) rather than slow requests.
// Each record is one JSON object on one line:
//   {"time":"2026-01-01T12:00:00.123Z","client":"203.0.113.9","method":"POST",
//    "route":"/Client/GetLeaderboard","status":200,"bytes":512,"ms":0.41}
class AccessLog {
  public:
    static constexpr std::size_t kMaxQueued = 65'536;

    // `target`: "-" for stderr, "off" for nothing, else a file appended to. Throws when it cannot open.
    explicit AccessLog(const std::string& target);
    // Lines go to `sink` (tests).
    explicit AccessLog(std::function<void(const std::string&)> sink);
    ~AccessLog();
    AccessLog(const AccessLog&) = delete;
    AccessLog& operator=(const AccessLog&) = delete;

    bool enabled() const { return enabled_; }
    void write(AccessRecord record);
    // Reopens the file (after rotation); the next batch goes to the new one. Safe from any thread.
    void reopen();
    // Waits until every queued record has been written (tests, shutdown).
    void flush();
    std::uint64_t dropped() const { return dropped_.load(); }

    static std::string format(const AccessRecord& record);

  private:
    void run();
    void openFile();

    std::string path_;
    bool enabled_ = true;
    std::function<void(const std::string&)> sink_;
    std::FILE* file_ = nullptr;
    bool ownsFile_ = false;

    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable drained_;
    std::vector<AccessRecord> queue_;
    bool writing_ = false;
    bool stopping_ = false;
    std::atomic<bool> reopen_{false};
    std::atomic<std::uint64_t> dropped_{0};
    std::thread thread_;
};

} // namespace hoplark::server
