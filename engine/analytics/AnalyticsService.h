#pragma once

// The engine's own analytics service: custom events with typed parameters (integers, floats, booleans and
// texts, in the order given). The game sends every analytics event here as well as to its analytics client.
// TypedEventStore keeps them in a small typed journal under the data folder; NullAnalyticsService drops them.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/io/JsonLines.h"

namespace engine::analytics {

using Value = std::variant<int, float, bool, std::string>;
using Params = std::vector<std::pair<std::string, Value>>;

class AnalyticsService {
public:
    virtual ~AnalyticsService() = default;
    virtual void customEvent(const std::string& name, const Params& params) = 0;
};

class NullAnalyticsService final : public AnalyticsService {
public:
    void customEvent(const std::string&, const Params&) override {}
};

// One line per event: {"name":..., "time":<ms since 1970 UTC>, "params":[{"key":..,"type":"int|float|bool|
// string","value":..}, ...]}; the parameters keep their order and their types. Rotated at `rotateBytes`.
class TypedEventStore final : public AnalyticsService {
public:
    static constexpr std::int64_t kDefaultRotateBytes = 512 * 1024;

    explicit TypedEventStore(std::filesystem::path file, std::int64_t rotateBytes = kDefaultRotateBytes);
    void customEvent(const std::string& name, const Params& params) override;

    struct Event {
        std::string name;
        std::int64_t timeMs = 0;
        Params params;
    };
    // Every event kept, oldest first (damaged lines are skipped).
    std::vector<Event> readAll() const;

private:
    mutable std::mutex mutex_;
    io::JsonLinesFile file_;
    bool warned_ = false;
};

}  // namespace engine::analytics
