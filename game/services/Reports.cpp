#include "game/services/Reports.h"

#include "engine/log/Log.h"

namespace {
constexpr const char* kTag = "Reports";
LoggedReports g_logged;
SocialReports* g_social = &g_logged;
DailyScoreReports* g_daily = &g_logged;
}  // namespace

void LoggedReports::reportScore(int score) { engine::log::debug(kTag, "score {} for the leaderboard", score); }
void LoggedReports::reportHighestLeap(int distance) {
    engine::log::debug(kTag, "highest leap {} for the leaderboard", distance);
}
void LoggedReports::CheckForDistanceAchievement(int distance) {
    engine::log::debug(kTag, "distance {} for the achievements", distance);
}
void LoggedReports::ReportScoreForDaily(int score, int seed) {
    engine::log::debug(kTag, "daily score {} for seed {}", score, seed);
}

SocialReports& Reports::social() { return *g_social; }
DailyScoreReports& Reports::daily() { return *g_daily; }

void Reports::install(SocialReports* social, DailyScoreReports* daily) {
    g_social = social != nullptr ? social : &g_logged;
    g_daily = daily != nullptr ? daily : &g_logged;
}

void Reports::installDaily(DailyScoreReports* daily) { g_daily = daily != nullptr ? daily : &g_logged; }

void Reports::reset() { install(nullptr, nullptr); }
