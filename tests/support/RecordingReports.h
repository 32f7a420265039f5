#pragma once

#include <string>
#include <vector>

#include "game/services/Reports.h"

// Keeps every call, in order, as "name(args)", so that tests see what a run reported.
class RecordingReports : public SocialReports, public DailyScoreReports {
public:
    void reportScore(int score) override { calls.push_back("reportScore(" + std::to_string(score) + ")"); }
    void reportHighestLeap(int d) override { calls.push_back("reportHighestLeap(" + std::to_string(d) + ")"); }
    void CheckForDistanceAchievement(int d) override {
        calls.push_back("CheckForDistanceAchievement(" + std::to_string(d) + ")");
    }
    void ReportScoreForDaily(int score, int seed) override {
        calls.push_back("ReportScoreForDaily(" + std::to_string(score) + "," + std::to_string(seed) + ")");
    }
    int count(const std::string& prefix) const {
        int n = 0;
        for (const auto& c : calls) n += c.rfind(prefix, 0) == 0;
        return n;
    }

    std::vector<std::string> calls;

    // The shared recorder tests install: emptied and installed for every service.
    static RecordingReports& installShared() {
        static RecordingReports shared;
        shared = RecordingReports{};
        Reports::install(&shared, &shared);
        return shared;
    }
};
