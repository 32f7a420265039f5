#pragma once

#include "game/core/CallbackList.h"

// The game's client of the tournament backend: it logs in when the app starts (with the signed-in player's
// account through a one-time code of the game services, else with the device's id) and again when the game
// services sign in later; it names the player, keeps the daily seed across runs, posts a daily score only
// while the backend still hands out the seed it was played with, and prepares the rows of the tournament
// leaderboards. One instance lives for the whole app run. Replies arrive later, on the game thread; a failed
// call is logged and the game goes on (cached seed, guest name, the leaderboard screen's network error).

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "game/daily/DailyTournament.h"
#include "game/daily/TournamentBackend.h"
#include "game/services/CloudLoadListener.h"
#include "game/services/GameServices.h"
#include "game/services/Reports.h"

namespace engine {
class Engine;
}

class PlayFabManager : public engine::Component, public DailyScoreReports {
  public:
    struct LeaderboardEntry {
        std::string name;
        int score = 0;
        bool isThisUser = false;
        std::string playFabId; // the row's player (the own row: this player), to fetch its run
        bool operator==(const LeaderboardEntry&) const = default;
    };

    static constexpr int MAX_RESULTS_COUNT = 100;
    static inline const std::string kStatistic = "Daily Tournament";

    // How the client reaches the backend, set by the program before the first scene (no backend: the
    // client stays logged out and quiet, as in the simulator and most tests). The backend must outlive
    // every instance.
    struct Setup {
        TournamentBackend* backend = nullptr;
        std::string deviceId;
        std::string titleId = "hoplark";
    };
    static void configure(Setup setup);
    // Static state of a fresh process (the setup is kept).
    static void resetStatics();

    static inline PlayFabManager* Instance = nullptr;
    // Rows of the leaderboard read last (current or previous tournament), for the leaderboard screen.
    static inline std::vector<LeaderboardEntry> entries;
    // Rows of the current tournament, for the in-world scoreboard.
    static inline std::vector<LeaderboardEntry> entriesCurrentTournament;

    // Creates the app's one client in the engine's current scene unless it exists already.
    static void ensureCreated(engine::Engine& engine);

    int cachedSeed = -1;
    int latestTournamentVersion = 0;
    std::string mPlayfabID;
    std::string playerName;
    int pendingScore = -1;
    std::optional<int> pendingScoreSeed;
    // The replay of the run that gave `pendingScore` (none when the run had no recorder).
    std::optional<std::string> pendingReplay;

    // The replay of the daily run that has just ended, for the score the run reports. Unset: the scene's
    // run recorder's, once its run is complete (a score without one is posted bare, and does not rank).
    using RunReplaySource = std::function<std::optional<std::string>(int score, int seed)>;
    static inline RunReplaySource replayOfRun;
    std::optional<std::string> runReplay(int score, int seed);

    int PlayerRankThisVersion() const { return rankThis_; }
    int PlayerScoreThisVersion() const { return scoreThis_; }
    int PlayerRankLastVersion() const { return rankLast_; }
    int PlayerScoreLastVersion() const { return scoreLast_; }

    void AttemptLogin();
    void GetPlayerInfo();
    // Sends the name; `onRefused` (optional) gets the player-facing reason when the backend refuses it.
    void SetDisplayName(const std::string& name, std::function<void(const std::string&)> onRefused = {});
    void RequestSeedFromServer();
    int getCachedSeed() const { return cachedSeed; }
    // The score of a daily run, with the replay `replayOfRun` gives for it.
    void ReportScoreForDaily(int score, int seed) override;
    void ReportScoreForDaily(int score, int seed, std::optional<std::string> replay);
    // Posts the score with its run's replay (bytes; sent in base64) when there is one.
    void PostHighScore(int playerScore, const std::optional<std::string>& replay = std::nullopt);
    // Fetches the replay of a player's ranked best of today's (or the previous) tournament; `onReplay`
    // gets its bytes, `onFailed` the reason for the log. Either runs later, on the game thread.
    void GetLeaderboardReplay(const std::string& playFabId, bool currentVersion,
                              std::function<void(const std::string& replayBytes)> onReplay,
                              std::function<void(const std::string& why)> onFailed);
    void GetLeaderboardDailyScores();
    void GetPreviousLeaderboardDailyScores();
    void GetPlayerRank(bool currentVersion);
    bool isLoggedIn() const;

    // Handlers of the replies (public for the client's tests, which drive them through a real backend).
    void OnGameServicesSignedIn(bool signedIn);
    void OnLoginSuccess();
    void OnLoginFailure(const TournamentBackend::Error& error);
    void OnAccountInfo(const std::string& playFabId, const std::string& displayName);
    void OnSeedResult(const nlohmann::json& result);
    void OnLeaderboard(const TournamentBackend::Board& board);
    void OnPlayerRank(const TournamentBackend::Board& board);
    void OnPlayerDied();

    void awake() override;
    void onDestroy() override;

    // The name shown for a row without one: "Guest" and the start of the account id, 9 characters in all.
    static std::string guestName(const std::string& playFabId);

  private:
    // What the daily level asks of the client (the seed to play, the rows of its in-world scoreboard).
    class LevelSeam : public DailyTournament {
      public:
        explicit LevelSeam(PlayFabManager& client) : client_(client) {}
        int getCachedSeed() const override { return client_.getCachedSeed(); }
        std::vector<Entry> entriesCurrentTournament() const override;
        void GetLeaderboardDailyScores() override { client_.GetLeaderboardDailyScores(); }

      private:
        PlayFabManager& client_;
    };

    template <typename F> auto guarded(F f);
    LevelSeam seam_{*this};
    CallbackList::Id diedCallback_ = 0;
    int rankThis_ = -1, scoreThis_ = -1, rankLast_ = -1, scoreLast_ = -1;
    void LoginWithDevice();

    bool loginInFlight_ = false;
    bool accountLogin_ = false;  // the tournament session is the signed-in player's account
    GameServices* services_ = nullptr;
    ServiceEvent<bool>::Token signedInToken_ = 0;
    CloudLoadListener cloudLoads_;
    bool consentWait_ = false;  // the login waits for the player's consent
};
