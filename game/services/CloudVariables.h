#pragma once

// The player's long-term records as typed cloud variables. Each has a key, a default and a merge rule that
// decides both which local writes are taken and which value wins when a remote copy is merged in. Values live
// in memory and are saved together, atomically, to the local copy under the data folder.
//
// Every taken value carries a write stamp (milliseconds since 1970 UTC, never going backwards on this device
// and always later than any stamp seen in a loaded or merged copy), so that "the most recently written value
// wins" can be decided between devices.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

// Highest: a write or a remote value is taken only if greater (true > false).
// Lowest: taken only if smaller; 0 means unset, so a set value is always taken over an unset one and an
//         unset value never replaces a set one.
// Latest: every write is taken; between copies the later write stamp wins (the greater value on equal stamps).
enum class MergeRule { Highest, Lowest, Latest };

class CloudVariableBase {
public:
    CloudVariableBase(const char* key, MergeRule rule);
    virtual ~CloudVariableBase() = default;
    const char* key() const { return key_; }
    MergeRule rule() const { return rule_; }
    // When the current value was taken; 0 while it is the default.
    std::int64_t stamp() const { return stamp_; }

    virtual void reset() = 0;
    virtual void toJson(nlohmann::json& value) const = 0;
    // Whether a stored value has this variable's type (and range).
    virtual bool accepts(const nlohmann::json& value) const = 0;
    // Takes a checked stored value as it is (loading the local copy).
    virtual void load(const nlohmann::json& value, std::int64_t stamp) = 0;
    // Merges a checked remote value by the rule; true if the local value changed.
    virtual bool merge(const nlohmann::json& value, std::int64_t stamp) = 0;

protected:
    std::int64_t stamp_ = 0;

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
    // Subject to the merge rule: a refused write leaves the value (and its stamp) as they were.
    void set(T v);
    // Whether set(v) would be taken now.
    bool takes(const T& v) const;
    T defaultValue() const { return default_; }

    void reset() override {
        value_ = default_;
        stamp_ = 0;
    }
    void toJson(nlohmann::json& value) const override;
    bool accepts(const nlohmann::json& value) const override;
    void load(const nlohmann::json& value, std::int64_t stamp) override;
    bool merge(const nlohmann::json& value, std::int64_t stamp) override;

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
    static CloudVariableBase* find(const std::string& key);

    // Binds the local copy to a file and loads it. A damaged file (unreadable, not UTF-8, not JSON, a value of
    // the wrong type) is moved aside whole, kept under a new name that later saves never touch, and reported
    // in one log line naming where it went; the variables then start from their defaults. If it cannot be
    // moved aside, nothing is ever written over it: saves fail until the next attach.
    static void attach(const std::filesystem::path& file);
    // Finishes the saves to the bound file, detaches from it and resets every variable (tests, the simulator).
    static void detachAndReset();
    // Where the last attach kept a damaged copy (empty if the copy loaded fine).
    static const std::filesystem::path& damagedCopy() { return damagedCopy_; }

    // Hands a copy of every variable to the disk, then to the game services when signed in. The local copy is
    // written atomically off the calling thread (engine::io::BackgroundWriter): a frame that saves several
    // times never waits for the disk, and saves that follow each other faster than the disk coalesce into a
    // write of the latest values. A failed write is logged when it happens; the values stay in memory and
    // every later save writes them again. Returns false while the local copy cannot be saved: blocked (see
    // attach), or its last finished write failed.
    static bool Save();
    // Waits until the saves handed over so far are on disk; false if the last one failed (or blocked).
    static bool flush();
    static int saveCount() { return saveCount_; }

    // The whole copy as stored: {"format": 2, "variables": {key: value}, "stamps": {key: stamp}}.
    static nlohmann::json toDocument();
    static std::string serialize();

    // Merges a remote copy (same shape as toDocument(); copies without "stamps" count as never written) into
    // the local values by each variable's rule. A malformed copy is refused whole: nullopt, nothing changes.
    // Otherwise returns the keys whose values changed. Does not save.
    static std::optional<std::vector<std::string>> mergeRemote(const nlohmann::json& remote);

    // The stamp for a write made now (see the top of this file).
    static std::int64_t nextStamp();

private:
    enum class Binding { None, File, Blocked };
    static inline std::filesystem::path file_;
    static inline std::filesystem::path damagedCopy_;
    static inline Binding binding_ = Binding::None;
    static inline int saveCount_ = 0;
    static inline std::int64_t clock_ = 0;
};
