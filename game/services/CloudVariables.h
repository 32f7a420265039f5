#pragma once

// The player's long-term records as typed cloud variables. Each has a key, a default and a merge rule (used
// when a remote copy is merged in); values live in memory and are saved together, atomically, to the local
// copy under the data folder.

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

enum class MergeRule { Highest, Lowest, Latest };

class CloudVariableBase {
public:
    CloudVariableBase(const char* key, MergeRule rule);
    virtual ~CloudVariableBase() = default;
    const char* key() const { return key_; }
    MergeRule rule() const { return rule_; }
    virtual void reset() = 0;
    virtual void toJson(nlohmann::json& out) const = 0;
    // False if the stored value has the wrong type (the variable keeps its default then).
    virtual bool fromJson(const nlohmann::json& in) = 0;

private:
    const char* key_;
    MergeRule rule_;
};

template <typename T>
class CloudVariable : public CloudVariableBase {
public:
    CloudVariable(const char* key, MergeRule rule, T defaultValue)
        : CloudVariableBase(key, rule), default_(defaultValue), value_(defaultValue) {}
    T get() const { return value_; }
    void set(T v) { value_ = v; }
    T defaultValue() const { return default_; }
    void reset() override { value_ = default_; }
    void toJson(nlohmann::json& out) const override;
    bool fromJson(const nlohmann::json& in) override;

private:
    T default_;
    T value_;
};

class CloudVariables {
public:
    static CloudVariable<int> PlaytimeSecondsTotal;
    static CloudVariable<int> HighestNormalModeScore;
    static CloudVariable<int> HighestDailyModeScore;
    static CloudVariable<int> HighestMultiplier;
    static CloudVariable<int> HighestPhase;
    static CloudVariable<bool> InitializedCloudSave;
    static CloudVariable<int> DailyModeMedalsTotal;
    static CloudVariable<bool> AskForReview;
    static CloudVariable<bool> AskForReviewLater;
    static CloudVariable<bool> DailyModeLocked;
    static CloudVariable<int> CurrentDailyModeMedalEarned;
    static CloudVariable<int> AdShowCount;
    static CloudVariable<int> AdOptInCount;
    static CloudVariable<int> AdShowIncompleteCount;
    static CloudVariable<int> LeaderboardButtonTapCount;
    static CloudVariable<int> AchievementsButtonTapCount;
    static CloudVariable<int> AdShowSdkErrorTotal;
    static CloudVariable<int> AdCancelCount;
    static CloudVariable<int> TotalRunCount;
    static CloudVariable<int> RunCountPreviousSession;
    static CloudVariable<int> AdShowCountPreviousSession;
    static CloudVariable<int> TotalSessionCount;
    static CloudVariable<int> RunsSinceHighscoreCount;
    static CloudVariable<int> ReviewLaterButtonTapCount;
    static CloudVariable<int> LastRunScore;
    static CloudVariable<int> RewardAdShowCount;
    static CloudVariable<int> FarthestLeapDistance;
    static CloudVariable<int> RunShareCount;
    static CloudVariable<int> AdOptOutCount;
    static CloudVariable<int> AchievementsUnlocked;
    static CloudVariable<int> RewardAdPercentage;
    static CloudVariable<float> FirstInitializationDate;
    static CloudVariable<std::string> PlayerName;
    static CloudVariable<int> LastDailySeed;

    static const std::vector<CloudVariableBase*>& all();

    // Binds the local copy to a file and loads it. A damaged file is moved aside (kept, never overwritten)
    // and reported; the variables then start from their defaults.
    static void attach(const std::filesystem::path& file);
    // Detaches from any file and resets every variable (tests, the simulator).
    static void detachAndReset();
    // Writes every variable atomically. Returns false (and logs) when the write failed.
    static bool Save();
    static int saveCount() { return saveCount_; }
    static std::string serialize();

private:
    static inline std::filesystem::path file_;
    static inline int saveCount_ = 0;
};
