#pragma once

// Whether European consent rules apply to this player and, if they do, whether the player allowed
// tracking. The first fact comes from our consent service ("/isgdpr", asked once per install, 5 s at most;
// any failure counts as "rules apply" and is stored for good); the second from the consent popup. Both are
// plain preferences, saved at each write (on disk moments later, written off the frame; a crash in between
// asks again at the next start). Other parts ask whether tracking is allowed, or wait until that is known.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"

namespace engine {
class Engine;
class Prefs;
}  // namespace engine

// One HTTP GET in flight, polled from the game thread.
class WebRequest {
public:
    virtual ~WebRequest() = default;
    virtual bool isDone() const = 0;
    // Once done: empty on success, else what went wrong (network error, timeout, HTTP status).
    virtual std::string error() const = 0;
    virtual std::string body() const = 0;
};

class WebRequests {
public:
    virtual ~WebRequests() = default;
    virtual std::unique_ptr<WebRequest> get(const std::string& url, std::chrono::milliseconds timeout) = 0;
};

// Runs a routine on an object of its own that survives scene loads.
class RoutineRunner : public engine::Component {};

class Gdpr {
public:
    static constexpr const char* consentKey = "Gdpr.IsGdprConsentGiven";
    static constexpr const char* isApplicableKey = "Gdpr.IsGdprApplicable";
    static constexpr std::chrono::milliseconds kTimeout{5000};

    static inline bool DebugMode = true;
    static inline bool IsInitialized = false;
    static inline engine::GameObject* runnerObject = nullptr;

    // The consent service's base address ("/isgdpr" is added) and the way to reach it (not owned; none:
    // every check fails, as when offline).
    static inline std::string serviceBaseAddress = "http://127.0.0.1:8077";
    static inline WebRequests* web = nullptr;

    // Once per app run, after the preferences are set and before the first scene loads.
    static void Initialize(engine::Engine& engine);
    // A game without the consent check (the simulator, most tests): nothing is asked, nothing waits.
    static void Detach();
    static bool InUse();
    // Whether anything about the player may leave the machine now: the check is not in use, or its state is
    // ready and tracking is allowed.
    static bool MaySendData();

    static bool IsGdprApplicable();
    static void SetIsGdprApplicable(bool applicable);
    static bool DidPromptForGdprConsent();
    static bool IsGdprResponseReady();
    static bool IsTrackingAllowed();
    static void SetIsTrackingAllowed(bool allowed);
    static bool IsConsentPromptRequired();

    // Calls back at once if the state is ready, else once it becomes ready.
    static void WaitForIsTrackingAllowed(std::function<void()> onReady);
    // For a routine of the caller: ends once the state is ready.
    static engine::Routine WaitForIsTrackingAllowed();

    using CallbackId = std::uint64_t;
    static CallbackId addOnGdprBecameReady(std::function<void()> callback);
    static void removeOnGdprBecameReady(CallbackId id);

    static void HandleWebServiceResponse(const std::string& error, const std::string& response);

    // A fresh process: not initialised, nothing waiting, the default address and no web access.
    static void resetStatics();

private:
    static engine::Prefs* prefs();
    static void TriggerGdprBecameReady();
    static engine::Routine webCheck(std::unique_ptr<WebRequest> request);
};
