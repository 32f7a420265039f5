// The client API end to end over HTTP, against SQLite and against PostgreSQL.
#include "server/Tournament.h"
#include "tests/server/support/TestServer.h"

#include <set>
#include <sstream>

#include <gtest/gtest.h>

namespace hoplark::testing {
namespace {

using nlohmann::json;
using server::TournamentCalendar;
// 1'767'268'800'000 / 86'400'000 is 20454.5, which is day 20454 at noon. The server reports this
// day number as the board's Version.
constexpr std::int64_t kDay = 20454; // the UTC day of kTestNoonMillis
// The first millisecond of day 20455; one less still belongs to kDay.
constexpr std::int64_t kMidnight = (kDay + 1) * TournamentCalendar::kMillisPerDay;

// Empty text passes when `length` is 0, so callers that need some text must check for that
// themselves.
bool onlyOf(const std::string& text, const std::string& alphabet, std::size_t length) {
    return text.size() == length && text.find_first_not_of(alphabet) == std::string::npos;
}

// name{label="value",...} number, as the Prometheus text format has it.
bool isSampleLine(const std::string& line) {
    // Split at the last space, so that a space inside a label value does not cut the series short.
    const auto space = line.rfind(' ');
    if (space == std::string::npos || space + 1 == line.size()) return false;
    const std::string value = line.substr(space + 1);
    // A loose check: it admits the characters that numbers such as 1e-05 are made of, without
    // parsing them. NaN is refused.
    if (value != "+Inf" && value.find_first_not_of("0123456789.e+-") != std::string::npos) return false;
    const std::string series = line.substr(0, space);
    const auto brace = series.find('{');
    // Without a brace, `brace` is npos and the whole series is the name.
    const std::string name = series.substr(0, brace);
    // Passing the name's own size leaves just the alphabet to be checked, so digits and capitals
    // in a name fail.
    if (name.empty() || !onlyOf(name, "abcdefghijklmnopqrstuvwxyz_", name.size())) return false;
    if (brace == std::string::npos) return true;
    if (series.back() != '}') return false;
    // Takes off both braces: in a{b="c"} the size is 8 and the brace is at 1, so 5 characters are
    // left, b="c".
    std::istringstream labels(series.substr(brace + 1, series.size() - brace - 2));
    // Splits at every comma, so a label value that contains one makes the line fail.
    for (std::string label; std::getline(labels, label, ',');) {
        const auto equals = label.find('=');
        // The size test comes first because it guarantees that label[equals + 1] exists: for "b="
        // it is 1 + 2 > 2, and the line is refused.
        if (equals == std::string::npos || equals + 2 > label.size() || label[equals + 1] != '"' ||
            label.back() != '"') {
            return false;
        }
    }
    return true;
}

class ApiTest : public ::testing::TestWithParam<Backend> {
  protected:
    // Every test starts with an empty database and a server with the default config. Tests that
    // need other settings build their own server on db_.
    void SetUp() override {
        db_ = std::make_unique<TestDatabase>(GetParam());
        HOPLARK_REQUIRE_DATABASE(*db_);
        server_ = std::make_unique<TestServer>(*db_);
    }

    TestServer& server() { return *server_; }

    // Positions and ids of a board reply, for compact comparisons.
    static std::vector<std::pair<std::int64_t, std::string>> rowsOf(const HttpReply& reply) {
        std::vector<std::pair<std::int64_t, std::string>> rows;
        for (const auto& row : reply.data().at("Leaderboard")) {
            rows.emplace_back(row.at("Position").get<std::int64_t>(), row.at("PlayFabId").get<std::string>());
        }
        return rows;
    }
    static std::vector<std::int64_t> scoresOf(const HttpReply& reply) {
        std::vector<std::int64_t> scores;
        for (const auto& row : reply.data().at("Leaderboard"))
            scores.push_back(row.at("StatValue").get<std::int64_t>());
        return scores;
    }

    // The server has to go before the database it works on, and members are destroyed in reverse
    // order, so db_ stands first.
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TestServer> server_;
};

TEST_P(ApiTest, LoginNameSeedPostAndRead) {
    const auto first = server().post(
        "LoginWithAndroidDeviceID",
        {{"TitleId", "hoplark"}, {"AndroidDeviceId", "device-0000-aaaa"}, {"CreateAccount", true}});
    ASSERT_EQ(first.status, 200) << first.rawBody;
    EXPECT_EQ(first.body.at("code"), 200);
    EXPECT_EQ(first.body.at("status"), "OK");
    EXPECT_TRUE(first.data().at("NewlyCreated").get<bool>());
    const std::string id = first.data().at("PlayFabId");
    const std::string ticket = first.data().at("SessionTicket");
    // The two formats differ in case as well as length: 16 upper-case digits for the player id, 64
    // lower-case ones for the ticket.
    EXPECT_TRUE(onlyOf(id, "0123456789ABCDEF", 16)) << id;
    EXPECT_TRUE(onlyOf(ticket, "0123456789abcdef", 64));

    // Signing in again must work with CreateAccount false, since the account now exists. It gives
    // a new ticket, and the first one stays valid: the rest of the test goes on using it.
    const auto again = server().post(
        "LoginWithAndroidDeviceID",
        {{"TitleId", "hoplark"}, {"AndroidDeviceId", "device-0000-aaaa"}, {"CreateAccount", false}});
    ASSERT_EQ(again.status, 200);
    EXPECT_EQ(again.data().at("PlayFabId"), id);
    EXPECT_FALSE(again.data().at("NewlyCreated").get<bool>());
    EXPECT_NE(again.data().at("SessionTicket"), ticket);

    auto info = server().post("GetAccountInfo", json::object(), ticket);
    ASSERT_EQ(info.status, 200);
    EXPECT_EQ(info.data()["AccountInfo"]["PlayFabId"], id);
    // Before a name is set the key is absent, not empty or null.
    EXPECT_FALSE(info.data()["AccountInfo"]["TitleInfo"].contains("DisplayName"));

    const auto named = server().setName(ticket, "  Hopper One  ");
    ASSERT_EQ(named.status, 200) << named.rawBody;
    // Spaces at both ends are trimmed, while the one between the words stays.
    EXPECT_EQ(named.data().at("DisplayName"), "Hopper One");
    info = server().post("GetAccountInfo", json::object(), ticket);
    EXPECT_EQ(info.data()["AccountInfo"]["TitleInfo"]["DisplayName"], "Hopper One");

    const auto seed = server().post("ExecuteCloudScript", {{"FunctionName", "getSeed"}}, ticket);
    ASSERT_EQ(seed.status, 200);
    const std::string seedText = seed.data()["FunctionResult"]["seed"];
    // Worked out here without the server, from the same secret and title, so it also pins the seed
    // formula. The seed is sent as text.
    EXPECT_EQ(seedText, std::to_string(TournamentCalendar(kTestSecret, "hoplark").seedFor(kDay)));

    const auto posted = server().postScore(ticket, 120);
    ASSERT_EQ(posted.status, 200) << posted.rawBody;
    EXPECT_EQ(posted.data()["FunctionResult"]["Version"], kDay);
    EXPECT_TRUE(posted.data()["FunctionResult"]["improved"].get<bool>());

    const auto board = server().board(ticket, 100);
    ASSERT_EQ(board.status, 200);
    EXPECT_EQ(board.data().at("Version"), kDay);
    // Compares the whole array, so an extra or renamed field fails the test too. Positions count
    // from 0.
    EXPECT_EQ(board.data().at("Leaderboard"),
              json::parse(R"([{"PlayFabId":")" + id +
                          R"(","DisplayName":"Hopper One","StatValue":120,"Position":0}])"));
    // With one player on the board, the window around that player and the top list must be the
    // same rows.
    EXPECT_EQ(server().around(ticket, 1).data().at("Leaderboard"), board.data().at("Leaderboard"));

    // The top list is served from memory between posts; a better score or a new name shows at once.
    ASSERT_EQ(server().postScore(ticket, 121).status, 200);
    ASSERT_EQ(server().setName(ticket, "Hopper Two").status, 200);
    const auto after = server().board(ticket, 100);
    EXPECT_EQ(after.data()["Leaderboard"][0]["StatValue"], 121);
    EXPECT_EQ(after.data()["Leaderboard"][0]["DisplayName"], "Hopper Two");
}

struct BadInput {
    const char* what;
    std::string path;
    std::string body;
    // What to send as the session ticket: nothing, the signed-in player's own, or one that looks
    // real but was not issued.
    enum Ticket { None, Valid, Bogus } ticket;
    int status;
    const char* error;
};

TEST_P(ApiTest, EveryBadInputIsAClear4xxAndChangesNothing) {
    const auto [id, ticket] = server().login("device-bad-input-1");
    // Puts a row on the board, so that an input accepted by mistake has something to change.
    ASSERT_EQ(server().postScore(ticket, 50).status, 200);
    const auto boardBefore = server().board(ticket, 100).rawBody;
    const std::string login = "/Client/LoginWithAndroidDeviceID";
    const std::string script = "/Client/ExecuteCloudScript";
    const std::string board = "/Client/GetLeaderboard";
    // Takes the score as raw JSON text, so that forms such as 900.0 and 1e30 reach the server
    // exactly as written.
    auto post = [](const std::string& score) {
        return R"({"FunctionName":"postScoreToDailyLeaderboard","FunctionParameter":{"score":)" + score +
               "}}";
    };
    const std::vector<BadInput> cases = {
        {"not JSON", board, "{\"StatisticName\":", BadInput::Valid, 400, "InvalidRequest"},
        {"empty body", board, "", BadInput::Valid, 400, "InvalidRequest"},
        {"array body", board, "[]", BadInput::Valid, 400, "InvalidRequest"},
        {"title missing", login, R"({"AndroidDeviceId":"0123456789ab"})", BadInput::None, 400,
         "InvalidParams"},
        {"title not text", login, R"({"TitleId":7,"AndroidDeviceId":"0123456789ab"})", BadInput::None, 400,
         "InvalidParams"},
        {"other title", login, R"({"TitleId":"other","AndroidDeviceId":"0123456789ab"})", BadInput::None, 400,
         "InvalidTitleId"},
        {"device id short", login, R"({"TitleId":"hoplark","AndroidDeviceId":"012345678"})", BadInput::None,
         400, "InvalidDeviceId"},
        {"device id long", login,
         R"({"TitleId":"hoplark","AndroidDeviceId":")" + std::string(129, 'a') + "\"}", BadInput::None, 400,
         "InvalidDeviceId"},
        {"device id control", login, R"({"TitleId":"hoplark","AndroidDeviceId":"0123456789\n"})",
         BadInput::None, 400, "InvalidDeviceId"},
        {"device id not text", login, R"({"TitleId":"hoplark","AndroidDeviceId":1234567890123})",
         BadInput::None, 400, "InvalidParams"},
        {"create flag not bool", login,
         R"({"TitleId":"hoplark","AndroidDeviceId":"0123456789ab","CreateAccount":"yes"})", BadInput::None,
         400, "InvalidParams"},
        {"unknown device, no create", login,
         R"({"TitleId":"hoplark","AndroidDeviceId":"0123456789ab","CreateAccount":false})", BadInput::None,
         400, "AccountNotFound"},
        {"platform login", "/Client/LoginWithGoogleAccount",
         R"({"TitleId":"hoplark","ServerAuthCode":"x","CreateAccount":true})", BadInput::None, 400,
         "InvalidServerAuthCode"},
        {"no ticket", board, R"({"StatisticName":"Daily Tournament"})", BadInput::None, 401,
         "NotAuthenticated"},
        {"bogus ticket", board, R"({"StatisticName":"Daily Tournament"})", BadInput::Bogus, 401,
         "InvalidSessionTicket"},
        {"name short", "/Client/UpdateUserTitleDisplayName", R"({"DisplayName":" ab "})", BadInput::Valid,
         400, "InvalidDisplayName"},
        {"name long", "/Client/UpdateUserTitleDisplayName", R"({"DisplayName":"abcdefghijklmnopqrstuvwxyz"})",
         BadInput::Valid, 400, "InvalidDisplayName"},
        {"name control", "/Client/UpdateUserTitleDisplayName", R"({"DisplayName":"ab\u0007cd"})",
         BadInput::Valid, 400, "InvalidDisplayName"},
        {"name bidi", "/Client/UpdateUserTitleDisplayName", R"({"DisplayName":"ab\u202ecd"})",
         BadInput::Valid, 400, "InvalidDisplayName"},
        {"name not text", "/Client/UpdateUserTitleDisplayName", R"({"DisplayName":["Bob"]})", BadInput::Valid,
         400, "InvalidParams"},
        {"function missing", script, R"({})", BadInput::Valid, 400, "InvalidParams"},
        {"function not text", script, R"({"FunctionName":3})", BadInput::Valid, 400, "InvalidParams"},
        {"unknown function", script, R"({"FunctionName":"deleteEverything"})", BadInput::Valid, 400,
         "UnknownFunction"},
        {"parameter missing", script, R"({"FunctionName":"postScoreToDailyLeaderboard"})", BadInput::Valid,
         400, "InvalidParams"},
        {"parameter not object", script,
         R"({"FunctionName":"postScoreToDailyLeaderboard","FunctionParameter":5})", BadInput::Valid, 400,
         "InvalidParams"},
        {"score missing", script, R"({"FunctionName":"postScoreToDailyLeaderboard","FunctionParameter":{}})",
         BadInput::Valid, 400, "InvalidScore"},
        {"score text", script, post("\"900\""), BadInput::Valid, 400, "InvalidScore"},
        {"score fraction", script, post("900.5"), BadInput::Valid, 400, "InvalidScore"},
        {"score float form", script, post("900.0"), BadInput::Valid, 400, "InvalidScore"},
        {"score exponent", script, post("1e30"), BadInput::Valid, 400, "InvalidScore"},
        {"score zero", script, post("0"), BadInput::Valid, 400, "InvalidScore"},
        {"score negative", script, post("-900"), BadInput::Valid, 400, "InvalidScore"},
        {"score above max", script, post("1000001"), BadInput::Valid, 400, "InvalidScore"},
        {"score huge", script, post("18446744073709551615"), BadInput::Valid, 400, "InvalidScore"},
        {"score bool", script, post("true"), BadInput::Valid, 400, "InvalidScore"},
        {"score null", script, post("null"), BadInput::Valid, 400, "InvalidScore"},
        {"statistic missing", board, R"({"MaxResultsCount":10})", BadInput::Valid, 400, "InvalidParams"},
        {"other statistic", board, R"({"StatisticName":"Weekly"})", BadInput::Valid, 400,
         "StatisticNotFound"},
        {"count zero", board, R"({"StatisticName":"Daily Tournament","MaxResultsCount":0})", BadInput::Valid,
         400, "InvalidParams"},
        {"count text", board, R"({"StatisticName":"Daily Tournament","MaxResultsCount":"10"})",
         BadInput::Valid, 400, "InvalidParams"},
        {"version negative", board, R"({"StatisticName":"Daily Tournament","Version":-1})", BadInput::Valid,
         400, "InvalidParams"},
        {"version text", "/Client/GetLeaderboardAroundPlayer",
         R"({"StatisticName":"Daily Tournament","Version":"1"})", BadInput::Valid, 400, "InvalidParams"},
        {"unknown call", "/Client/DeleteAccount", R"({})", BadInput::Valid, 404, "UnknownCall"},
        {"unknown path", "/admin", R"({})", BadInput::Valid, 404, "NotFound"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The bogus ticket has the length and alphabet of a real one, so it tests for an unknown
        // ticket and not for a malformed one.
        const std::string sent = c.ticket == BadInput::Valid   ? ticket
                                 : c.ticket == BadInput::Bogus ? std::string(64, 'e')
                                                               : "";
        const auto reply = server().postRaw(c.path, c.body, sent);
        EXPECT_EQ(reply.status, c.status) << reply.rawBody;
        EXPECT_EQ(reply.error(), c.error) << reply.rawBody;
        // Must stop here if the body is not an object, because value() throws on anything else.
        ASSERT_TRUE(reply.body.is_object());
        // The envelope repeats the HTTP status in "code".
        EXPECT_EQ(reply.body.value("code", 0), c.status);
        EXPECT_FALSE(reply.body.value("errorMessage", "").empty());
    }
    // A known path with the wrong method is 405, while the unknown paths above are 404.
    const auto wrongMethod = server().get("/Client/GetLeaderboard");
    EXPECT_EQ(wrongMethod.status, 405);
    EXPECT_EQ(wrongMethod.error(), "MethodNotAllowed");
    // Compared as raw text, so any change in rows, names or order shows.
    EXPECT_EQ(server().board(ticket, 100).rawBody, boardBefore);
}

TEST_P(ApiTest, BodiesAbove16KiBAre413) {
    const auto [id, ticket] = server().login("device-body-size");
    const std::string head = R"({"StatisticName":"Daily Tournament","Pad":")";
    const std::string tail = "\"}";
    // Pads the body to exactly 16384 bytes. "Pad" is a field the call does not know, and the 200
    // below shows that it is ignored.
    const std::string fits = head + std::string(16 * 1024 - head.size() - tail.size(), 'x') + tail;
    ASSERT_EQ(fits.size(), 16u * 1024);
    EXPECT_EQ(server().postRaw("/Client/GetLeaderboard", fits, ticket).status, 200);
    // A space after the closing brace is still valid JSON, so the one extra byte is the sole
    // reason for the refusal.
    const auto tooLarge = server().postRaw("/Client/GetLeaderboard", fits + " ", ticket);
    EXPECT_EQ(tooLarge.status, 413);
    EXPECT_EQ(tooLarge.error(), "RequestTooLarge");
}

TEST_P(ApiTest, SessionTicketsExpireAfter24Hours) {
    const auto [id, ticket] = server().login("device-expiry-01");
    // One millisecond short of the limit the ticket still works; at exactly 24 hours it does not.
    // The successful request in between also shows that using a ticket does not extend its life.
    server().clock().advance(std::chrono::hours(24) - std::chrono::milliseconds(1));
    EXPECT_EQ(server().post("GetAccountInfo", json::object(), ticket).status, 200);
    server().clock().advance(std::chrono::milliseconds(1));
    const auto expired = server().post("GetAccountInfo", json::object(), ticket);
    EXPECT_EQ(expired.status, 401);
    EXPECT_EQ(expired.error(), "InvalidSessionTicket");
    EXPECT_EQ(server().login("device-expiry-01").first, id) << "logging in again finds the same account";
}

TEST_P(ApiTest, OrderIsScoreThenEarlierTimeThenPlayerId) {
    struct Post {
        const char* device;
        std::int64_t score;
        std::int64_t atMs; // after noon
    };
    // Covers each tie-break: b and d share 70 and differ in time (10 and 20 ms), a reached 50
    // before c and e, and those two tie on both score and time.
    const Post posts[] = {
        {"device-order-a", 50, 0},  {"device-order-b", 70, 10}, {"device-order-c", 50, 20},
        {"device-order-d", 70, 20}, {"device-order-e", 50, 20}, {"device-order-f", 90, 30},
    };
    std::map<std::string, std::string> idOf;
    std::map<std::string, std::string> ticketOf;
    for (const auto& p : posts) {
        // Sets the time outright, so the milliseconds in the table are the ones recorded, however
        // long the requests take. The table is in time order, so the clock does not run backwards.
        server().clock().set(kTestNoonMillis + p.atMs);
        const auto [id, ticket] = server().login(p.device);
        idOf[p.device] = id;
        ticketOf[p.device] = ticket;
        ASSERT_EQ(server().postScore(ticket, p.score).status, 200);
    }
    // c and e reached 50 in the same millisecond: the player id decides.
    const std::string c = idOf["device-order-c"], e = idOf["device-order-e"];
    const std::vector<std::string> expected = {idOf["device-order-f"], idOf["device-order-b"],
                                               idOf["device-order-d"], idOf["device-order-a"],
                                               std::min(c, e),         std::max(c, e)};
    const auto board = server().board(ticketOf["device-order-a"], 100);
    std::vector<std::string> order;
    for (const auto& [position, id] : rowsOf(board)) {
        // Tied players still get positions of their own: 0 to 5 without gaps or repeats.
        EXPECT_EQ(position, static_cast<std::int64_t>(order.size()));
        order.push_back(id);
    }
    EXPECT_EQ(order, expected);
    EXPECT_EQ(scoresOf(board), (std::vector<std::int64_t>{90, 70, 70, 50, 50, 50}));
    // Every player's own rank agrees with the board.
    for (const auto& [device, ticket] : ticketOf) {
        // A window of one row is the player's own row, so its position is the player's rank.
        const auto mine = server().around(ticket, 1);
        ASSERT_EQ(mine.data().at("Leaderboard").size(), 1u);
        const auto& row = mine.data()["Leaderboard"][0];
        // at() throws for a position beyond the board, which fails the test instead of reading
        // past the end.
        EXPECT_EQ(expected.at(row.at("Position").get<std::size_t>()), idOf[device]) << device;
    }
}

TEST_P(ApiTest, AroundThePlayerAtEveryPlaceOfTheBoard) {
    struct Case {
        const char* what;
        int boardSize;
        int playerPosition;
        int count;
        std::vector<std::int64_t> positions;
    };
    // The window starts (count - 1) / 2 rows above the player and is then shifted to stay on the
    // board. For position 3 and count 4 that is 3 - 1 = 2, so rows 2 to 5, with the odd row below
    // the player. For position 5 of 6 and count 5, 5 - 2 = 3 would run past the end, so the start
    // moves up to 1.
    const std::vector<Case> cases = {
        {"first place", 6, 0, 3, {0, 1, 2}},
        {"second place", 6, 1, 3, {0, 1, 2}},
        {"middle", 6, 3, 3, {2, 3, 4}},
        {"middle, even count", 6, 3, 4, {2, 3, 4, 5}},
        {"second place, even count", 6, 1, 4, {0, 1, 2, 3}},
        {"last place", 6, 5, 3, {3, 4, 5}},
        {"last place, wide", 6, 5, 5, {1, 2, 3, 4, 5}},
        {"own row only", 6, 3, 1, {3}},
        {"more asked than exist", 6, 2, 100, {0, 1, 2, 3, 4, 5}},
        {"one-row board", 1, 0, 5, {0}},
    };
    // One board per size, each on a day of its own; player p scores 1000 - p, so its position is p.
    std::map<int, std::vector<std::pair<std::string, std::string>>>
        boards; // size -> (id, ticket) by position
    std::map<int, std::int64_t> versionOf;
    for (const auto& c : cases) {
        // Cases with the same board size share one board, so its players post just once.
        if (versionOf.count(c.boardSize)) continue;
        // The first size seen (6) gets kDay and the next (1) gets kDay + 1.
        const auto version = kDay + static_cast<std::int64_t>(versionOf.size());
        versionOf[c.boardSize] = version;
        // A score counts for the day on which it is posted, so the clock has to be moved before
        // the posts.
        server().clock().set(kTestNoonMillis + (version - kDay) * TournamentCalendar::kMillisPerDay);
        auto& players = boards[c.boardSize];
        for (int p = 0; p < c.boardSize; ++p) {
            players.push_back(
                server().login("device-around-" + std::to_string(c.boardSize) + "-" + std::to_string(p)));
            // Distinct falling scores leave no ties, so a player's index in `players` is also the
            // position on the board.
            ASSERT_EQ(server().postScore(players.back().second, 1000 - p).status, 200);
        }
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Tickets of the earlier days have expired by now; a new login finds the same account.
        const auto ticket = server()
                                .login("device-around-" + std::to_string(c.boardSize) + "-" +
                                       std::to_string(c.playerPosition))
                                .second;
        // The clock still stands on the last board's day, so the version has to be given to reach
        // the earlier board.
        const auto reply = server().around(ticket, c.count, versionOf[c.boardSize]);
        ASSERT_EQ(reply.status, 200) << reply.rawBody;
        std::vector<std::int64_t> positions;
        for (const auto& [position, rowId] : rowsOf(reply)) {
            positions.push_back(position);
            // Checks whose rows they are too, since the right positions could still carry the
            // wrong players.
            EXPECT_EQ(rowId, boards[c.boardSize][static_cast<std::size_t>(position)].first);
        }
        EXPECT_EQ(positions, c.positions);
    }
    // A player without a score that day gets no rows, not someone else's.
    const auto [idle, idleTicket] = server().login("device-around-idle");
    // The player has an account but posted nothing, which is a normal reply with no rows and not
    // an error.
    const auto none = server().around(idleTicket, 10, versionOf[6]);
    ASSERT_EQ(none.status, 200);
    EXPECT_TRUE(none.data().at("Leaderboard").empty());
}

TEST_P(ApiTest, EqualOrLowerResubmissionLeavesRowAndRankAlone) {
    const auto [a, ticketA] = server().login("device-resubmit-a");
    const auto [b, ticketB] = server().login("device-resubmit-b");
    ASSERT_EQ(server().postScore(ticketA, 100).status, 200);
    // Puts B one second behind A, so that A leads on time alone.
    server().clock().advance(std::chrono::seconds(1));
    ASSERT_EQ(server().postScore(ticketB, 100).status, 200);
    const auto before = server().board(ticketA, 10).rawBody;

    server().clock().advance(std::chrono::seconds(1));
    // One equal score and two lower ones: each is accepted with 200 but improves nothing.
    for (const std::int64_t score : {100, 99, 1}) {
        const auto reply = server().postScore(ticketA, score);
        ASSERT_EQ(reply.status, 200);
        EXPECT_FALSE(reply.data()["FunctionResult"]["improved"].get<bool>());
        // The reply gives the player's best score, not the one just posted.
        EXPECT_EQ(reply.data()["FunctionResult"]["score"], 100);
    }
    // Had the equal post refreshed A's time, B (who reached 100 earlier than that) would now lead.
    EXPECT_EQ(server().board(ticketA, 10).rawBody, before);
    EXPECT_EQ(server().around(ticketA, 1).data()["Leaderboard"][0]["Position"], 0);

    // A higher post counts from its own time: B's later 101 stays behind A's earlier 101.
    ASSERT_TRUE(server().postScore(ticketA, 101).data()["FunctionResult"]["improved"].get<bool>());
    server().clock().advance(std::chrono::seconds(1));
    ASSERT_EQ(server().postScore(ticketB, 101).status, 200);
    // Both have 101 and B reached it a second later, so the order stays as it was at 100.
    EXPECT_EQ(rowsOf(server().board(ticketA, 10)),
              (std::vector<std::pair<std::int64_t, std::string>>{{0, a}, {1, b}}));
}

TEST_P(ApiTest, PostsAroundMidnightAndReadsOfAFinishedDay) {
    // Both tickets are issued at noon and used until midnight, well within their 24 hours.
    const auto [a, ticketA] = server().login("device-midnight-a");
    const auto [b, ticketB] = server().login("device-midnight-b");
    // Returns a copy of the seed: data() refers into the temporary reply, which is gone when the
    // lambda returns.
    auto seedNow = [&] {
        return server()
            .post("ExecuteCloudScript", {{"FunctionName", "getSeed"}}, ticketA)
            .data()["FunctionResult"]["seed"];
    };
    server().clock().set(kMidnight - 1); // 23:59:59.999
    const auto lastSeed = seedNow();
    const auto late = server().postScore(ticketA, 80);
    // The last millisecond still belongs to the old day, and so does a score posted in it.
    EXPECT_EQ(late.data()["FunctionResult"]["Version"], kDay);

    server().clock().set(kMidnight); // 00:00:00.000 of the next day
    EXPECT_NE(seedNow(), lastSeed);
    const auto early = server().postScore(ticketB, 60);
    EXPECT_EQ(early.data()["FunctionResult"]["Version"], kDay + 1);
    // 30 is below A's 80 of the day before, yet it counts as improved because bests are kept per
    // day.
    const auto alsoEarly = server().postScore(ticketA, 30);
    EXPECT_TRUE(alsoEarly.data()["FunctionResult"]["improved"].get<bool>())
        << "a new day starts from nothing";

    const auto current = server().board(ticketA, 100);
    // Without a version the board is today's.
    EXPECT_EQ(current.data().at("Version"), kDay + 1);
    EXPECT_EQ(scoresOf(current), (std::vector<std::int64_t>{60, 30}));
    const auto finished = server().board(ticketA, 100, kDay);
    EXPECT_EQ(finished.data().at("Version"), kDay);
    // The finished day keeps A's row alone; the scores posted after midnight did not reach it.
    EXPECT_EQ(rowsOf(finished), (std::vector<std::pair<std::int64_t, std::string>>{{0, a}}));
    EXPECT_EQ(scoresOf(finished), std::vector<std::int64_t>{80});
    EXPECT_EQ(scoresOf(server().around(ticketA, 1, kDay)), std::vector<std::int64_t>{80});
    // B has a score today but none on kDay, so there is nothing to be around.
    EXPECT_TRUE(server().around(ticketB, 1, kDay).data()["Leaderboard"].empty());
    // A day on which nobody posted gives an empty board, not an error.
    EXPECT_TRUE(server().board(ticketA, 100, kDay - 1).data()["Leaderboard"].empty());
}

TEST_P(ApiTest, MaxResultsCountIsCappedAt100) {
    std::string anyTicket;
    // 101 players, one more than the cap. Counting from 1000 gives names from device-cap-1000 to
    // device-cap-1100, all of the same length.
    for (int p = 0; p < 101; ++p) {
        anyTicket = server().login("device-cap-" + std::to_string(1000 + p)).second;
        ASSERT_EQ(server().postScore(anyTicket, 500 + p).status, 200);
    }
    const auto board = server().board(anyTicket, 1000);
    ASSERT_EQ(board.status, 200);
    // A count above the cap is cut down to 100 and not refused, unlike a count of 0.
    EXPECT_EQ(board.data()["Leaderboard"].size(), 100u);
    // The best score is 500 + 100 = 600, so the row left out is the lowest, 500.
    EXPECT_EQ(board.data()["Leaderboard"][0]["StatValue"], 600);
    // anyTicket belongs to the last player, who is at the top; the window around a player has the
    // same cap.
    EXPECT_EQ(server().around(anyTicket, 5000).data()["Leaderboard"].size(), 100u);
    EXPECT_EQ(server().board(anyTicket, 3).data()["Leaderboard"].size(), 3u);
}

TEST_P(ApiTest, TwoInstancesOnOneDatabaseGiveTheSameAnswers) {
    // Each instance keeps its top list in memory for up to --board-cache-ms after a post through the
    // other one; without that window both answer alike at every moment.
    auto config = TestServer::defaultConfig(db_->url());
    config.boardCacheMs = 0;
    // Takes the fixture's server down before the new one opens the same database.
    server_.reset();
    server_ = std::make_unique<TestServer>(config);
    // Shares the first server's clock, so both agree on the day, the seed and the times of posts.
    TestServer second(config, server().sharedClock());
    const auto [a, ticketA] = server().login("device-two-a");
    const auto [b, ticketB] = second.login("device-two-b");
    ASSERT_EQ(server().setName(ticketA, "Alpha").status, 200);
    ASSERT_EQ(second.setName(ticketB, "Beta").status, 200);
    ASSERT_EQ(server().postScore(ticketA, 40).status, 200);
    // Makes the first server read a board that holds just A's 40. The next two posts go through
    // the second server, so the comparison below fails if the first still answers from that
    // earlier read.
    ASSERT_EQ(server().board(ticketA, 100).status, 200);
    ASSERT_EQ(second.postScore(ticketB, 45).status, 200);
    ASSERT_EQ(second.postScore(ticketA, 41).status, 200) << "a ticket from one instance works on the other";

    auto seed = [](const TestServer& s, const std::string& t) {
        return s.post("ExecuteCloudScript", {{"FunctionName", "getSeed"}}, t)
            .data()["FunctionResult"]["seed"];
    };
    // Asked of different instances by different players: the seed depends on neither.
    EXPECT_EQ(seed(server(), ticketA), seed(second, ticketB));
    EXPECT_EQ(server().board(ticketA, 100).rawBody, second.board(ticketB, 100).rawBody);
    EXPECT_EQ(server().around(ticketA, 3).rawBody, second.around(ticketA, 3).rawBody);
    // B's 45 leads, and A's 40 has become 41 through the second instance.
    EXPECT_EQ(scoresOf(second.board(ticketA, 100)), (std::vector<std::int64_t>{45, 41}));
}

TEST_P(ApiTest, RateLimitsAnswer429WithRetryAfter) {
    auto config = TestServer::defaultConfig(db_->url());
    config.ipRate = 0.5;
    // Three requests pass at once and the fourth is refused. At 0.5 a second one more is allowed
    // after 1 / 0.5 = 2 seconds, which is the Retry-After value expected below.
    config.ipBurst = 3;
    TestServer limited(config);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(limited.get("/isgdpr").status, 200);
    const auto refused = limited.get("/isgdpr");
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.error(), "TooManyRequests");
    EXPECT_EQ(refused.retryAfter, "2");
    // The address limit spans all routes and is checked before the ticket: this call carries none,
    // yet gets 429 and not 401.
    EXPECT_EQ(limited.post("GetLeaderboard", json::object()).status, 429);

    // A rate of 0 turns the address limit off, so that any 429 from here on comes from the account
    // limit.
    config.ipRate = 0;
    config.accountRate = 0.5;
    config.accountBurst = 2;
    TestServer perAccount(config);
    // Signing in does not use up the account's burst: both board requests of A below still pass.
    const auto [a, ticketA] = perAccount.login("device-rate-a");
    const auto [b, ticketB] = perAccount.login("device-rate-b");
    EXPECT_EQ(perAccount.board(ticketA, 1).status, 200);
    EXPECT_EQ(perAccount.board(ticketA, 1).status, 200);
    // Uses postRun and not postScore, which would ask for the seed first and throw when that
    // request is refused. The replay's seed is made up, as the request is refused whatever it
    // holds.
    const auto limitedAccount = perAccount.postRun(ticketA, 10, stubReplay(10, 1));
    EXPECT_EQ(limitedAccount.status, 429);
    EXPECT_FALSE(limitedAccount.retryAfter.empty());
    EXPECT_EQ(perAccount.board(ticketB, 1).status, 200) << "another account is not slowed down";
    // B's second request, so still within its own burst of 2.
    EXPECT_TRUE(perAccount.board(ticketB, 10).data()["Leaderboard"].empty())
        << "the refused post was not stored";
}

TEST_P(ApiTest, ConsentCheckFollowsConfiguredRanges) {
    // This reply is a bare object without the usual envelope, so it is read from body and not
    // through data().
    EXPECT_EQ(server().get("/isgdpr").body, json({{"isgdpr", true}})) << "no ranges: the safe answer";

    struct Case {
        std::vector<std::pair<std::string, bool>> ranges;
        std::vector<std::string> trustedProxies;
        std::string forwardedFor;
        bool expected;
    };
    const std::vector<Case> cases = {
        {{{"127.0.0.0/8", false}}, {}, "", false},
        {{{"127.0.0.0/8", false}, {"127.0.0.1/32", true}}, {}, "", true},
        {{{"10.0.0.0/8", false}}, {}, "10.1.2.3", true},                // header ignored without a proxy
        {{{"10.0.0.0/8", false}}, {"127.0.0.1/32"}, "10.1.2.3", false}, // the proxy's word is taken
        {{{"10.0.0.0/8", false}}, {"127.0.0.1/32"}, "not-an-address", true},
    };
    for (const auto& c : cases) {
        // The ranges are part of the config, which a server takes when it is built, so each case
        // needs a server of its own.
        auto config = TestServer::defaultConfig(db_->url());
        config.gdprRanges = c.ranges;
        config.trustedProxies = c.trustedProxies;
        TestServer s(config);
        std::vector<std::pair<std::string, std::string>> headers;
        if (!c.forwardedFor.empty()) headers.emplace_back("X-Forwarded-For", c.forwardedFor);
        const auto reply = s.get("/isgdpr", headers);
        ASSERT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body.at("isgdpr").get<bool>(), c.expected) << c.forwardedFor;
    }
}

TEST_P(ApiTest, HealthMetricsAndAnAccessLogWithoutSecrets) {
    const std::string device = "device-secret-log-1";
    const auto [id, ticket] = server().login(device);
    ASSERT_EQ(server().setName(ticket, "Quiet One").status, 200);
    ASSERT_EQ(server().postScore(ticket, 77).status, 200);
    ASSERT_EQ(server().board(ticket, 10).status, 200);
    // An encoded line feed in the path, which must not break the access log line in two; the loop
    // at the end checks for that.
    EXPECT_EQ(server().postRaw("/Client/Get%0ALeaderboard", "{}").status, 404);

    const auto health = server().get("/healthz");
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.body.at("status"), "ok");

    const auto metrics = server().get("/metrics");
    ASSERT_EQ(metrics.status, 200);
    // Tests for the prefix alone, since a charset may follow the type.
    EXPECT_EQ(metrics.contentType.rfind("text/plain", 0), 0u);
    // Exactly one board request was made above. Requests are counted by route and status code, so
    // another call to this route before this point would change the number.
    EXPECT_NE(
        metrics.rawBody.find(R"(hoplark_http_requests_total{route="/Client/GetLeaderboard",code="200"} 1)"),
        std::string::npos);
    EXPECT_NE(metrics.rawBody.find(R"(hoplark_score_posts_total{improved="true"} 1)"), std::string::npos);
    std::istringstream lines(metrics.rawBody);
    for (std::string line; std::getline(lines, line);) {
        // Blank lines and comment lines, which start with '#', carry no sample.
        if (line.empty() || line[0] == '#') continue;
        EXPECT_TRUE(isSampleLine(line)) << line;
    }

    const auto access = server().accessLines();
    // postScore sends two requests, the seed and the score, so eight have been made by now; six is
    // a lower bound.
    EXPECT_GE(access.size(), 6u);
    // Ticket, device id, player id and display name must all stay out of the log. "Quiet" is the
    // first word of the name, so it is found even if the space is written in another way.
    for (const auto& line : access) {
        EXPECT_EQ(line.find(ticket), std::string::npos) << line;
        EXPECT_EQ(line.find(device), std::string::npos) << line;
        EXPECT_EQ(line.find(id), std::string::npos) << line;
        EXPECT_EQ(line.find("Quiet"), std::string::npos) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Sqlite, ApiTest, ::testing::Values(Backend::Sqlite), backendTestName);
INSTANTIATE_TEST_SUITE_P(Postgres, ApiTest, ::testing::Values(Backend::Postgres), backendTestName);

} // namespace
} // namespace hoplark::testing
