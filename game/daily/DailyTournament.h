#pragma once

#include <string>
#include <vector>

// What the daily level needs of the tournament client: the seed to play and the day's leaderboard. The
// client installs itself here; without one the level plays the seed set with setCachedSeed(), or the one
// last kept in the records.
class DailyTournament {
public:
    struct Entry {
        std::string name;
        int score = 0;
        bool isThisUser = false;
    };

    virtual ~DailyTournament() = default;
    // The last seed known to the client (the records' last daily seed until the backend hands out another).
    virtual int getCachedSeed() const = 0;
    // The current tournament's rows, best first.
    virtual std::vector<Entry> entriesCurrentTournament() const = 0;
    // Asks the backend for the day's rows again (after a run ends for good).
    virtual void GetLeaderboardDailyScores() = 0;

    static DailyTournament* installed() { return installed_; }
    static void install(DailyTournament* client) { installed_ = client; }

private:
    static inline DailyTournament* installed_ = nullptr;
};
