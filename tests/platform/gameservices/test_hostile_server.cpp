// A broken or hostile server: whatever its replies hold, the local records stay as they were, the load is
// reported as failed, and nothing is waited for longer than the call's bounds.
#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>

#include "tests/platform/backend/FakeHttpServer.h"
#include "tests/platform/gameservices/Computer.h"
#include "tests/support/LogCapture.h"

namespace hoplark::testing {
namespace {

// Runs one signed-in client against a fake server whose LoadCloud answer the test swaps before
// each load. After each bad answer it checks that the load event came exactly once with false,
// that the score set just before is still 50, and that the cloud version stayed 0. The handler
// runs on the HTTP server's threads while the test runs on its own, so loadReply is shared under
// replyMutex.
TEST(HostileServer, NoReplyOfABrokenServerChangesTheLocalRecords) {
    std::mutex replyMutex;
    std::string loadReply;
    FakeHttpServer broken; // stops before what its handler reads goes
    broken.http.Post(R"(/Services/(\w+))", [&](const httplib::Request& req, httplib::Response& res) {
        const std::string call = req.matches[1];
        if (call == "SignIn" || call == "GetPlayer") {
            res.set_content(R"({"code":200,"status":"OK","data":{"PlayerId":"AB12","UserName":"Hopper",)"
                            R"("SessionTicket":"t0123"}})",
                            "application/json");
        } else if (call == "LoadCloud") {
            std::lock_guard lock(replyMutex);
            res.set_content(loadReply, "application/json");
        } else {
            res.set_content(R"({"code":200,"status":"OK","data":{}})", "application/json");
        }
    });
    const int port = broken.start();
    LogCapture log;
    // The prefix leaves the outer object open, so a body built on it ends with one brace more than
    // its data needs: {"Version":3}} closes the data, then the reply.
    const std::string ok = R"({"code":200,"status":"OK","data":)";
    {
        // A valid, empty copy at version 0 lets the sign-in at the start succeed, and gives the 0
        // that the version check in the loop counts on.
        std::lock_guard lock(replyMutex);
        loadReply = ok + R"({"Version":0,"Copy":{"variables":{}}}})";
    }
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"not JSON", "<html>oops</html>"},
        {"no copy", ok + R"({"Version":3}})"},
        {"a copy that is not an object", ok + R"({"Version":3,"Copy":"all of them"}})"},
        {"a negative version", ok + R"({"Version":-1,"Copy":{"variables":{}}}})"},
        {"a record of the wrong type", ok + R"({"Version":3,"Copy":{"variables":{"HighestNormalModeScore":"lots"}}}})"},
        {"a stamp of the wrong type", ok + R"({"Version":3,"Copy":{"variables":{"HighestNormalModeScore":900},)"
                                           R"("stamps":{"HighestNormalModeScore":"later"}}}})"},
        {"larger than the client takes", ok + R"({"Version":3,"Copy":{"variables":{}},"Padding":")" +
                                             std::string(300 * 1024, 'x') + R"("}})"},
    };
    Computer pc("hostile");
    pc.start("http://127.0.0.1:" + std::to_string(port), "Hopper");
    ASSERT_TRUE(pc.gs().isSignedIn());
    for (const auto& [what, body] : cases) {
        SCOPED_TRACE(what);
        // The stamp case carries a score of 900, so a copy applied before its stamps were checked
        // would show below as 900 instead of 50.
        CloudVariables::HighestNormalModeScore.set(50);
        {
            std::lock_guard lock(replyMutex);
            loadReply = body;
        }
        std::vector<bool> loads;
        const auto token = pc.gs().cloudLoadComplete.subscribe([&](bool success) { loads.push_back(success); });
        pc.gs().loadCloud();
        pc.settle();
        // The handler holds a reference to loads, which ends with this pass of the loop, so it
        // must be gone before the next load.
        pc.gs().cloudLoadComplete.unsubscribe(token);
        EXPECT_EQ(loads, std::vector<bool>{false});
        EXPECT_EQ(CloudVariables::HighestNormalModeScore.get(), 50);
        EXPECT_EQ(pc.gs().cloudVersion(), 0) << "no version taken from a reply that was refused";
        pc.gs().signIn(false, {});  // a reply too large counts as no reply: sign in again for the next case
        pc.settle();
    }
    pc.stop();
}

} // namespace
} // namespace hoplark::testing
