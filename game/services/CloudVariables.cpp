#include "game/services/CloudVariables.h"

#include <nlohmann/json.hpp>

#include "engine/io/AtomicFile.h"
#include "engine/log/Log.h"

namespace {
std::vector<CloudVariableBase*>& registry() {
    static std::vector<CloudVariableBase*> r;
    return r;
}
constexpr const char* kTag = "CloudSave";
}  // namespace

CloudVariableBase::CloudVariableBase(const char* key, MergeRule rule) : key_(key), rule_(rule) {
    registry().push_back(this);
}

template <typename T>
void CloudVariable<T>::toJson(nlohmann::json& out) const {
    out[key()] = value_;
}

template <typename T>
bool CloudVariable<T>::fromJson(const nlohmann::json& in) {
    auto it = in.find(key());
    if (it == in.end()) {
        value_ = default_;
        return true;
    }
    if constexpr (std::is_same_v<T, bool>) {
        if (!it->is_boolean()) return false;
    } else if constexpr (std::is_same_v<T, int>) {
        if (!it->is_number_integer()) return false;
        long long v = it->template get<long long>();
        if (v < INT32_MIN || v > INT32_MAX) return false;
    } else if constexpr (std::is_same_v<T, float>) {
        if (!it->is_number()) return false;
    } else {
        if (!it->is_string()) return false;
    }
    value_ = it->template get<T>();
    return true;
}

template class CloudVariable<int>;
template class CloudVariable<bool>;
template class CloudVariable<float>;
template class CloudVariable<std::string>;

using R = MergeRule;
CloudVariable<int> CloudVariables::PlaytimeSecondsTotal{"PlaytimeSecondsTotal", R::Highest, 0};
CloudVariable<int> CloudVariables::HighestNormalModeScore{"HighestNormalModeScore", R::Highest, 0};
CloudVariable<int> CloudVariables::HighestDailyModeScore{"HighestDailyModeScore", R::Latest, 0};
CloudVariable<int> CloudVariables::HighestMultiplier{"HighestMultiplier", R::Highest, 1};
CloudVariable<int> CloudVariables::HighestPhase{"HighestPhase", R::Highest, 1};
CloudVariable<bool> CloudVariables::InitializedCloudSave{"InitializedCloudSave", R::Highest, false};
CloudVariable<int> CloudVariables::DailyModeMedalsTotal{"DailyModeMedalsTotal", R::Highest, 0};
CloudVariable<bool> CloudVariables::AskForReview{"AskForReview", R::Latest, false};
CloudVariable<bool> CloudVariables::AskForReviewLater{"AskForReviewLater", R::Latest, true};
CloudVariable<bool> CloudVariables::DailyModeLocked{"DailyModeLocked", R::Latest, true};
CloudVariable<int> CloudVariables::CurrentDailyModeMedalEarned{"CurrentDailyModeMedalEarned", R::Latest, 0};
CloudVariable<int> CloudVariables::AdShowCount{"AdShowCount", R::Highest, 0};
CloudVariable<int> CloudVariables::AdOptInCount{"AdOptInCount", R::Highest, 0};
CloudVariable<int> CloudVariables::AdShowIncompleteCount{"AdShowIncompleteCount", R::Highest, 0};
CloudVariable<int> CloudVariables::LeaderboardButtonTapCount{"LeaderboardButtonTapCount", R::Highest, 0};
CloudVariable<int> CloudVariables::AchievementsButtonTapCount{"AchievementsButtonTapCount", R::Highest, 0};
CloudVariable<int> CloudVariables::AdShowSdkErrorTotal{"AdShowSdkErrorTotal", R::Highest, 0};
CloudVariable<int> CloudVariables::AdCancelCount{"AdCancelCount", R::Latest, 0};
CloudVariable<int> CloudVariables::TotalRunCount{"TotalRunCount", R::Highest, 0};
CloudVariable<int> CloudVariables::RunCountPreviousSession{"RunCountPreviousSession", R::Latest, 0};
CloudVariable<int> CloudVariables::AdShowCountPreviousSession{"AdShowCountPreviousSession", R::Latest, 0};
CloudVariable<int> CloudVariables::TotalSessionCount{"TotalSessionCount", R::Highest, 0};
CloudVariable<int> CloudVariables::RunsSinceHighscoreCount{"RunsSinceHighscoreCount", R::Latest, 0};
CloudVariable<int> CloudVariables::ReviewLaterButtonTapCount{"ReviewLaterButtonTapCount", R::Highest, 0};
CloudVariable<int> CloudVariables::LastRunScore{"LastRunScore", R::Latest, 0};
CloudVariable<int> CloudVariables::RewardAdShowCount{"RewardAdShowCount", R::Highest, 0};
CloudVariable<int> CloudVariables::FarthestLeapDistance{"FarthestLeapDistance", R::Highest, 0};
CloudVariable<int> CloudVariables::RunShareCount{"RunShareCount", R::Highest, 0};
CloudVariable<int> CloudVariables::AdOptOutCount{"AdOptOutCount", R::Highest, 0};
CloudVariable<int> CloudVariables::AchievementsUnlocked{"AchievementsUnlocked", R::Highest, 0};
CloudVariable<int> CloudVariables::RewardAdPercentage{"RewardAdPercentage", R::Latest, 0};
CloudVariable<float> CloudVariables::FirstInitializationDate{"FirstInitializationDate", R::Lowest, 0.0f};
CloudVariable<std::string> CloudVariables::PlayerName{"PlayerName", R::Latest, "0"};
CloudVariable<int> CloudVariables::LastDailySeed{"LastDailySeed", R::Latest, 0};

const std::vector<CloudVariableBase*>& CloudVariables::all() { return registry(); }

void CloudVariables::detachAndReset() {
    file_.clear();
    for (auto* v : registry()) v->reset();
}

void CloudVariables::attach(const std::filesystem::path& file) {
    file_ = file;
    for (auto* v : registry()) v->reset();
    engine::io::ReadResult r = engine::io::readFile(file);
    if (!r.exists) return;
    std::string problem;
    if (!r.ok) {
        problem = r.error;
    } else if (!engine::io::isValidUtf8(r.contents)) {
        problem = "not UTF-8 text";
    } else {
        try {
            nlohmann::json doc = nlohmann::json::parse(r.contents);
            if (!doc.is_object()) throw std::runtime_error("not a JSON object");
            const nlohmann::json& vars = doc.contains("variables") ? doc.at("variables") : doc;
            if (!vars.is_object()) throw std::runtime_error("\"variables\" is not an object");
            for (auto* v : registry())
                if (!v->fromJson(vars)) throw std::runtime_error(std::string("\"") + v->key() + "\" has a wrong type");
            return;
        } catch (const std::exception& e) {
            problem = e.what();
        }
    }
    for (auto* v : registry()) v->reset();
    std::filesystem::path aside = engine::io::moveAside(file);
    engine::log::error(kTag, "Saved records in {} are damaged ({}); kept them as {} and started from defaults",
                       file.string(), problem, aside.empty() ? std::string("(could not move)") : aside.string());
    if (aside.empty()) file_.clear();  // never write over records we could not keep aside
}

std::string CloudVariables::serialize() {
    nlohmann::json vars = nlohmann::json::object();
    for (auto* v : registry()) v->toJson(vars);
    nlohmann::json doc = {{"format", 1}, {"variables", vars}};
    return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool CloudVariables::Save() {
    ++saveCount_;
    if (file_.empty()) return true;
    std::string err = engine::io::writeFileAtomic(file_, serialize());
    if (!err.empty()) {
        engine::log::error(kTag, "Could not save records to {}: {}", file_.string(), err);
        return false;
    }
    return true;
}
