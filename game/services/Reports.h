#pragma once

#include <string>
#include <vector>

// Services that a run's end and its records report to. Each gets a real implementation in its own part of
// the game; until then, and in tests, a recording one keeps every call so that what was reported can be seen.

// Platform leaderboards and achievements.
class SocialReports {
public:
    virtual ~SocialReports() = default;
    virtual void reportScore(int score) = 0;
    virtual void reportHighestLeap(int distance) = 0;
    virtual void CheckForDistanceAchievement(int distance) = 0;
};

// The daily tournament's backend.
class DailyScoreReports {
public:
    virtual ~DailyScoreReports() = default;
    virtual void ReportScoreForDaily(int score, int seed) = 0;
};

// Whether a dead player is offered a second chance.
class SecondChanceOffers {
public:
    virtual ~SecondChanceOffers() = default;
    virtual bool shouldDisplayVideoOption() = 0;
};

// Every call, in order, as "name(args)".
class RecordingReports : public SocialReports, public DailyScoreReports, public SecondChanceOffers {
public:
    void reportScore(int score) override { calls.push_back("reportScore(" + std::to_string(score) + ")"); }
    void reportHighestLeap(int d) override { calls.push_back("reportHighestLeap(" + std::to_string(d) + ")"); }
    void CheckForDistanceAchievement(int d) override {
        calls.push_back("CheckForDistanceAchievement(" + std::to_string(d) + ")");
    }
    void ReportScoreForDaily(int score, int seed) override {
        calls.push_back("ReportScoreForDaily(" + std::to_string(score) + "," + std::to_string(seed) + ")");
    }
    bool shouldDisplayVideoOption() override {
        calls.push_back("shouldDisplayVideoOption()");
        return offerSecondChance;
    }
    int count(const std::string& prefix) const {
        int n = 0;
        for (const auto& c : calls) n += c.rfind(prefix, 0) == 0;
        return n;
    }

    bool offerSecondChance = false;
    std::vector<std::string> calls;
};

// The services in use; by default one shared recorder.
struct Reports {
    static SocialReports& social();
    static DailyScoreReports& daily();
    static SecondChanceOffers& secondChance();
    static RecordingReports& recorder();
    static void install(SocialReports* social, DailyScoreReports* daily, SecondChanceOffers* secondChance);
    // Replaces only the daily tournament's service (nullptr: the shared recorder).
    static void installDaily(DailyScoreReports* daily);
    // Back to the shared recorder, emptied.
    static void reset();
};
