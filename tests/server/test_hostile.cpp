// Hostile clients against an in-process server on loopback: oversized, slow, pipelined and malformed
// requests, and the holes around them (caches, limits, forwarded addresses, titles). Every loop here is
// bounded in count and time.
#include "tests/server/support/RawClient.h"
#include "tests/server/support/TestServer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

namespace hoplark::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

std::string request(const std::string& method, const std::string& path, const std::string& body = "",
                    const std::string& extraHeaders = "") {
    std::string out = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders;
    if (!body.empty() || method == "POST") out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return out + "\r\n" + body;
}

std::string hex(std::size_t n) {
    char text[32];
    std::snprintf(text, sizeof text, "%zx", n);
    return text;
}

const std::string kBoardBody = R"({"StatisticName":"Daily Tournament","MaxResultsCount":5})";

struct Attack {
    std::string name;
    std::string head;       // sent first
    std::string repeated;   // then sent again and again, until the server answers or `repeatBytes` went out
    std::size_t repeatBytes = 0;
    std::vector<int> statuses; // the replies expected, in order
    std::function<void(const std::vector<RawReply>&)> check = nullptr;
};

class HostileTest : public ::testing::Test {
  protected:
    TestDatabase db_{Backend::Sqlite};
};

TEST_F(HostileTest, EveryAttackOnTheProtocolGetsItsAnswer) {
    TestServer server(db_);
    const auto [id, ticket] = server.login("device-hostile-1");
    const std::string auth = "X-Authorization: " + ticket + "\r\n";
    std::string pipelined;
    for (int i = 0; i < 10; ++i)
        pipelined += request("POST", "/Client/NoSuchCall" + std::to_string(i), "{}");
    std::string ranges = "Range: bytes=0-0";
    for (int i = 1; i < 1500; ++i)
        ranges += ",0-0";
    const std::string chunk64k = "10000\r\n" + std::string(65536, 'x') + "\r\n";
    const std::string gzipBody(279, '\x1f');

    const std::vector<Attack> attacks = {
        {"64 MiB chunked body", "POST /Client/GetLeaderboard HTTP/1.1\r\nHost: x\r\n" + auth +
                                    "Transfer-Encoding: chunked\r\n\r\n",
         chunk64k, 64u << 20, {413}},
        {"body without a length is no body", "POST /Client/GetLeaderboard HTTP/1.1\r\nHost: x\r\n" + auth + "\r\n",
         std::string(65536, 'x'), 64u << 20, {400}},
        {"gzip body", request("POST", "/Client/GetLeaderboard", gzipBody, auth + "Content-Encoding: gzip\r\n"), "",
         0, {415},
         [](const std::vector<RawReply>& r) { EXPECT_EQ(r[0].headers.at("accept-encoding"), "identity"); }},
        {"brotli body", request("POST", "/Client/GetLeaderboard", gzipBody, auth + "Content-Encoding: br\r\n"), "", 0,
         {415}},
        {"transfer coding other than chunked",
         "POST /Client/GetLeaderboard HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", "", 0,
         {501}},
        {"100,000 header lines", "GET /isgdpr HTTP/1.1\r\nHost: x\r\n", "X-Pad: a\r\n", 100'000 * 10, {431}},
        {"50 MB of headers", "GET /isgdpr HTTP/1.1\r\nHost: x\r\nX-Pad: ", std::string(65536, 'a'), 50'000'000,
         {431}},
        {"65 header fields", "GET /isgdpr HTTP/1.1\r\nHost: x\r\n" + [] {
             std::string fields;
             for (int i = 0; i < 64; ++i)
                 fields += "X-F" + std::to_string(i) + ": 1\r\n";
             return fields + "\r\n";
         }(),
         "", 0, {431}},
        {"10 pipelined requests in one write", pipelined, "", 0, std::vector<int>(10, 404),
         [](const std::vector<RawReply>& r) {
             for (std::size_t i = 0; i < r.size(); ++i)
                 EXPECT_NE(r[i].body.find("NoSuchCall" + std::to_string(i)), std::string::npos) << r[i].body;
         }},
        {"1,500 byte ranges on /metrics", request("GET", "/metrics", "", ranges + "\r\n"), "", 0, {200},
         [](const std::vector<RawReply>& r) {
             EXPECT_EQ(r[0].headers.count("content-range"), 0u);
             EXPECT_EQ(r[0].body.find("multipart"), std::string::npos);
             EXPECT_LT(r[0].body.size(), 64u * 1024);
         }},
        {"Content-Length of 10^12 with a 2-byte body",
         "POST /Client/GetLeaderboard HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000000000\r\n\r\n{}", "", 0, {413}},
        {"HTTP/1.1 without Host", "GET /isgdpr HTTP/1.1\r\n\r\n", "", 0, {400}},
        {"two Host headers", "GET /isgdpr HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", "", 0, {400}},
        {"HTTP/1.0 needs no Host", "GET /isgdpr HTTP/1.0\r\n\r\n", "", 0, {200}},
        {"garbage request line", "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", "", 0, {400}},
    };
    for (const auto& attack : attacks) {
        SCOPED_TRACE(attack.name);
        RawClient client(server.port());
        ASSERT_TRUE(client.connected());
        client.send(attack.head);
        std::size_t sent = 0;
        while (sent < attack.repeatBytes && !client.readable() && client.send(attack.repeated))
            sent += attack.repeated.size();
        const auto started = std::chrono::steady_clock::now();
        const auto replies = client.replies(attack.statuses.size(), 5s);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 2s) << "the answer came late";
        std::vector<int> statuses;
        for (const auto& r : replies)
            statuses.push_back(r.status);
        EXPECT_EQ(statuses, attack.statuses);
        if (attack.repeatBytes > 0) {
            EXPECT_LT(sent, 8u << 20) << "the server read far past its limits";
        }
        if (attack.check && replies.size() == attack.statuses.size()) attack.check(replies);
    }
    // Chunked framing is taken off before the body is read as JSON.
    RawClient chunked(server.port());
    chunked.send("POST /Client/GetLeaderboard HTTP/1.1\r\nHost: x\r\n" + auth + "Transfer-Encoding: chunked\r\n\r\n" +
                 "5\r\n" + kBoardBody.substr(0, 5) + "\r\n" + hex(kBoardBody.size() - 5) + "\r\n" +
                 kBoardBody.substr(5) + "\r\n0\r\n\r\n");
    const auto reply = chunked.replies(1, 5s);
    ASSERT_EQ(reply.size(), 1u);
    EXPECT_EQ(reply[0].status, 200) << reply[0].body;

    const auto metrics = server.get("/metrics").rawBody;
    for (const char* kind : {"body_too_large", "header_too_large", "unsupported_coding", "bad_request"}) {
        EXPECT_NE(metrics.find(std::string("hoplark_http_refused_total{reason=\"") + kind + "\"}"), std::string::npos)
            << kind;
    }
    EXPECT_EQ(server.get("/healthz").status, 200);
}

double metricValue(const std::string& metrics, const std::string& series) {
    const auto at = metrics.find("\n" + series + " ");
    return at == std::string::npos ? -1 : std::atof(metrics.c_str() + at + series.size() + 2);
}

// The slow-client case: a thousand connections that trickle header bytes, and seventy idle keep-alive
// ones, while a well-behaved client keeps being answered at once. The tricklers send a byte every 250 ms,
// so only a deadline on the whole request (not on each read) ends them.
TEST_F(HostileTest, OthersAreAnsweredWithin100MsWhileAThousandSlowConnectionsAreOpen) {
    constexpr int kSlow = 1000;
    if (!RawClient::raiseDescriptorLimit(2 * kSlow + 512))
        GTEST_SKIP() << "the descriptor limit cannot be raised to " << 2 * kSlow + 512;
    auto config = TestServer::defaultConfig(db_.url());
    config.ioTimeoutSeconds = 2;
    config.keepAliveSeconds = 10;
    TestServer server(config);

    std::vector<RawClient> slow;
    for (int i = 0; i < kSlow; ++i) {
        slow.emplace_back(server.port(), "127.0.1." + std::to_string(1 + i % 8));
        ASSERT_TRUE(slow.back().connected()) << i;
        slow.back().send("GET /isgdpr HTTP/1.1\r\nHost: x\r\nX-Slow: ");
    }
    std::vector<RawClient> idle;
    for (int i = 0; i < 70; ++i) {
        idle.emplace_back(server.port(), "127.0.2.1");
        idle.back().send(request("GET", "/isgdpr"));
        ASSERT_EQ(idle.back().replies(1, 5s).size(), 1u);
    }
    std::atomic<bool> trickling{true};
    std::thread trickler([&] {
        while (trickling.load()) {
            for (auto& c : slow)
                c.send("a");
            std::this_thread::sleep_for(250ms);
        }
    });

    std::vector<double> latenciesMs;
    for (int i = 0; i < 50; ++i) {
        const auto started = std::chrono::steady_clock::now();
        RawClient client(server.port());
        client.send(request("GET", "/isgdpr"));
        const auto replies = client.replies(1, 2s);
        latenciesMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        ASSERT_EQ(replies.size(), 1u) << "request " << i;
        EXPECT_EQ(replies[0].status, 200);
        std::this_thread::sleep_for(20ms);
    }
    const double worst = *std::max_element(latenciesMs.begin(), latenciesMs.end());
    EXPECT_LT(worst, 100.0) << "the slowest of 50 requests took " << worst << " ms";

    // The tricklers never pause for long, yet the whole-request deadline closes every one of them.
    int closed = 0;
    for (auto& c : slow)
        closed += c.closedWithin(3s) ? 1 : 0;
    trickling.store(false);
    trickler.join();
    EXPECT_EQ(closed, kSlow);
    EXPECT_GE(metricValue(server.get("/metrics").rawBody, "hoplark_http_refused_total{reason=\"request_timeout\"}"),
              kSlow);
}

TEST_F(HostileTest, ConnectionsAreCappedPerAddressAndKeepAliveGivesWayUnderPressure) {
    ASSERT_TRUE(RawClient::raiseDescriptorLimit(512));
    auto config = TestServer::defaultConfig(db_.url());
    config.maxConnectionsPerAddress = 20;
    config.maxConnections = 40;
    config.keepAliveSeconds = 30;
    TestServer server(config);
    std::vector<RawClient> held;
    // Held connections are mid-request: idle ones are what pressure closes first.
    for (int i = 0; i < 20; ++i) {
        held.emplace_back(server.port(), "127.0.3.1");
        held.back().send("GET /isgdpr HTTP/1.1\r\nHo");
    }
    std::this_thread::sleep_for(100ms);
    RawClient refused(server.port(), "127.0.3.1");
    refused.send(request("GET", "/isgdpr"));
    auto answer = refused.replies(1, 2s);
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0].status, 503);
    EXPECT_EQ(answer[0].headers["retry-after"], "1");
    RawClient other(server.port(), "127.0.3.2");
    other.send(request("GET", "/isgdpr"));
    ASSERT_EQ(other.replies(1, 2s).size(), 1u) << "another address still gets in";
    EXPECT_EQ(other.readable(200ms), false) << "below the pressure mark keep-alive holds";

    // Past three quarters of the total cap, idle connections are closed and replies close theirs.
    for (int i = 0; i < 12; ++i) {
        held.emplace_back(server.port(), "127.0.3." + std::to_string(10 + i));
        held.back().send("GET /isgdpr HTTP/1.1\r\nHo");
    }
    EXPECT_TRUE(other.closedWithin(2s)) << "the idle keep-alive connection was not let go";
    RawClient late(server.port(), "127.0.3.99");
    late.send(request("GET", "/isgdpr"));
    auto closing = late.replies(1, 2s);
    ASSERT_EQ(closing.size(), 1u);
    EXPECT_EQ(closing[0].status, 200);
    EXPECT_EQ(closing[0].headers["connection"], "close") << closing[0].body;
    const auto metrics = server.get("/metrics").rawBody;
    EXPECT_GE(metricValue(metrics, "hoplark_http_refused_total{reason=\"connections_per_address\"}"), 1);
}

TEST_F(HostileTest, StopClosesTricklersAtTheDrainDeadline) {
    auto config = TestServer::defaultConfig(db_.url());
    config.ioTimeoutSeconds = 60;
    config.drainSeconds = 1;
    auto server = std::make_unique<TestServer>(config);
    std::vector<RawClient> tricklers;
    for (int i = 0; i < 3; ++i) {
        tricklers.emplace_back(server->port());
        tricklers.back().send("GET /isgdpr HTTP/1.1\r\nHo");
    }
    std::atomic<bool> trickling{true};
    std::thread trickler([&] {
        while (trickling.load()) {
            for (auto& c : tricklers)
                c.send("s");
            std::this_thread::sleep_for(100ms);
        }
    });
    std::this_thread::sleep_for(200ms);
    const auto started = std::chrono::steady_clock::now();
    server->stop();
    const auto took = std::chrono::steady_clock::now() - started;
    trickling.store(false);
    trickler.join();
    EXPECT_GE(took, 900ms) << "requests still arriving get the drain time";
    EXPECT_LT(took, 2500ms) << "the drain deadline holds";
}

TEST_F(HostileTest, TicketsBelongToTheirTitle) {
    TestServer hoplark(db_);
    auto config = TestServer::defaultConfig(db_.url());
    config.titleId = "othergame";
    TestServer other(config);
    const auto [id, ticket] = hoplark.login("device-title-01");
    const auto refused = other.board(ticket, 10);
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(refused.error(), "InvalidSessionTicket");
    EXPECT_EQ(hoplark.board(ticket, 10).status, 200);
    const auto login = other.post("LoginWithAndroidDeviceID",
                                  {{"TitleId", "othergame"}, {"AndroidDeviceId", "device-title-02"}});
    ASSERT_EQ(login.status, 200);
    const std::string otherTicket = login.data()["SessionTicket"];
    EXPECT_EQ(other.board(otherTicket, 10).status, 200);
    EXPECT_EQ(hoplark.board(otherTicket, 10).status, 401);
}

TEST_F(HostileTest, RateLimitsCoverEveryRequestButHealthAndMetrics) {
    auto config = TestServer::defaultConfig(db_.url());
    config.ipRate = 0.01;
    config.ipBurst = 2;
    TestServer server(config);
    EXPECT_EQ(server.get("/nowhere").status, 404);
    EXPECT_EQ(server.get("/isgdpr").status, 200);
    for (const auto& path : {"/nowhere", "/Client/GetLeaderboard", "/isgdpr"})
        EXPECT_EQ(server.get(path).status, 429) << path;
    EXPECT_EQ(server.postRaw("/Client/NoSuchCall", "{}").status, 429);
    EXPECT_EQ(server.get("/healthz").status, 200);
    EXPECT_EQ(server.get("/metrics").status, 200);
}

TEST_F(HostileTest, ForwardedForIsReadFromTheRightAndIpv6ClientsAreOnePer64) {
    auto config = TestServer::defaultConfig(db_.url());
    config.trustedProxies = {"127.0.0.1/32"};
    config.gdprRanges = {{"10.1.0.0/16", false}};
    config.ipRate = 0.01;
    config.ipBurst = 2;
    TestServer server(config);
    auto ask = [&](const std::string& headers) {
        RawClient client(server.port());
        client.send(request("GET", "/isgdpr", "", headers));
        const auto replies = client.replies(1, 2s);
        return replies.empty() ? RawReply{} : replies[0];
    };
    // The client's own line comes first; the proxy appends the address it saw.
    const auto forged = ask("X-Forwarded-For: 10.9.9.9\r\nX-Forwarded-For: 10.1.2.3\r\n");
    ASSERT_EQ(forged.status, 200);
    EXPECT_EQ(json::parse(forged.body)["isgdpr"], false) << "the proxy's hop decides";
    const auto listed = ask("X-Forwarded-For: 10.1.2.3, 10.9.9.8\r\n");
    ASSERT_EQ(listed.status, 200);
    EXPECT_EQ(json::parse(listed.body)["isgdpr"], true);

    EXPECT_EQ(ask("X-Forwarded-For: 2001:db8:1:2::1\r\n").status, 200);
    EXPECT_EQ(ask("X-Forwarded-For: 2001:db8:1:2:ffff::2\r\n").status, 200);
    EXPECT_EQ(ask("X-Forwarded-For: 2001:db8:1:2:abcd::3\r\n").status, 429) << "one /64 is one client";
    EXPECT_EQ(ask("X-Forwarded-For: 2001:db8:1:3::1\r\n").status, 200) << "the next /64 is another";
}

TEST_F(HostileTest, BoardCacheStaysBoundedAndAFinishedDayHasNoNextReset) {
    auto clock = std::make_shared<server::ManualClock>(kTestNoonMillis + 12 * 3'600'000 - 300);
    TestServer server(TestServer::defaultConfig(db_.url()), clock);
    const auto [id, ticket] = server.login("device-cache-01");
    const auto today = server.board(ticket, 10);
    ASSERT_EQ(today.status, 200);
    const std::int64_t day = today.data()["Version"];
    EXPECT_TRUE(today.data().contains("NextReset"));
    clock->advance(std::chrono::milliseconds(600)); // past midnight, within the cache lifetime
    const auto finished = server.board(ticket, 10, day);
    ASSERT_EQ(finished.status, 200);
    EXPECT_FALSE(finished.data().contains("NextReset")) << finished.rawBody;
    EXPECT_EQ(server.board(ticket, 10).data()["Version"], day + 1);

    for (int i = 0; i < 600; ++i)
        ASSERT_EQ(server.board(ticket, 1 + i % 100, day - 300 + i).status, 200);
    const double cached = metricValue(server.get("/metrics").rawBody, "hoplark_board_cache_entries");
    EXPECT_GE(cached, 1);
    EXPECT_LE(cached, 200) << "only today's and yesterday's lists are kept";
}

TEST_F(HostileTest, WriteAheadLogStaysBoundedUnderAPostStorm) {
    auto config = TestServer::defaultConfig(db_.url());
    config.sqliteWalLimitBytes = 512 * 1024;
    TestServer server(config);
    std::vector<std::string> tickets;
    for (int i = 0; i < 6; ++i)
        tickets.push_back(server.login("device-storm-" + std::to_string(i)).second);
    const auto wal = db_.directory() / "server.db-wal";
    std::atomic<bool> storming{true};
    std::atomic<std::uintmax_t> largest{0};
    std::atomic<int> posts{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (std::int64_t score = 1; storming.load(); ++score) {
                if (server.postScore(tickets[static_cast<std::size_t>(t)], score).status == 200) ++posts;
                if (score % 4 == 0) server.around(tickets[static_cast<std::size_t>(t)], 10);
            }
        });
    }
    // A storm of a fixed size rather than a fixed time, so a slow machine storms as hard as a fast one.
    constexpr int kPosts = 600;
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (posts.load() < kPosts && std::chrono::steady_clock::now() < until) {
        std::error_code error;
        largest.store(std::max<std::uintmax_t>(largest.load(), std::filesystem::file_size(wal, error)));
        std::this_thread::sleep_for(10ms);
    }
    storming.store(false);
    for (auto& t : threads)
        t.join();
    ASSERT_GE(posts.load(), kPosts) << "the storm did not get through within a minute";
    EXPECT_LT(largest.load(), 16u << 20) << "largest write-ahead log " << largest.load() << " bytes";
    std::error_code error;
    const auto idleDeadline = std::chrono::steady_clock::now() + 3s;
    while (std::filesystem::file_size(wal, error) > 512 * 1024 && std::chrono::steady_clock::now() < idleDeadline)
        std::this_thread::sleep_for(50ms);
    EXPECT_LE(std::filesystem::file_size(wal, error), 512u * 1024) << "the log shrinks back when idle";
}

} // namespace
} // namespace hoplark::testing
