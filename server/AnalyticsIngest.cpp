// The analytics ingest: batches of one install's events, stored once per event id, and a small summary.

#include "server/ApiError.h"
#include "server/Service.h"
#include "server/Store.h"

#include <limits>
#include <map>

namespace hoplark::server {
namespace {

using nlohmann::json;

// The refusal messages below spell these limits out as plain numbers, so a changed limit needs its
// message changed too.
constexpr std::size_t kMaxEventsPerBatch = 100;
constexpr std::size_t kMaxNameBytes = 64;
constexpr std::size_t kMaxParams = 40;
constexpr std::size_t kMaxKeyBytes = 80;
constexpr std::size_t kMaxValueBytes = 256;
constexpr std::int64_t kMaxEventId = std::int64_t{1} << 53; // exact in every JSON reader

// Only ASCII letters, digits and dashes pass, 16 to 64 of them, so the byte count is also the
// character count.
bool isInstallId(const std::string& id) {
    if (id.size() < 16 || id.size() > 64) return false;
    for (const char c : id) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
        if (!ok) return false;
    }
    return true;
}

// The cast matters where char is signed: bytes of UTF-8 sequences would otherwise be negative,
// compare below 0x20 and be taken for control characters.
bool hasControl(const std::string& text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
    return false;
}

// Both bounds are inclusive, and a number written with a fraction, such as 5.0, is refused because
// the JSON library keeps it as a float. `max` must not be negative, since it is cast to unsigned.
std::int64_t integerIn(const json& value, const std::string& what, std::int64_t min, std::int64_t max) {
    if (!value.is_number_integer()) throw invalidParams(what + " must be an integer.");
    // Values above the signed range have to be caught before the signed read: 2^63 would turn into
    // a negative number there.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(max))
        throw invalidParams(what + " is out of range.");
    const auto n = value.get<std::int64_t>();
    if (n < min || n > max) throw invalidParams(what + " must be from " + std::to_string(min) + " to " +
                                                std::to_string(max) + ".");
    return n;
}

// Checks one event and throws at the first problem, naming its position in the batch, for example
// "Events[3].Id". Id and Name are required; Time and Params may be absent or null.
AnalyticsEventRecord readEvent(const json& e, std::size_t index) {
    const std::string at = "Events[" + std::to_string(index) + "]";
    if (!e.is_object()) throw invalidParams(at + " must be an object.");
    AnalyticsEventRecord record;
    const auto id = e.find("Id");
    if (id == e.end()) throw invalidParams(at + ".Id is required.");
    record.id = integerIn(*id, at + ".Id", 1, kMaxEventId);
    const auto name = e.find("Name");
    if (name == e.end() || !name->is_string()) throw invalidParams(at + ".Name must be a string.");
    record.name = name->get<std::string>();
    if (record.name.empty() || record.name.size() > kMaxNameBytes || hasControl(record.name))
        throw invalidParams(at + ".Name must be 1 to 64 bytes without control characters.");
    const auto time = e.find("Time");
    if (time != e.end() && !time->is_null())
        record.clientTimeMs = integerIn(*time, at + ".Time", 0, std::numeric_limits<std::int64_t>::max());
    // Absent or null Params are stored as "{}", so the column holds a JSON object either way.
    json params = json::object();
    if (const auto p = e.find("Params"); p != e.end() && !p->is_null()) {
        if (!p->is_object()) throw invalidParams(at + ".Params must be an object of texts.");
        if (p->size() > kMaxParams) throw invalidParams(at + ".Params holds more than 40 entries.");
        for (const auto& [key, value] : p->items()) {
            if (key.size() > kMaxKeyBytes) throw invalidParams(at + ".Params has a key longer than 80 bytes.");
            if (!value.is_string() || value.get_ref<const std::string&>().size() > kMaxValueBytes)
                throw invalidParams(at + ".Params values must be texts of at most 256 bytes.");
        }
        params = *p;
    }
    // Invalid UTF-8 is replaced while serializing; the library's default handler would throw here
    // instead. The length checks above count bytes of the text as it was received.
    record.params = params.dump(-1, ' ', false, json::error_handler_t::replace);
    return record;
}

} // namespace

// Throws its own error code rather than InvalidParams, so that clients can tell a bad install id
// from a bad batch. Both analytics methods call it before they build the limiter key or touch the
// store.
std::string Service::requireInstallId(const json& request) {
    const auto found = request.find("InstallId");
    if (found == request.end() || !found->is_string() || !isInstallId(found->get<std::string>())) {
        throw ApiError(400, "InvalidInstallId",
                       "InstallId must be 16 to 64 letters, digits or dashes.");
    }
    return found->get<std::string>();
}

json Service::writeAnalyticsEvents(const json& request) {
    checkTitle(request);
    const std::string installId = requireInstallId(request);
    // A value from `acquire` means refusal and holds the wait passed on as the retry time. The
    // summary request uses the same key, so both draw on one allowance. This runs before Events is
    // looked at, so a malformed batch goes through the limiter too.
    if (const auto wait = accountLimiter_.acquire("install:" + installId)) {
        metrics_.recordRateLimited("install");
        throw ApiError(429, "TooManyRequests", "Too many analytics batches from this install; retry later.",
                       *wait);
    }
    const auto events = request.find("Events");
    if (events == request.end() || !events->is_array() || events->empty() || events->size() > kMaxEventsPerBatch)
        throw invalidParams("Events must be an array of 1 to 100 events.");
    // The whole batch is read before anything is stored, so one bad event refuses all of them and
    // the client can resend the corrected batch.
    std::vector<AnalyticsEventRecord> records;
    records.reserve(events->size());
    std::int64_t lastId = 0;
    for (std::size_t i = 0; i < events->size(); ++i) {
        records.push_back(readEvent((*events)[i], i));
        // This is the highest id in the batch, whatever the order, and it counts duplicates as
        // well. It can be lower than the LastId of the summary, which covers everything stored for
        // the install.
        lastId = std::max(lastId, records.back().id);
    }
    // For a new install, ids 5, 6, 5 give Stored 2, Duplicates 1 and LastId 6. The metrics are
    // recorded only after the store call has returned.
    const AnalyticsIngestOutcome outcome = store_.storeAnalyticsEvents(installId, records, now());
    metrics_.recordAnalyticsEvents(static_cast<std::uint64_t>(outcome.stored),
                                   static_cast<std::uint64_t>(outcome.duplicates));
    return {{"Stored", outcome.stored}, {"Duplicates", outcome.duplicates}, {"LastId", lastId}};
}

json Service::getAnalyticsSummary(const json& request) {
    checkTitle(request);
    const std::string installId = requireInstallId(request);
    if (const auto wait = accountLimiter_.acquire("install:" + installId)) {
        metrics_.recordRateLimited("install");
        throw ApiError(429, "TooManyRequests", "Too many requests from this install; retry later.", *wait);
    }
    const AnalyticsSummary summary = store_.analyticsSummary(installId);
    json byName = json::object();
    for (const auto& [name, n] : summary.byName) byName[name] = n;
    return {{"InstallId", installId}, {"Events", summary.events}, {"LastId", summary.lastId}, {"ByName", byName}};
}

AnalyticsIngestOutcome Store::storeAnalyticsEvents(const std::string& installId,
                                                   const std::vector<AnalyticsEventRecord>& events,
                                                   std::int64_t nowMs) {
    AnalyticsIngestOutcome outcome;
    database().write([&](SqlSession& s) {
        // Resetting inside the callback keeps the counts right even if the callback is run more
        // than once.
        outcome = {};
        for (const auto& e : events) {
            // A conflict on install and event id adds no row, so a resent batch is harmless and
            // the first stored version of an event stays. An id repeated within one batch meets
            // its own earlier insert in the same way.
            const std::int64_t added =
                s.execute("INSERT INTO analytics_events(install_id, event_id, name, params, client_time, received_at) "
                          "VALUES(?, ?, ?, ?, ?, ?) ON CONFLICT(install_id, event_id) DO NOTHING",
                          {installId, e.id, e.name, e.params, e.clientTimeMs, nowMs});
            ++(added > 0 ? outcome.stored : outcome.duplicates);
        }
    });
    return outcome;
}

// One query serves the whole summary: each row is an event name with its count and highest id, and
// the loop adds the counts and keeps the highest id of all names. An install without events yields
// no rows and leaves the summary as reset.
AnalyticsSummary Store::analyticsSummary(const std::string& installId) {
    AnalyticsSummary summary;
    database().read([&](SqlSession& s) {
        summary = {};
        const auto rows = s.query("SELECT name, COUNT(*), MAX(event_id) FROM analytics_events "
                                  "WHERE install_id = ? GROUP BY name ORDER BY name",
                                  {installId});
        for (const auto& r : rows) {
            const std::int64_t n = r.integer(1);
            summary.events += n;
            summary.lastId = std::max(summary.lastId, r.integer(2));
            summary.byName.emplace_back(r.text(0), n);
        }
    });
    return summary;
}

} // namespace hoplark::server
