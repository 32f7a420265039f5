// Sign-in, the session and what waits for the server. The cloud copy's load and save are in ServerCloudSync.cpp,
// achievements and leaderboards in ServerAchievements.cpp.
#include "platform/desktop/gameservices/ServerGameServices.h"

#include "engine/log/Log.h"

namespace hoplark::gameservices {
namespace {

constexpr const char* kTag = "GameServices";

std::string textOf(const nlohmann::json& o, const char* key) {
    const auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The order decides: a wrong password is known by its error name before any status is looked at.
// What is not recognised, such as a status of 500, counts as Offline.
SignInOutcome outcomeOf(const ServiceReply& r) {
    if (r.unreachable()) return SignInOutcome::Offline;
    if (r.error == "WrongPassword") return SignInOutcome::WrongPassword;
    if (r.status == 429) return SignInOutcome::RateLimited;
    if (r.status == 400) return SignInOutcome::Invalid;
    return SignInOutcome::Offline;
}

std::string playerMessage(const ServiceReply& r, SignInOutcome o) {
    switch (o) {
    case SignInOutcome::SignedIn: return {};
    case SignInOutcome::WrongPassword: return "That password is not the password of this name.";
    case SignInOutcome::RateLimited: {
        std::string m = "Too many failed sign-ins; try again";
        // Rounded up to whole minutes: 60 s gives (60 + 59) / 60 = 1 "minute", 61 s gives 2
        // "minutes". Zero or less means no wait was named.
        if (r.retryAfterSeconds > 0)
            m += " in " + std::to_string((r.retryAfterSeconds + 59) / 60) + " minute" +
                 (r.retryAfterSeconds > 60 ? "s" : "");
        else
            m += " later";
        return m + ".";
    }
    case SignInOutcome::Invalid:
        // An unknown name is told apart by its error, since it shares the Invalid outcome with
        // other refusals.
        if (r.error == "AccountNotFound") return "No player has this name.";
        return r.message.empty() ? std::string("The server refused this name or password.") : r.message;
    case SignInOutcome::Offline: return "The game services cannot be reached; try again later.";
    case SignInOutcome::Unavailable: return "Accounts are not available.";
    }
    return {};
}

} // namespace

ServerGameServices::ServerGameServices(ServiceTransport& transport, std::filesystem::path dataFolder,
                                       ServerGameServicesSettings settings)
    : transport_(transport), store_(std::move(dataFolder)), settings_(std::move(settings)) {
    // Reads what the last run left. A stored session does not sign the player in by itself; the
    // server has to confirm it first in signInWithSession.
    session_ = store_.loadSession();
    sync_ = store_.loadSync();
}

// Replies can still arrive after this object is gone. The wrapper in call() looks at this flag
// before it runs a handler that uses `this`.
ServerGameServices::~ServerGameServices() { *alive_ = false; }

void ServerGameServices::useCredentials(std::string userName, std::string password) {
    // Held for the next initialize() with autoSignIn, which uses them once; a second call before
    // that replaces them.
    credentials_.emplace(std::move(userName), std::move(password));
}

void ServerGameServices::call(const std::string& name, nlohmann::json body,
                              std::function<void(const ServiceReply&)> onReply, bool withTicket) {
    // The ticket is copied when the call is made, so the session may be dropped right afterwards,
    // as signOut does. Without a session, or with withTicket false, it is empty.
    const std::string ticket = withTicket && session_ ? session_->ticket : std::string();
    transport_.call(name, std::move(body), ticket,
                    [alive = std::weak_ptr<bool>(alive_), onReply = std::move(onReply)](const ServiceReply& r) {
                        const auto live = alive.lock();
                        if (live && *live && onReply) onReply(r);
                    });
}

// Counts work that is wanted but not yet sent as well, such as a throttled cloud load waiting for
// its time.
bool ServerGameServices::busy() const {
    return transport_.outstanding() > 0 || cloud_ != CloudStep::Idle || signInInFlight_ || passwordSignIns_ > 0 ||
           loadWanted_ || saveWanted_;
}

void ServerGameServices::saveSync() { store_.saveSync(sync_); }

// Sign-in -------------------------------------------------------------------------------------------------------

void ServerGameServices::initialize(const GameServicesSettings& settings) {
    gameSettings_ = settings;
    // Reported before any sign-in starts, so being initialized does not depend on the server
    // answering.
    initializeComplete();
    if (!settings.autoSignIn) return;
    if (credentials_) {
        // Copied out and cleared first, so a later initialize() goes by the stored session
        // instead.
        auto [name, password] = *credentials_;
        credentials_.reset();
        passwordSignIn(name, password, settings.autoCloudLoadAfterSignIn, {});
        return;
    }
    if (!session_)
        engine::log::info(kTag, "No player is signed in to the game services: the records stay on this computer "
                                "until one signs in from the settings");
    // Also called without a session: it then fails at once through signInFailed(), without a call
    // to the server.
    signInWithSession(settings.autoCloudLoadAfterSignIn, {});
}

void ServerGameServices::signIn(bool loadAfterSignIn, std::function<void(bool)> onResult) {
    if (signedIn_) {
        if (onResult) onResult(true);
        if (loadAfterSignIn) loadCloud();
        return;
    }
    signInWithSession(loadAfterSignIn, std::move(onResult));
}

// One GetPlayer call serves everyone who asks while it runs: later callers only join the waiters,
// and whether the cloud copy is loaded follows the request that started the call.
void ServerGameServices::signInWithSession(bool load, std::function<void(bool)> onResult) {
    if (onResult) signInWaiters_.push_back(std::move(onResult));
    if (signInInFlight_) return;
    auto finish = [this](bool ok) {
        // The list is emptied before anyone is called, so a waiter that asks for another sign-in
        // joins a new list and not the one being walked.
        auto waiters = std::move(signInWaiters_);
        signInWaiters_.clear();
        if (!ok) signInFailed();
        for (auto& w : waiters) w(ok);
    };
    if (!session_) {
        finish(false);
        return;
    }
    signInInFlight_ = true;
    call("GetPlayer", nlohmann::json::object(), [this, load, finish](const ServiceReply& r) {
        // Cleared before the waiters run, so that one of them can start a new sign-in.
        signInInFlight_ = false;
        if (r.ok()) {
            Session s = *session_;
            if (const std::string id = textOf(r.data, "PlayerId"); !id.empty()) s.playerId = id;
            if (const std::string n = textOf(r.data, "UserName"); !n.empty()) s.userName = n;
            // Unlike the id and the user name, an empty display name replaces the stored one;
            // displayName() then falls back on the user name.
            s.displayName = textOf(r.data, "DisplayName");
            becomeSignedIn(std::move(s), load);
            finish(true);
            return;
        }
        // A 401 or a lost connection has been logged by the handler, so only other failures are
        // logged here.
        if (!handleSessionReply(r))
            engine::log::warn(kTag, "Sign-in of {} failed: {} (HTTP {}){}", session_ ? session_->userName : "",
                              r.error, r.status, r.message.empty() ? "" : ": " + r.message);
        finish(false);
    });
}

void ServerGameServices::signInWithPassword(const std::string& userName, const std::string& password,
                                            bool loadAfterSignIn,
                                            std::function<void(SignInOutcome, const std::string&)> onResult) {
    passwordSignIn(userName, password, loadAfterSignIn, std::move(onResult));
}

void ServerGameServices::passwordSignIn(const std::string& userName, const std::string& password, bool load,
                                        std::function<void(SignInOutcome, const std::string&)> onResult) {
    nlohmann::json body = {{"TitleId", settings_.titleId},
                           {"UserName", userName},
                           {"Password", password},
                           {"CreateAccount", true}};
    // A counter and not a flag, since several password sign-ins may be under way; busy() stays
    // true until the last has been answered.
    ++passwordSignIns_;
    call(
        "SignIn", std::move(body),
        [this, userName, load, onResult = std::move(onResult)](const ServiceReply& r) {
            --passwordSignIns_;
            if (r.ok()) {
                Session s{textOf(r.data, "UserName"), textOf(r.data, "DisplayName"), textOf(r.data, "PlayerId"),
                          textOf(r.data, "SessionTicket")};
                if (s.userName.empty()) s.userName = userName;
                // Later calls need the ticket and the player's state needs the id, so a reply
                // lacking either is treated as a failure below.
                if (!s.ticket.empty() && !s.playerId.empty()) {
                    if (r.data.value("NewlyCreated", false))
                        engine::log::info(kTag, "Made a new account for {}", s.userName);
                    becomeSignedIn(std::move(s), load);
                    if (onResult) onResult(SignInOutcome::SignedIn, std::string());
                    return;
                }
            }
            ServiceReply failed = r;
            // A success without a session is rewritten as a failure that outcomeOf turns into
            // Offline: the player is told to try later, not that the password is wrong.
            if (r.ok()) {
                failed.status = 0;
                failed.error = "InvalidReply";
                failed.message = "The sign-in reply has no session.";
            }
            const SignInOutcome outcome = outcomeOf(failed);
            const std::string message = playerMessage(failed, outcome);
            // This includes server errors and the unusable reply above, not just a lost
            // connection, so these too end a signed-in state and start the offline wait.
            if (outcome == SignInOutcome::Offline) wentOffline(failed);
            else
                engine::log::warn(kTag, "Sign-in of {} refused: {}; the records stay on this computer", userName,
                                  message);
            signInFailed();
            if (onResult) onResult(outcome, message);
        },
        false);
}

void ServerGameServices::becomeSignedIn(Session session, bool load) {
    // Worked out before session_ is replaced. The same player confirmed again while signed in is
    // neither logged nor announced through signedInChanged.
    const bool changed = !signedIn_ || !session_ || session_->playerId != session.playerId;
    if (sync_.playerId != session.playerId) {
        // Another player's server state: what was known of it goes; what waits to be sent stays.
        sync_.playerId = session.playerId;
        // The next save names this as its base version, so another player's version number must
        // not carry over.
        sync_.cloudVersion = 0;
        sync_.unlocked.clear();
        saveSync();
    }
    session_ = std::move(session);
    store_.saveSession(*session_);
    cameOnline();
    // Has to be set before the calls below: loadCloud and flushPending both give up when nobody is
    // signed in.
    signedIn_ = true;
    if (changed) engine::log::info(kTag, "Signed in as {}", session_->userName);
    if (changed) signedInChanged(true);
    // The records first, then the achievements, then what waited here.
    if (load) loadCloud();
    refreshAchievements();
    flushPending();
}

// Returns true when the reply was about the session or the connection and has been dealt with.
bool ServerGameServices::handleSessionReply(const ServiceReply& r) {
    // 401 means the session itself is no longer accepted, so it is forgotten; an unreachable
    // server leaves it stored for a later retry.
    if (r.status == 401) {
        sessionEnded(r.error);
        return true;
    }
    if (r.unreachable()) {
        wentOffline(r);
        return true;
    }
    return false;
}

void ServerGameServices::sessionEnded(const std::string& why) {
    if (session_)
        engine::log::warn(kTag,
                          "The sign-in of {} has ended ({}): the records stay on this computer; sign in again from "
                          "the settings to sync them",
                          session_->userName, why);
    // Forgotten on disk and in memory, while sync_ is kept: if the same player signs in again, the
    // known version and unlocks still hold.
    store_.forgetSession();
    session_.reset();
    if (signedIn_) {
        signedIn_ = false;
        signedInChanged(false);
    }
}

void ServerGameServices::wentOffline(const ServiceReply& r) {
    // Set anew at each failure, so the retry wait counts from the latest one.
    offlineSince_ = std::chrono::steady_clock::now();
    // One warning per outage: the flag stays set until cameOnline() clears it.
    if (!offlineSaid_) {
        offlineSaid_ = true;
        engine::log::warn(kTag,
                          "The game services cannot be reached ({}{}): playing on with the records on this computer; "
                          "they are synced at the next sign-in",
                          r.error, r.message.empty() ? "" : ": " + r.message);
    }
    // session_ is kept, which is what lets maybeRetryOffline sign in again without a password.
    if (signedIn_) {
        signedIn_ = false;
        signedInChanged(false);
    }
}

void ServerGameServices::cameOnline() {
    if (offlineSaid_) engine::log::info(kTag, "The game services are reachable again");
    offlineSaid_ = false;
    offlineSince_.reset();
}

// Called when the game unlocks or submits something while signed out, so retries follow play and
// need no timer. It needs a stored session and an earlier failure to reach the server.
void ServerGameServices::maybeRetryOffline() {
    if (signedIn_ || !session_ || signInInFlight_ || !offlineSince_) return;
    if (std::chrono::steady_clock::now() - *offlineSince_ < settings_.offlineRetry) return;
    // The wait restarts before the attempt. Otherwise a failure that does not pass through
    // wentOffline, such as a server error, would let the very next call try again.
    offlineSince_ = std::chrono::steady_clock::now();
    signInWithSession(true, {});
}

void ServerGameServices::signOut() {
    if (!session_) return;
    // Must come before the session is reset, since call() takes the ticket from it. The reply is
    // ignored: the sign-out here is complete whether or not the server hears of it.
    call("SignOut", nlohmann::json::object(), {});
    engine::log::info(kTag, "Signed out {}: the records stay on this computer", session_->userName);
    store_.forgetSession();
    session_.reset();
    // Only what is known of the server's state is cleared. Waiting unlocks and scores stay in
    // sync_ and go out after the next sign-in, whoever signs in.
    sync_.playerId.clear();
    sync_.cloudVersion = 0;
    sync_.unlocked.clear();
    saveSync();
    // An offline player can sign out too; signedInChanged was already called when the connection
    // was lost and is not repeated.
    if (signedIn_) {
        signedIn_ = false;
        signedInChanged(false);
    }
}

std::string ServerGameServices::displayName() const {
    // Offline the session is still held, but the name is empty because nobody counts as signed in.
    if (!signedIn_ || !session_) return {};
    return session_->displayName.empty() ? session_->userName : session_->displayName;
}

void ServerGameServices::requestServerAuthCode(std::function<void(bool, const std::string&)> onResult) {
    if (!signedIn_) {
        if (onResult) onResult(false, std::string());
        return;
    }
    call("GetServerAuthCode", nlohmann::json::object(), [this, onResult](const ServiceReply& r) {
        const std::string code = r.ok() ? textOf(r.data, "ServerAuthCode") : std::string();
        if (!r.ok()) handleSessionReply(r);
        // A successful reply without a code is reported as a failure, so true always comes with a
        // code that is not empty.
        if (onResult) onResult(!code.empty(), code);
    });
}

} // namespace hoplark::gameservices
