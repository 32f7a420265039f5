#pragma once

// What the desktop game services keep in the data folder between runs:
// - the session (who is signed in and the server's session ticket; never the password), in a file only its
//   owner may read (0600), and
// - what waits for the server: achievement unlocks and leaderboard values made while offline, the version of
//   the cloud copy last seen, and the achievements the server last listed for the player.
// Damaged files are moved aside and reported once; the services then start as a fresh install would.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace hoplark::gameservices {

struct Session {
    std::string userName;
    std::string displayName;
    std::string playerId;
    std::string ticket;
};

struct PendingUnlock {
    std::string id;
    long long at = 0;  // Unix seconds of the unlock on this computer
};

struct SyncState {
    std::string playerId;  // whose server state the fields below describe
    long long cloudVersion = 0;
    std::map<std::string, long long> unlocked;   // id -> unlock time, as the server last listed them
    std::vector<PendingUnlock> pendingUnlocks;   // made here, not yet taken by the server (any player)
    std::map<std::string, long long> pendingScores;  // board -> best value not yet taken by the server
};

class ServiceStore {
  public:
    // An empty folder keeps everything in memory (a simulator run without a data folder).
    explicit ServiceStore(std::filesystem::path folder);

    std::optional<Session> loadSession();
    // Returns false (and logs) when the file could not be written.
    bool saveSession(const Session& session);
    void forgetSession();

    // Reads the state after any save of it still on its way to the disk.
    SyncState loadSync();
    // Hands the state to the disk (written in the background; see engine::io::BackgroundWriter). Returns
    // false when the last write of it failed (logged then).
    bool saveSync(const SyncState& state);

    std::filesystem::path sessionFile() const;
    std::filesystem::path syncFile() const;

  private:
    std::filesystem::path folder_;
    std::optional<Session> memorySession_;
    SyncState memorySync_;
};

} // namespace hoplark::gameservices
