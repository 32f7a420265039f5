#include "server/AccessLog.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include <spdlog/fmt/fmt.h>
#include <spdlog/spdlog.h>

namespace hoplark::server {
namespace {

// Client addresses and routes are already clean; escape anyway, so that no record can ever be split
// over lines or break the JSON.
void appendEscaped(std::string& out, const std::string& text) {
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u >= 0x7f) {
            out += fmt::format("\\u{:04x}", u);
        } else {
            out += c;
        }
    }
}

} // namespace

AccessLog::AccessLog(const std::string& target) : path_(target) {
    if (target == "off") {
        enabled_ = false;
        return;
    }
    if (target == "-") {
        file_ = stderr;
    } else {
        openFile();
        if (!file_) throw AccessLogError(target + ": " + std::strerror(errno));
    }
    thread_ = std::thread([this] { run(); });
}

AccessLog::AccessLog(std::function<void(const std::string&)> sink) : sink_(std::move(sink)) {
    thread_ = std::thread([this] { run(); });
}

AccessLog::~AccessLog() {
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        ready_.notify_one();
        thread_.join();
    }
    if (ownsFile_ && file_) std::fclose(file_);
}

void AccessLog::openFile() {
    std::FILE* opened = std::fopen(path_.c_str(), "ae");
    if (!opened) return;
    if (ownsFile_ && file_) std::fclose(file_);
    file_ = opened;
    ownsFile_ = true;
}

void AccessLog::write(AccessRecord record) {
    if (!enabled_) return;
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        if (queue_.size() >= kMaxQueued) {
            dropped_.fetch_add(1);
            return;
        }
        wake = queue_.empty();
        queue_.push_back(std::move(record));
    }
    if (wake) ready_.notify_one();
}

void AccessLog::reopen() {
    if (!enabled_ || path_ == "-" || sink_) return;
    reopen_.store(true);
    ready_.notify_one();
}

void AccessLog::flush() {
    if (!enabled_) return;
    std::unique_lock lock(mutex_);
    drained_.wait(lock, [&] { return queue_.empty() && !writing_; });
}

std::string AccessLog::format(const AccessRecord& r) {
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(r.time.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    std::string out = fmt::format("{{\"time\":\"{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z\",\"client\":\"",
                                  utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min,
                                  utc.tm_sec, static_cast<int>(millis % 1000));
    appendEscaped(out, r.client);
    out += "\",\"method\":\"";
    appendEscaped(out, r.method);
    out += "\",\"route\":\"";
    appendEscaped(out, r.route);
    out += fmt::format("\",\"status\":{},\"bytes\":{},\"ms\":{:.2f}}}", r.status, r.bytes, r.seconds * 1000.0);
    return out;
}

void AccessLog::run() {
    std::vector<AccessRecord> batch;
    std::string text;
    while (true) {
        {
            std::unique_lock lock(mutex_);
            writing_ = false;
            if (queue_.empty()) drained_.notify_all();
            ready_.wait(lock, [&] { return stopping_ || !queue_.empty() || reopen_.load(); });
            if (stopping_ && queue_.empty()) return;
            batch.swap(queue_);
            writing_ = true;
        }
        if (reopen_.exchange(false)) {
            openFile();
            spdlog::info("access log reopened");
        }
        text.clear();
        for (const auto& record : batch) {
            if (sink_) {
                sink_(format(record));
            } else {
                text += format(record);
                text += '\n';
            }
        }
        if (file_ && !text.empty()) {
            std::fwrite(text.data(), 1, text.size(), file_);
            std::fflush(file_);
        }
        batch.clear();
    }
}

} // namespace hoplark::server
