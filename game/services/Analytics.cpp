/*
 * Holds the two analytics sinks for the whole process behind pointers that are never null: with
 * nothing installed they point at objects that drop events, so callers need no check. It also
 * turns typed parameters into text and reads the tracking permission from the consent state.
 */
#include "game/services/Analytics.h"

#include <charconv>

#include "game/consent/Gdpr.h"

namespace {
NullAnalyticsClient g_none;
engine::analytics::NullAnalyticsService g_null;
AnalyticsClient* g_client = &g_none;
engine::analytics::AnalyticsService* g_engine = &g_null;
}  // namespace

AnalyticsClient& AnalyticsServices::client() { return *g_client; }
engine::analytics::AnalyticsService& AnalyticsServices::engineService() { return *g_engine; }

void AnalyticsServices::install(AnalyticsClient* client, engine::analytics::AnalyticsService* engineService) {
    g_client = client != nullptr ? client : &g_none;
    g_engine = engineService != nullptr ? engineService : &g_null;
}

std::string AnalyticsServices::text(const engine::analytics::Value& value) {
    // The case numbers follow the order of the types in Value: int, float, bool, then text.
    // Reordering that type without changing this switch makes std::get throw.
    switch (value.index()) {
        case 0: return std::to_string(std::get<int>(value));
        case 1: {
            char buf[32];
            auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::get<float>(value));
            return ec == std::errc{} ? std::string(buf, end) : std::string("0");
        }
        case 2: return std::get<bool>(value) ? "True" : "False";
        default: return std::get<std::string>(value);
    }
}

bool AnalyticsServices::consentFromGdpr() { return Gdpr::IsInitialized && Gdpr::IsTrackingAllowed(); }

void AnalyticsServices::reset() {
    install(nullptr, nullptr);
    mayTrack = nullptr;
}
