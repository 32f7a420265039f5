// The game's web checks (plain GETs): the whole reply, status line and headers included, is bounded by the
// timeout, and the body by its size.
#include "platform/desktop/backend/HttpWebRequests.h"
#include "tests/platform/backend/SilentServer.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using hoplark::testing::TricklingServer;

// Runs each reply in a table against a local trickling server and checks how a plain GET ends:
// with its body, a timeout or a size error. Every case gets a fresh server, which takes one part
// to send at once and one to send slowly, while this thread polls the request until it is done or
// the cap on the wait is reached.
TEST(WebRequests, RepliesAreBoundedInTimeFromTheStatusLineOnAndInSize) {
    const std::string body = R"({"isgdpr":false})";
    const std::string statusLine = "HTTP/1.1 200 OK\r\n";
    auto headersFor = [](std::size_t length) {
        return "Content-Type: application/json\r\nContent-Length: " + std::to_string(length) +
               "\r\nConnection: close\r\n\r\n";
    };
    // One byte past the limit, the smallest body that must be refused.
    const std::string huge(hoplark::backend::HttpWebRequests::kMaxBody + 1, 'x');
    struct Case {
        const char* what;
        std::string fast;
        std::string trickled;
        std::string error; // empty: the body arrives
    };
    const Case cases[] = {
        {"a prompt reply", statusLine + headersFor(body.size()) + body, "", ""},
        {"a trickled status line", "", statusLine + headersFor(body.size()) + body, "timed out"},
        {"trickled headers", statusLine, headersFor(body.size()) + body, "timed out"},
        {"a body past the limit", statusLine + headersFor(huge.size()) + huge, "",
         "the reply is larger than 65536 bytes"},
    };
    hoplark::backend::HttpWebRequests web;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TricklingServer server(c.fast, c.trickled, 40ms);
        const auto started = std::chrono::steady_clock::now();
        // At 40 ms a byte the 17 bytes of the status line alone take 680 ms, so 300 ms runs out
        // inside it.
        auto request = web.get("http://127.0.0.1:" + std::to_string(server.port()) + "/isgdpr", 300ms);
        while (!request->isDone() && std::chrono::steady_clock::now() - started < 5s)
            std::this_thread::sleep_for(2ms);
        ASSERT_TRUE(request->isDone());
        // Trickled headers and body are 73 + 16 bytes, 3560 ms in full, so a request that sat them
        // out would break this bound.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 2s)
            << "a reply that takes " << c.trickled.size() * 40 << " ms was waited for";
        EXPECT_EQ(request->error(), c.error);
        if (c.error.empty()) {
            EXPECT_EQ(request->body(), body);
        }
    }
}

} // namespace
