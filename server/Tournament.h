#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace hoplark::server {

// One tournament per UTC day. Its version is the number of whole days since 1970-01-01 UTC, so every
// instance with a synchronised clock agrees on it without asking the database, and it grows by one a day.
class TournamentCalendar {
  public:
    static constexpr std::int64_t kMillisPerDay = 86'400'000;

    // The secret makes seeds unpredictable to clients; instances that share it hand out the same seeds.
    TournamentCalendar(std::string secret, std::string titleId);

    static std::int64_t versionAt(std::int64_t unixMillis);
    static std::int64_t startOf(std::int64_t version) { return version * kMillisPerDay; }
    // "YYYY-MM-DD" of the day a version belongs to.
    static std::string dateOf(std::int64_t version);

    // A positive 31-bit seed (1 .. 2^31-1) derived from HMAC-SHA256(secret, title and version).
    std::int32_t seedFor(std::int64_t version) const;

    // The version in force now; never lower than one already handed out by this process, so a clock
    // stepped back across midnight does not reopen yesterday's board.
    std::int64_t currentVersion(std::int64_t unixMillis);

  private:
    std::string secret_;
    std::string titleId_;
    std::atomic<std::int64_t> highestSeen_{0};
};

} // namespace hoplark::server
