// The server with the game's own verifier (hoplark-sim verify): a bot's daily run, recorded by the
// simulator, ranks; the same run tampered with (one tick's finger flipped, a score raised by one, another
// day's seed) and damaged or oversized files are refused with their reason, the board stays as it was,
// and the server answers other calls meanwhile.
#include "server/Crypto.h"
#include "server/Text.h"
#include "server/Tournament.h"
#include "tests/server/support/TestServer.h"

#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>

#include <gtest/gtest.h>

namespace hoplark::testing {
namespace {

using nlohmann::json;
constexpr std::int64_t kDay = 20454; // the UTC day of kTestNoonMillis

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The replay with one tick's finger state flipped: the boundary between two finger runs in the middle of the
// run moves by a tick (docs/replay-format.md, version 1), and the checksum is made right again, so the
// file is whole and only its run differs.
std::string flipOneTick(const std::string& replay) {
    std::size_t at = 36; // magic, version, mode, flags, seed, leap, ticks, digest, screen size
    const std::size_t buildLength = static_cast<unsigned char>(replay.at(at));
    at += 1 + buildLength;
    auto varint = [&](std::size_t& i) {
        std::uint32_t value = 0;
        for (int shift = 0;; shift += 7) {
            const auto byte = static_cast<unsigned char>(replay.at(i++));
            value |= static_cast<std::uint32_t>(byte & 0x7f) << shift;
            if (!(byte & 0x80)) return value;
        }
    };
    auto put = [](std::string& out, std::uint32_t value) {
        while (value >= 0x80) {
            out += static_cast<char>((value & 0x7f) | 0x80);
            value >>= 7;
        }
        out += static_cast<char>(value);
    };
    std::size_t i = at;
    const std::uint32_t count = varint(i);
    std::vector<std::uint32_t> runs(count);
    for (auto& r : runs)
        r = varint(i);
    const std::string rest = replay.substr(i, replay.size() - i - 8); // the events, without the checksum
    std::size_t k = runs.size() / 2;
    while (k + 1 < runs.size() && runs[k] < 2)
        ++k;
    EXPECT_LT(k + 1, runs.size()) << "no finger runs to move";
    if (k + 1 >= runs.size()) return replay;
    runs[k] -= 1;
    runs[k + 1] += 1;
    std::string out = replay.substr(0, at);
    put(out, count);
    for (const auto r : runs)
        put(out, r);
    out += rest;
    const std::string hex = server::sha256Hex(out);
    for (int b = 0; b < 8; ++b)
        out += static_cast<char>(std::stoi(hex.substr(static_cast<std::size_t>(b) * 2, 2), nullptr, 16));
    return out;
}

struct Recorded {
    std::string replay;
    std::int64_t score = 0;
    double gameSeconds = 0;
};

// A bot's daily run of `seed`, at most `seconds` long, recorded by the simulator.
Recorded record(const std::filesystem::path& dir, std::int64_t seed, double seconds, const std::string& name) {
    const auto file = dir / (name + ".replay");
    const auto out = dir / (name + ".json");
    const std::string command = std::string("'") + HOPLARK_SIM_BINARY + "' --mode daily --seed " +
                                std::to_string(seed) + " --input bot --seconds " + std::to_string(seconds) +
                                " --record '" + file.string() + "' --json > '" + out.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    const json result = json::parse(readFile(out), nullptr, false);
    Recorded r;
    r.replay = readFile(file);
    r.score = result.is_object() ? result.value("score", std::int64_t{0}) : 0;
    return r;
}

TEST(VerifyWithTheSimulator, ABotsDailyRunRanksAndItsTamperedFormsAreRefused) {
    TestDatabase db(Backend::Sqlite);
    auto config = TestServer::defaultConfig(db.url());
    config.verifierPath = HOPLARK_SIM_BINARY;
    config.verifyMemoryMb = 0; // a sanitizer build reserves far more address space than it uses
    config.verifyCpuSeconds = 60;
    config.verifyDeadlineMs = 120000;
    TestServer server(config);
    const auto [id, ticket] = server.login("device-sim-verify");
    const std::int64_t seed = server.seed(ticket);
    server.clock().advance(std::chrono::minutes(10)); // the run is played after the seed came

    const Recorded run = record(db.directory(), seed, 120, "run");
    ASSERT_GT(run.score, 0) << "the bot scored nothing";
    ASSERT_FALSE(run.replay.empty());

    const std::int64_t otherSeed = server::TournamentCalendar(kTestSecret, "hoplark").seedFor(kDay - 1);
    const Recorded yesterdays = record(db.directory(), otherSeed, 120, "yesterday");
    const std::string flipped = flipOneTick(run.replay);
    ASSERT_NE(flipped, run.replay);
    struct Case {
        const char* what;
        std::int64_t score;
        std::string replay;
        const char* reason;
    };
    const Case cases[] = {
        {"score raised by one", run.score + 1, run.replay, "score"},
        {"another day's seed", yesterdays.score, yesterdays.replay, "seed"},
        {"one tick's finger flipped", run.score, flipped, ""},
        {"not a replay", run.score, std::string(4000, '\x5a'), ""},
        {"cut short", run.score, run.replay.substr(0, run.replay.size() / 2), ""},
    };
    // Reads go on while the refused runs are checked.
    auto reads = std::async(std::launch::async, [&] {
        int ok = 0;
        for (int i = 0; i < 50; ++i)
            ok += server.board(ticket, 10).status == 200;
        return ok;
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto reply = server.postRun(ticket, c.score, c.replay);
        EXPECT_EQ(reply.status, 400) << reply.rawBody;
        EXPECT_EQ(reply.error(), "ScoreNotVerified");
        EXPECT_NE(reply.body.value("errorMessage", "").find(c.reason), std::string::npos) << reply.rawBody;
    }
    EXPECT_EQ(reads.get(), 50);
    EXPECT_TRUE(server.board(ticket, 10).data()["Leaderboard"].empty()) << "nothing refused reached the board";
    const auto huge = server.postRun(ticket, run.score, run.replay + std::string(70 * 1024, '\0'));
    EXPECT_EQ(huge.status, 413);

    const auto posted = server.postRun(ticket, run.score, run.replay);
    ASSERT_EQ(posted.status, 200) << posted.rawBody;
    EXPECT_TRUE(posted.data()["FunctionResult"]["ranked"].get<bool>());
    const auto board = server.board(ticket, 10);
    ASSERT_EQ(board.data()["Leaderboard"].size(), 1u);
    EXPECT_EQ(board.data()["Leaderboard"][0]["StatValue"], run.score);
    const auto watched = server.post("GetLeaderboardReplay", {{"StatisticName", "Daily Tournament"}, {"PlayFabId", id}}, ticket);
    EXPECT_EQ(watched.data()["Replay"], toBase64(run.replay));
}

} // namespace
} // namespace hoplark::testing
