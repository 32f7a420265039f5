#pragma once

// The game's achievements and all-time leaderboards as the server knows them: an internal id (what the
// database keeps) and a platform identifier (what clients send; a setting, by default the internal id).
// Beside the game's fixed table the catalog holds extra achievements (those of character skins): their id
// is both the internal and, unless a setting renames it, the platform identifier.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace hoplark::server {

struct CatalogEntry {
    std::string id;         // internal, stored
    std::string platformId; // on the wire
};

class PlayerCatalog {
  public:
    // `achievementIds` and `leaderboardIds` map internal ids to platform identifiers; unnamed entries keep
    // their internal id. Throws std::invalid_argument for an unknown internal id, an empty or over-long
    // platform id (1 to 64 printable ASCII characters), or two entries with one internal or platform id.
    // `extraAchievements` follow the fixed table in their order.
    PlayerCatalog(const std::map<std::string, std::string>& achievementIds = {},
                  const std::map<std::string, std::string>& leaderboardIds = {},
                  const std::vector<std::string>& extraAchievements = defaultExtraAchievementIds());

    // The 34 achievements in the game's table order, then the extra ones.
    const std::vector<CatalogEntry>& achievements() const { return achievements_; }
    // `HighScore` and `HighestLeap`.
    const std::vector<CatalogEntry>& leaderboards() const { return leaderboards_; }

    // Index by platform identifier, or nothing.
    std::optional<std::size_t> achievementIndex(const std::string& platformId) const;
    std::optional<std::size_t> leaderboardIndex(const std::string& platformId) const;

    // All-time boards live beside the daily tournaments in one table, under versions below zero: board
    // i under -(i + 1). Daily versions are days since 1970, never negative.
    static std::int64_t boardVersion(std::size_t leaderboardIndex) {
        return -static_cast<std::int64_t>(leaderboardIndex) - 1;
    }

    static const std::vector<std::string>& achievementIdsInOrder();
    static const std::vector<std::string>& leaderboardIdsInOrder();
    // The achievements of the character skins the game ships with.
    static const std::vector<std::string>& defaultExtraAchievementIds();

  private:
    std::vector<CatalogEntry> achievements_;
    std::vector<CatalogEntry> leaderboards_;
};

} // namespace hoplark::server
