#include "engine/io/BackgroundWriter.h"

#include <pthread.h>

#include <algorithm>
#include <new>

#include "engine/io/AtomicFile.h"
#include "engine/log/Log.h"

namespace engine::io {

BackgroundWriter& BackgroundWriter::shared() {
    static BackgroundWriter writer;
    static const bool forkSafe = [] {
        // A child of fork() has only the thread that forked: it starts with an idle writer of its own (its
        // thread started afresh on its first job), and what the parent had queued stays the parent's work.
        ::pthread_atfork([] { writer.mutex_.lock(); }, [] { writer.mutex_.unlock(); },
                         [] {
                             writer.queue_.clear();
                             writer.current_.clear();
                             writer.finishedId_ = writer.nextId_ - 1;
                             writer.stopping_ = false;
                             // The parent's thread does not exist here: forget its handle without joining.
                             new (&writer.thread_) std::thread();
                             new (&writer.wake_) std::condition_variable();
                             new (&writer.done_) std::condition_variable();
                             writer.mutex_.unlock();
                         });
        return true;
    }();
    (void)forkSafe;
    return writer;
}

BackgroundWriter::~BackgroundWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void BackgroundWriter::start() {
    // Started on the first job: a program that writes nothing keeps no thread.
    if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
}

void BackgroundWriter::write(const std::filesystem::path& path, std::string contents, const char* tag,
                             const char* what) {
    {
        std::lock_guard lock(mutex_);
        // A write of this path still waiting, with no task queued after it, takes the newer contents in its
        // place: a task sees the file as it was when the task was queued, never older, never newer.
        Job* waiting = nullptr;
        for (auto it = queue_.rbegin(); it != queue_.rend() && !it->task; ++it)
            if (it->path == path) {
                waiting = &*it;
                break;
            }
        if (waiting != nullptr) {
            waiting->contents = std::move(contents);
            waiting->tag = tag;
            waiting->what = what;
        } else {
            queue_.push_back(Job{path, std::move(contents), tag, what, {}, nextId_++});
        }
        start();
    }
    wake_.notify_one();
}

void BackgroundWriter::run(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        Job job;
        job.task = std::move(task);
        job.id = nextId_++;
        queue_.push_back(std::move(job));
        start();
    }
    wake_.notify_one();
}

void BackgroundWriter::loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, and everything is done
        Job job = std::move(queue_.front());
        queue_.pop_front();
        current_ = job.path;
        lock.unlock();
        std::string error;
        if (job.task) {
            try {
                job.task();
            } catch (const std::exception& e) {
                engine::log::error("Files", "Background file work failed: {}", e.what());
            }
        } else {
            error = writeFileAtomic(job.path, job.contents);
            if (!error.empty())
                engine::log::error(job.tag, "Could not save {} to {}: {}", job.what, job.path.string(), error);
        }
        lock.lock();
        if (!job.task) {
            ++writes_;
            if (error.empty()) errors_.erase(job.path);
            else errors_[job.path] = std::move(error);
        }
        current_.clear();
        finishedId_ = queue_.empty() ? nextId_ - 1 : queue_.front().id - 1;
        done_.notify_all();
    }
}

bool BackgroundWriter::pendingFor(const std::filesystem::path& path) const {
    if (current_ == path) return true;
    return std::any_of(queue_.begin(), queue_.end(), [&](const Job& j) { return !j.task && j.path == path; });
}

void BackgroundWriter::flush() {
    std::unique_lock lock(mutex_);
    const std::uint64_t target = nextId_ - 1;
    done_.wait(lock, [&] { return finishedId_ >= target; });
}

std::string BackgroundWriter::flush(const std::filesystem::path& path) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return !pendingFor(path); });
    auto it = errors_.find(path);
    return it == errors_.end() ? std::string() : it->second;
}

std::string BackgroundWriter::lastError(const std::filesystem::path& path) const {
    std::lock_guard lock(mutex_);
    auto it = errors_.find(path);
    return it == errors_.end() ? std::string() : it->second;
}

std::uint64_t BackgroundWriter::writesDone() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

}  // namespace engine::io
