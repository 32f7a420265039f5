#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace hoplark::backend {

// Holds an HTTP call to its deadline, whatever the server does. The HTTP client's own timeouts are per read,
// so a server that trickles its status line, headers or body a byte at a time would hold a call for ever;
// while an armed call is past its deadline, the watchdog calls `abort` (from its own thread, every 2 ms until
// the call is disarmed: an abort may come before the call's socket exists).
class CallWatchdog {
  public:
    explicit CallWatchdog(std::function<void()> abort);
    ~CallWatchdog();
    CallWatchdog(const CallWatchdog&) = delete;
    CallWatchdog& operator=(const CallWatchdog&) = delete;

    void arm(std::chrono::steady_clock::time_point deadline);
    // Ends the watch over the call; returns whether it had to be aborted.
    bool disarm();

  private:
    void watch();

    std::function<void()> abort_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    bool expired_ = false;
    bool quit_ = false;
    std::thread thread_;
};

} // namespace hoplark::backend
