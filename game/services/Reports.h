#pragma once

// Services that a run's end and its records report to. Each gets a real implementation in its own part of
// the game; until then the calls are logged. Tests install recording ones.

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

// Until the real services come: each call is logged and nothing is kept, so a long session holds nothing
// that grows with play. (The second chance is the game's own: the player asks "AdManager".)
class LoggedReports : public SocialReports, public DailyScoreReports {
public:
    void reportScore(int score) override;
    void reportHighestLeap(int distance) override;
    void CheckForDistanceAchievement(int distance) override;
    void ReportScoreForDaily(int score, int seed) override;
};

// The services in use; by default the logged ones. A null argument installs the default.
struct Reports {
    static SocialReports& social();
    static DailyScoreReports& daily();
    static void install(SocialReports* social, DailyScoreReports* daily);
    // Replaces only the daily tournament's service (nullptr: the default).
    static void installDaily(DailyScoreReports* daily);
    // Back to the defaults.
    static void reset();
};
