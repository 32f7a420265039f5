/*
 * Events pile up in call order, while the key and the sending switch keep just the latest value
 * given.
 */
#pragma once

#include <string>
#include <vector>

#include "game/services/Analytics.h"

// Keeps the analytics client's calls in memory, for tests to read.
class MemoryAnalyticsClient final : public AnalyticsClient {
public:
    struct Event {
        std::string name;
        AnalyticsTexts params;
    };
    void start(const std::string& key) override {
        started = true;
        apiKey = key;
    }
    // An event is kept even when sendingAllowed is false or start() has not been called.
    void logEvent(const std::string& name, const AnalyticsTexts& params) override { events.push_back({name, params}); }
    void setSendingAllowed(bool allowed) override { sendingAllowed = allowed; }

    bool started = false;
    bool sendingAllowed = false;
    std::string apiKey;
    std::vector<Event> events;
};
