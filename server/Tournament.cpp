/*
 * Maps a time to a day number, and a day number to its date and seed. Only currentVersion touches
 * changing state, an atomic maximum shared by all callers of one calendar; the other results
 * depend on their arguments and the constructor's strings alone.
 */
#include "server/Tournament.h"

#include "server/Crypto.h"

#include <chrono>
#include <cstdio>

namespace hoplark::server {

TournamentCalendar::TournamentCalendar(std::string secret, std::string titleId)
    : secret_(std::move(secret)), titleId_(std::move(titleId)) {}

std::int64_t TournamentCalendar::versionAt(std::int64_t unixMillis) {
    // Floor division: times before 1970 are not expected, but must not round towards zero.
    std::int64_t day = unixMillis / kMillisPerDay;
    // For -1 ms the quotient is 0 and the remainder -1, so the day becomes -1.
    if (unixMillis % kMillisPerDay < 0) --day;
    return day;
}

std::string TournamentCalendar::dateOf(std::int64_t version) {
    const std::chrono::sys_days day{std::chrono::days{version}};
    const std::chrono::year_month_day ymd{day};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return text;
}

std::int32_t TournamentCalendar::seedFor(std::int64_t version) const {
    const std::string message = "daily-seed\n" + titleId_ + "\n" + std::to_string(version);
    const auto mac = hmacSha256(secret_, message);
    // Assembled by shifts, so the seed does not depend on the machine's byte order.
    const std::uint32_t word = (std::uint32_t(mac[0]) << 24) | (std::uint32_t(mac[1]) << 16) |
                               (std::uint32_t(mac[2]) << 8) | std::uint32_t(mac[3]);
    // Clearing the top bit keeps the cast from giving a negative seed.
    const auto seed = static_cast<std::int32_t>(word & 0x7fffffffu);
    // The game treats a seed <= 0 as "none"; 0 would be a day without a tournament.
    return seed == 0 ? 1 : seed;
}

std::int64_t TournamentCalendar::currentVersion(std::int64_t unixMillis) {
    const std::int64_t byClock = versionAt(unixMillis);
    std::int64_t seen = highestSeen_.load();
    // A failed exchange reloads seen, so the loop ends once this version is stored or another
    // thread has stored one at least as high.
    while (byClock > seen && !highestSeen_.compare_exchange_weak(seen, byClock)) {
    }
    return byClock > seen ? byClock : seen;
}

} // namespace hoplark::server
