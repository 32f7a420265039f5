// The desktop analytics client: the journal in the data folder and its sender, against the real server on a
// loopback port (SQLite), across restarts of the sender and of the server.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/desktop/AnalyticsJournal.h"
#include "platform/desktop/backend/AnalyticsUploader.h"
#include "tests/platform/backend/SilentServer.h"
#include "tests/server/support/TestServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchDir.h"

namespace {

using hoplark::backend::AnalyticsUploader;
using hoplark::backend::AnalyticsUploadSettings;
using hoplark::testing::Backend;
using hoplark::testing::TestDatabase;
using hoplark::testing::TestServer;
using platform::desktop::AnalyticsJournal;

// Shared by settingsFor() and summary(), so the count a test asks the server for is the count of
// the very install its uploader sends under.
const std::string kInstall = "00112233445566778899aabbccddeeff";

// The delays are milliseconds so that several batches and retries fit in a short test. A test that
// needs other timing changes the returned copy before it builds its uploader.
AnalyticsUploadSettings settingsFor(const std::string& address) {
    AnalyticsUploadSettings s;
    s.serverAddress = address;
    s.installId = kInstall;
    s.batchSize = 7;  // several batches for a few events
    s.batchDelay = std::chrono::milliseconds(5);
    s.firstRetry = std::chrono::milliseconds(20);
    s.maxRetry = std::chrono::milliseconds(100);
    s.connectTimeout = std::chrono::milliseconds(500);
    s.requestTimeout = std::chrono::milliseconds(1000);
    return s;
}

// The score is 25 times the run, so run 12 gives "300", which the journal test looks up. The
// question mark and the trailing space in the keys are deliberate input: a journal that trimmed or
// cleaned keys would fail the lookup.
AnalyticsTexts gameOver(int run) {
    return {{"[run] score", std::to_string(run * 25)}, {"[run] opted in?", "N/A"}, {"[session] # runs played ", "0"}};
}

// Any status but 200 gives a null json, and at() on that throws, so a refused summary fails the
// test instead of passing for a count of zero.
nlohmann::json summary(const TestServer& server) {
    auto reply = server.post("GetAnalyticsSummary", {{"TitleId", "hoplark"}, {"InstallId", kInstall}});
    return reply.status == 200 ? reply.data() : nlohmann::json();
}

// Waits (bounded) until the journal has nothing left to send.
bool drained(const AnalyticsJournal& journal, std::chrono::seconds limit = std::chrono::seconds(20)) {
    // The limit counts from the call. The journal is looked at before the clock, so one that is
    // already empty returns true without sleeping, and a stuck sender costs a test 20 seconds at
    // the default limit.
    const auto until = std::chrono::steady_clock::now() + limit;
    while (journal.unsentCount() > 0) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The journal's events as a reader of the file sees them (a line torn by a kill is no event).
std::vector<nlohmann::ordered_json> journalLines(const std::filesystem::path& dir) {
    // Reads the rotated file before the current one, so events come out oldest first and back() is
    // the newest. A file that does not exist fails to open and adds nothing. The ordered json type
    // keeps keys as they stand in the file.
    std::vector<nlohmann::ordered_json> out;
    for (const char* name : {"analytics.1.jsonl", "analytics.jsonl"}) {
        std::ifstream in(dir / name);
        for (std::string line; std::getline(in, line);) {
            // With exceptions turned off, parse() marks a broken line as discarded instead of
            // throwing, and the next line drops it.
            auto j = nlohmann::ordered_json::parse(line, nullptr, false);
            if (!j.is_discarded()) out.push_back(std::move(j));
        }
    }
    return out;
}

TEST(AnalyticsJournalFile, HoldsEachEventWithItsNameParametersTimeAndIdAndRotatesBySize) {
    ScratchDir dir{"journal"};
    {
        // The inner scope closes this journal before its files are read and before a second one
        // opens the same folder.
        AnalyticsJournal journal(dir.path, 600);
        for (int i = 1; i <= 12; ++i) EXPECT_EQ(journal.append("Game Over", gameOver(i)), i);
    }
    EXPECT_TRUE(std::filesystem::exists(dir.path / "analytics.1.jsonl")) << "rotated at 600 bytes";
    // The size is checked with 200 bytes of slack over the 600 byte limit, as the event that
    // crosses the limit may still land in the file.
    EXPECT_LE(std::filesystem::file_size(dir.path / "analytics.jsonl"), 800u);
    const auto lines = journalLines(dir.path);
    ASSERT_FALSE(lines.empty());
    const auto& last = lines.back();
    EXPECT_EQ(last.at("id"), 12);
    EXPECT_EQ(last.at("name"), "Game Over");
    EXPECT_EQ(last.at("params").at("[run] score"), "300");
    EXPECT_EQ(last.at("params").at("[session] # runs played "), "0") << "keys are kept letter for letter";
    // The bound has the size of milliseconds since 1970; a time written in seconds would be about
    // a thousand times too small and fail.
    EXPECT_GT(last.at("time").get<std::int64_t>(), 1'700'000'000'000);
    // The parameters keep their order.
    auto it = last.at("params").begin();
    // Sorted keys would begin with "[run] opted in?", since "o" comes before "s", so this fails if
    // the order given by gameOver() is lost.
    EXPECT_EQ(it.key(), "[run] score");

    // A line torn by a kill is skipped, ids go on after the highest one seen.
    { std::ofstream(dir.path / "analytics.jsonl", std::ios::app) << "{\"id\":13,\"na"; }
    // The torn line has an id of 13 but is no whole event, so 13 is still free and the next append
    // gets it. The torn text also has no line end: the new event can be read back below only if it
    // is not glued to that text.
    AnalyticsJournal reopened(dir.path, 600);
    EXPECT_EQ(reopened.append("Share Score", {{"[all-time] # shares", "1"}}), 13);
    EXPECT_EQ(journalLines(dir.path).back().at("name"), "Share Score");
}

// Members go away in reverse order, the database first and the log capture last. The journals,
// uploaders and servers are locals of the tests and are gone before any of them.
class AnalyticsUpload : public ::testing::Test {
protected:
    void SetUp() override { HOPLARK_REQUIRE_DATABASE(db); }
    LogCapture log;
    ScratchDir dir{"upload"};
    TestDatabase db{Backend::Sqlite};
};

TEST_F(AnalyticsUpload, NothingIsSentWithoutConsentAndEverythingOnceItIsGiven) {
    TestServer server(db);
    AnalyticsJournal journal(dir.path);
    // Declared after the journal it works on, so it is destroyed first and its sender has ended
    // its use of the journal by then. The other tests here keep the same order.
    AnalyticsUploader uploader(journal, settingsFor(server.baseUrl()));
    for (int i = 1; i <= 10; ++i) uploader.logEvent("Game Over", gameOver(i));
    // Sixty times the batch delay of 5 ms, so a sender that ignored the missing consent would have
    // had ample time to show itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(summary(server).at("Events"), 0) << "sending is not allowed yet";
    EXPECT_EQ(journal.unsentCount(), 10u);
    uploader.setSendingAllowed(true);
    ASSERT_TRUE(drained(journal));
    EXPECT_EQ(summary(server).at("Events"), 10);
    // Withdrawn after the journal has drained, so no batch is on its way that could blur the count
    // of 10 below.
    uploader.setSendingAllowed(false);
    uploader.logEvent("Share Score", {{"[all-time] # shares", "1"}});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(summary(server).at("Events"), 10) << "consent withdrawn: the new event stays here";
}

TEST_F(AnalyticsUpload, RestartsOfSenderAndServerLoseAndDoubleNothing) {
    auto server = std::make_unique<TestServer>(db);
    const std::string address = server->baseUrl();
    int logged = 0;
    // The sender is stopped again and again while events flow, at moments of its own choosing.
    for (int round = 0; round < 6; ++round) {
        // Each round opens the same folder anew, as a restart of the game would, and must take up
        // whatever the round before left unsent.
        AnalyticsJournal journal(dir.path);
        AnalyticsUploader uploader(journal, settingsFor(address));
        uploader.setSendingAllowed(true);
        for (int i = 0; i < 9; ++i) {
            uploader.logEvent("Game Over", gameOver(++logged));
            // Pauses after the 1st, 4th and 7th event, for 2 ms in round 0 up to 17 ms in round 5.
            // Against a batch delay of 5 ms this moves the stop to a different point of the
            // sending each time.
            if (i % 3 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2 + round * 3));
        }
    }
    // The server goes away: events wait in the journal ...
    const int port = server->port();
    server.reset();
    {
        AnalyticsJournal journal(dir.path);
        AnalyticsUploader uploader(journal, settingsFor(address));
        uploader.setSendingAllowed(true);
        for (int i = 0; i < 5; ++i) uploader.logEvent("Game Over", gameOver(++logged));
        // Long enough for several failed attempts, with retries 20 to 100 ms apart.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        EXPECT_GT(journal.unsentCount(), 0u);
    }
    // ... and go when it is back, on the same port and database.
    auto config = TestServer::defaultConfig(db.url());
    config.listenPort = port;
    server = std::make_unique<TestServer>(config);
    AnalyticsJournal journal(dir.path);
    AnalyticsUploader uploader(journal, settingsFor(server->baseUrl()));
    uploader.setSendingAllowed(true);
    ASSERT_TRUE(drained(journal));
    const auto s = summary(*server);
    // Six rounds of 9 events and 5 more make 59. A batch that was stored but whose answer was lost
    // in a stop is sent again, so a higher count would mean it was stored twice, a lower one that
    // events were lost.
    EXPECT_EQ(s.at("Events"), logged) << "every event once";
    EXPECT_EQ(s.at("LastId"), logged);
    EXPECT_EQ(journal.acknowledged(), logged);
    EXPECT_EQ(journalLines(dir.path).size(), static_cast<std::size_t>(logged)) << "the journal keeps them all";
}

TEST_F(AnalyticsUpload, AServerTricklingItsStatusLineDoesNotHoldTheSenderPastItsTimeout) {
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 36\r\n\r\n"
                              R"({"code":200,"status":"OK","data":{}})";
    // The first part is empty, so even the status line trickles: 107 bytes at 40 ms each take 4280
    // ms.
    hoplark::testing::TricklingServer server("", reply, std::chrono::milliseconds(40));
    AnalyticsJournal journal(dir.path);
    AnalyticsUploadSettings settings = settingsFor("http://127.0.0.1:" + std::to_string(server.port()));
    settings.requestTimeout = std::chrono::milliseconds(300); // each byte well within it, the reply not
    settings.firstRetry = std::chrono::seconds(30);          // one attempt in this test
    std::atomic<bool> timedOut{false}; // the sender logs from its own thread
    // Declared before the uploader, so it outlives the sender thread whose messages it receives.
    engine::log::Capture capture([&](engine::log::Level, std::string_view, std::string_view message) {
        if (message.find("no reply within the request timeout") != std::string_view::npos) timedOut = true;
    });
    AnalyticsUploader uploader(journal, settings);
    uploader.logEvent("Game Over", gameOver(1));
    const auto started = std::chrono::steady_clock::now();
    uploader.setSendingAllowed(true);
    while (!timedOut && std::chrono::steady_clock::now() - started < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(timedOut);
    // The bound lies between the 300 ms timeout and the 4280 ms of the whole reply. A timeout that
    // started over with each byte would miss it.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2))
        << "a reply that takes " << reply.size() * 40 << " ms was waited for";
    EXPECT_EQ(journal.unsentCount(), 1u) << "the event waits in the journal";
}

}  // namespace
