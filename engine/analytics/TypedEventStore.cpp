/*
 * Writes each event as one JSON line and reads the lines back into typed events. JSON alone does
 * not preserve which alternative a Value held, so customEvent stores a type name beside each value
 * and readAll uses it to choose the alternative again. One mutex covers both the appending and the
 * reading of the journal.
 */
#include <chrono>

#include <nlohmann/json.hpp>

#include "engine/analytics/AnalyticsService.h"
#include "engine/log/Log.h"

namespace engine::analytics {
namespace {

// The cases follow the order of the alternatives in Value, and readAll compares against the same
// names, so all three must change together.
const char* typeName(const Value& v) {
    switch (v.index()) {
        case 0: return "int";
        case 1: return "float";
        case 2: return "bool";
        default: return "string";
    }
}

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

TypedEventStore::TypedEventStore(std::filesystem::path file, std::int64_t rotateBytes)
    : file_(std::move(file), rotateBytes) {}

void TypedEventStore::customEvent(const std::string& name, const Params& params) {
    // ordered_json writes keys in the order they were set; the plain json type would sort them.
    nlohmann::ordered_json line;
    line["name"] = name;
    line["time"] = nowMs();
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& [key, value] : params) {
        nlohmann::ordered_json p;
        p["key"] = key;
        p["type"] = typeName(value);
        std::visit([&p](const auto& v) { p["value"] = v; }, value);
        list.push_back(std::move(p));
    }
    line["params"] = std::move(list);
    // The line is built before the lock is taken, so other threads wait only for the append;
    // warned_ is guarded as well.
    std::lock_guard lock(mutex_);
    // Invalid UTF-8 in a name or text is replaced; the default handler would throw instead.
    std::string error = file_.append(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    if (!error.empty() && !warned_) {
        warned_ = true;  // once: a full disk must not flood the log
        log::warn("Analytics", "typed events are not kept: {}", error);
    }
}

std::vector<TypedEventStore::Event> TypedEventStore::readAll() const {
    std::vector<Event> out;
    std::lock_guard lock(mutex_);
    file_.forEachLine([&out](const std::string& text) {
        // With exceptions off, a damaged line parses to a discarded value, which fails is_object
        // below.
        nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
        // On a non-const object, [] adds a missing key as null, so an absent name or params fails
        // its type test here.
        if (!j.is_object() || !j["name"].is_string() || !j["params"].is_array()) return;
        Event e;
        e.name = j["name"].get<std::string>();
        e.timeMs = j.value("time", std::int64_t{0});
        for (const auto& p : j["params"]) {
            if (!p.is_object() || !p.contains("key") || !p["key"].is_string()) continue;
            const std::string type = p.value("type", "");
            const auto& v = p["value"];
            Value value;
            // A value that does not match its type name drops that parameter only, and the event
            // is kept. A NaN float ends up this way, since it is written as null.
            if (type == "int" && v.is_number_integer()) value = v.get<int>();
            else if (type == "float" && v.is_number()) value = v.get<float>();
            else if (type == "bool" && v.is_boolean()) value = v.get<bool>();
            else if (type == "string" && v.is_string()) value = v.get<std::string>();
            else continue;
            e.params.emplace_back(p["key"].get<std::string>(), std::move(value));
        }
        out.push_back(std::move(e));
    });
    return out;
}

}  // namespace engine::analytics
