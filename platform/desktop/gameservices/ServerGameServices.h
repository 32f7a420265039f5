#pragma once

// The desktop game services over our own server: sign-in with a user name and password (the session is kept
// in the data folder and reused at the next start), the cloud copy of the records (loaded, merged and saved
// through the server, versioned), achievements, the all-time leaderboards and the one-time code that links
// the tournament account to the player.
//
// Offline, or refused: the game plays on with the records on this computer. Uploads of the records wait for
// the next sign-in (the local copy is always kept by CloudVariables); achievement unlocks and leaderboard
// values wait in the data folder and go out after the next sign-in. Every event and callback runs on the game
// thread, later than the call that caused it unless nothing had to be asked of the server.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "game/services/GameServices.h"
#include "platform/desktop/gameservices/ServiceStore.h"
#include "platform/desktop/gameservices/ServiceTransport.h"

namespace hoplark::gameservices {

struct ServerGameServicesSettings {
    std::string titleId = "hoplark";
    // How often a stale upload is merged and sent again before the save is given up (until the next one).
    int maxStaleRetries = 3;
    // After the server could not be reached, how long before a call on the services tries to reach it again
    // by itself (the game also retries when the window comes back).
    std::chrono::seconds offlineRetry{60};
};

class ServerGameServices final : public GameServices {
  public:
    // The transport and the store's folder must outlive the services.
    ServerGameServices(ServiceTransport& transport, std::filesystem::path dataFolder,
                       ServerGameServicesSettings settings = {});
    ~ServerGameServices() override;

    // For a headless run: the first automatic sign-in uses this name and password instead of the saved
    // session. The password is kept in memory until that sign-in ends, never written anywhere.
    void useCredentials(std::string userName, std::string password);

    void initialize(const GameServicesSettings& settings) override;
    bool isSignedIn() const override { return signedIn_; }
    void signIn(bool loadAfterSignIn, std::function<void(bool)> onResult) override;
    void loadCloud() override;
    void saveCloud(const nlohmann::json& localCopy) override;

    void unlockAchievement(const std::string& achievementId, std::function<void(bool)> onResult = {}) override;
    bool isAchievementUnlocked(const std::string& achievementId) const override;
    void submitScore(const std::string& leaderboardId, long long value,
                     std::function<void(bool)> onResult = {}) override;

    void signInWithPassword(const std::string& userName, const std::string& password, bool loadAfterSignIn,
                            std::function<void(SignInOutcome, const std::string& message)> onResult) override;
    void signOut() override;
    std::string displayName() const override;
    void loadAchievements(std::function<void(bool ok, const std::vector<AchievementState>&)> onResult) override;
    void loadLeaderboard(const std::string& leaderboardId, bool aroundPlayer, int maxRows,
                         std::function<void(bool ok, const std::vector<LeaderboardRow>&)> onResult) override;
    void requestServerAuthCode(std::function<void(bool ok, const std::string& code)> onResult) override;

    // The player signed in now (empty when nobody is) and the version of the cloud copy last seen.
    std::string userName() const { return session_ ? session_->userName : std::string(); }
    long long cloudVersion() const { return sync_.cloudVersion; }
    // Work sent to the server and not answered yet, or waiting to be sent (a save held behind another, or a
    // load or save the server throttled, until poll() sends it).
    bool busy() const;
    // Sends a load or save of the records that the server throttled, once the wait it named is over.
    void poll();
    // Unlocks and leaderboard values waiting for the server.
    std::size_t pendingUnlocks() const { return sync_.pendingUnlocks.size(); }
    std::size_t pendingScores() const { return sync_.pendingScores.size(); }
    // Achievements whose unlock was asked for in this app run, in the order first asked.
    const std::vector<std::string>& unlockedThisRun() const { return unlockedThisRun_; }

  private:
    enum class CloudStep { Idle, Loading, Saving };

    void call(const std::string& name, nlohmann::json body, std::function<void(const ServiceReply&)> onReply,
              bool withTicket = true);
    void signInWithSession(bool load, std::function<void(bool)> onResult);
    void passwordSignIn(const std::string& userName, const std::string& password, bool load,
                        std::function<void(SignInOutcome, const std::string&)> onResult);
    void becomeSignedIn(Session session, bool load);
    void sessionEnded(const std::string& why);
    void wentOffline(const ServiceReply& reply);
    void cameOnline();
    void maybeRetryOffline();
    bool handleSessionReply(const ServiceReply& reply);

    void pumpCloud();
    void startLoad();
    void onLoaded(const ServiceReply& reply);
    void sendSave(int staleRetries);
    void onSaved(const ServiceReply& reply, int staleRetries);
    // Takes {"Version", "Copy"} from the server: remembers the version and merges the copy into the local
    // values (finishCloudLoad). False when the data is malformed.
    bool takeServerCopy(const nlohmann::json& data);
    // A throttled load or save (HTTP 429): wanted again after the server's Retry-After. False for other replies.
    bool throttled(const ServiceReply& reply, bool load);
    std::vector<AchievementState> localAchievements() const;
    void flushPending();
    void resumeFlush();
    void refreshAchievements(std::function<void(bool)> then = {});
    void rememberUnlock(const std::string& id, long long at);
    void saveSync();

    ServiceTransport& transport_;
    ServiceStore store_;
    ServerGameServicesSettings settings_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    GameServicesSettings gameSettings_;
    std::optional<Session> session_;  // the saved or current session
    bool signedIn_ = false;
    bool signInInFlight_ = false;
    int passwordSignIns_ = 0;
    std::vector<std::function<void(bool)>> signInWaiters_;
    std::optional<std::pair<std::string, std::string>> credentials_;
    bool offlineSaid_ = false;
    std::optional<std::chrono::steady_clock::time_point> offlineSince_;

    SyncState sync_;
    CloudStep cloud_ = CloudStep::Idle;
    bool loadWanted_ = false;  // a load asked for while another cloud step ran
    bool saveWanted_ = false;  // a save asked for while another cloud step ran
    std::optional<std::chrono::steady_clock::time_point> cloudAfter_;  // the server asked to wait until then
    std::vector<std::string> unlockedThisRun_;
    std::vector<AchievementState> listed_;
    std::set<std::string> refused_;
    bool flushing_ = false;  // one waiting unlock or value on its way
    std::optional<std::chrono::steady_clock::time_point> flushAfter_;  // the server asked to wait before more  // ids the server does not know, not asked again in this run  // the server's last list: every achievement it knows
};

} // namespace hoplark::gameservices
