#pragma once

// Where the game's analytics events go. Every event goes to two sinks: the analytics client (parameters as
// texts) and the engine's own analytics service (typed parameters). Whether anything may leave the machine is
// asked through `mayTrack`; the client keeps events locally either way and sends only while it answers true.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/analytics/AnalyticsService.h"

using AnalyticsTexts = std::vector<std::pair<std::string, std::string>>;

class AnalyticsClient {
public:
    virtual ~AnalyticsClient() = default;
    // Crash reporting, logging level, messaging switches and the API key of a phone's client; the desktop's
    // own client only notes that it started.
    virtual void start(const std::string& apiKey) = 0;
    virtual void logEvent(const std::string& name, const AnalyticsTexts& params) = 0;
    // Called on the game thread whenever the answer to "may we track?" may have changed.
    virtual void setSendingAllowed(bool allowed) = 0;
};

// Drops every event: games without anywhere to keep them (the demo, the simulator without a data folder).
class NullAnalyticsClient final : public AnalyticsClient {
public:
    void start(const std::string&) override {}
    void logEvent(const std::string&, const AnalyticsTexts&) override {}
    void setSendingAllowed(bool) override {}
};

struct AnalyticsServices {
    // The analytics service's key for this game (a setting on the command line of the desktop game).
    static inline std::string apiKey = "HOPLARKDESKTOP000000";

    static AnalyticsClient& client();
    static engine::analytics::AnalyticsService& engineService();
    // nullptr: back to the defaults (events dropped by both).
    static void install(AnalyticsClient* client, engine::analytics::AnalyticsService* engineService);

    // The consent seam: whether tracking is allowed now (unset: allowed, for games without the consent check,
    // such as the simulator and tests). The desktop game sets it to consentFromGdpr.
    static inline std::function<bool()> mayTrack;
    static bool trackingAllowed() { return !mayTrack || mayTrack(); }
    // The consent state's answer: not before it is known, and then only if the player allowed tracking or
    // consent rules do not apply to the player.
    static bool consentFromGdpr();

    // Text forms of parameter values: integers in decimal, floats in their shortest round-trip form
    // ("3", "12.5"), booleans "True" / "False", texts as they are.
    static std::string text(const engine::analytics::Value& value);

    static void reset();
};
