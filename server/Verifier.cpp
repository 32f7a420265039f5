/*
 * Checks replays by running an external program, one child process per replay, under limits on
 * time, CPU and memory. A pool of worker threads takes requests from a bounded queue; each worker
 * calls runVerifier, which hands the replay over in an in-memory file, reads a JSON answer through
 * a pipe and reaps the child. The exit status and the answer together become a verified, refused
 * or failed outcome, which goes to the callback submitted with the request. The queue, the running
 * count and the stop flag are shared under one mutex, which is not held while a child runs or a
 * callback is called.
 */
#include "server/Verifier.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

namespace hoplark::server {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The verifier's answer is one small JSON object; anything past this is not read.
constexpr std::size_t kMaxAnswerBytes = 64 * 1024;
// The replay reaches the child as this descriptor, named by a path the verifier can open.
constexpr int kReplayFd = 3;

// Owns one descriptor and closes it on scope exit, which covers the early returns of runVerifier.
// Copying is deleted because two owners would close the same number twice.
struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    explicit Descriptor(int f) : fd(f) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }
    void reset() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

// For trouble with running the verifier, which says nothing about the replay; runVerifier logs
// this kind as an error.
VerifyOutcome failed(std::string reason) {
    VerifyOutcome out;
    out.kind = VerifyOutcome::Kind::Failed;
    out.reason = std::move(reason);
    return out;
}

// For a verdict against the replay itself, including one that runs into the time or CPU limit.
VerifyOutcome refused(std::string reason) {
    VerifyOutcome out;
    out.kind = VerifyOutcome::Kind::Refused;
    out.reason = std::move(reason);
    return out;
}

// A write may take only part of the bytes or be interrupted by a signal, so it goes on from where
// it stopped. A result of zero counts as failure, or the loop might never end.
bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Drops trailing zeros, so 2.5 gives "2.5" and 30.0 gives "30". Serves both the command line and
// the messages.
std::string seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", s);
    return text;
}

// Only async-signal-safe calls between fork and exec: the server has many threads.
[[noreturn]] void becomeVerifier(const VerifierOptions& options, char* const* argv, int replayFd, int answerFd,
                                 int nullFd) {
    // The signal mask survives exec, so signals blocked in the calling server thread would stay
    // blocked in the verifier.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Ignored signals also stay ignored across exec; an ignored SIGXCPU would make the soft CPU
    // limit below ineffective.
    for (const int sig : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGXCPU})
        ::signal(sig, SIG_DFL);
    ::setpgid(0, 0);
    ::setpriority(PRIO_PROCESS, 0, options.niceness);
    // The limit takes whole seconds, so a cap of 2.5 is rounded up to 3: SIGXCPU comes at 3 s of
    // CPU time and SIGKILL at 4 s.
    const auto cpu = static_cast<rlim_t>(std::ceil(options.cpuSeconds));
    // The verifier stops itself at the cap; past the next whole second SIGXCPU, a second later SIGKILL.
    const rlimit cpuLimit{cpu, cpu + 1};
    ::setrlimit(RLIMIT_CPU, &cpuLimit);
    // Zero or less sets no limit, and the child keeps the one it inherited.
    if (options.memoryBytes > 0) {
        const rlimit memory{static_cast<rlim_t>(options.memoryBytes), static_cast<rlim_t>(options.memoryBytes)};
        ::setrlimit(RLIMIT_AS, &memory);
    }
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // Standard output becomes the answer pipe, while input and error output go to /dev/null, so
    // diagnostics cannot mix with the JSON.
    if (::dup2(nullFd, 0) < 0 || ::dup2(answerFd, 1) < 0 || ::dup2(nullFd, 2) < 0 ||
        ::dup2(replayFd, kReplayFd) < 0)
        ::_exit(127);
    // Nothing else of the server (sockets, database files) reaches the verifier.
    if (::syscall(SYS_close_range, kReplayFd + 1, ~0U, 0) != 0) {
        // Fallback for when the close_range call fails, for instance on a kernel that lacks it.
        for (int fd = kReplayFd + 1; fd < 65536; ++fd)
            ::close(fd);
    }
    ::execv(argv[0], argv);
    ::_exit(127);
}

VerifyOutcome interpret(const VerifierOptions& options, int status, bool timedOut, const std::string& answer,
                        bool answerCut) {
    // Must come first: a child killed at the deadline also shows SIGKILL in its status and would
    // otherwise be reported as over the CPU cap.
    if (timedOut) {
        return refused("the replay took longer than " +
                       seconds(std::chrono::duration<double>(options.deadline).count()) + " s to check");
    }
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        if (sig == SIGXCPU || sig == SIGKILL)
            return refused("the replay used more than the CPU cap of " + seconds(options.cpuSeconds) + " s");
        return refused("the verifier stopped on signal " + std::to_string(sig) + " with this replay");
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // 127 is what becomeVerifier exits with when its setup or exec fails, and nothing has been
    // written by then.
    if (code == 127 && answer.empty()) return failed("the verifier " + options.program + " could not be started");
    // Parsing with exceptions off yields a discarded value for bad JSON, and a cut answer becomes
    // null. Neither is an object, so both end in the failure below.
    const auto parsed = answerCut ? nlohmann::json() : nlohmann::json::parse(answer, nullptr, false);
    if (!parsed.is_object()) {
        return failed("the verifier exited with " + std::to_string(code) + " without a readable answer");
    }
    VerifyOutcome out;
    // A missing field or one of another type, such as 12.0 or "12", stays empty instead of
    // throwing.
    auto integer = [&](const char* name) -> std::optional<std::int64_t> {
        const auto it = parsed.find(name);
        if (it == parsed.end() || !it->is_number_integer()) return std::nullopt;
        return it->get<std::int64_t>();
    };
    out.score = integer("score");
    out.seed = integer("seed");
    out.ticks = integer("ticks");
    if (const auto it = parsed.find("gameSeconds"); it != parsed.end() && it->is_number())
        out.gameSeconds = it->get<double>();
    if (const auto it = parsed.find("mode"); it != parsed.end() && it->is_string()) out.mode = it->get<std::string>();
    const auto reason = parsed.find("reason");
    out.reason = reason != parsed.end() && reason->is_string() ? reason->get<std::string>() : std::string();
    const auto verified = parsed.find("verified");
    const bool yes = verified != parsed.end() && verified->is_boolean() && verified->get<bool>();
    // Both signs must agree: exit code 0 without "verified": true is refused further down, and so
    // is exit code 1 with it.
    if (code == 0 && yes) {
        out.kind = VerifyOutcome::Kind::Verified;
        out.reason.clear();
        return out;
    }
    if (code != 1 && code != 2 && code != 0) {
        return failed("the verifier exited with " + std::to_string(code));
    }
    out.kind = VerifyOutcome::Kind::Refused;
    if (out.reason.empty())
        out.reason = code == 2 ? "the replay is damaged or not a replay" : "the replay does not give this score";
    return out;
}

} // namespace

VerifyOutcome runVerifier(const VerifierOptions& options, const VerifyRequest& request) {
    if (options.program.empty()) return failed("no verifier is configured");
    Descriptor replay(::memfd_create("hoplark-replay", MFD_CLOEXEC));
    if (replay.fd < 0) return failed(std::string("cannot hold the replay for the verifier: ") + std::strerror(errno));
    // The write left the file offset at the end, and the child's copy of the descriptor shares
    // that offset, so it is moved back to the start.
    if (!writeAll(replay.fd, request.replay) || ::lseek(replay.fd, 0, SEEK_SET) != 0)
        return failed("cannot hold the replay for the verifier");
    int pipeFds[2];
    // Close-on-exec keeps the pipe out of programs started by other threads; a stray copy of the
    // write end would hold back the end of the answer.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return failed(std::string("cannot start the verifier: ") + std::strerror(errno));
    Descriptor answerRead(pipeFds[0]);
    Descriptor answerWrite(pipeFds[1]);
    Descriptor devNull(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (devNull.fd < 0) return failed("cannot open /dev/null");

    // Everything the child needs is built before fork: it may not allocate.
    std::vector<std::string> args = {options.program,
                                     "verify",
                                     "/dev/fd/" + std::to_string(kReplayFd),
                                     "--expect-score",
                                     std::to_string(request.expectScore),
                                     "--expect-seed",
                                     std::to_string(request.expectSeed),
                                     "--cpu-seconds",
                                     seconds(options.cpuSeconds),
                                     "--json"};
    // These pointers refer to the strings in args, which must stay unchanged until the fork. execv
    // needs the null at the end.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const auto started = SteadyClock::now();
    const pid_t pid = ::fork();
    if (pid < 0) return failed(std::string("cannot start the verifier: ") + std::strerror(errno));
    if (pid == 0) becomeVerifier(options, argv.data(), replay.fd, answerWrite.fd, devNull.fd);
    ::setpgid(pid, pid); // also in the child: whichever runs first
    // While the parent held its own write end, the read below would never report the end of the
    // output.
    answerWrite.reset();

    std::string answer;
    bool cut = false;
    bool timedOut = false;
    const auto deadline = started + options.deadline;
    char buffer[4096];
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{answerRead.fd, POLLIN, 0};
        // Waits at most a second at a time, which also keeps the value within int; the loop then
        // works out the time left again.
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 1000)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        if (ready == 0) continue;
        const ssize_t n = ::read(answerRead.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break; // the child closed its output: it is ending
        if (answer.size() + static_cast<std::size_t>(n) > kMaxAnswerBytes) {
            // Reading goes on after the cut, so the child does not block on a full pipe and can
            // still exit.
            cut = true;
        } else {
            answer.append(buffer, static_cast<std::size_t>(n));
        }
    }
    int status = 0;
    rusage usage{};
    if (timedOut) {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
        }
    } else {
        // The output is closed; the child is exiting. Give it until the deadline, then kill it.
        while (true) {
            // Returns 0 while the child still runs. Waiting without blocking lets the loop notice
            // the deadline even if the child closed its output but does not exit.
            const pid_t r = ::wait4(pid, &status, WNOHANG, &usage);
            if (r == pid || (r < 0 && errno != EINTR)) break;
            if (SteadyClock::now() >= deadline) {
                timedOut = true;
                ::kill(-pid, SIGKILL);
                ::kill(pid, SIGKILL);
                while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
                }
                break;
            }
            ::usleep(1000);
        }
    }
    ::kill(-pid, SIGKILL); // anything the verifier left behind in its group
    VerifyOutcome out = interpret(options, status, timedOut, answer, cut);
    // User plus system time of the reaped child: 1.25 s and 0.5 s give 1.75 s.
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    spdlog::debug("verifier: {} in {:.3f} s wall, {:.3f} s CPU{}",
                  out.kind == VerifyOutcome::Kind::Verified ? "verified" : "not verified",
                  std::chrono::duration<double>(SteadyClock::now() - started).count(), cpu,
                  out.reason.empty() ? "" : ": " + out.reason);
    if (out.kind == VerifyOutcome::Kind::Failed) spdlog::error("verifier: {}", out.reason);
    return out;
}

VerifierPool::VerifierPool(VerifierOptions options) : options_(std::move(options)) {
    // A setting of zero or less still gives one worker, or queued jobs would never be taken.
    const int workers = std::max(1, options_.workers);
    for (int i = 0; i < workers; ++i)
        threads_.emplace_back([this] { work(); });
}

// Waiting jobs are answered as failed, while a job already running is finished first, so the joins
// can last as long as that check and its callback.
VerifierPool::~VerifierPool() {
    std::deque<Job> left;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Taking the queue under the lock leaves workers nothing to start, and lets the callbacks
        // run unlocked, so they may call back into the pool.
        left.swap(queue_);
    }
    wake_.notify_all();
    for (auto& job : left)
        job.done(failed("the server is shutting down"));
    for (auto& t : threads_)
        t.join();
}

bool VerifierPool::submit(VerifyRequest request, Done done) {
    {
        std::lock_guard lock(mutex_);
        // The capacity counts waiting jobs, not running ones. On false the callback is dropped
        // without being called, so the caller has to answer the request itself.
        if (stopping_ || queue_.size() >= options_.queueCapacity) return false;
        queue_.push_back(Job{std::move(request), std::move(done)});
    }
    wake_.notify_one();
    return true;
}

std::size_t VerifierPool::queued() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

std::size_t VerifierPool::running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

void VerifierPool::work() {
    while (true) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            // The wait ends with an empty queue only when the pool is stopping.
            if (queue_.empty()) return;
            job = std::move(queue_.front());
            queue_.pop_front();
            // Counted under the same lock as the removal, so a job never appears as neither queued
            // nor running.
            ++running_;
        }
        VerifyOutcome outcome = runVerifier(options_, job.request);
        // An exception leaving the thread function would terminate the whole server. The job still
        // counts as running until its callback has returned.
        try {
            job.done(std::move(outcome));
        } catch (const std::exception& e) {
            spdlog::error("after a verification: {}", e.what());
        }
        std::lock_guard lock(mutex_);
        --running_;
    }
}

} // namespace hoplark::server
