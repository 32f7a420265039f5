/*
 * Keeps the sign-in session and the state still waiting for the server as two JSON files in one
 * folder, or in two members when the folder path is empty. Both loads go through readObject, which
 * turns a damaged file into "nothing saved", and then pick fields leniently, so a wrong type costs
 * one value and not the whole file. The two saves differ: the session is written before the call
 * returns, while the sync state is handed to a shared background writer. That is why loading the
 * sync state first waits for the writer.
 */
#include "platform/desktop/gameservices/ServiceStore.h"

#include "engine/io/AtomicFile.h"
#include "engine/io/BackgroundWriter.h"
#include "engine/log/Log.h"

#include <sys/stat.h>

#include <nlohmann/json.hpp>

namespace hoplark::gameservices {
namespace {

using nlohmann::json;
constexpr const char* kTag = "GameServices";
// 1 << 20 is 1,048,576 bytes; the "larger than 1 MiB" text in readObject has to change with it.
constexpr std::size_t kMaxFileBytes = 1 << 20;
// Applied to each of the three sync collections separately, and only while loading: further
// entries are skipped and the rest is still read.
constexpr std::size_t kMaxPending = 1000;

// Reads a JSON object from a file of ours; a damaged one is moved aside (and said once). nullopt when the
// file is absent or was damaged.
std::optional<json> readObject(const std::filesystem::path& file, const char* what) {
    engine::io::ReadResult r = engine::io::readFile(file, kMaxFileBytes);
    if (!r.exists) return std::nullopt;
    std::string problem;
    if (r.tooLarge) problem = "larger than 1 MiB";
    else if (!r.ok) problem = r.error;
    else if (!engine::io::isValidUtf8(r.contents)) problem = "not UTF-8 text";
    if (problem.empty()) {
        // With exceptions off, broken JSON gives a discarded value. That is not an object either,
        // so it takes the same path as a file holding an array or a number.
        json doc = json::parse(r.contents, nullptr, false);
        if (doc.is_object()) return doc;
        problem = "not a JSON object";
    }
    // Once moved, the file is absent at the next load, so the damage is reported once. An empty
    // path back means it could not be moved.
    const std::filesystem::path aside = engine::io::moveAside(file);
    engine::log::error(kTag, "The saved {} in {} is damaged ({}); {}", what, file.string(), problem,
                       aside.empty() ? std::string("it is ignored") : "kept it as " + aside.string());
    return std::nullopt;
}

std::string text(const json& o, const char* key) {
    const auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Only whole JSON numbers count: 3 gives 3, while 3.0, "3" and a missing key give 0.
long long integer(const json& o, const char* key) {
    const auto it = o.find(key);
    return it != o.end() && it->is_number_integer() ? it->get<long long>() : 0;
}

} // namespace

ServiceStore::ServiceStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::filesystem::path ServiceStore::sessionFile() const { return folder_ / "game-services-session.json"; }
std::filesystem::path ServiceStore::syncFile() const { return folder_ / "game-services-sync.json"; }

std::optional<Session> ServiceStore::loadSession() {
    if (folder_.empty()) return memorySession_;
    std::optional<json> doc = readObject(sessionFile(), "game-services session");
    if (!doc) return std::nullopt;
    Session s{text(*doc, "userName"), text(*doc, "displayName"), text(*doc, "playerId"), text(*doc, "ticket")};
    // Name and ticket are both required for a session; the display name and player id may be
    // empty.
    if (s.userName.empty() || s.ticket.empty()) return std::nullopt;
    // Another user of this computer may have been able to read it: tighten it now.
    ::chmod(sessionFile().c_str(), 0600);
    return s;
}

bool ServiceStore::saveSession(const Session& s) {
    // Tested before any path is built: an empty folder joined with the file name would be a
    // relative path in the working directory.
    if (folder_.empty()) {
        memorySession_ = s;
        return true;
    }
    json doc = {{"userName", s.userName}, {"displayName", s.displayName}, {"playerId", s.playerId},
                {"ticket", s.ticket}};
    // Written to a 0600 temporary file and renamed: the ticket is never readable by others, not even briefly.
    const std::string err = engine::io::writeFileAtomic(sessionFile(), doc.dump(2) + "\n");
    if (!err.empty()) {
        engine::log::error(kTag, "Could not keep the game-services session in {}: {}", sessionFile().string(), err);
        return false;
    }
    return true;
}

void ServiceStore::forgetSession() {
    memorySession_.reset();
    if (folder_.empty()) return;
    std::error_code ec;
    // The error_code overload does not throw, and a file that is already absent is no error.
    std::filesystem::remove(sessionFile(), ec);
}

SyncState ServiceStore::loadSync() {
    if (folder_.empty()) return memorySync_;
    // Without this wait, a load soon after saveSync could read the file as it was before that
    // save.
    engine::io::BackgroundWriter::shared().flush(syncFile());
    SyncState s;
    std::optional<json> doc = readObject(syncFile(), "game-services state");
    if (!doc) return s;
    s.playerId = text(*doc, "playerId");
    s.cloudVersion = integer(*doc, "cloudVersion");
    if (const auto u = doc->find("unlocked"); u != doc->end() && u->is_object())
        for (const auto& [id, at] : u->items())
            if (at.is_number_integer() && s.unlocked.size() < kMaxPending) s.unlocked[id] = at.get<long long>();
    // An entry without an id is dropped; one without a whole-number time is kept with 0. The array
    // keeps the unlocks in the order they were made.
    if (const auto p = doc->find("pendingUnlocks"); p != doc->end() && p->is_array())
        for (const auto& item : *p)
            if (item.is_object() && !text(item, "id").empty() && s.pendingUnlocks.size() < kMaxPending)
                s.pendingUnlocks.push_back({text(item, "id"), integer(item, "at")});
    if (const auto p = doc->find("pendingScores"); p != doc->end() && p->is_object())
        for (const auto& [board, value] : p->items())
            if (value.is_number_integer() && s.pendingScores.size() < kMaxPending)
                s.pendingScores[board] = value.get<long long>();
    return s;
}

bool ServiceStore::saveSync(const SyncState& s) {
    if (folder_.empty()) {
        memorySync_ = s;
        return true;
    }
    json unlocks = json::array();
    for (const auto& p : s.pendingUnlocks) unlocks.push_back({{"id", p.id}, {"at", p.at}});
    json doc = {{"playerId", s.playerId},
                {"cloudVersion", s.cloudVersion},
                {"unlocked", s.unlocked},
                {"pendingUnlocks", std::move(unlocks)},
                {"pendingScores", s.pendingScores}};
    // Kept often in play (an unlock or a score waiting for the server): written off the frame, a failure logged
    // by the writer, and the whole state written again at the next change.
    engine::io::BackgroundWriter& writer = engine::io::BackgroundWriter::shared();
    // Asked before the new write is queued, so the result tells about earlier writes of this file.
    // The state is handed over either way, even when false is returned.
    const bool healthy = writer.lastError(syncFile()).empty();
    writer.write(syncFile(), doc.dump(2) + "\n", kTag, "the game-services state");
    return healthy;
}

} // namespace hoplark::gameservices
