#include "game/services/Reports.h"

namespace {
RecordingReports g_recorder;
SocialReports* g_social = &g_recorder;
DailyScoreReports* g_daily = &g_recorder;
SecondChanceOffers* g_second = &g_recorder;
}  // namespace

SocialReports& Reports::social() { return *g_social; }
DailyScoreReports& Reports::daily() { return *g_daily; }
SecondChanceOffers& Reports::secondChance() { return *g_second; }
RecordingReports& Reports::recorder() { return g_recorder; }

void Reports::install(SocialReports* social, DailyScoreReports* daily, SecondChanceOffers* secondChance) {
    g_social = social != nullptr ? social : &g_recorder;
    g_daily = daily != nullptr ? daily : &g_recorder;
    g_second = secondChance != nullptr ? secondChance : &g_recorder;
}

void Reports::installDaily(DailyScoreReports* daily) { g_daily = daily != nullptr ? daily : &g_recorder; }

void Reports::reset() {
    g_recorder = RecordingReports{};
    install(nullptr, nullptr, nullptr);
}
