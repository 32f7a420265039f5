// Game-services sign-in end to end over HTTP, on SQLite and PostgreSQL: accounts made on first use,
// passwords checked, failed sign-ins limited, secrets never kept or logged in clear, and the hash kept off
// the threads that serve other calls.
#include "server/Database.h"
#include "tests/server/PlayerServicesFixture.h"

#include <atomic>
#include <fstream>
#include <future>
#include <iterator>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

namespace hoplark::testing {
namespace {

using nlohmann::json;

// True only for the exact length and with no character outside the alphabet. The length is
// compared first, so a valid text with something appended fails as well.
bool onlyOf(const std::string& text, const std::string& alphabet, std::size_t length) {
    return text.size() == length && text.find_first_not_of(alphabet) == std::string::npos;
}

TEST_P(PlayerServicesTest, SignInMakesTheAccountOnFirstUseAndThenChecksItsPassword) {
    // The spaces around the name are removed before it is stored, as the UserName in the reply
    // shows.
    const auto first = signInReply("  Hopper  ");
    ASSERT_EQ(first.status, 200) << first.rawBody;
    EXPECT_TRUE(first.data().at("NewlyCreated").get<bool>());
    EXPECT_EQ(first.data().at("UserName"), "Hopper");
    EXPECT_EQ(first.data().at("DisplayName"), "Hopper");
    const std::string id = first.data().at("PlayerId");
    const std::string ticket = first.data().at("SessionTicket");
    // Player ids are 16 upper-case hexadecimal digits, tickets 64 lower-case ones. The two
    // alphabets differ only in the case of the letters, so mixing them up fails here.
    EXPECT_TRUE(onlyOf(id, "0123456789ABCDEF", 16)) << id;
    EXPECT_TRUE(onlyOf(ticket, "0123456789abcdef", 64));

    // Names match without regard to letter case; the name stays as first registered.
    const auto again = signInReply("hOPPER");
    ASSERT_EQ(again.status, 200) << again.rawBody;
    EXPECT_FALSE(again.data().at("NewlyCreated").get<bool>());
    EXPECT_EQ(again.data().at("PlayerId"), id);
    EXPECT_EQ(again.data().at("UserName"), "Hopper");
    const std::string second = again.data().at("SessionTicket");
    // Each sign-in opens a session of its own and leaves the earlier one open. The sign-out at the
    // end relies on having both.
    EXPECT_NE(second, ticket);

    const auto wrong = signInReply("Hopper", "correct horsf");
    EXPECT_EQ(wrong.status, 401);
    EXPECT_EQ(wrong.error(), "WrongPassword");
    // With CreateAccount false an unknown name is an error of its own, while a wrong password on a
    // known name gives 401.
    const auto absent = call("SignIn", {{"TitleId", "hoplark"},
                                        {"UserName", "Nobody"},
                                        {"Password", "correct horse"},
                                        {"CreateAccount", false}});
    EXPECT_EQ(absent.status, 400);
    EXPECT_EQ(absent.error(), "AccountNotFound");
    // Had the refused call stored the name after all, this sign-in would find it and report
    // NewlyCreated as false.
    EXPECT_EQ(signInReply("Nobody").data().at("NewlyCreated"), true) << "the refused sign-in made no account";

    const auto player = call("GetPlayer", json::object(), ticket);
    ASSERT_EQ(player.status, 200) << player.rawBody;
    EXPECT_EQ(player.data().at("PlayerId"), id);
    EXPECT_EQ(player.data().at("UserName"), "Hopper");

    // Signing out ends that session only.
    EXPECT_EQ(call("SignOut", json::object(), ticket).status, 200);
    EXPECT_EQ(call("GetPlayer", json::object(), ticket).error(), "InvalidSessionTicket");
    EXPECT_EQ(call("GetPlayer", json::object(), second).status, 200);
}

TEST_P(PlayerServicesTest, SignInRefusesBadNamesAndPasswordsWithoutMakingAnAccount) {
    struct Case {
        const char* what;
        json body;
        const char* error;
    };
    const std::string good = "correct horse";
    // The sizes sit just past the limits: 26 characters for a name, 7 and 129 for a password,
    // against the 25, 8 and 128 accepted at the end of the test. The padded name has six
    // characters but only two after trimming, so the length must be taken from the trimmed text.
    const Case cases[] = {
        {"name too short", {{"UserName", "  ab  "}, {"Password", good}}, "InvalidUserName"},
        {"name too long", {{"UserName", std::string(26, 'n')}, {"Password", good}}, "InvalidUserName"},
        {"control character", {{"UserName", "Hop\tper"}, {"Password", good}}, "InvalidUserName"},
        {"password too short", {{"UserName", "Hopper"}, {"Password", "1234567"}}, "InvalidPassword"},
        {"password too long", {{"UserName", "Hopper"}, {"Password", std::string(129, 'p')}}, "InvalidPassword"},
        {"no password", {{"UserName", "Hopper"}}, "InvalidParams"},
        {"name not a text", {{"UserName", 5}, {"Password", good}}, "InvalidParams"},
        {"CreateAccount not a bool", {{"UserName", "Hopper"}, {"Password", good}, {"CreateAccount", 1}},
         "InvalidParams"},
    };
    for (const auto& c : cases) {
        json body = c.body;
        // Adds the right title to each body, so that a case is refused for its own flaw and not
        // for a missing title.
        body["TitleId"] = "hoplark";
        const auto reply = call("SignIn", body);
        EXPECT_EQ(reply.status, 400) << c.what << ": " << reply.rawBody;
        EXPECT_EQ(reply.error(), c.error) << c.what;
    }
    const auto title = call("SignIn", {{"TitleId", "other"}, {"UserName", "Hopper"}, {"Password", good}});
    EXPECT_EQ(title.error(), "InvalidTitleId");
    // Valid JSON that is not an object has an error of its own, apart from an object with wrong
    // fields.
    EXPECT_EQ(call("SignIn", json::array()).error(), "InvalidRequest");
    // The limits themselves are taken, and none of the refusals above made the account.
    const auto longest = signInReply(std::string(25, 'n'), std::string(128, 'p'));
    EXPECT_EQ(longest.status, 200) << longest.rawBody;
    // Does two jobs: eight characters is accepted as the shortest password, and NewlyCreated shows
    // that the refused tries with this name left no account behind.
    EXPECT_EQ(signInReply("Hopper", "12345678").data().at("NewlyCreated"), true);
}

TEST_P(PlayerServicesTest, ServiceAndTournamentTicketsAreNotInterchangeable) {
    const auto player = signIn("Hopper");
    // A tournament session on the same server, to be tried against the game services, while the
    // player's ticket is tried the other way round.
    const auto [playFabId, tournamentTicket] = server().login("device-0000-aaaa");
    EXPECT_EQ(call("GetPlayer", json::object(), tournamentTicket).error(), "InvalidSessionTicket");
    EXPECT_EQ(server().post("GetAccountInfo", json::object(), player.ticket).error(), "InvalidSessionTicket");
    EXPECT_EQ(call("GetPlayer", json::object()).error(), "NotAuthenticated");
    // An unknown call is answered with 404 even when the ticket is good, so a mistyped name is not
    // mistaken for a sign-in problem.
    EXPECT_EQ(call("NoSuchCall", json::object(), player.ticket).status, 404);
    const auto get = server().get("/Services/GetPlayer");
    EXPECT_EQ(get.status, 405);
    EXPECT_EQ(get.error(), "MethodNotAllowed");
    // A ticket of one title is refused by a server of another, on the same database.
    restart([](server::ServerConfig& c) { c.titleId = "other"; });
    EXPECT_EQ(call("GetPlayer", json::object(), player.ticket).error(), "InvalidSessionTicket");
}

// Failed sign-ins take tokens of two buckets, one per user name and one per client address (here
// X-Forwarded-For through a trusted proxy); a right password gives them back.
TEST_P(PlayerServicesTest, FailedSignInsAreLimitedPerAccountAndPerAddress) {
    // At 0.001 tokens a minute, one token takes 1000 minutes to return, so no refill happens
    // during the test and the bursts of 3 and 5 are all there is. Loopback is the trusted proxy
    // because the test's own connections come from there, which lets the header choose the client
    // address.
    restart([](server::ServerConfig& c) {
        c.trustedProxies = {"127.0.0.1/32"};
        c.signInFailuresPerMinutePerAccount = 0.001;
        c.signInFailureBurstPerAccount = 3;
        c.signInFailuresPerMinutePerAddress = 0.001;
        c.signInFailureBurstPerAddress = 5;
    });
    auto from = [](const std::string& address) {
        return std::vector<std::pair<std::string, std::string>>{{"X-Forwarded-For", address}};
    };
    // Registers the account. The eight right sign-ins that follow from one address are more than
    // either burst, so they would run dry if a right password did not give its tokens back.
    ASSERT_EQ(signInReply("Hopper", "correct horse", from("203.0.113.1")).status, 200);
    // Right sign-ins do not count, however many.
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(signInReply("Hopper", "correct horse", from("203.0.113.2")).status, 200) << i;

    // Per account: three wrong passwords, then even the right one is refused, from any address.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(signInReply("Hopper", "guess " + std::to_string(i) + "xx", from("203.0.113.3")).status, 401);
    // This address has three failures out of its five, so it is the account's bucket that is
    // empty. The right password is refused too, otherwise the answer would still tell a correct
    // guess from a wrong one.
    const auto limited = signInReply("Hopper", "correct horse", from("203.0.113.3"));
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(limited.error(), "TooManySignInFailures");
    EXPECT_FALSE(limited.retryAfter.empty());
    // An address without failures gets the same refusal, which shows that the limit follows the
    // name.
    EXPECT_EQ(signInReply("Hopper", "correct horse", from("198.51.100.7")).error(), "TooManySignInFailures");
    EXPECT_EQ(signInReply("Other", "correct horse", from("198.51.100.8")).status, 200)
        << "another account is not limited";

    // Per address: five failures on five names from one address, then that address is refused for any
    // name, while the names themselves are still open from elsewhere.
    for (int i = 0; i < 5; ++i) {
        const std::string name = "Player" + std::to_string(i);
        ASSERT_EQ(signInReply(name, "correct horse", from("192.0.2." + std::to_string(10 + i))).status, 200);
        // One failure per name stays below the account burst of 3, while the shared address uses
        // up its five.
        EXPECT_EQ(signInReply(name, "wrong horse", from("192.0.2.99")).status, 401) << name;
    }
    EXPECT_EQ(signInReply("Player0", "correct horse", from("192.0.2.99")).error(), "TooManySignInFailures");
    // Player0 has one failure and so two tokens left. From another address the right password
    // still works.
    EXPECT_EQ(signInReply("Player0", "correct horse", from("192.0.2.50")).status, 200);
}

std::string readAll(const std::filesystem::path& file) {
    // Binary mode keeps the bytes as they are on disk, so a search finds text in the middle of
    // database pages. A file that cannot be opened gives an empty string.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every text value in every table of the database.
std::string databaseText(const std::string& url, server::Dialect& dialect) {
    // Opens the database on its own, apart from the server's connections, and passes the dialect
    // back so that the caller knows whether there are files to search.
    auto db = server::openDatabase(url, {});
    dialect = db->dialect();
    std::string all;
    db->read([&](server::SqlSession& s) {
        // The table names come from the database's own catalogue, so a table added later is
        // searched without a change here.
        const auto tables = s.query(db->dialect() == server::Dialect::Sqlite
                                        ? "SELECT name FROM sqlite_master WHERE type = 'table'"
                                        : "SELECT table_name FROM information_schema.tables "
                                          "WHERE table_schema = current_schema()");
        for (const auto& table : tables) {
            for (const auto& row : s.query("SELECT * FROM " + table.text(0))) {
                // A line break after each value keeps two neighbouring values from running
                // together into a match that is in neither of them.
                for (std::size_t i = 0; i < row.values.size(); ++i)
                    all += row.text(i) + "\n";
            }
        }
    });
    return all;
}

TEST_P(PlayerServicesTest, PasswordsTicketsAndCodesNeverAppearInClear) {
    // Declared before the logger, because the sink keeps a reference to this stream and writes to
    // it as long as the server logs.
    std::ostringstream logged;
    const auto previous = spdlog::default_logger();
    auto capture = std::make_shared<spdlog::logger>("capture", std::make_shared<spdlog::sinks::ostream_sink_mt>(logged));
    // Lets messages of all levels through, so that a secret written only at trace level is caught
    // too.
    capture->set_level(spdlog::level::trace);
    spdlog::set_default_logger(capture);

    const std::string password = "Zebra-Quartz-7731";
    const auto created = signInReply("Hopper", password);
    ASSERT_EQ(created.status, 200);
    const auto again = signInReply("Hopper", password);
    // The wrong password contains the right one, so a search for the right one also finds places
    // where a failed attempt was written down.
    const auto wrong = signInReply("Hopper", password + "!");
    EXPECT_EQ(wrong.status, 401);
    EXPECT_EQ(wrong.rawBody.find(password), std::string::npos) << "a refusal repeats the password";
    const std::string ticket = again.data().at("SessionTicket");
    const auto code = call("GetServerAuthCode", json::object(), ticket);
    ASSERT_EQ(code.status, 200) << code.rawBody;
    // A second code that stays unused. The used one may leave the database with its login, while
    // this one is still waiting to be redeemed when the tables are read.
    const std::string unusedCode = call("GetServerAuthCode", json::object(), ticket).data().at("ServerAuthCode");
    const auto login = server().post("LoginWithGoogleAccount",
                                     {{"TitleId", "hoplark"}, {"ServerAuthCode", code.data().at("ServerAuthCode")}});
    ASSERT_EQ(login.status, 200) << login.rawBody;
    const std::vector<std::string> secrets = {password,
                                              created.data().at("SessionTicket"),
                                              ticket,
                                              code.data().at("ServerAuthCode"),
                                              unusedCode,
                                              login.data().at("SessionTicket")};
    std::string accessLog;
    // Collected now, because the server that holds these lines is destroyed just below.
    for (const auto& line : server().accessLines())
        accessLog += line + "\n";
    // The server goes first, while the capturing logger is still in place, so that messages from
    // its shutdown are searched as well. Only then is the earlier logger put back.
    server_.reset();
    spdlog::set_default_logger(previous);

    server::Dialect dialect;
    const std::string stored = databaseText(db_->url(), dialect);
    std::string files; // SQLite: the bytes of the database and its log, freed pages included
    if (dialect == server::Dialect::Sqlite) {
        for (const auto& entry : std::filesystem::directory_iterator(db_->directory()))
            files += readAll(entry.path());
        // Without this check, an empty directory would make the searches of the files pass without
        // having looked at anything. On PostgreSQL the text stays empty, and only the tables and
        // logs are searched.
        ASSERT_FALSE(files.empty());
    }
    for (const auto& secret : secrets) {
        EXPECT_EQ(stored.find(secret), std::string::npos) << "in a table: " << secret;
        EXPECT_EQ(files.find(secret), std::string::npos) << "in the database files: " << secret;
        EXPECT_EQ(accessLog.find(secret), std::string::npos) << "in the access log: " << secret;
        EXPECT_EQ(logged.str().find(secret), std::string::npos) << "in the server log: " << secret;
    }
    // Also proves that the tables were really read: the stored hash must be there, in Argon2's
    // text form, with 64 KiB of memory, one pass and one lane.
    EXPECT_NE(stored.find("$argon2id$v=19$m=64,t=1,p=1$"), std::string::npos) << "the hash is not Argon2id";
}

TEST_P(PlayerServicesTest, HashesOfOtherParametersAreRedoneAtTheNextRightSignIn) {
    const auto first = signIn("Hopper");
    server::Dialect dialect;
    EXPECT_NE(databaseText(db_->url(), dialect).find("$argon2id$v=19$m=64,t=1,p=1$"), std::string::npos);
    // Raises the passes from one to two. A stored hash names its own parameters, so passwords
    // hashed with one pass can still be checked after the change.
    restart([](server::ServerConfig& c) { c.passwordPasses = 2; });
    // A new hash needs the right password in clear, which the server has only during a sign-in
    // that succeeds. A failed one must leave the stored hash alone.
    EXPECT_EQ(signInReply("Hopper", "wrong horse").status, 401);
    EXPECT_NE(databaseText(db_->url(), dialect).find("$argon2id$v=19$m=64,t=1,p=1$"), std::string::npos)
        << "a wrong password replaced the hash";
    const auto again = signIn("Hopper");
    EXPECT_EQ(again.id, first.id);
    const std::string stored = databaseText(db_->url(), dialect);
    EXPECT_NE(stored.find("$argon2id$v=19$m=64,t=2,p=1$"), std::string::npos);
    // The new hash takes the place of the old one. With a single account in the database, the old
    // parameters must not be found anywhere.
    EXPECT_EQ(stored.find("$argon2id$v=19$m=64,t=1,p=1$"), std::string::npos);
    EXPECT_EQ(signIn("Hopper").id, first.id) << "the new hash does not take the password";
}

// One I/O thread serves every connection: while it waits for a slow password hash, nothing else would be
// answered. The hash runs on a thread of its own, so reads made after the sign-in started are answered
// before it ends.
TEST_P(PlayerServicesTest, SignInsDoNotHoldUpOtherCalls) {
    // One thread for requests and one for sign-ins, so a hash on the wrong thread would block the
    // reads. Forty passes over 16 MiB make the hash slow enough for several reads to fit in beside
    // it.
    restart([](server::ServerConfig& c) {
        c.threads = 1;
        c.signInThreads = 1;
        c.passwordPasses = 40;
        c.passwordMemoryKiB = 16 * 1024;
    });
    // Done before the slow sign-in starts, because this one takes the same costly hash and would
    // otherwise compete for the single sign-in thread.
    const auto reader = signIn("Reader");
    std::atomic<bool> signedIn{false};
    // The async policy starts a thread at once. A deferred call would run only at get(), after the
    // loop, and the reads would have nothing to overlap with.
    auto slow = std::async(std::launch::async, [&] {
        const auto reply = signInReply("Hopper");
        signedIn = true;
        return reply.status;
    });
    // Gives the sign-in time to reach the server, so that the first reads do not simply arrive
    // ahead of it.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    int answeredMeanwhile = 0;
    for (int i = 0; i < 20 && !signedIn; ++i) {
        // The flag is read again after the reply. A read that was held up until the hash ended
        // comes back with the flag set, as a rule, and then does not count.
        if (call("GetPlayer", json::object(), reader.ticket).status == 200 && !signedIn) ++answeredMeanwhile;
    }
    EXPECT_EQ(slow.get(), 200);
    EXPECT_GT(answeredMeanwhile, 0) << "no call was answered while a sign-in was hashing";
}

// gtest matches instantiations to tests by fixture, so these two lines also run the tests of
// test_player_records.cpp when both are linked into one program. Instantiating the fixture there
// as well would run the tests twice.
INSTANTIATE_TEST_SUITE_P(Sqlite, PlayerServicesTest, ::testing::Values(Backend::Sqlite), backendTestName);
INSTANTIATE_TEST_SUITE_P(Postgres, PlayerServicesTest, ::testing::Values(Backend::Postgres), backendTestName);

} // namespace
} // namespace hoplark::testing
