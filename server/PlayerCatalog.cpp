/*
 * Builds the two tables that pair an internal id with a platform identifier, and looks entries up
 * by the latter. The constructor joins the fixed achievement ids with the extra ones, applies the
 * configured renames and throws on a clash, so a constructed catalog has unique ids on both sides.
 * Lookups answer a position in the table, which callers use to index achievements() or
 * leaderboards() and, for boards, to derive the stored version.
 */
#include "server/PlayerCatalog.h"

#include <set>
#include <stdexcept>

namespace hoplark::server {
namespace {

// The set omits space, double quote, backslash, control characters and bytes beyond ASCII, so an
// accepted identifier needs no escaping inside a JSON string.
bool isIdentifier(const std::string& id) {
    return !id.empty() && id.size() <= 64 &&
           id.find_first_not_of("!#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[]^_`"
                                "abcdefghijklmnopqrstuvwxyz{|}~") == std::string::npos;
}

std::vector<CatalogEntry> build(const std::vector<std::string>& ids,
                                const std::map<std::string, std::string>& overrides, const char* what) {
    std::vector<CatalogEntry> out;
    for (const auto& id : ids)
        out.push_back({id, id});
    // Renames are keyed by internal id. An unknown key throws instead of being ignored, so a
    // mistyped setting stops construction.
    for (const auto& [id, platformId] : overrides) {
        bool found = false;
        for (auto& entry : out) {
            if (entry.id == id) {
                entry.platformId = platformId;
                found = true;
            }
        }
        if (!found) throw std::invalid_argument(std::string("there is no ") + what + " named " + id);
    }
    // Checked after all renames, so two entries may swap identifiers. Renaming only HighScore to
    // HighestLeap fails, because the other board still has that identifier by default.
    std::set<std::string> seen, internal;
    for (const auto& entry : out) {
        if (!internal.insert(entry.id).second)
            throw std::invalid_argument(std::string("the ") + what + " " + entry.id + " is listed twice");
        if (!isIdentifier(entry.platformId)) {
            throw std::invalid_argument(std::string("the platform identifier of the ") + what + " " + entry.id +
                                        " must be 1 to 64 printable ASCII characters without spaces or quotes");
        }
        if (!seen.insert(entry.platformId).second) {
            throw std::invalid_argument(std::string("two ") + what + "s have the platform identifier " +
                                        entry.platformId);
        }
    }
    return out;
}

// An extra achievement's id is also what the database keeps: it must be an identifier itself.
std::vector<std::string> withExtras(std::vector<std::string> ids, const std::vector<std::string>& extras) {
    for (const auto& id : extras) {
        if (!isIdentifier(id)) {
            throw std::invalid_argument("the extra achievement \"" + id.substr(0, 64) +
                                        "\" must be 1 to 64 printable ASCII characters without spaces or quotes");
        }
        // Appended, so positions in the fixed table stay the same whatever extras are configured.
        ids.push_back(id);
    }
    return ids;
}

std::optional<std::size_t> indexOf(const std::vector<CatalogEntry>& entries, const std::string& platformId) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].platformId == platformId) return i;
    }
    return std::nullopt;
}

} // namespace

const std::vector<std::string>& PlayerCatalog::achievementIdsInOrder() {
    // Built once on first use, which is thread-safe for a function-local static. The groups give
    // 13 + 5 + 5 + 4 + 7 = 34 ids. Unlocks are stored under these strings, so a changed spelling
    // loses the link to existing ones.
    static const std::vector<std::string> ids = [] {
        std::vector<std::string> all;
        for (int t : {50, 100, 250, 500, 750, 1000, 1500, 2000, 2500, 3000, 4000, 5000, 10000})
            all.push_back("Score" + std::to_string(t));
        for (int d : {60, 70, 80, 90, 100})
            all.push_back("Distance" + std::to_string(d));
        for (int m : {10, 20, 30, 40, 50})
            all.push_back("Multi" + std::to_string(m));
        for (int p : {5, 10, 15, 20})
            all.push_back("Phase" + std::to_string(p));
        for (const char* s : {"EarnedBronzeStar", "EarnedSilverStar", "EarnedGoldStar", "Earned10Stars",
                              "Earned25Stars", "Earned50Stars", "SuperJump"})
            all.emplace_back(s);
        return all;
    }();
    return ids;
}

const std::vector<std::string>& PlayerCatalog::leaderboardIdsInOrder() {
    // Position matters: boardVersion turns index 0 into -1 and index 1 into -2, and scores are
    // stored under those versions. Reordering would hand one board's scores to the other, so a new
    // board belongs at the end.
    static const std::vector<std::string> ids = {"HighScore", "HighestLeap"};
    return ids;
}

const std::vector<std::string>& PlayerCatalog::defaultExtraAchievementIds() {
    // A new skin with an achievement needs its id here (a test compares this list with data/skins).
    static const std::vector<std::string> ids = {"skin_comet", "skin_goldie", "skin_panda"};
    return ids;
}

PlayerCatalog::PlayerCatalog(const std::map<std::string, std::string>& achievementIds,
                             const std::map<std::string, std::string>& leaderboardIds,
                             const std::vector<std::string>& extraAchievements)
    : achievements_(build(withExtras(achievementIdsInOrder(), extraAchievements), achievementIds, "achievement")),
      leaderboards_(build(leaderboardIdsInOrder(), leaderboardIds, "leaderboard")) {}

std::optional<std::size_t> PlayerCatalog::achievementIndex(const std::string& platformId) const {
    return indexOf(achievements_, platformId);
}

std::optional<std::size_t> PlayerCatalog::leaderboardIndex(const std::string& platformId) const {
    return indexOf(leaderboards_, platformId);
}

} // namespace hoplark::server
