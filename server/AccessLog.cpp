/*
 * Turns request records into lines of JSON and writes them on a background thread, so that write()
 * does no file access itself. write() appends each line to one of several buffers, each with its
 * own mutex, and run() swaps the buffers out and passes their text to a file, stderr or a
 * callback. A separate mutex guards the stop flag and the flush counters, while reopening and full
 * buffers are signalled through atomics. A full buffer drops the new record instead of making the
 * caller wait.
 */
#include "server/AccessLog.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include <spdlog/spdlog.h>

namespace hoplark::server {
namespace {

// Each thread keeps to one buffer of every log; threads are spread over the buffers in turn.
std::size_t shardOfThisThread() {
    static std::atomic<std::size_t> next{0};
    thread_local const std::size_t shard = next.fetch_add(1, std::memory_order_relaxed) % AccessLog::kShards;
    return shard;
}

// Digits come out lowest first and are appended backwards. 7 at width 3 gives "007"; a value wider
// than `width` is kept whole, so 2024 at width 2 stays "2024". The do loop gives zero its one
// digit.
void appendPadded(std::string& out, unsigned value, int width) {
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && n < 12);
    for (int i = n; i < width; ++i)
        out += '0';
    while (n > 0)
        out += digits[--n];
}

template <typename T> void appendNumber(std::string& out, T value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, end);
}

// Client addresses and routes are already clean; escape anyway, so that no record can ever be split
// over lines or break the JSON.
void appendEscaped(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u >= 0x7f) {
            out += "\\u00";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
}

} // namespace

AccessLog::AccessLog(const std::string& target) : path_(target) {
    if (target == "off") {
        // No thread is started in this case, which is why the destructor tests joinable().
        enabled_ = false;
        return;
    }
    if (target == "-") {
        file_ = stderr;
    } else {
        openFile();
        if (!file_) throw AccessLogError(target + ": " + std::strerror(errno));
    }
    // Started last, because run() may use file_ right away.
    thread_ = std::thread([this] { run(); });
}

AccessLog::AccessLog(std::function<void(const std::string&)> sink) : sink_(std::move(sink)) {
    thread_ = std::thread([this] { run(); });
}

AccessLog::~AccessLog() {
    if (thread_.joinable()) {
        {
            // Set under the mutex, so the change cannot slip in between the writer's check of its
            // condition and its going to sleep.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        ready_.notify_one();
        thread_.join();
    }
    if (ownsFile_ && file_) std::fclose(file_);
}

void AccessLog::openFile() {
    // The new file is opened before the old one is closed, so a failed open leaves the log writing
    // where it did. Once the thread runs, only that thread calls this, so file_ needs no lock.
    std::FILE* opened = std::fopen(path_.c_str(), "ae");
    if (!opened) return;
    if (ownsFile_ && file_) std::fclose(file_);
    file_ = opened;
    ownsFile_ = true;
}

void AccessLog::write(const AccessRecord& record) {
    if (!enabled_) return;
    // Kept per thread so its memory is reused, and formatted before the lock is taken to keep the
    // lock short.
    thread_local std::string line;
    line.clear();
    formatTo(line, record);
    line += '\n';
    Shard& shard = shards_[shardOfThisThread()];
    bool handOff = false;
    {
        std::lock_guard lock(shard.mutex);
        // A record is stored whole or counted as dropped, never cut; writeOut() relies on every
        // buffer ending in a newline.
        if (shard.text.size() + line.size() > kShardBytes) {
            dropped_.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        shard.text += line;
        handOff = shard.text.size() >= kHandOffBytes;
    }
    // Only the first full buffer wakes the writer; a wake-up lost here is made up by its interval.
    if (handOff && !handOff_.exchange(true)) ready_.notify_one();
}

// Only leaves a request for the writer thread, so it returns before the file has changed. Stderr
// and a callback have no file to open again.
void AccessLog::reopen() {
    if (!enabled_ || path_ == "-" || sink_) return;
    reopen_.store(true);
    ready_.notify_one();
}

void AccessLog::flush() {
    if (!enabled_) return;
    std::unique_lock lock(mutex_);
    // If both counters stand at 4, this call takes ticket 5. A pass that had already read 4 as its
    // target does not satisfy it; the next one reads 5 before collecting the buffers, and so
    // includes whatever this thread wrote before the call.
    const std::uint64_t ticket = ++flushWanted_;
    ready_.notify_one();
    drained_.wait(lock, [&] { return flushDone_ >= ticket; });
}

std::string AccessLog::format(const AccessRecord& record) {
    std::string out;
    formatTo(out, record);
    return out;
}

void AccessLog::formatTo(std::string& out, const AccessRecord& r) {
    using namespace std::chrono;
    const auto millis = floor<milliseconds>(r.time);
    // floor rounds towards the past even before 1970, so the time of day left over is never
    // negative.
    const auto day = floor<days>(millis);
    const year_month_day date{day};
    const hh_mm_ss clock{millis - day};
    out += "{\"time\":\"";
    appendPadded(out, static_cast<unsigned>(static_cast<int>(date.year())), 4);
    out += '-';
    appendPadded(out, static_cast<unsigned>(date.month()), 2);
    out += '-';
    appendPadded(out, static_cast<unsigned>(date.day()), 2);
    out += 'T';
    appendPadded(out, static_cast<unsigned>(clock.hours().count()), 2);
    out += ':';
    appendPadded(out, static_cast<unsigned>(clock.minutes().count()), 2);
    out += ':';
    appendPadded(out, static_cast<unsigned>(clock.seconds().count()), 2);
    out += '.';
    appendPadded(out, static_cast<unsigned>(clock.subseconds().count()), 3);
    out += "Z\",\"client\":\"";
    appendEscaped(out, r.client);
    out += "\",\"method\":\"";
    appendEscaped(out, r.method);
    out += "\",\"route\":\"";
    appendEscaped(out, r.route);
    out += "\",\"status\":";
    appendNumber(out, r.status);
    out += ",\"bytes\":";
    appendNumber(out, r.bytes);
    out += ",\"ms\":";
    char text[64];
    // Two decimals and always a point, whatever the locale: 0.0123456 seconds become 12.35.
    const auto end = std::to_chars(text, text + sizeof text, r.seconds * 1000.0, std::chars_format::fixed, 2).ptr;
    out.append(text, end);
    out += '}';
}

void AccessLog::writeOut(const std::string& text) {
    if (sink_) {
        std::size_t from = 0;
        while (from < text.size()) {
            // Always finds a newline, since write() ends each record with one and escaping leaves
            // none inside. The callback gets one record per call, without it.
            const std::size_t end = text.find('\n', from);
            sink_(text.substr(from, end - from));
            from = end + 1;
        }
    } else if (file_) {
        std::fwrite(text.data(), 1, text.size(), file_);
    }
}

void AccessLog::run() {
    std::array<std::string, kShards> batch;
    while (true) {
        std::uint64_t target = 0;
        bool stop = false;
        {
            std::unique_lock lock(mutex_);
            ready_.wait_for(lock, kInterval, [&] {
                return stopping_ || flushWanted_ > flushDone_ || reopen_.load() || handOff_.load();
            });
            // Read before the buffers are collected, so that only flushes whose records are in
            // this batch get acknowledged.
            target = flushWanted_;
            stop = stopping_;
        }
        // Cleared before the swap: a buffer that fills up from here on raises the flag again and
        // gets another pass.
        handOff_.store(false);
        // Comes before the writing, so the records collected below go to the new file.
        if (reopen_.exchange(false)) {
            openFile();
            spdlog::info("access log reopened");
        }
        for (std::size_t i = 0; i < kShards; ++i) {
            std::lock_guard lock(shards_[i].mutex);
            // Trades the filled string for an emptied one, so writers are held up only for the
            // swap and both strings keep their memory. Buffers are written one after another, so
            // lines of different threads may be out of time order.
            batch[i].swap(shards_[i].text);
        }
        for (auto& text : batch) {
            if (text.empty()) continue;
            writeOut(text);
            text.clear();
        }
        if (file_) std::fflush(file_);
        {
            std::lock_guard lock(mutex_);
            // Only after writing and fflush, since flush() returns as soon as it sees this value.
            flushDone_ = target;
        }
        drained_.notify_all();
        // Tested at the end, so the buffers are drained once more after the stop was seen.
        if (stop) return;
    }
}

} // namespace hoplark::server
