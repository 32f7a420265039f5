#pragma once

// The client of the maker's cross-promotion service. The service is a phone library outside this game; the
// client reaches it through a bridge. A session is opened when the game starts and again whenever it comes
// back to the foreground, telling the service the store the game came from, whether tracking must be
// limited and, once per new push campaign, the intent that opened the game.
//
// The desktop has no such library: its bridge has no peer, does nothing and says so once. The game never
// asks the service to show anything; it only listens to the notices below.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Callbacks taking Args that callers add and remove by id; all on the game thread.
template <typename... Args>
class NoticeCallbacks {
public:
    using Id = std::uint64_t;
    Id add(std::function<void(Args...)> f) {
        entries_.push_back({++lastId_, std::move(f)});
        return lastId_;
    }
    void remove(Id id) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->first == id) {
                entries_.erase(it);
                return;
            }
    }
    // Calls every callback present when the call begins (a copy: callbacks may add or remove).
    void invoke(Args... args) const {
        const auto copy = entries_;
        for (const auto& e : copy) e.second(args...);
    }
    std::size_t size() const { return entries_.size(); }
    void clear() { entries_.clear(); }

private:
    std::vector<std::pair<Id, std::function<void(Args...)>>> entries_;
    Id lastId_ = 0;
};

// The intent that launched or resumed the app, as far as the service cares.
struct LaunchIntent {
    std::optional<std::string> campaignId;  // its text extra "notification_campaign_id"
};

// What the client calls on the service's side. The four entry points are the notices the library calls.
struct ZandleNewsEntryPoints {
    std::function<void(bool)> willShowCreative;
    std::function<void(bool)> didDismissCreative;
    std::function<void()> willShowMoreGames;
    std::function<void()> didDismissMoreGames;
};

class ZandleNewsBridge {
public:
    virtual ~ZandleNewsBridge() = default;
    // The current activity's launch intent ("getIntent"), if there is one.
    virtual std::optional<LaunchIntent> getIntent() = 0;
    // "startSession" on the service's class with the current activity, the store name and the limit flag.
    virtual void startSession(const std::string& platform, bool gdpr) = 0;
    // "onNewIntent" on the service's class.
    virtual void onNewIntent(const LaunchIntent& intent) = 0;
    // The library's four callback registrations, in the order creative show, creative dismiss, more-games
    // show, more-games dismiss.
    virtual void registerEntryPoints(const ZandleNewsEntryPoints& entryPoints) = 0;
};

// The desktop's bridge: no service behind it. Every call does nothing; the first says so in the log.
class NoZandleNewsBridge final : public ZandleNewsBridge {
public:
    std::optional<LaunchIntent> getIntent() override { return std::nullopt; }
    void startSession(const std::string& platform, bool gdpr) override;
    void onNewIntent(const LaunchIntent&) override {}
    void registerEntryPoints(const ZandleNewsEntryPoints&) override {}

private:
    bool said_ = false;
};

class ZandleNewsClient {
public:
    static inline bool _initialized = false;
    static inline std::optional<std::string> _campaignFromLastIntent;
    static inline NoticeCallbacks<bool> OnWillShowCreative;
    static inline NoticeCallbacks<bool> OnDidDismissCreative;
    static inline NoticeCallbacks<> OnWillShowMoreGames;
    static inline NoticeCallbacks<> OnDidDismissMoreGames;

    // `platform`: the store's name; `gdpr`: tracking must be limited. Only the first session of an app run
    // passes the flag on; later ones forward a new push campaign, once.
    static void StartSession(const std::string& platform, bool gdpr);

    // Where the library's notices come in.
    static void InternalWillShowCreativeCallback(bool shouldMuteAudio) { OnWillShowCreative.invoke(shouldMuteAudio); }
    static void InternalDidDismissCreativeCallback(bool positiveActionTaken) {
        OnDidDismissCreative.invoke(positiveActionTaken);
    }
    static void InternalWillShowMoreGamesCallback() { OnWillShowMoreGames.invoke(); }
    static void InternalDidDismissMoreGamesCallback() { OnDidDismissMoreGames.invoke(); }

    // The bridge in use (not owned); none: the desktop's, which has no peer.
    static void setBridge(ZandleNewsBridge* bridge);
    static ZandleNewsBridge& bridge();
    // A fresh process: not started, no callbacks, the desktop's bridge.
    static void resetStatics();
};
