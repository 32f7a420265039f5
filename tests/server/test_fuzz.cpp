// Hostile input: random and mutated bodies at every endpoint for a bounded time. Nothing may crash the
// server or draw a 5xx, and only accepted posts may change the board.
#include "tests/server/support/TestServer.h"

#include <chrono>
#include <cstdlib>
#include <map>
#include <random>

#include <gtest/gtest.h>
#include <httplib.h>

namespace hoplark::testing {
namespace {

using nlohmann::json;

// Random strings can hold bytes that are not valid UTF-8, on which dump() throws by default. The
// replace handler substitutes them, and ensure_ascii off keeps other non-ASCII text as raw bytes.
std::string text(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Every choice is drawn from the one generator, so the seed and the order of calls fix the
// sequence. Adding, removing or reordering a draw changes everything generated after it for the
// same seed.
class Mutator {
  public:
    explicit Mutator(std::uint32_t seed) : random_(seed) {}

    // Gives 0 to n - 1. n must be positive, since 0 would be a modulo by zero; callers picking
    // from a container that may be empty check that first.
    int below(int n) { return static_cast<int>(random_() % static_cast<std::uint32_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }

    json randomValue(int depth = 0) {
        // Cases 6 and 7 build containers and can be drawn only down to depth 4. At depth 5 just
        // the six scalar cases remain, so recursion ends after at most five nested containers.
        switch (below(depth > 4 ? 6 : 8)) {
        case 0:
            return nullptr;
        case 1:
            return chance(50);
        case 2:
            // The cast to a signed 64-bit type comes before the subtraction, so the result runs
            // from -2147483648 to 2147483647 instead of wrapping around as unsigned.
            return static_cast<std::int64_t>(random_()) - (1ll << 31);
        case 3:
            return interestingNumber();
        case 4:
            return static_cast<double>(random_()) / 7.0;
        case 5:
            return randomText();
        case 6: {
            json a = json::array();
            // below(4) is drawn once, as the loop starts, so an array has 0 to 3 elements.
            for (int i = below(4); i > 0; --i)
                a.push_back(randomValue(depth + 1));
            return a;
        }
        default: {
            json o = json::object();
            // A key drawn twice overwrites its earlier value, so the object may end up with fewer
            // fields than rounds.
            for (int i = below(4); i > 0; --i)
                o[randomKey()] = randomValue(depth + 1);
            return o;
        }
        }
    }

    json interestingNumber() {
        // Neighbours on both sides of a limit: 2147483647 is the largest signed 32-bit value and
        // 2147483648 the first beyond it, while 18446744073709551615 fits only an unsigned 64-bit
        // integer.
        static const json values[] = {0,
                                      -1,
                                      1,
                                      99,
                                      100,
                                      101,
                                      1000000,
                                      1000001,
                                      2147483647,
                                      2147483648ll,
                                      -2147483648ll,
                                      9223372036854775807ll,
                                      json(18446744073709551615ull),
                                      1e300,
                                      -0.0,
                                      0.5};
        return values[below(static_cast<int>(std::size(values)))];
    }

    std::string randomText() {
        static const std::string pieces[] = {"Daily Tournament",
                                             "hoplark",
                                             "getSeed",
                                             "postScoreToDailyLeaderboard",
                                             "\xe2\x80\xae",
                                             "\xef\xbb\xbf",
                                             "\x01",
                                             "'; DROP TABLE scores;--",
                                             "\xff\xfe",
                                             "\\u0000",
                                             "%s%n",
                                             "\xe6\x97\xa5",
                                             " ",
                                             "abcdefghij"};
        std::string out;
        // Counting down to 0 inclusive gives one to five pieces, so the text is not empty.
        for (int i = below(5); i >= 0; --i)
            out += pieces[below(static_cast<int>(std::size(pieces)))];
        return out;
    }

    std::string randomKey() {
        // All but "x" are field names used in the test's corpus, so an added field often collides
        // with a real one and replaces its value with another type.
        static const char* keys[] = {"TitleId",     "AndroidDeviceId", "CreateAccount",
                                     "DisplayName", "FunctionName",    "FunctionParameter",
                                     "score",       "StatisticName",   "MaxResultsCount",
                                     "Version",     "ServerAuthCode",  "x"};
        return keys[below(static_cast<int>(std::size(keys)))];
    }

    // A valid request changed in its structure: a field dropped, retyped or added.
    json mutateStructure(json body) {
        // One to three edits, each applied to the result of the one before. The target is looked
        // up again every round because an earlier edit may have removed FunctionParameter or
        // turned it into something other than an object.
        for (int n = 1 + below(3); n > 0; --n) {
            json* target = &body;
            // contains() has to come first: operator[] on a missing key would insert a null field.
            // The body itself must be an object, as all corpus bodies are.
            if (body.contains("FunctionParameter") && body["FunctionParameter"].is_object() && chance(50)) {
                target = &body["FunctionParameter"];
            }
            // The names are copied out so that one can be picked by index, and so that the erase
            // or assignment below doesn't depend on an iterator into the object.
            const auto keys = [&] {
                std::vector<std::string> k;
                for (auto it = target->begin(); it != target->end(); ++it)
                    k.push_back(it.key());
                return k;
            }();
            const int what = below(3);
            // With no keys left, dropping and retyping both fall through to adding. An empty body
            // such as that of GetAccountInfo therefore always gains a field on its first edit.
            if (what == 0 && !keys.empty()) {
                target->erase(keys[static_cast<std::size_t>(below(static_cast<int>(keys.size())))]);
            } else if (what == 1 && !keys.empty()) {
                (*target)[keys[static_cast<std::size_t>(below(static_cast<int>(keys.size())))]] =
                    randomValue();
            } else {
                (*target)[randomKey()] = randomValue();
            }
        }
        return body;
    }

    // A valid request changed byte by byte.
    std::string mutateBytes(std::string text) {
        for (int n = 1 + below(6); n > 0; --n) {
            // The position is recomputed for each edit because the length changes. Empty text uses
            // 0, since below(0) would divide by zero, and only insertion can then make it grow
            // again.
            const std::size_t at =
                text.empty() ? 0 : static_cast<std::size_t>(below(static_cast<int>(text.size())));
            switch (below(4)) {
            case 0:
                if (!text.empty()) text[at] = static_cast<char>(random_());
                break;
            case 1:
                // The literal holds 12 characters that matter to a JSON parser, the escaped
                // backslash counting as one. below(12) thus never picks the terminating NUL; keep
                // the two in step when changing the set.
                text.insert(at, 1, "{}[]\",:\\0-e."[below(12)]);
                break;
            case 2:
                // Removes 1 to 8 bytes; erase() stops at the end of the text when fewer are left.
                if (!text.empty()) text.erase(at, 1 + static_cast<std::size_t>(below(8)));
                break;
            default:
                // Cuts the text off at the position, which is below its length, so at least one
                // byte goes. Position 0 leaves an empty body.
                text.resize(at);
                break;
            }
        }
        return text;
    }

    std::string randomBytes(std::size_t maxLength) {
        // The + 1 makes maxLength itself reachable: 600 gives 0 to 600 bytes. NUL bytes may appear
        // anywhere, so the length must come from the string and not from a terminator.
        std::string out(static_cast<std::size_t>(below(static_cast<int>(maxLength) + 1)), '\0');
        for (char& c : out)
            c = static_cast<char>(random_());
        return out;
    }

    std::string printableTicket() {
        std::string out(static_cast<std::size_t>(below(100)), 'a');
        // 0x21 plus 0 to 93 covers 0x21 to 0x7e, the visible ASCII characters. No space, CR or LF
        // can occur, so the ticket stays within one header line. Its length is 0 to 99.
        for (char& c : out)
            c = static_cast<char>(0x21 + below(94));
        return out;
    }

  private:
    std::mt19937 random_;
};

class FuzzTest : public ::testing::TestWithParam<Backend> {};

TEST_P(FuzzTest, RandomAndMutatedBodiesNeverCrashOr5xxAndChangeOnlyWhatWasAccepted) {
    TestDatabase db(GetParam());
    HOPLARK_REQUIRE_DATABASE(db);
    TestServer server(db);

    const char* seedText = std::getenv("HOPLARK_FUZZ_SEED");
    // Without the variable the seed is fixed, so runs draw the same sequence. Text that is not a
    // number counts as seed 0.
    const std::uint32_t seed =
        seedText ? static_cast<std::uint32_t>(std::strtoul(seedText, nullptr, 10)) : 20260101u;
    const char* secondsText = std::getenv("HOPLARK_FUZZ_SECONDS");
    // Text that is not a number becomes 0 seconds; the loop then sends nothing and the check on
    // the request count fails.
    const double seconds = secondsText ? std::atof(secondsText) : 3.0;
    SCOPED_TRACE("HOPLARK_FUZZ_SEED=" + std::to_string(seed));
    Mutator m(seed);

    std::vector<std::pair<std::string, std::string>> players; // (id, ticket)
    // The model of the board: best accepted score by player id. It starts from the posts below, is
    // raised by accepted fuzz posts and is compared with the stored board at the end.
    std::map<std::string, std::int64_t> expectedBest;
    for (int p = 0; p < 3; ++p) {
        players.push_back(server.login("device-fuzz-" + std::to_string(p)));
        ASSERT_EQ(server.postScore(players.back().second, 100 + p).status, 200);
        expectedBest[players.back().first] = 100 + p;
    }

    // The double braces matter: a list of pairs that each start with a string becomes an object,
    // whereas {"score", 150} alone would become an array. The 150 exceeds the starting scores of
    // 100 to 102, so an unchanged post can move the board.
    const std::vector<std::pair<std::string, json>> corpus = {
        {"LoginWithAndroidDeviceID",
         {{"TitleId", "hoplark"}, {"AndroidDeviceId", "device-fuzz-new-1"}, {"CreateAccount", true}}},
        {"LoginWithGoogleAccount",
         {{"TitleId", "hoplark"}, {"ServerAuthCode", "abc"}, {"CreateAccount", true}}},
        {"GetAccountInfo", json::object()},
        {"UpdateUserTitleDisplayName", {{"DisplayName", "Fuzzy Name"}}},
        {"ExecuteCloudScript", {{"FunctionName", "getSeed"}, {"RevisionSelection", "Latest"}}},
        {"ExecuteCloudScript",
         {{"FunctionName", "postScoreToDailyLeaderboard"}, {"FunctionParameter", {{"score", 150}}}}},
        {"GetLeaderboard", {{"StatisticName", "Daily Tournament"}, {"MaxResultsCount", 100}}},
        {"GetLeaderboardAroundPlayer",
         {{"StatisticName", "Daily Tournament"}, {"MaxResultsCount", 5}, {"Version", 20454}}},
        {"NoSuchCall", json::object()},
    };

    httplib::Client client("127.0.0.1", server.port());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    // A server that hangs shows up as a missing reply after ten seconds instead of blocking the
    // test.
    client.set_read_timeout(10, 0);
    int requests = 0;
    int acceptedPosts = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline && requests < 50000) {
        const auto& [call, valid] =
            corpus[static_cast<std::size_t>(m.below(static_cast<int>(corpus.size())))];
        std::string body;
        // Out of 100 draws, 35 change the structure, 30 the bytes, 13 send unrelated JSON, 10
        // random bytes, 6 deep nesting and 6 a padded valid body.
        const int shape = m.below(100);
        if (shape < 35) {
            body = text(m.mutateStructure(valid));
        } else if (shape < 65) {
            body = m.mutateBytes(text(valid));
        } else if (shape < 78) {
            body = text(m.randomValue());
        } else if (shape < 88) {
            body = m.randomBytes(600);
        } else if (shape < 94) {
            // Balanced brackets are well-formed JSON, up to 12000 levels deep, so this exercises
            // nesting and not syntax errors.
            const int depth = 1 + m.below(12000);
            body = std::string(static_cast<std::size_t>(depth), '[') +
                   std::string(static_cast<std::size_t>(depth), ']');
        } else {
            // JSON allows leading spaces, so the body keeps its meaning while its size nears or
            // passes 16 KiB. There are 16320 to 16519 spaces: with "{}" a draw of 62 gives exactly
            // 16384 bytes.
            body = std::string(16 * 1024 - 64 + static_cast<std::size_t>(m.below(200)), ' ') + text(valid);
        }
        const int ticketKind = m.below(100);
        // Drawn even when the request will carry a random ticket or none. The player may be
        // credited with a post only if ticketKind is below 75.
        const std::size_t who = static_cast<std::size_t>(m.below(static_cast<int>(players.size())));
        httplib::Headers headers;
        if (ticketKind < 75) {
            headers.emplace("X-Authorization", players[who].second);
        } else if (ticketKind < 90) {
            headers.emplace("X-Authorization", m.printableTicket());
        }
        const bool get = m.chance(3);
        const std::string path = get ? (m.chance(50) ? "/isgdpr" : "/healthz") : "/Client/" + call;
        const auto reply = get ? client.Get(path.c_str(), headers)
                               : client.Post(path.c_str(), headers, body, "application/json");
        ++requests;
        // Dumping the body as a JSON string with ASCII escapes keeps binary input readable on one
        // line. Invalid bytes are replaced, so the seed, not this message, reproduces the exact
        // request.
        ASSERT_TRUE(reply) << "no reply (" << httplib::to_string(reply.error()) << ") to " << path << " with "
                           << json(body).dump(-1, ' ', true, json::error_handler_t::replace);
        ASSERT_LT(reply->status, 500)
            << path << " " << json(body).dump(-1, ' ', true, json::error_handler_t::replace) << " -> "
            << reply->body;
        ASSERT_FALSE(reply->body.empty()) << path;

        // An accepted post is the only thing allowed to move the board: follow it in the model.
        if (!get && reply->status == 200 && call == "ExecuteCloudScript" && ticketKind < 75) {
            // With exceptions off, unparsable text gives a discarded value, for which is_object()
            // is false.
            const json sent = json::parse(body, nullptr, false);
            if (sent.is_object() && sent.value("FunctionName", json()) == "postScoreToDailyLeaderboard") {
                // If the server accepts a post whose score is missing or not a number, at() or
                // get() throws and the test fails.
                const auto score = sent.at("FunctionParameter").at("score").get<std::int64_t>();
                auto& best = expectedBest[players[who].first];
                // An accepted post need not improve anything: from 100, a 150 raises the best to
                // 150 and a later 99 leaves it there.
                best = std::max(best, score);
                ++acceptedPosts;
            }
        }
    }
    // Guards against a run that passes because it hardly sent anything.
    EXPECT_GT(requests, 200);
    std::cout << "[ fuzz     ] " << requests << " requests, " << acceptedPosts << " accepted posts, seed "
              << seed << "\n";

    EXPECT_EQ(server.get("/healthz").status, 200);
    const auto board = server.board(players[0].second, 100);
    ASSERT_EQ(board.status, 200);
    std::map<std::string, std::int64_t> stored;
    for (const auto& row : board.data()["Leaderboard"])
        stored[row["PlayFabId"]] = row["StatValue"];
    // Comparing whole maps catches a lost player, a wrong score and also a row for an account that
    // never had a post accepted.
    EXPECT_EQ(stored, expectedBest);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, FuzzTest, ::testing::Values(Backend::Sqlite), backendTestName);
INSTANTIATE_TEST_SUITE_P(Postgres, FuzzTest, ::testing::Values(Backend::Postgres), backendTestName);

} // namespace
} // namespace hoplark::testing
