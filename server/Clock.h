#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

namespace hoplark::server {

// Wall-clock source of the server. Tournaments, score times and ticket expiry all read it, so tests move
// the day boundary by handing the server a clock of their own.
using Clock = std::function<std::chrono::system_clock::time_point()>;

inline Clock systemClock() {
    return [] { return std::chrono::system_clock::now(); };
}

inline std::int64_t toUnixMillis(std::chrono::system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// A clock that tests set and move by hand; safe to move while the server reads it.
class ManualClock {
  public:
    explicit ManualClock(std::int64_t unixMillis) : millis_(unixMillis) {}
    void set(std::int64_t unixMillis) { millis_.store(unixMillis); }
    void advance(std::chrono::milliseconds by) { millis_.fetch_add(by.count()); }
    std::int64_t millis() const { return millis_.load(); }
    Clock clock() {
        return [this] {
            return std::chrono::system_clock::time_point(std::chrono::milliseconds(millis_.load()));
        };
    }

  private:
    std::atomic<std::int64_t> millis_;
};

} // namespace hoplark::server
