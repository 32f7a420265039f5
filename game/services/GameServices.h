#pragma once

// The platform's game-services package as the game sees it: sign-in, the remote copy of the cloud variables,
// and its events. Every event is delivered on the game thread: an implementation whose work finishes on another
// thread posts the delivery through the engine's dispatcher.

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

// Subscribers of one event, called in subscription order. A handler may unsubscribe itself or others while
// the event is being delivered; one removed that way is not called any more.
template <typename... Args>
class ServiceEvent {
public:
    using Handler = std::function<void(Args...)>;
    using Token = int;

    Token subscribe(Handler h) {
        handlers_.emplace_back(++lastToken_, std::move(h));
        return lastToken_;
    }
    void unsubscribe(Token t) {
        for (auto it = handlers_.begin(); it != handlers_.end(); ++it)
            if (it->first == t) {
                handlers_.erase(it);
                return;
            }
    }
    void operator()(Args... args) const {
        auto snapshot = handlers_;
        for (auto& [token, handler] : snapshot)
            if (subscribed(token)) handler(args...);
    }
    std::size_t size() const { return handlers_.size(); }

private:
    bool subscribed(Token t) const {
        for (const auto& h : handlers_)
            if (h.first == t) return true;
        return false;
    }
    std::vector<std::pair<Token, Handler>> handlers_;
    Token lastToken_ = 0;
};

// How a sign-in with a user name and password ended.
enum class SignInOutcome {
    SignedIn,       // signed in (an unknown name is a new account, made on first use)
    WrongPassword,  // the name exists and the password is not its password
    RateLimited,    // too many failed attempts; try again later
    Invalid,        // the name or password breaks the rules (length, characters); the message says which
    Offline,        // no server could be reached
    Unavailable,    // this package has no accounts
};

// One achievement as the services hold it for the signed-in player (or for this app run, locally).
struct AchievementState {
    std::string id;          // the platform identifier
    bool unlocked = false;
    long long unlockedAt = 0;  // Unix seconds; 0 when locked or unknown
};

// One row of an all-time leaderboard.
struct LeaderboardRow {
    int position = 0;  // 1-based
    std::string name;
    long long value = 0;
    bool isPlayer = false;
};

struct GameServicesSettings {
    bool cloudSave = true;
    bool autoSignIn = true;
    bool autoCloudLoadAfterSignIn = true;
};

class GameServices {
public:
    virtual ~GameServices() = default;

    // Starts the package; initializeComplete follows, and with autoSignIn a sign-in attempt (then a cloud load
    // when signed in and autoCloudLoadAfterSignIn).
    virtual void initialize(const GameServicesSettings& settings) = 0;
    virtual bool isSignedIn() const = 0;
    // One sign-in attempt; onResult gets whether the player is signed in afterwards. With loadAfterSignIn, a
    // cloud load follows a successful sign-in.
    virtual void signIn(bool loadAfterSignIn, std::function<void(bool)> onResult) = 0;
    // Fetches the remote copy; the outcome arrives through cloudLoadComplete.
    virtual void loadCloud() = 0;
    // Pushes the local copy (CloudVariables::toDocument()) to the remote one; cloudSaveComplete follows.
    virtual void saveCloud(const nlohmann::json& localCopy) = 0;

    // Unlocks an achievement by its platform identifier; onResult (if given) gets whether the unlock went
    // through. Repeating an unlock is harmless. Without a remote service the unlocks are kept for the app run.
    virtual void unlockAchievement(const std::string& achievementId, std::function<void(bool)> onResult = {});
    virtual bool isAchievementUnlocked(const std::string& achievementId) const;
    // Submits a value to a leaderboard by its platform identifier; without a remote service the best value
    // of the app run is kept.
    virtual void submitScore(const std::string& leaderboardId, long long value, std::function<void(bool)> onResult = {});
    long long bestSubmitted(const std::string& leaderboardId) const;

    // Signs in with a user name and password typed by the player (the settings panel's sign-in dialog). A
    // success raises signedInChanged(true) and, with loadAfterSignIn, a cloud load follows. The message is
    // a short text for the player (empty on success). Without accounts: Unavailable.
    virtual void signInWithPassword(const std::string& userName, const std::string& password, bool loadAfterSignIn,
                                    std::function<void(SignInOutcome, const std::string& message)> onResult);
    // Forgets the saved session; signedInChanged(false) follows when a player was signed in.
    virtual void signOut() {}
    // The signed-in player's display name; empty when nobody is signed in.
    virtual std::string displayName() const { return {}; }
    // The achievements the services hold for the player: every id they know of, unlocked or not. Locally,
    // the unlocks of this app run (only those are listed). onResult(false, ...) when they could not be read.
    virtual void loadAchievements(std::function<void(bool ok, const std::vector<AchievementState>&)> onResult);
    // Rows of an all-time leaderboard: the top maxRows, or with aroundPlayer the rows around the player's own.
    // Locally, one row: the best value submitted in this app run.
    virtual void loadLeaderboard(const std::string& leaderboardId, bool aroundPlayer, int maxRows,
                                 std::function<void(bool ok, const std::vector<LeaderboardRow>&)> onResult);
    // A one-time code the tournament server accepts (LoginWithGoogleAccount) to link its account to the
    // signed-in player. onResult(false, "") when not signed in or the services have no codes.
    virtual void requestServerAuthCode(std::function<void(bool ok, const std::string& code)> onResult);

    ServiceEvent<> signInFailed;
    ServiceEvent<bool> cloudLoadComplete;  // success
    ServiceEvent<bool> signedInChanged;    // signed in
    ServiceEvent<> initializeComplete;
    ServiceEvent<bool> cloudSaveComplete;                        // success
    ServiceEvent<const std::vector<std::string>&> newCloudValues;  // keys whose local values changed

    // The services in use; the local desktop services when none were installed.
    static GameServices& current();
    static void install(GameServices* services) { installed_ = services; }

protected:
    // Ends a cloud load the way every implementation must: a fetched copy (nullptr when the fetch failed) is
    // merged into the local values by each variable's rule and saved locally, then newCloudValues (if any
    // changed) and cloudLoadComplete(true) go out. A failed fetch or a malformed copy leaves the local values
    // alone and reports cloudLoadComplete(false). Returns whether the copy was taken.
    bool finishCloudLoad(const nlohmann::json* remote);

private:
    static inline GameServices* installed_ = nullptr;
    std::set<std::string> unlockedAchievements_;
    std::map<std::string, long long> bestSubmitted_;
};

// The desktop has no account and no remote copy: sign-in never succeeds, so the records stay local and the
// first-load transfer waits, as it does for a player who never signs in.
class LocalGameServices : public GameServices {
public:
    void initialize(const GameServicesSettings& settings) override;
    bool isSignedIn() const override { return false; }
    void signIn(bool loadAfterSignIn, std::function<void(bool)> onResult) override;
    void loadCloud() override;
    void saveCloud(const nlohmann::json&) override {}
};
