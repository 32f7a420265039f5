#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace engine::io {

// Crash-safe file writes (writeFileAtomic: old or new contents whole, never a mix) done on a thread of their
// own, so that a frame never waits for the disk: an atomic write flushes the file and its folder, which costs
// milliseconds on a good disk and far more on a slow or busy one.
//
// Writes keep their order. While a write to a path waits its turn, a newer one for the same path takes its
// place (unless a task waits between them): a burst of saves of one file costs one write, of the latest
// contents. A failed write is logged here
// (the caller has long returned) and remembered until a later write of that path succeeds.
//
// Tasks run in the same order as the writes, for file work that must follow them (or stay off the frame).
//
// Everything handed over is done before the writer is destroyed; flush() waits for it earlier.
class BackgroundWriter {
public:
    BackgroundWriter() = default;
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // The writer the game's stores share (records, preferences, replays).
    static BackgroundWriter& shared();

    // Queues `contents` for `path` and returns at once. `tag` and `what` name the failure in the log:
    // "Could not save <what> to <path>: <reason>" under `tag` (both must outlive the writer: literals).
    void write(const std::filesystem::path& path, std::string contents, const char* tag, const char* what);
    // Queues a piece of work; it runs after everything queued before it.
    void run(std::function<void()> task);

    // Waits until everything queued so far is done.
    void flush();
    // Waits until the writes queued so far for `path` are done; returns lastError(path) then.
    std::string flush(const std::filesystem::path& path);
    // Why the last finished write of `path` failed; empty when it succeeded (or none has finished).
    std::string lastError(const std::filesystem::path& path) const;
    // Writes done (successful or not) since the writer began; coalesced ones are not counted.
    std::uint64_t writesDone() const;

private:
    struct Job {
        std::filesystem::path path;  // empty for a task
        std::string contents;
        const char* tag = nullptr;
        const char* what = nullptr;
        std::function<void()> task;
        std::uint64_t id = 0;
    };
    void start();
    void loop();
    bool pendingFor(const std::filesystem::path& path) const;

    mutable std::mutex mutex_;
    std::condition_variable wake_;  // the thread: work or stop
    std::condition_variable done_;  // flushers: a job finished
    std::deque<Job> queue_;
    std::filesystem::path current_;  // the path being written, empty when none
    std::uint64_t nextId_ = 1;
    std::uint64_t finishedId_ = 0;  // every job up to this id is done
    std::uint64_t writes_ = 0;
    std::map<std::filesystem::path, std::string> errors_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace engine::io
