#pragma once

// The analytics client's local side: every event appended to "analytics.jsonl" in the data folder, one JSON
// object per line, {"id":N,"name":...,"params":{...texts, in order...},"time":<ms since 1970 UTC>}, rotated by
// size into "analytics.1.jsonl". Ids count up per install and never repeat. Which events the server has
// acknowledged is kept in "analytics.sent" (the highest acknowledged id, written atomically), so a restart
// sends only what is left; the server ignores an id it already has, so an event acknowledged but not yet
// marked when the process died is not stored twice either.
//
// Thread-safe: the game thread appends, the sender reads and acknowledges.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/io/JsonLines.h"
#include "game/services/Analytics.h"

namespace platform::desktop {

class AnalyticsJournal {
public:
    static constexpr std::int64_t kDefaultRotateBytes = 1024 * 1024;

    explicit AnalyticsJournal(const std::filesystem::path& dataDir, std::int64_t rotateBytes = kDefaultRotateBytes);

    // Appends one event and returns its id.
    std::int64_t append(const std::string& name, const AnalyticsTexts& params);

    // Up to `max` events not yet acknowledged, oldest first, as their journal objects.
    std::vector<nlohmann::ordered_json> unsent(std::size_t max) const;
    std::size_t unsentCount() const;
    // Every event up to and including `id` reached the server.
    void acknowledge(std::int64_t id);
    std::int64_t acknowledged() const;

    const std::filesystem::path& path() const { return file_.path(); }

private:
    mutable std::mutex mutex_;
    engine::io::JsonLinesFile file_;
    std::filesystem::path sentPath_;
    std::int64_t nextId_ = 1;
    std::int64_t acked_ = 0;
    std::deque<nlohmann::ordered_json> pending_;  // not yet acknowledged, oldest first
    bool warned_ = false;
};

}  // namespace platform::desktop

namespace platform::desktop {

// An analytics client that only keeps the journal (the simulator: nothing is sent from it).
class JournalOnlyAnalyticsClient final : public AnalyticsClient {
public:
    explicit JournalOnlyAnalyticsClient(AnalyticsJournal& journal) : journal_(journal) {}
    void start(const std::string&) override {}
    void logEvent(const std::string& name, const AnalyticsTexts& params) override { journal_.append(name, params); }
    void setSendingAllowed(bool) override {}

private:
    AnalyticsJournal& journal_;
};

}  // namespace platform::desktop
