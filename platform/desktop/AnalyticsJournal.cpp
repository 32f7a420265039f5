/*
 * Keeps analytics events in a journal file and, until the server has acknowledged them, in a queue
 * in memory. The constructor rebuilds that queue from the journal and the stored acknowledgement
 * mark. After that append() adds at the back, unsent() copies from the front and acknowledge()
 * removes from the front. One mutex guards ids, queue and file writes, so ids rise in the same
 * order in both places.
 */
#include "platform/desktop/AnalyticsJournal.h"

#include <chrono>

#include "engine/io/AtomicFile.h"
#include "engine/log/Log.h"

namespace platform::desktop {
namespace {

constexpr const char* kTag = "Analytics";
// Bounds what a long time offline keeps in memory; the journal on disk keeps the rest until rotated away.
constexpr std::size_t kMaxPending = 20000;

// Wall-clock time, which can jump when the clock is set; the order of events rests on their ids.
std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

AnalyticsJournal::AnalyticsJournal(const std::filesystem::path& dataDir, std::int64_t rotateBytes)
    : file_(dataDir / "analytics.jsonl", rotateBytes), sentPath_(dataDir / "analytics.sent") {
    // One decimal number; a larger file is damaged like one that does not hold a number.
    const engine::io::ReadResult sent = engine::io::readFile(sentPath_, 64);
    if (sent.tooLarge) {
        engine::log::warn(kTag, "analytics.sent is damaged ({}); events still in the journal are sent again "
                                "(the server keeps each once)",
                          sent.error);
    } else if (sent.ok) {
        try {
            // stoll stops at the newline acknowledge() writes; it throws when there is no number
            // or it is out of range.
            acked_ = std::stoll(sent.contents);
        } catch (const std::exception&) {
            engine::log::warn(kTag, "analytics.sent is damaged; events still in the journal are sent again "
                                    "(the server keeps each once)");
            acked_ = 0;
        }
    }
    // Starting at the mark keeps ids from repeating when the journal is empty: a mark of 40 still
    // gives 41 next.
    std::int64_t last = acked_;
    file_.forEachLine([&](const std::string& text) {
        nlohmann::ordered_json j = nlohmann::ordered_json::parse(text, nullptr, false);
        // A line that does not parse is no object and is skipped, as is one whose id or name is
        // missing or of the wrong type. The object test must come first, since indexing other
        // values by key throws.
        if (!j.is_object() || !j["id"].is_number_integer() || !j["name"].is_string()) return;
        const std::int64_t id = j["id"].get<std::int64_t>();
        if (id > last) last = id;
        if (id > acked_) {
            pending_.push_back(std::move(j));
            if (pending_.size() > kMaxPending) pending_.pop_front();
        }
    });
    nextId_ = last + 1;
}

std::int64_t AnalyticsJournal::append(const std::string& name, const AnalyticsTexts& params) {
    nlohmann::ordered_json j;
    std::lock_guard lock(mutex_);
    const std::int64_t id = nextId_++;
    j["id"] = id;
    j["name"] = name;
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    for (const auto& [key, value] : params) p[key] = value;
    j["params"] = std::move(p);
    j["time"] = nowMs();
    // Without the replace handler, text that is not valid UTF-8 would make dump() throw.
    const std::string error = file_.append(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    // Warns once per object, however many writes fail; the event is queued either way.
    if (!error.empty() && !warned_) {
        warned_ = true;
        engine::log::warn(kTag, "the analytics journal cannot be written ({}); events are sent from memory", error);
    }
    pending_.push_back(std::move(j));
    if (pending_.size() > kMaxPending) pending_.pop_front();
    return id;
}

// Returns copies and removes nothing, so a batch that was not acknowledged is returned again.
std::vector<nlohmann::ordered_json> AnalyticsJournal::unsent(std::size_t max) const {
    std::lock_guard lock(mutex_);
    std::vector<nlohmann::ordered_json> out;
    for (std::size_t i = 0; i < pending_.size() && out.size() < max; ++i) out.push_back(pending_[i]);
    return out;
}

std::size_t AnalyticsJournal::unsentCount() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

void AnalyticsJournal::acknowledge(std::int64_t id) {
    std::lock_guard lock(mutex_);
    // Acknowledgement is cumulative: after 43, a late 42 changes nothing.
    if (id <= acked_) return;
    acked_ = id;
    while (!pending_.empty() && pending_.front()["id"].get<std::int64_t>() <= id) pending_.pop_front();
    // If this write fails, the mark in memory has still advanced; a restart then reads the older
    // mark and sends those events again.
    const std::string error = engine::io::writeFileAtomic(sentPath_, std::to_string(id) + "\n");
    if (!error.empty()) engine::log::warn(kTag, "cannot note the events sent: {}", error);
}

std::int64_t AnalyticsJournal::acknowledged() const {
    std::lock_guard lock(mutex_);
    return acked_;
}

}  // namespace platform::desktop
