/*
 * Routes a run's results through two replaceable pointers that both start at one shared default
 * object. That object passes score, leap and distance on to SocialManager and writes only the
 * daily score to the debug log.
 */
#include "game/services/Reports.h"

#include "engine/log/Log.h"
#include "game/services/SocialManager.h"

namespace {
constexpr const char* kTag = "Reports";
LoggedReports g_logged;
// Neither pointer owns its target: an installed service must outlive its use here, or be replaced
// before it is destroyed.
SocialReports* g_social = &g_logged;
DailyScoreReports* g_daily = &g_logged;
}  // namespace

// The leaderboards and achievements go to the game services.
void LoggedReports::reportScore(int score) { SocialManager::reportScore(score); }
void LoggedReports::reportHighestLeap(int distance) { SocialManager::reportHighestLeap(distance); }
void LoggedReports::CheckForDistanceAchievement(int distance) {
    SocialManager::CheckForDistanceAchievement(static_cast<float>(distance));
}
void LoggedReports::ReportScoreForDaily(int score, int seed) {
    engine::log::debug(kTag, "daily score {} for seed {}", score, seed);
}

SocialReports& Reports::social() { return *g_social; }
DailyScoreReports& Reports::daily() { return *g_daily; }

void Reports::install(SocialReports* social, DailyScoreReports* daily) {
    // A null argument resets that side even if a service was installed there earlier; use
    // installDaily to leave the social side untouched.
    g_social = social != nullptr ? social : &g_logged;
    g_daily = daily != nullptr ? daily : &g_logged;
}

void Reports::installDaily(DailyScoreReports* daily) { g_daily = daily != nullptr ? daily : &g_logged; }

void Reports::reset() { install(nullptr, nullptr); }
