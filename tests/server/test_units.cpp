// Small pieces of the server that decide on outside input: names, device ids, addresses, rate limits,
// the tournament calendar, the secret file, the listen address and the access log.
#include "server/AccessLog.h"
#include "server/AddressRanges.h"
#include "server/Config.h"
#include "server/RateLimiter.h"
#include "server/Secret.h"
#include "server/Text.h"
#include "server/Tournament.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace hoplark::server {
namespace {

// The stored field carries both the expected verdict and the expected text, so one table drives
// accepted and refused names alike. Since raw is a C string, it ends at its first NUL, which is
// why the embedded NUL is tested apart from the table.
struct NameCase {
    const char* raw;
    const char* stored; // nullptr: refused
};

TEST(DisplayName, TrimsAndRefusesWhatCannotBeShown) {
    const NameCase cases[] = {
        {"Bob", "Bob"},
        {"  Bob the Hopper\t", "Bob the Hopper"},
        {"\u3000\u00a0Zoe\u2003", "Zoe"},             // Unicode spaces count as white space
        {"a  b", "a  b"},                             // inner spacing is the player's
        {"Zo\u00eb \u00dcber", "Zo\u00eb \u00dcber"}, // letters beyond ASCII
        {"\u65e5\u672c\u8a9e", "\u65e5\u672c\u8a9e"}, // three code points is enough, bytes do not count
        {"x'); DROP TABLE scores;--", "x'); DROP TABLE scores;--"},
        {"ab", nullptr},
        {"   ab   ", nullptr},
        {"abcdefghijklmnopqrstuvwxy", "abcdefghijklmnopqrstuvwxy"}, // 25
        {"abcdefghijklmnopqrstuvwxyz", nullptr},                    // 26
        {"tab\there", nullptr},
        {"zero\u200bwidth", nullptr},
        {"evil\u202eoverride", nullptr},
        {"soft\u00adhyphen", nullptr},
        {"line\u2028break", nullptr},
        {"bad\xff utf8", nullptr},
        {"\xc0\xaf overlong", nullptr},
        {"\xed\xa0\x80 surrogate", nullptr},
        {"cut \xe6\x97", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        // Fresh for each case, so a reason left by an earlier refusal cannot satisfy the check
        // that this refusal gave one.
        std::string why;
        const auto stored = normalizeDisplayName(c.raw, why);
        if (c.stored) {
            // An assert rather than an expect, because the next line dereferences the optional and
            // that is undefined when it is empty.
            ASSERT_TRUE(stored.has_value()) << why;
            EXPECT_EQ(*stored, c.stored);
        } else {
            EXPECT_FALSE(stored.has_value());
            EXPECT_FALSE(why.empty());
        }
    }
    std::string why;
    // The explicit length of 6 keeps the bytes after the NUL. Built from the literal alone, the
    // string would be just "nul", three letters long and no test of the NUL at all.
    EXPECT_FALSE(normalizeDisplayName(std::string("nul\0xy", 6), why).has_value()) << "an embedded NUL";
}

TEST(DeviceId, TenTo128PrintableCharacters) {
    EXPECT_FALSE(isValidDeviceId(std::string(9, 'a')));
    EXPECT_TRUE(isValidDeviceId(std::string(10, 'a')));
    EXPECT_TRUE(isValidDeviceId(std::string(128, 'f')));
    EXPECT_FALSE(isValidDeviceId(std::string(129, 'f')));
    // Space and tilde are the two ends of printable ASCII, 0x20 and 0x7e, and both are allowed.
    EXPECT_TRUE(isValidDeviceId("abc-DEF_123 ~!"));
    // Eleven characters, so the length is in range and the refusal must come from the newline. The
    // next two cases isolate DEL and a non-ASCII letter in the same way.
    EXPECT_FALSE(isValidDeviceId("abcdefghij\n"));
    EXPECT_FALSE(isValidDeviceId("abcdefghij\x7f"));
    EXPECT_FALSE(isValidDeviceId("abcdefgh\xc3\xa9ij"));
}

TEST(AddressRanges, LongestPrefixWinsAcrossFamilies) {
    AddressRangeTable<std::string> table;
    // The ranges are added neither from widest to narrowest nor the reverse, so the answers below
    // depend on prefix length and not on insertion order. The parse results are dereferenced
    // unchecked, which needs valid literals here.
    table.add(*AddressRange::parse("10.0.0.0/8"), "ten");
    table.add(*AddressRange::parse("10.1.0.0/16"), "ten-one");
    table.add(*AddressRange::parse("2001:db8::/32"), "doc");
    table.add(*AddressRange::parse("0.0.0.0/0"), "any-v4");
    // Folds the outcomes into one string, so a text that is no address ("unparsable") stays
    // distinct from an address that no range covers ("none").
    auto lookup = [&](const char* text) -> std::string {
        const auto address = IpAddress::parse(text);
        if (!address) return "unparsable";
        const auto* found = table.lookup(*address);
        return found ? *found : "none";
    };
    EXPECT_EQ(lookup("10.2.3.4"), "ten");
    // This address lies in the /0, the /8 and the /16; the /16 is the most specific and wins.
    EXPECT_EQ(lookup("10.1.200.1"), "ten-one");
    EXPECT_EQ(lookup("::ffff:10.1.0.9"), "ten-one"); // mapped form of an IPv4 client
    EXPECT_EQ(lookup("192.0.2.1"), "any-v4");
    EXPECT_EQ(lookup("2001:db8:1::5"), "doc");
    EXPECT_EQ(lookup("2001:db9::1"), "none"); // the v4 catch-all does not cover IPv6
    EXPECT_EQ(lookup("10.0.0"), "unparsable");
    // An IPv4 address has 32 bits, so 33 is one past the longest possible prefix.
    EXPECT_FALSE(AddressRange::parse("10.0.0.0/33"));
    EXPECT_FALSE(AddressRange::parse("10.0.0.0/-1"));
    EXPECT_FALSE(AddressRange::parse("10.0.0.0/8x"));
    EXPECT_FALSE(AddressRange::parse("example.org/8"));
}

TEST(ClientAddress, ForwardedForIsBelievedOnlyFromTrustedProxies) {
    // With no proxy registered the header has no effect, and the peer address is the answer.
    ClientAddressResolver none;
    EXPECT_EQ(none.resolve("192.0.2.7", "10.9.9.9"), "192.0.2.7");

    ClientAddressResolver behindProxies;
    behindProxies.addTrustedProxy(*AddressRange::parse("10.0.0.0/8"));
    EXPECT_EQ(behindProxies.resolve("192.0.2.7", "198.51.100.1"), "192.0.2.7");     // peer not a proxy
    EXPECT_EQ(behindProxies.resolve("10.0.0.2", "198.51.100.1"), "198.51.100.1");   // one hop
    EXPECT_EQ(behindProxies.resolve("10.0.0.2", "6.6.6.6, 198.51.100.1, 10.0.0.9"), // forged left part
              "198.51.100.1");
    // A header that yields no address falls back to the peer, even when that peer is a trusted
    // proxy.
    EXPECT_EQ(behindProxies.resolve("10.0.0.2", "junk"), "10.0.0.2");
    EXPECT_EQ(behindProxies.resolve("10.0.0.2", ""), "10.0.0.2");
}

TEST(RateLimiter, BucketRefillsAtItsRate) {
    using namespace std::chrono_literals;
    // One token per second with room for three. An empty result from acquire means the call is
    // admitted; a value is the number of seconds to wait, so EXPECT_FALSE below reads as "let
    // through".
    RateLimiter limiter(1.0, 3.0);
    // Time is passed in by the caller, so the test moves it by hand and never sleeps.
    const auto t0 = std::chrono::steady_clock::time_point{} + 100s;
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(limiter.acquire("a", t0)) << i;
    const auto wait = limiter.acquire("a", t0);
    ASSERT_TRUE(wait);
    EXPECT_EQ(*wait, 1);
    EXPECT_FALSE(limiter.acquire("b", t0)) << "buckets are per key";
    // Half a second has refilled only 0.5 of a token, so the call is refused.
    EXPECT_TRUE(limiter.acquire("a", t0 + 500ms));
    // By now 1.1 tokens have built up since t0. If the refused calls had cost a token or discarded
    // the partial refill, this one would fail.
    EXPECT_FALSE(limiter.acquire("a", t0 + 1100ms));

    RateLimiter slow(0.1, 1.0);
    EXPECT_FALSE(slow.acquire("a", t0));
    // One token at 0.1 per second takes 10 seconds. The fallback of 0 makes a wrongly admitted
    // call fail the comparison instead of dereferencing an empty optional.
    EXPECT_EQ(slow.acquire("a", t0).value_or(0), 10);

    // A rate of zero switches limiting off rather than blocking everything: 100 calls at one
    // instant pass despite a burst of 1.
    RateLimiter off(0.0, 1.0);
    for (int i = 0; i < 100; ++i)
        EXPECT_FALSE(off.acquire("a", t0));
}

TEST(TournamentCalendar, OneVersionPerUtcDay) {
    // A version is the count of days since 1970-01-01, so multiplying it by the milliseconds in a
    // day gives that day's UTC midnight.
    constexpr std::int64_t day = 20454; // 2026-01-01
    const std::int64_t midnight = day * TournamentCalendar::kMillisPerDay;
    EXPECT_EQ(TournamentCalendar::versionAt(midnight - 1), day - 1);
    EXPECT_EQ(TournamentCalendar::versionAt(midnight), day);
    EXPECT_EQ(TournamentCalendar::versionAt(midnight + TournamentCalendar::kMillisPerDay - 1), day);
    EXPECT_EQ(TournamentCalendar::dateOf(day), "2026-01-01");

    TournamentCalendar calendar("a-secret-long-enough-for-the-server-0001", "hoplark");
    EXPECT_EQ(calendar.currentVersion(midnight + 5), day);
    // Unlike versionAt, which would give day - 1 here, currentVersion remembers the latest day it
    // has returned. The order of these three calls therefore matters.
    EXPECT_EQ(calendar.currentVersion(midnight - 5), day) << "a clock stepped back keeps the day";
    EXPECT_EQ(calendar.currentVersion(midnight + TournamentCalendar::kMillisPerDay), day + 1);
}

TEST(TournamentCalendar, SeedsArePositiveStableAndSecret) {
    TournamentCalendar a("a-secret-long-enough-for-the-server-0001", "hoplark");
    TournamentCalendar sameSecret("a-secret-long-enough-for-the-server-0001", "hoplark");
    TournamentCalendar otherSecret("a-secret-long-enough-for-the-server-0002", "hoplark");
    int sameAcrossSecrets = 0;
    std::set<std::int32_t> distinct;
    for (std::int64_t v = 20000; v < 20400; ++v) {
        const auto seed = a.seedFor(v);
        EXPECT_GT(seed, 0);
        EXPECT_EQ(seed, sameSecret.seedFor(v));
        // Adds one whenever both secrets give the same seed for a day. All inputs are fixed, so
        // the expected zero does not vary from run to run.
        sameAcrossSecrets += seed == otherSecret.seedFor(v);
        distinct.insert(seed);
    }
    EXPECT_EQ(sameAcrossSecrets, 0);
    EXPECT_EQ(distinct.size(), 400u);
}

TEST(ServerSecret, CreatedPrivateOnceThenReused) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("hoplark-secret-" + std::to_string(::getpid()));
    // Clears leftovers of an earlier run with the same process id, since the first call below must
    // find no secret file.
    std::filesystem::remove_all(dir);
    // The "sub" directory does not exist yet, so creating the secret has to create its parent
    // directories too.
    const auto file = dir / "sub" / "server-secret";
    std::string warning;
    const std::string first = loadOrCreateServerSecret("", file, warning);
    EXPECT_GE(first.size(), kMinSecretLength);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also holds, leaving the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(warning.empty());
    EXPECT_EQ(loadOrCreateServerSecret("", file, warning), first);

    // A secret passed in takes precedence over the one in the file, and the white space around it
    // is trimmed.
    EXPECT_EQ(loadOrCreateServerSecret("  from-the-environment-0123456789abcdef ", file, warning),
              "from-the-environment-0123456789abcdef");
    // A given secret that is too short is an error, although the file still holds a usable one to
    // fall back on.
    EXPECT_THROW(loadOrCreateServerSecret("short", file, warning), std::runtime_error);

    ::chmod(file.c_str(), 0644);
    // Loose permissions bring a warning and not a refusal; an exception here would fail the test.
    loadOrCreateServerSecret("", file, warning);
    EXPECT_NE(warning.find("chmod 600"), std::string::npos);

    // A secret file that is not one (a log given by mistake) is refused with the reason, not read whole.
    std::ofstream(file, std::ios::trunc) << std::string(kMaxSecretFileBytes, 'a') << "\n";
    // The temporary stream above is closed at the end of its statement, so the file is complete by
    // now: the newline takes it one byte over the limit. The exception is caught by hand so that
    // its message can be checked.
    try {
        loadOrCreateServerSecret("", file, warning);
        ADD_FAILURE() << "an oversized secret file was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("is larger than 4096 bytes"), std::string::npos) << e.what();
    }
    std::filesystem::remove_all(dir);
}

TEST(ServerConfig, ListenAddressesAndConsentRules) {
    EXPECT_EQ(parseListenAddress("127.0.0.1:8077"), std::make_pair(std::string("127.0.0.1"), 8077));
    EXPECT_EQ(parseListenAddress("0.0.0.0:80"), std::make_pair(std::string("0.0.0.0"), 80));
    EXPECT_EQ(parseListenAddress("[::1]:9000"), std::make_pair(std::string("::1"), 9000));
    // Leaving out the host means loopback, not all interfaces.
    EXPECT_EQ(parseListenAddress(":9000"), std::make_pair(std::string("127.0.0.1"), 9000));
    EXPECT_EQ(parseListenAddress("9000"), std::make_pair(std::string("127.0.0.1"), 9000));
    // Without brackets the last colon could belong to the address or introduce the port, so the
    // text is refused.
    EXPECT_FALSE(parseListenAddress("::1:9000"));
    EXPECT_FALSE(parseListenAddress("host.example:80"));
    // Ports are 16 bits wide, so 65535 is the highest.
    EXPECT_FALSE(parseListenAddress("127.0.0.1:65536"));
    EXPECT_FALSE(parseListenAddress("127.0.0.1:"));

    // The range comes back as text next to the flag; this function's result is not yet a parsed
    // range.
    EXPECT_EQ(parseGdprRule("10.0.0.0/8=false"), std::make_pair(std::string("10.0.0.0/8"), false));
    EXPECT_EQ(parseGdprRule("2001:db8::/32=yes"), std::make_pair(std::string("2001:db8::/32"), true));
    EXPECT_FALSE(parseGdprRule("10.0.0.0/8"));
    EXPECT_FALSE(parseGdprRule("10.0.0.0/8=maybe"));
}

TEST(AccessLog, FormatsOneJsonObjectWithTheUtcTimeToTheMillisecond) {
    using namespace std::chrono;
    const auto time = sys_days{year{2026} / 1 / 1} + hours{12} + milliseconds{123};
    // The duration is given in seconds and logged in milliseconds: 0.00041 becomes 0.41.
    const AccessRecord record{time, "203.0.113.9", "POST", "/Client/GetLeaderboard", 200, 512, 0.00041};
    EXPECT_EQ(AccessLog::format(record), R"({"time":"2026-01-01T12:00:00.123Z","client":"203.0.113.9","method":"POST",)"
                                         R"("route":"/Client/GetLeaderboard","status":200,"bytes":512,"ms":0.41})");
    const AccessRecord odd{sys_days{year{2027} / 12 / 31} + hours{23} + minutes{59} + seconds{59} + milliseconds{7},
                           "::1", "GET", "/a\"b\\c\nd\x7f", 404, 0, 1.5};
    // Parsed back instead of compared as text, so the test requires the route to survive but
    // leaves the choice of escapes open.
    const auto parsed = nlohmann::json::parse(AccessLog::format(odd));
    EXPECT_EQ(parsed["time"], "2027-12-31T23:59:59.007Z");
    EXPECT_EQ(parsed["route"], "/a\"b\\c\nd\x7f");
    // The log holds one record per line, so a raw newline from a route would break a record in
    // two.
    EXPECT_EQ(AccessLog::format(odd).find('\n'), std::string::npos);
}

// Many request threads at once, the file moved away and reopened in the middle: every record arrives
// once, on a line of its own, in one of the two files.
TEST(AccessLog, LinesFromManyThreadsStayWholeAcrossAReopen) {
    const auto dir = std::filesystem::temp_directory_path() / ("hoplark-access-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "access.log";
    constexpr int kThreads = 8;
    constexpr int kRecords = 4000;
    {
        // The inner scope destroys the log before the files are read back.
        AccessLog log(path.string());
        std::vector<std::thread> writers;
        for (int t = 0; t < kThreads; ++t) {
            writers.emplace_back([&log, t] {
                const std::string client = "10.0.0." + std::to_string(t);
                for (int i = 0; i < kRecords; ++i) {
                    // Route lengths cycle from 8 to 97 characters, so lines differ in size. Thread
                    // and index are each written twice, as client and status and as route length
                    // and bytes, which lets the reader detect a line mixed from two records.
                    const std::string route = "/Client/" + std::string(static_cast<std::size_t>(i % 90), 'r');
                    log.write(AccessRecord{std::chrono::system_clock::now(), client, "POST", route, 200 + t,
                                           static_cast<std::size_t>(i), 0.001});
                }
            });
        }
        // Gives the writers a head start so that the rename is likely to land among their records;
        // the checks hold wherever it lands.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // On POSIX an open file keeps its descriptor through a rename, so records go on into
        // access.log.1 until reopen switches to a new file at the old path.
        std::filesystem::rename(path, dir / "access.log.1");
        log.reopen();
        for (auto& w : writers)
            w.join();
        // Flushed after the joins, when no writer can add another record.
        log.flush();
        EXPECT_EQ(log.dropped(), 0u);
    }
    std::vector<std::vector<bool>> seen(kThreads, std::vector<bool>(kRecords, false));
    int lines = 0;
    for (const auto& file : {dir / "access.log.1", path}) {
        std::ifstream in(file);
        for (std::string line; std::getline(in, line); ++lines) {
            const auto record = nlohmann::json::parse(line); // throws on a split or mixed line
            const int t = record["status"].get<int>() - 200;
            const auto i = record["bytes"].get<std::size_t>();
            // Must stop the test on failure, because both values index the grid below and vector
            // indexing is unchecked.
            ASSERT_TRUE(t >= 0 && t < kThreads && i < kRecords) << line;
            EXPECT_EQ(record["client"], "10.0.0." + std::to_string(t));
            // "/Client/" has 8 characters, so record 100 must have a route of 8 + 10 = 18.
            EXPECT_EQ(record["route"].get<std::string>().size(), 8 + i % 90) << line;
            EXPECT_FALSE(seen[t][i]) << "twice: " << line;
            seen[t][i] = true;
        }
    }
    // 8 * 4000 = 32000 lines. Together with the range and duplicate checks, the exact count proves
    // that no record was lost.
    EXPECT_EQ(lines, kThreads * kRecords);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace hoplark::server
