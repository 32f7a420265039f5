// The real hoplark-server binary as a child process: its command line, SIGTERM draining, and kill -9
// in the middle of a stream of score posts.
#include "server/Tournament.h"
#include "tests/server/support/TestServer.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

// Starts the server binary once per scenario with its output going to a file, then judges it by
// exit code, output text, HTTP replies and what its database holds. The fixture owns a SQLite
// database whose directory also takes the output files and logs, and it supplies the arguments the
// servers start from. A typical test picks a port, spawns the child, polls until /healthz answers
// 200, disturbs the process or its storage, and collects the exit status. Tests that check stored
// scores open a TestServer on the same database only after the child has ended.
extern char** environ;

namespace hoplark::testing {
namespace {

using namespace std::chrono_literals;

// The child runs on the real clock, so its posts land on today's board.
std::int64_t today() {
    return server::TournamentCalendar::versionAt(server::toUnixMillis(std::chrono::system_clock::now()));
}

// Binding to port 0 lets the kernel choose an unused port, and getsockname reads back which one it
// took. The socket is closed again so that the server, or a test's own listener, can bind that
// number.
int freePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // sin_port stays 0 from the initializer, and that is what asks for a port of the kernel's
    // choice.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    return ntohs(address.sin_port);
}

// Owns one child from spawn to reaping. Output is read back from the file rather than through a
// pipe, so the child cannot block on a full pipe while the test is busy elsewhere.
class ServerProcess {
  public:
    // Runs the server with `args`, or `launcher` instead when given (a command that starts it).
    ServerProcess(const std::vector<std::string>& args, const std::filesystem::path& output,
                  const std::vector<std::string>& launcher = {})
        : output_(output) {
        std::vector<std::string> all = {HOPLARK_SERVER_BINARY};
        all.insert(all.end(), args.begin(), args.end());
        // A launcher replaces the whole command, args included, so a caller that passes one has to
        // put the server's path and options into it.
        if (!launcher.empty()) all = launcher;
        // argv points into the strings of `all`, which must therefore stay unchanged until the
        // spawn call has returned.
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Order matters: descriptor 1 is opened on the file first and then copied to 2, so both
        // streams share one file offset and do not overwrite each other. O_TRUNC drops the text of
        // an earlier child that used the same path.
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        // The p variant searches PATH, which a launcher such as `unshare` needs. On failure the
        // value in pid_ is unspecified, so it is set to -1, which tests can check and the
        // destructor skips.
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    // Runs when a test ends early too, for example on a failed ASSERT, so the spawned process does
    // not outlive it. After wait() has reaped the child, exited_ prevents a signal to a pid the
    // system may have given to another process.
    ~ServerProcess() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    pid_t pid() const { return pid_; }

    // Exit code, 128 + signal for a signal, or -1 when it is still running at the deadline.
    int wait(std::chrono::milliseconds timeout = 20s) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            // WNOHANG returns 0 while the child is running, so the loop can watch its deadline. A
            // match also reaps the child: once an exit status has been returned, a further wait()
            // can only run to its timeout and return -1.
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                // A child that calls exit(2) gives 2; one ended by SIGKILL (9) gives 128 + 9 =
                // 137, the convention shells use.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(5ms);
        }
        return -1;
    }

    // Polls because the port refuses connections until the server has started listening. A false
    // result does not tell a slow child from one that has already exited; callers print output()
    // or call wait() to find out.
    bool waitHealthy(int port, std::chrono::milliseconds timeout = 20s) const {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        httplib::Client c("127.0.0.1", port);
        // Seconds and microseconds: a connection attempt gives up after 200 ms, so one stuck
        // attempt does not use up the whole timeout.
        c.set_connection_timeout(0, 200'000);
        while (std::chrono::steady_clock::now() < deadline) {
            if (auto r = c.Get("/healthz"); r && r->status == 200) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    // Reads the file afresh on each call, so while the child runs the result is only what it has
    // written so far.
    std::string output() const {
        std::ifstream in(output_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

  private:
    std::filesystem::path output_;
    pid_t pid_ = -1;
    bool exited_ = false;
};

// getSeed, as the game asks before a daily run (the server notes when the player was handed it).
std::int64_t seedOf(httplib::Client& http, const std::string& ticket) {
    const auto r = http.Post("/Client/ExecuteCloudScript", {{"X-Authorization", ticket}},
                             R"({"FunctionName":"getSeed"})", "application/json");
    // A failed request gives 0 instead of a test failure. The seed comes as a JSON string inside
    // the script result, hence stoll; a 200 reply of another shape throws and fails the test.
    if (!r || r->status != 200) return 0;
    return std::stoll(nlohmann::json::parse(r->body)["data"]["FunctionResult"]["seed"].get<std::string>());
}

class ProcessTest : public ::testing::Test {
  protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no server is started on an
    // empty URL.
    void SetUp() override { ASSERT_FALSE(db_.url().empty()); }
    std::filesystem::path dir() const { return db_.directory(); }
    // Servers built from these arguments in one test share the database and data directory and
    // differ only by port, which the second-process test relies on.
    std::vector<std::string> baseArgs(int port) const {
        return {"--data-dir",     (dir() / "data").string(),
                "--db",           db_.url(),
                "--listen",       "127.0.0.1:" + std::to_string(port),
                "--ip-rate",      "0",
                "--account-rate", "0",
                "--verifier",     HOPLARK_STUB_VERIFIER,
                "--access-log",   "off"}; // last: some tests replace "off"
    }
    TestDatabase db_{Backend::Sqlite};
};

// The table separates two kinds of refusal: exit code 2 for options and values rejected as such, 1
// for a database, directory or address that fails when the server tries to use it.
TEST_F(ProcessTest, CommandLineExplainsItselfAndRefusesNonsense) {
    const int busyPort = freePort();
    // Keeps busyPort bound until the end of the test, so the last case finds its address taken.
    httplib::Server occupant;
    ASSERT_TRUE(occupant.bind_to_port("127.0.0.1", busyPort));
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::vector<std::string> mentions;
        bool oneLine = false; // the whole output is a single line
    };
    const std::string data = (dir() / "cli").string();
    // A misspelt key (underscore for dash) must stop the server rather than leave the default in force.
    const auto typoConfig = dir() / "typo.toml";
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // child reads it. The listen line uses the option's proper name, which leaves max_score as the
    // key to be refused.
    std::ofstream(typoConfig) << "listen = \"127.0.0.1:0\"\nmax_score = 5000\n";
    // 0 and 2147483648 (2^31, one more than a signed 32-bit integer holds) try max-score from both
    // ends. Paths below /proc serve as uncreatable ones because even root cannot make directories
    // there.
    const std::vector<Case> cases = {
        {{"--help"},
         0,
         {"--listen", "--db", "--data-dir", "--title-id", "--secret-file", "--max-score", "--session-hours",
          "--ip-rate", "--account-rate", "--trusted-proxy", "--gdpr-default", "--gdpr-range",
          "--gdpr-ranges-file", "--threads", "--sqlite-sync", "--access-log", "postgresql://"}},
        {{"--version"}, 0, {"hoplark-server"}},
        {{"--no-such-option"}, 2, {"no-such-option"}},
        {{"--listen", "nonsense", "--data-dir", data}, 2, {"--listen"}},
        {{"--max-score", "0", "--data-dir", data}, 2, {"max-score"}},
        {{"--max-score", "2147483648", "--data-dir", data}, 2, {"max-score"}},
        {{"--gdpr-range", "10.0.0.0/8", "--data-dir", data}, 2, {"--gdpr-range"}},
        {{"--trusted-proxy", "banana", "--data-dir", data}, 2, {"--trusted-proxy", "banana"}},
        {{"--config", typoConfig.string(), "--data-dir", data}, 2, {"--config", "max_score"}},
        {{"--db", "mysql://somewhere/db", "--data-dir", data}, 1, {"unsupported database URL"}},
        {{"--data-dir", "/proc/no-such-dir"}, 1, {"cannot create the directory", "/proc/no-such-dir"}},
        {{"--db", "postgresql://hoplark@127.0.0.1:1/hoplark", "--data-dir", data},
         1,
         {"cannot connect to PostgreSQL", "127.0.0.1"},
         true},
        {{"--db", "sqlite:/proc/no-such-dir/x.db", "--data-dir", data}, 1, {"/proc/no-such-dir/x.db"}},
        {{"--listen", "127.0.0.1:" + std::to_string(busyPort), "--data-dir", data}, 1, {"cannot listen"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        ServerProcess child(c.args, dir() / "cli.out");
        ASSERT_GT(child.pid(), 0);
        EXPECT_EQ(child.wait(), c.exitCode);
        const std::string out = child.output();
        for (const auto& m : c.mentions)
            EXPECT_NE(out.find(m), std::string::npos) << m << " in:\n" << out;
        if (c.oneLine) {
            // The first newline must be the last character: "abc\n" has it at index 3 and size 4 -
            // 1 = 3. Empty output would pass this comparison too (npos equals 0 - 1), but the
            // mentions above have failed by then.
            EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
        }
    }
}

// Uses a raw socket for the post because the request has to stop halfway, which the HTTP client's
// Post does not do.
TEST_F(ProcessTest, SigtermFinishesTheRequestInFlightThenExitsCleanly) {
    const int port = freePort();
    ServerProcess child(baseArgs(port), dir() / "server.out");
    ASSERT_TRUE(child.waitHealthy(port)) << child.output();
    httplib::Client http("127.0.0.1", port);
    const auto login =
        http.Post("/Client/LoginWithAndroidDeviceID",
                  R"({"TitleId":"hoplark","AndroidDeviceId":"device-drain-01"})", "application/json");
    ASSERT_TRUE(login && login->status == 200);
    const std::string ticket = nlohmann::json::parse(login->body)["data"]["SessionTicket"];
    const std::int64_t seed = seedOf(http, ticket);

    // Send the request head and half of the body, so that the server is mid-request when SIGTERM comes.
    const std::string body = R"({"FunctionName":"postScoreToDailyLeaderboard","FunctionParameter":{"score":321,"replay":")" +
                             toBase64(stubReplay(321, seed)) + "\"}}";
    // Content-Length announces the full body although half of it is held back, so the server has
    // to keep waiting for the rest. "Connection: close" lets the read loop below end when the
    // server closes the socket after its reply.
    const std::string head =
        "POST /Client/ExecuteCloudScript HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Authorization: " + ticket +
        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\nConnection: close\r\n\r\n";
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The second part starts at the same index, so nothing is lost for odd sizes: 301 bytes split
    // into 150 and 151.
    const std::string first = head + body.substr(0, body.size() / 2);
    ASSERT_EQ(::send(s, first.data(), first.size(), 0), static_cast<ssize_t>(first.size()));
    std::this_thread::sleep_for(200ms);

    ASSERT_EQ(::kill(child.pid(), SIGTERM), 0);
    std::this_thread::sleep_for(300ms);
    // The client does not keep connections alive by default, so this Get must connect anew. Its
    // result is false only when no HTTP reply came at all; an error status would still count as an
    // answer.
    EXPECT_FALSE(http.Get("/healthz")) << "a draining server takes no new connections";

    const std::string rest = body.substr(body.size() / 2);
    ASSERT_EQ(::send(s, rest.data(), rest.size(), 0), static_cast<ssize_t>(rest.size()));
    std::string reply;
    char buffer[4096];
    // recv returns 0 once the server has closed the connection, so the loop gathers the reply
    // however it was split into segments.
    for (ssize_t n; (n = ::recv(s, buffer, sizeof buffer, 0)) > 0;)
        reply.append(buffer, static_cast<std::size_t>(n));
    ::close(s);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
    EXPECT_NE(reply.find("\"improved\":true"), std::string::npos) << reply;
    EXPECT_EQ(child.wait(), 0) << child.output();
    EXPECT_NE(child.output().find("SIGTERM"), std::string::npos);

    // The reply alone would not prove that the score was stored, so the board is read back through
    // another server once the child has given up the database.
    TestServer after(db_);
    const auto [id, again] = after.login("device-drain-01");
    const auto mine = after.around(again, 1, today());
    ASSERT_EQ(mine.data().at("Leaderboard").size(), 1u);
    EXPECT_EQ(mine.data()["Leaderboard"][0]["StatValue"], 321);
}

TEST_F(ProcessTest, ASecondProcessOnTheSameSqliteFileIsRefused) {
    const int port = freePort();
    ServerProcess first(baseArgs(port), dir() / "first.out");
    ASSERT_TRUE(first.waitHealthy(port)) << first.output();
    // Its own port rules out the listen address as the reason for the refusal, and starting it
    // only after the first is healthy settles which of the two holds the file.
    ServerProcess second(baseArgs(freePort()), dir() / "second.out");
    EXPECT_EQ(second.wait(), 1);
    EXPECT_NE(second.output().find("in use by another process"), std::string::npos) << second.output();
    ASSERT_EQ(::kill(first.pid(), SIGTERM), 0);
    // A clean exit also shows that the refused attempt left the running server undisturbed.
    EXPECT_EQ(first.wait(), 0);
}

// One JSON line per request with the client address; after the file is moved away, SIGHUP makes the
// server write to a new one.
TEST_F(ProcessTest, AccessLogIsOneJsonLinePerRequestAndReopensOnSighup) {
    const int port = freePort();
    const auto log = dir() / "access.log";
    auto args = baseArgs(port);
    args.back() = log.string(); // --access-log FILE instead of off
    ServerProcess child(args, dir() / "server.out");
    ASSERT_TRUE(child.waitHealthy(port)) << child.output();
    httplib::Client http("127.0.0.1", port);
    // A file that does not exist yet reads as no lines, so waitForLines can start polling before
    // the server has created it.
    auto readLines = [](const std::filesystem::path& file) {
        std::vector<std::string> lines;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    };
    // A line may reach the file later than the client gets its reply, hence the polling. On
    // timeout it returns whatever is there, so callers must check the count themselves.
    auto waitForLines = [&](const std::filesystem::path& file, std::size_t n) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (readLines(file).size() < n && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        return readLines(file);
    };
    ASSERT_TRUE(http.Get("/isgdpr"));
    ASSERT_TRUE(http.Post("/Client/GetLeaderboard", "{}", "application/json"));
    const auto before = waitForLines(log, 3); // the health check, then these two
    ASSERT_GE(before.size(), 3u);
    // The requests were sent one after another, so the last line belongs to the POST. It carried
    // no session ticket, which accounts for the 401 below.
    const auto record = nlohmann::json::parse(before.back());
    EXPECT_EQ(record["client"], "127.0.0.1");
    EXPECT_EQ(record["method"], "POST");
    EXPECT_EQ(record["route"], "/Client/GetLeaderboard");
    EXPECT_EQ(record["status"], 401);
    EXPECT_TRUE(record["ms"].is_number());
    EXPECT_TRUE(record["time"].is_string());

    const auto rotated = dir() / "access.log.1";
    // A rename does not affect an open descriptor: without the SIGHUP the server would go on
    // writing to access.log.1. The pause after the signal gives it time to reopen before the next
    // request.
    std::filesystem::rename(log, rotated);
    ASSERT_EQ(::kill(child.pid(), SIGHUP), 0);
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(http.Get("/isgdpr"));
    const auto after = waitForLines(log, 1);
    ASSERT_EQ(after.size(), 1u) << "nothing went to the reopened file";
    EXPECT_EQ(nlohmann::json::parse(after[0])["route"], "/isgdpr");
    // An unchanged count shows that the later request went to the new file alone and not to both.
    EXPECT_EQ(readLines(rotated).size(), before.size());
    ASSERT_EQ(::kill(child.pid(), SIGTERM), 0);
    EXPECT_EQ(child.wait(), 0) << child.output();
}

// The database on a small file system of its own (a private mount namespace), filled up and freed
// again while the server runs: /healthz must follow, with the reason.
TEST_F(ProcessTest, HealthFailsWithTheReasonWhileTheDiskIsFull) {
    const auto mount = dir() / "mnt";
    // The control directory lies outside the mount, because files on the private tmpfs are
    // invisible to the test process. Empty marker files here are how the shell script and the test
    // signal each other.
    const auto control = dir() / "control";
    std::filesystem::create_directories(mount);
    std::filesystem::create_directories(control);
    const int port = freePort();
    const std::string m = mount.string();
    const std::string c = control.string();
    // Exit code 97 is reserved for a failed mount, so the test can tell an environment without
    // mount rights from a server that did not start.
    std::string command =
        "mount -t tmpfs -o size=8m tmpfs '" + m + "' || exit 97; '" + std::string(HOPLARK_SERVER_BINARY) + "'";
    for (auto arg : baseArgs(port)) {
        // Only the database moves to the small file system; the data directory stays where it was,
        // so filling the mount hits the database alone. Arguments are wrapped in single quotes and
        // so must not contain one.
        if (arg == db_.url()) arg = "sqlite:" + m + "/server.db";
        command += " '" + arg + "'";
    }
    auto waitFor = [&](const std::string& file) { return "until [ -e '" + c + "/" + file + "' ]; do sleep 0.02; done; "; };
    // The script and the test take turns: fill, filled, free, freed, stop. `$!` is saved right
    // after the server goes into the background. dd is meant to fail when space runs out, so `;`
    // rather than `&&` leads on to the touch. The final `wait $server` makes the shell exit with
    // the server's own status, which child.wait() then sees.
    command += " & server=$!; " + waitFor("fill") + "dd if=/dev/zero of='" + m + "/filler' bs=64k 2>/dev/null; touch '" +
               c + "/filled'; " + waitFor("free") + "rm -f '" + m + "/filler'; touch '" + c + "/freed'; " +
               waitFor("stop") + "kill -TERM $server; wait $server";
    ServerProcess child({}, dir() / "server.out", {"unshare", "-m", "sh", "-c", command});
    ASSERT_GT(child.pid(), 0);
    if (!child.waitHealthy(port, 10s)) {
        // Any other outcome, a child still running after the extra second included, counts as a
        // real failure and not as a reason to skip.
        if (child.wait(1s) == 97) GTEST_SKIP() << "no private mount namespace here: " << child.output();
        FAIL() << child.output();
    }
    auto waitForFile = [&](const std::string& file) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!std::filesystem::exists(control / file) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        return std::filesystem::exists(control / file);
    };
    httplib::Client http("127.0.0.1", port);
    // Returns the body of the first reply with the wanted status, or an empty string at the
    // deadline; replies with another status are passed over, since health may lag behind the disk.
    auto healthWithin = [&](int status, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (auto r = http.Get("/healthz"); r && r->status == status) return r->body;
            std::this_thread::sleep_for(50ms);
        }
        return std::string();
    };
    // Only the existence of the file counts; the character in it is not read.
    std::ofstream(control / "fill").put('x');
    ASSERT_TRUE(waitForFile("filled"));
    // Logins add rows until the log and the file cannot grow any more.
    int refusedAt = -1;
    // Each login uses a new device id so that it has to insert rows. The first refusal ends the
    // loop: a 503 at i = 41 sets refusedAt to 41, while 5000 successes leave it at -1 and fail the
    // assertion below.
    for (int i = 0; i < 5000 && refusedAt < 0; ++i) {
        const auto r = http.Post("/Client/LoginWithAndroidDeviceID",
                                 R"({"TitleId":"hoplark","AndroidDeviceId":"device-full-)" + std::to_string(i) + "\"}",
                                 "application/json");
        ASSERT_TRUE(r);
        if (r->status != 200) {
            EXPECT_EQ(r->status, 503) << r->body;
            refusedAt = i;
        }
    }
    ASSERT_GE(refusedAt, 0) << "every write succeeded on a full disk";
    const std::string unhealthy = healthWithin(503, 5s);
    ASSERT_FALSE(unhealthy.empty()) << "still healthy while writes fail";
    const auto body = nlohmann::json::parse(unhealthy);
    EXPECT_EQ(body["status"], "database unavailable");
    EXPECT_FALSE(body["reason"].get<std::string>().empty()) << unhealthy;

    std::ofstream(control / "free").put('x');
    ASSERT_TRUE(waitForFile("freed"));
    // The same process must recover once the filler is gone; nothing restarts it in between.
    EXPECT_FALSE(healthWithin(200, 5s).empty()) << "health did not come back with the space";
    std::ofstream(control / "stop").put('x');
    EXPECT_EQ(child.wait(), 0) << child.output();
}

// The database files made immutable while the server runs, then writable again: /healthz must follow,
// with the reason. Tests run as root, whom file modes do not stop, and a read-only remount is refused
// while the server holds the files open for writing; the immutable flag stops root's writes through
// descriptors already open too (on file systems that keep it, such as ext4).
TEST_F(ProcessTest, HealthFailsWithTheReasonWhileTheDatabaseIsReadOnly) {
    const int port = freePort();
    ServerProcess child(baseArgs(port), dir() / "server.out");
    ASSERT_TRUE(child.waitHealthy(port)) << child.output();
    // Both files are needed: in WAL mode SQLite appends commits to the -wal file and copies them
    // into the main file later. The -wal file is there only while the database is in use, so the
    // flag is set after the server is up.
    const std::string files = "'" + (dir() / "server.db").string() + "' '" + (dir() / "server.db-wal").string() + "'";
    auto immutable = [&](bool on) {
        return std::system(("chattr " + std::string(on ? "+i " : "-i ") + files + " 2>/dev/null").c_str()) == 0;
    };
    if (!immutable(true)) {
        immutable(false); // one of the two may have taken it
        GTEST_SKIP() << "the immutable flag cannot be set here";
    }
    // Clears the flag on every way out of the test, including a failed ASSERT. Left set, it would
    // stop even root from deleting the files. After a normal run this is a second clearing, whose
    // result is ignored.
    struct Restore {
        std::function<bool(bool)> set;
        ~Restore() { set(false); }
    } restore{immutable};

    httplib::Client http("127.0.0.1", port);
    auto healthWithin = [&](int status, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (auto r = http.Get("/healthz"); r && r->status == status) return r->body;
            std::this_thread::sleep_for(50ms);
        }
        return std::string();
    };
    const auto login = http.Post("/Client/LoginWithAndroidDeviceID",
                                 R"({"TitleId":"hoplark","AndroidDeviceId":"device-read-only"})", "application/json");
    ASSERT_TRUE(login);
    // An unknown device id forces an insert; a login that only had to read might succeed on a
    // read-only database.
    EXPECT_EQ(login->status, 503) << "a new player was stored in a read-only database: " << login->body;
    ASSERT_FALSE(healthWithin(503, 5s).empty()) << "still healthy while the database cannot be written";
    // Past the background probe's period with no request in between: the probe itself must find it.
    std::this_thread::sleep_for(2500ms);
    // A single Get on purpose: healthWithin would skip a wrong 200 and wait for a later 503.
    const auto still = http.Get("/healthz");
    ASSERT_TRUE(still);
    EXPECT_EQ(still->status, 503) << "the probe alone called a read-only database healthy: " << still->body;
    const auto body = nlohmann::json::parse(still->body);
    EXPECT_EQ(body.value("status", ""), "database unavailable");
    EXPECT_FALSE(body.value("reason", "").empty()) << still->body;

    ASSERT_TRUE(immutable(false));
    EXPECT_FALSE(healthWithin(200, 5s).empty()) << "health did not come back once the database was writable";
    // The same device id as the refused login, so this also shows that the failed attempt left
    // nothing behind that blocks the player.
    const auto again = http.Post("/Client/LoginWithAndroidDeviceID",
                                 R"({"TitleId":"hoplark","AndroidDeviceId":"device-read-only"})", "application/json");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200) << again->body;
    ASSERT_EQ(::kill(child.pid(), SIGTERM), 0);
    EXPECT_EQ(child.wait(), 0) << child.output();
}

// The parameter is the value given to --sqlite-sync, so the same kill is tried under each setting.
class KillTest : public ProcessTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(KillTest, Kill9DuringAStreamOfPostsLosesNoAcknowledgedPost) {
    const int port = freePort();
    auto args = baseArgs(port);
    args.insert(args.end(), {"--sqlite-sync", GetParam()});
    auto child = std::make_unique<ServerProcess>(args, dir() / "server.out");
    ASSERT_TRUE(child->waitHealthy(port)) << child->output();

    constexpr int kPlayers = 6;
    std::vector<std::string> tickets;
    std::vector<std::int64_t> seeds;
    httplib::Client setup("127.0.0.1", port);
    for (int p = 0; p < kPlayers; ++p) {
        const auto r =
            setup.Post("/Client/LoginWithAndroidDeviceID",
                       R"({"TitleId":"hoplark","AndroidDeviceId":"device-kill-)" + std::to_string(p) + "\"}",
                       "application/json");
        ASSERT_TRUE(r && r->status == 200);
        tickets.push_back(nlohmann::json::parse(r->body)["data"]["SessionTicket"]);
        seeds.push_back(seedOf(setup, tickets.back()));
    }

    // Each player posts 1, 2, 3, ... and remembers the last score the server acknowledged.
    std::vector<std::atomic<std::int64_t>> acknowledged(kPlayers);
    std::atomic<std::int64_t> total{0};
    std::vector<std::thread> posters;
    for (int p = 0; p < kPlayers; ++p) {
        // p is captured by value because the loop variable changes, and goes out of scope, while
        // the threads run.
        posters.emplace_back([&, p] {
            httplib::Client c("127.0.0.1", port);
            c.set_keep_alive(true);
            c.set_tcp_nodelay(true);
            c.set_read_timeout(5, 0);
            const httplib::Headers headers = {{"X-Authorization", tickets[p]}};
            // The loop has no end of its own: a poster stops only when a request gets no reply. A
            // reply other than 200 is not counted, and the next score is tried.
            for (std::int64_t score = 1;; ++score) {
                const auto r =
                    c.Post("/Client/ExecuteCloudScript", headers,
                           R"({"FunctionName":"postScoreToDailyLeaderboard","FunctionParameter":{"score":)" +
                               std::to_string(score) + R"(,"replay":")" +
                               toBase64(stubReplay(score, seeds[p], 1, "player=" + std::to_string(p))) + "\"}}",
                           "application/json");
                if (!r) return; // the server is gone
                if (r->status == 200) {
                    acknowledged[p].store(score);
                    ++total;
                }
            }
        });
    }
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // Waits for 2000 acknowledged posts or 5 seconds, whichever comes first, so the kill lands
    // while all posters are still sending.
    while (total.load() < 2000 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(::kill(child->pid(), SIGKILL), 0);
    // Besides checking the signal, this reaps the child, so the process is gone before the
    // database is opened again. The joins must follow the kill, as the threads would not finish
    // without it.
    EXPECT_EQ(child->wait(), 128 + SIGKILL);
    for (auto& t : posters)
        t.join();
    // With nothing acknowledged, the comparison with the stored scores would hold trivially.
    ASSERT_GT(total.load(), 0);

    TestServer after(db_);
    for (int p = 0; p < kPlayers; ++p) {
        const auto [id, ticket] = after.login("device-kill-" + std::to_string(p));
        const auto mine = after.around(ticket, 1, today());
        ASSERT_EQ(mine.data()["Leaderboard"].size(), 1u) << "player " << p;
        // At least, not equal: a post may have been committed while its reply was lost in the
        // kill. With 57 acknowledged, a stored 57 or 58 is right and 56 means a lost post.
        EXPECT_GE(mine.data()["Leaderboard"][0]["StatValue"].get<std::int64_t>(), acknowledged[p].load())
            << p;
    }
    // The rank histograms were written in the same transactions: ranks still agree with the board.
    const auto ticket = after.login("device-kill-0").second;
    const auto board = after.board(ticket, 100, today());
    ASSERT_EQ(board.data()["Leaderboard"].size(), static_cast<std::size_t>(kPlayers));
    for (int p = 0; p < kPlayers; ++p) {
        const auto t = after.login("device-kill-" + std::to_string(p)).second;
        const auto row = after.around(t, 1, today()).data()["Leaderboard"][0];
        // Position counts from 0 and so serves directly as an index into the full board. Comparing
        // whole rows checks rank, player and score together.
        EXPECT_EQ(board.data()["Leaderboard"][row["Position"].get<std::size_t>()], row);
    }
}

// The generator puts the setting into the test name, as in .../full, instead of a bare index.
// GoogleTest accepts only letters, digits and underscores there, so a new value must keep to them.
INSTANTIATE_TEST_SUITE_P(Durability, KillTest, ::testing::Values("full", "normal"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
} // namespace hoplark::testing
