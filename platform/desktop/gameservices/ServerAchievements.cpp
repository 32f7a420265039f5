// Achievements and the all-time leaderboards. An unlock or a value made while nobody is signed in, or while
// the server cannot be reached, waits in the data folder and goes out after the next sign-in; the game counts
// such an unlock as done (it is, on this computer).
#include "platform/desktop/gameservices/ServerGameServices.h"

#include "engine/log/Log.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace hoplark::gameservices {
namespace {

constexpr const char* kTag = "GameServices";

// Wall-clock Unix seconds, the scale isoSeconds returns, so unlock times made here and times from
// the server can stand in one list.
long long nowSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// "2026-01-01T12:00:00.000Z" to Unix seconds; 0 when it is not such a time.
long long isoSeconds(const nlohmann::json& o, const char* key) {
    const auto it = o.find(key);
    if (it == o.end() || !it->is_string()) return 0;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // Reading stops after the seconds: the fraction and the zone letter are ignored and the time
    // is taken as UTC. All six fields must be read, so a date alone gives 0.
    if (std::sscanf(it->get_ref<const std::string&>().c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s) != 6)
        return 0;
    using namespace std::chrono;
    const year_month_day day{year{y}, month{static_cast<unsigned>(mo)}, std::chrono::day{static_cast<unsigned>(d)}};
    if (!day.ok()) return 0;
    // The day count and the time of day are added up: 1970-01-02T01:00:05Z gives 86400 + 3600 + 5
    // = 90005.
    return duration_cast<seconds>(sys_days{day}.time_since_epoch()).count() + h * 3600LL + mi * 60LL + s;
}

// A missing key, a string or a fraction such as 3.5 gives 0 instead of an exception, so a caller
// cannot tell these from a real 0.
long long integerOf(const nlohmann::json& o, const char* key) {
    const auto it = o.find(key);
    return it != o.end() && it->is_number_integer() ? it->get<long long>() : 0;
}

std::string textOf(const nlohmann::json& o, const char* key) {
    const auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool flagOf(const nlohmann::json& o, const char* key) {
    const auto it = o.find(key);
    return it != o.end() && it->is_boolean() && it->get<bool>();
}

} // namespace

// Moves an unlock from waiting to confirmed and writes both changes in one save. emplace leaves a
// time already stored for the id as it is, so a repeated confirmation does not change it.
void ServerGameServices::rememberUnlock(const std::string& id, long long at) {
    sync_.unlocked.emplace(id, at);
    std::erase_if(sync_.pendingUnlocks, [&](const PendingUnlock& p) { return p.id == id; });
    saveSync();
}

bool ServerGameServices::isAchievementUnlocked(const std::string& id) const {
    if (sync_.unlocked.count(id) != 0) return true;
    return std::any_of(sync_.pendingUnlocks.begin(), sync_.pendingUnlocks.end(),
                       [&](const PendingUnlock& p) { return p.id == id; });
}

void ServerGameServices::unlockAchievement(const std::string& id, std::function<void(bool)> onResult) {
    // An id the server has refused in this run fails here without another call.
    if (id.empty() || refused_.count(id) != 0) {
        if (onResult) onResult(false);
        return;
    }
    // Holds each id once, in the order of the first request, including unlocks that were already
    // known before this run.
    if (std::find(unlockedThisRun_.begin(), unlockedThisRun_.end(), id) == unlockedThisRun_.end())
        unlockedThisRun_.push_back(id);
    if (signedIn_) resumeFlush();
    const bool known = isAchievementUnlocked(id);
    // Queues the unlock unless it was known when the request came in, so repeating a waiting
    // unlock does not add it again.
    auto keep = [this, id, known] {
        if (known) return;
        sync_.pendingUnlocks.push_back({id, nowSeconds()});
        saveSync();
    };
    if (!signedIn_ || known) {
        // Already unlocked (repeating is harmless), or kept here until the next sign-in.
        if (!signedIn_) maybeRetryOffline();
        keep();
        if (onResult) onResult(true);
        return;
    }
    call("UnlockAchievement", {{"AchievementId", id}}, [this, id, keep, onResult](const ServiceReply& r) {
        if (r.ok()) {
            rememberUnlock(id, isoSeconds(r.data, "UnlockedAt"));
            if (onResult) onResult(true);
            return;
        }
        if (r.status == 400) {
            // Asked again at every skin check: said and sent once per run.
            refused_.insert(id);
            engine::log::warn(kTag, "The server does not know the achievement {} ({})", id, r.error);
            if (onResult) onResult(false);
            return;
        }
        // Throttling, server errors, an ended session and a lost connection all end here. The
        // unlock is queued whatever handleSessionReply makes of the reply, and the caller hears
        // true because the unlock now counts locally.
        handleSessionReply(r);
        keep();
        if (onResult) onResult(true);
    });
}

void ServerGameServices::submitScore(const std::string& leaderboardId, long long value,
                                     std::function<void(bool)> onResult) {
    // One value waits per leaderboard, the highest: with 120 waiting, a new 90 leaves 120 and a
    // new 150 replaces it.
    auto keep = [this, leaderboardId, value] {
        auto [it, added] = sync_.pendingScores.emplace(leaderboardId, value);
        if (!added) it->second = std::max(it->second, value);
        saveSync();
    };
    if (leaderboardId.empty() || value < 0) {
        if (onResult) onResult(false);
        return;
    }
    if (!signedIn_) {
        maybeRetryOffline();
        keep();
        if (onResult) onResult(true);
        return;
    }
    resumeFlush();
    call("SubmitScore", {{"LeaderboardId", leaderboardId}, {"Value", value}},
         [this, leaderboardId, keep, onResult](const ServiceReply& r) {
             // A 400 is a final answer to this value, so it is not kept for another try. Other
             // failures fall through to keep() and are reported as true.
             if (r.ok() || r.status == 400) {
                 if (!r.ok())
                     engine::log::warn(kTag, "The server refused a value for {}: {}", leaderboardId, r.error);
                 if (onResult) onResult(r.ok());
                 return;
             }
             handleSessionReply(r);
             keep();
             if (onResult) onResult(true);
         });
}

void ServerGameServices::resumeFlush() {
    // flushAfter_ is set only while a flush is paused by a 429. Without that pause the game's
    // calls start no flush from here; becomeSignedIn starts the regular one.
    if (flushAfter_ && std::chrono::steady_clock::now() >= *flushAfter_) flushPending();
}

// What waited goes out one call after another (a long offline stretch may have kept dozens), and stops at
// the first that finds the server busy or gone: the rest waits for the next sign-in.
void ServerGameServices::flushPending() {
    // One chain at a time: a second one would send the same front entry again before the first
    // reply has removed it.
    if (flushing_ || !signedIn_) return;
    flushAfter_.reset();
    // Ends each step of the chain. flushing_ has to be cleared first, or the nested flushPending()
    // would return at its guard. `taken` means the server gave a final answer, accepted or
    // refused, and the entry has been dealt with.
    auto again = [this](const ServiceReply& r, bool taken) {
        flushing_ = false;
        if (taken) {
            flushPending();
        } else if (r.status == 429) {
            // Too many calls at once: the rest goes with the game's next call after the wait the server named.
            flushAfter_ = std::chrono::steady_clock::now() + std::chrono::seconds(std::max(1, r.retryAfterSeconds));
        } else {
            // A 401 or a lost connection ends the signed-in state here; after another error the
            // entries simply stay queued.
            handleSessionReply(r);
        }
    };
    // Unlocks go before scores. Each pass sends one entry and returns; its reply starts the next
    // pass.
    if (!sync_.pendingUnlocks.empty()) {
        flushing_ = true;
        // Copied, since the queue can change before the reply arrives.
        const std::string id = sync_.pendingUnlocks.front().id;
        call("UnlockAchievement", {{"AchievementId", id}}, [this, id, again](const ServiceReply& r) {
            if (r.ok()) {
                rememberUnlock(id, isoSeconds(r.data, "UnlockedAt"));
            } else if (r.status == 400) {
                refused_.insert(id);
                engine::log::warn(kTag, "Dropped the waiting unlock of {}: the server does not know it ({})", id,
                                  r.error);
                // A refused entry must leave the queue too, or the chain would send it again
                // without end.
                std::erase_if(sync_.pendingUnlocks, [&](const PendingUnlock& q) { return q.id == id; });
                saveSync();
            }
            again(r, r.ok() || r.status == 400);
        });
        return;
    }
    if (!sync_.pendingScores.empty()) {
        flushing_ = true;
        const auto [board, value] = *sync_.pendingScores.begin();
        call("SubmitScore", {{"LeaderboardId", board}, {"Value", value}},
             [this, board = board, value = value, again](const ServiceReply& r) {
                 const bool taken = r.ok() || r.status == 400;
                 if (taken) {
                     auto it = sync_.pendingScores.find(board);
                     // The waiting value may have risen during the call: if 100 was sent and 130
                     // waits now, the entry stays and goes out in a later pass.
                     if (it != sync_.pendingScores.end() && it->second <= value) sync_.pendingScores.erase(it);
                     saveSync();
                 }
                 again(r, taken);
             });
    }
}

// Starts from the server's last list and lays the unlocks known here over it. Confirmed ones come
// before waiting ones, so where both hold an id the confirmed time wins.
std::vector<AchievementState> ServerGameServices::localAchievements() const {
    std::vector<AchievementState> states = listed_;
    auto mark = [&](const std::string& id, long long at) {
        for (auto& s : states)
            if (s.id == id) {
                // An entry already unlocked keeps its own time; a locked one is replaced. An id
                // that is not in the list is appended below.
                if (!s.unlocked) s = {id, true, at};
                return;
            }
        states.push_back({id, true, at});
    };
    for (const auto& [id, at] : sync_.unlocked) mark(id, at);
    for (const auto& p : sync_.pendingUnlocks) mark(p.id, p.at);
    return states;
}

void ServerGameServices::refreshAchievements(std::function<void(bool)> then) {
    call("GetAchievements", nlohmann::json::object(), [this, then](const ServiceReply& r) {
        // end() stands for "no list" when the call failed, so the data of a failed reply is not
        // searched.
        const auto list = r.ok() ? r.data.find("Achievements") : r.data.end();
        const bool ok = r.ok() && list != r.data.end() && list->is_array();
        if (ok) {
            // Collected apart and then swapped in whole: a confirmed unlock the server no longer
            // lists is dropped, while the waiting ones are untouched. A failed or malformed reply
            // leaves the previous list and unlocks in place.
            std::map<std::string, long long> unlocked;
            listed_.clear();
            for (const auto& a : *list) {
                if (!a.is_object() || textOf(a, "Id").empty()) continue;
                AchievementState state{textOf(a, "Id"), flagOf(a, "Unlocked"), isoSeconds(a, "UnlockedAt")};
                if (state.unlocked) unlocked[state.id] = state.unlockedAt;
                listed_.push_back(std::move(state));
            }
            sync_.unlocked = std::move(unlocked);
            saveSync();
        } else if (!r.ok()) {
            handleSessionReply(r);
        }
        if (then) then(ok);
    });
}

void ServerGameServices::loadAchievements(
    std::function<void(bool, const std::vector<AchievementState>&)> onResult) {
    if (!onResult) return;
    // Signed out, the answer comes at once from what is known here, without a call.
    if (!signedIn_) {
        onResult(true, localAchievements());
        return;
    }
    refreshAchievements([this, onResult](bool) {
        // The server's list (or, when it could not be read, what is known here), with the unlocks that
        // still wait to be sent shown as unlocked.
        std::vector<AchievementState> states = localAchievements();
        onResult(true, states);
    });
}

void ServerGameServices::loadLeaderboard(const std::string& leaderboardId, bool aroundPlayer, int maxRows,
                                         std::function<void(bool, const std::vector<LeaderboardRow>&)> onResult) {
    if (!onResult) return;
    // Tested before the sign-in, so asking for no rows succeeds even when signed out.
    if (maxRows <= 0) {
        onResult(true, {});
        return;
    }
    if (!signedIn_) {
        onResult(false, {});
        return;
    }
    // At most 100 rows are asked for: a maxRows of 250 sends 100, one of 20 sends 20.
    nlohmann::json body = {{"LeaderboardId", leaderboardId}, {"MaxResultsCount", std::min(maxRows, 100)}};
    call(aroundPlayer ? "GetLeaderboardAroundPlayer" : "GetLeaderboard", std::move(body),
         [this, onResult](const ServiceReply& r) {
             std::vector<LeaderboardRow> rows;
             const auto list = r.ok() ? r.data.find("Leaderboard") : r.data.end();
             if (!r.ok() || list == r.data.end() || !list->is_array()) {
                 // A successful reply without a proper list also fails the request, but says
                 // nothing about the session and leaves it alone.
                 if (!r.ok()) handleSessionReply(r);
                 onResult(false, rows);
                 return;
             }
             const std::string me = session_ ? session_->playerId : std::string();
             for (const auto& row : *list) {
                 if (!row.is_object()) continue;
                 LeaderboardRow out;
                 // The server's positions are counted from 0 and the rows from 1, so Position 0
                 // becomes 1.
                 out.position = static_cast<int>(integerOf(row, "Position")) + 1;
                 out.name = textOf(row, "DisplayName");
                 out.value = integerOf(row, "Value");
                 // With no player id known, no row is marked; otherwise a row lacking its PlayerId
                 // would match the empty id.
                 out.isPlayer = !me.empty() && textOf(row, "PlayerId") == me;
                 rows.push_back(std::move(out));
             }
             onResult(true, rows);
         });
}

} // namespace hoplark::gameservices
