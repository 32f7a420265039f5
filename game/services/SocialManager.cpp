/*
 * Turns play into achievement unlocks and leaderboard submissions for the current GameServices.
 * Two tables pair the game's own names with platform identifiers, and platformIdOf translates just
 * before a call goes to the services. start() subscribes the handlers to the event bus: score,
 * loop and phase count outside daily play, stars inside it. Score, leap and distance reports
 * arrive through static calls instead, and a successful unlock answer sets newAchievement.
 */
#include "game/services/SocialManager.h"

#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "game/core/GameManager.h"
#include "game/core/Player.h"
#include "game/services/GameServices.h"
#include "game/core/ExtensionMethods.h"
#include "game/ui/AchievementsMenuLogic.h"
#include "game/ui/DialogAnimation.h"
#include "game/ui/LeaderboardsMenuLogic.h"
#include "game/ui/LocalizationManager.h"

#include <set>

#include "engine/io/AtomicFile.h"

#include "engine/ui/Label.h"
#include <nlohmann/json.hpp>

using namespace GameEventType;

namespace {

// Must stay ascending, since OnScoreIncreased stops at the first threshold crossed. The same
// numbers build the "Score" names in makeTable, so a new one needs no second entry.
const int kScoreThresholds[] = {50, 100, 250, 500, 750, 1000, 1500, 2000, 2500, 3000, 4000, 5000, 10000};

// The names built here must match those the handlers pass to unlock(): an unknown name translates
// to an empty identifier and the unlock is dropped without a word.
std::vector<SocialManager::Achievement> makeTable() {
    std::vector<SocialManager::Achievement> all;
    for (int t : kScoreThresholds) all.push_back({"Score" + std::to_string(t), ""});
    for (int d : {60, 70, 80, 90, 100}) all.push_back({"Distance" + std::to_string(d), ""});
    for (int m : {10, 20, 30, 40, 50}) all.push_back({"Multi" + std::to_string(m), ""});
    for (int p : {5, 10, 15, 20}) all.push_back({"Phase" + std::to_string(p), ""});
    for (const char* s : {"EarnedBronzeStar", "EarnedSilverStar", "EarnedGoldStar", "Earned10Stars", "Earned25Stars",
                          "Earned50Stars", "SuperJump"})
        all.push_back({s, ""});
    // Until identifiers are configured, each achievement is known to the services by its own name.
    for (auto& a : all) a.platformId = a.id;
    return all;
}

std::vector<SocialManager::Achievement>& achievements() {
    // Built on first call, so code running during static initialization can use it too.
    static std::vector<SocialManager::Achievement> all = makeTable();
    return all;
}

std::vector<SocialManager::Leaderboard>& leaderboards() {
    static std::vector<SocialManager::Leaderboard> boards = {{"HighScore", "HighScore"},
                                                             {"HighestLeap", "HighestLeap"}};
    return boards;
}

bool validPlatformId(const std::string& id) {
    if (id.empty() || id.size() > 64) return false;
    // Accepts bytes 0x21 to 0x7e: spaces, control characters and the bytes of non-ASCII UTF-8
    // characters are refused.
    for (unsigned char c : id)
        if (c <= 0x20 || c >= 0x7f) return false;
    return true;
}

}  // namespace

const std::vector<SocialManager::Achievement>& SocialManager::All() { return achievements(); }

const std::vector<SocialManager::Leaderboard>& SocialManager::Leaderboards() { return leaderboards(); }

// Searches achievements only, so a leaderboard's identifier gives the empty string, as an unknown
// one does.
const std::string& SocialManager::internalIdOf(const std::string& platformId) {
    for (const auto& a : All())
        if (a.platformId == platformId) return a.id;
    static const std::string none;
    return none;
}

bool SocialManager::configurePlatformIds(const nlohmann::json& settings, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error != nullptr) *error = why;
        return false;
    };
    if (!settings.is_object()) return fail("the platform identifiers must be a JSON object of names to identifiers");
    // Changes go into copies, so a failure at a later key leaves the live tables as they were. The
    // copies start from the current identifiers, not the defaults: names absent from the settings
    // keep what an earlier call gave them.
    std::vector<Achievement> all = achievements();
    std::vector<Leaderboard> boards = leaderboards();
    for (const auto& [key, value] : settings.items()) {
        if (!value.is_string() || !validPlatformId(value.get<std::string>()))
            return fail("the identifier of \"" + key + "\" must be 1 to 64 printable characters without spaces");
        const std::string id = value.get<std::string>();
        bool known = false;
        for (auto& a : all)
            if (a.id == key) a.platformId = id, known = true;
        for (auto& b : boards)
            if (b.id == key) b.platformId = id, known = true;
        if (!known) return fail("\"" + key + "\" is no achievement or leaderboard of the game");
    }
    // Uniqueness is checked once all keys are applied, so two achievements can swap identifiers in
    // one call. It also catches a new identifier that equals one left unchanged. Leaderboards have
    // their own set, so a board may share an identifier with an achievement.
    std::set<std::string> seen;
    for (const auto& a : all)
        if (!seen.insert(a.platformId).second) return fail("two achievements share the identifier \"" + a.platformId + "\"");
    std::set<std::string> seenBoards;
    for (const auto& b : boards)
        if (!seenBoards.insert(b.platformId).second)
            return fail("two leaderboards share the identifier \"" + b.platformId + "\"");
    // Replaces the table's elements, so references obtained earlier from platformIdOf or
    // internalIdOf must not be kept across this call.
    achievements() = std::move(all);
    leaderboards() = std::move(boards);
    return true;
}

bool SocialManager::loadPlatformIds(const std::filesystem::path& file, std::string* error) {
    constexpr std::size_t kMaxBytes = 64 * 1024;
    engine::io::ReadResult read = engine::io::readFile(file, kMaxBytes);
    if (!read.ok) {
        // Tells a missing file from one that exists but could not be read, whose own error is
        // passed on.
        if (error != nullptr) *error = read.exists ? read.error : "there is no file " + file.string();
        return false;
    }
    // With exceptions turned off, a parse error yields a discarded value, which is tested next.
    nlohmann::json settings = nlohmann::json::parse(read.contents, nullptr, false);
    if (settings.is_discarded()) {
        if (error != nullptr) *error = file.string() + " is not JSON";
        return false;
    }
    return configurePlatformIds(settings, error);
}

void SocialManager::resetPlatformIds() {
    for (auto& a : achievements()) a.platformId = a.id;
    for (auto& b : leaderboards()) b.platformId = b.id;
}

// Returns a reference into the tables, or to a static empty string for an unknown name.
// Achievements are searched first, so a leaderboard must not reuse an achievement's name.
const std::string& SocialManager::platformIdOf(const std::string& internalId) {
    for (const auto& a : All())
        if (a.id == internalId) return a.platformId;
    for (const auto& b : Leaderboards())
        if (b.id == internalId) return b.platformId;
    static const std::string none;
    return none;
}

// Asks the services about each table entry in turn, using what they can answer at once;
// loadAchievementCounts is the variant that waits for a loaded list.
std::pair<int, int> SocialManager::achievementCounts() {
    int unlocked = 0;
    for (const auto& a : All())
        if (GameServices::current().isAchievementUnlocked(a.platformId)) ++unlocked;
    return {unlocked, static_cast<int>(All().size())};
}

void SocialManager::loadAchievementCounts(std::function<void(int, int)> onCounts) {
    if (!onCounts) return;
    // The answer may come after this call has returned, so the lambda holds its own copy of
    // onCounts and no pointer to a component.
    GameServices::current().loadAchievements([onCounts](bool ok, const std::vector<AchievementState>& states) {
        if (!ok) {
            // When the list can't be read, the caller still gets counts, taken from
            // isAchievementUnlocked.
            auto [unlocked, total] = achievementCounts();
            onCounts(unlocked, total);
            return;
        }
        std::set<std::string> unlockedIds;
        for (const auto& s : states)
            if (s.unlocked) unlockedIds.insert(s.id);
        int unlocked = 0;
        // Counts over the game's table rather than the returned list, so identifiers the game
        // doesn't know can't push the unlocked count above the total.
        for (const auto& a : All()) unlocked += unlockedIds.count(a.platformId) != 0 ? 1 : 0;
        onCounts(unlocked, static_cast<int>(All().size()));
    });
}

void SocialManager::unlock(const std::string& internalId) {
    const std::string& id = platformIdOf(internalId);
    if (!id.empty()) GameServices::current().unlockAchievement(id, OnCloudAchievementUnlocked);
}

void SocialManager::OnCloudAchievementUnlocked(bool result) {
    // Only ever raises the flag: a failed unlock does not clear one set by an earlier success.
    if (result) newAchievement = true;
}

void SocialManager::start() {
    // Without a "Player" object the pointer is left as it was; the handlers that read it check for
    // null.
    if (engine::GameObject* o = engine().find("Player")) player = o->getComponent<Player>();
    if (NotAuthText != nullptr) NotAuthText->text = LocalizationManager::ErrorGooglePlay;
    if (NotAuthenticated != nullptr) NotAuthenticated->setActive(false);
    // The handlers below capture this, so each subscription is also given the component's weak
    // life handle.
    auto life = weakLife();
    bus().subscribe<BackButtonPressed>(
        [this](const auto&) {
            if (NotAuthenticated == nullptr || !NotAuthenticated->activeSelf()) return;
            // A notice with a DialogAnimation closes only while that reports isEnabled; one
            // without the component closes at once.
            if (auto* d = NotAuthenticated->getComponent<DialogAnimation>(); d == nullptr || d->isEnabled)
                DismissNotAuthenticated();
        },
        life);
    bus().subscribe<ScoreIncreasedEvent>([this](const auto& e) { OnScoreIncreased(e); }, life);
    bus().subscribe<CompletedLoopEvent>([this](const auto& e) { OnCompletedLoop(e); }, life);
    bus().subscribe<NewLevelReached>([this](const auto& e) { OnNewPhase(e); }, life);
    bus().subscribe<PlayerDiedEvent>([this](const auto& e) { OnPlayerDied(e); }, life);
}

void SocialManager::OnScoreIncreased(const ScoreIncreasedEvent&) {
    if (GameManager::playingDaily || player == nullptr) return;
    // The score is read from the player, not from the event. Going from 40 to 120 crosses 50 and
    // 100: Score50 is unlocked, the loop stops, and lastScore becomes 120.
    const int s = player->getScore();
    // One request per score event at most: a threshold jumped over with another is not asked for later.
    for (int t : kScoreThresholds)
        if (s >= t && lastScore < t) {
            unlock("Score" + std::to_string(t));
            break;
        }
    lastScore = s;
}

void SocialManager::OnCompletedLoop(const CompletedLoopEvent& e) {
    if (GameManager::playingDaily) return;
    const int m = e.scoreMultiplier;
    // Needs an exact match: a multiplier that goes from 9 to 11 unlocks nothing.
    if (m == 10 || m == 20 || m == 30 || m == 40 || m == 50) unlock("Multi" + std::to_string(m));
}

void SocialManager::OnNewPhase(const NewLevelReached& e) {
    if (GameManager::playingDaily) return;
    const int p = e.levelNumber;
    if (p == 5 || p == 10 || p == 15 || p == 20) unlock("Phase" + std::to_string(p));
}

void SocialManager::OnPlayerDied(const PlayerDiedEvent&) {
    // The reverse of the other handlers: stars count only in daily play, and only when this round
    // earned one.
    if (!GameManager::playingDaily || player == nullptr || !player->earnedStarThisRound()) return;
    const int best = player->getHighestScoreDaily(), n = player->getNumStarsEarned();
    // The tiers are tested separately, so a score that meets all three thresholds asks for all
    // three stars.
    if (best >= Player::BRONZE_THESHOLD) unlock("EarnedBronzeStar");
    if (best >= Player::SILVER_THRESHOLD) unlock("EarnedSilverStar");
    if (best >= Player::GOLD_THRESHOLD) unlock("EarnedGoldStar");
    // Star totals are cumulative: 30 stars ask for Earned10Stars and Earned25Stars. Later deaths
    // ask again, which the services accept as a repeat.
    if (n >= 10) {
        unlock("Earned10Stars");
        if (n >= 25) {
            unlock("Earned25Stars");
            if (n >= 50) unlock("Earned50Stars");
        }
    }
}

void SocialManager::CheckForDistanceAchievement(float d) {
    // Runs from the highest down and stops at the first distance reached, so 85 asks for
    // Distance80 alone and 59 for nothing.
    for (int t : {100, 90, 80, 70, 60})
        if (d >= static_cast<float>(t)) {
            unlock("Distance" + std::to_string(t));
            return;
        }
}

void SocialManager::reportScore(int score) {
    GameServices::current().submitScore(platformIdOf("HighScore"), score);
}

void SocialManager::reportHighestLeap(int distance) {
    GameServices::current().submitScore(platformIdOf("HighestLeap"), distance);
}

namespace {

// The not-signed-in notice of the scene's SocialManager.
void showNotSignedIn(engine::Engine& e) {
    // Relies on the scene keeping its SocialManager on an object called "Main"; without either, no
    // notice appears.
    if (engine::GameObject* main = e.find("Main"))
        if (auto* social = main->getComponent<SocialManager>())
            ExtensionMethods::EnableWithAnimation(social->NotAuthenticated, true, 1.0f);
}

}  // namespace

void SocialManager::showLeaderboards(engine::Engine& e) {
    // Raised before the sign-in check, so taps by signed-out players are announced as well.
    e.bus().trigger(LeaderboardsOrAchievementsTapped{"Leaderboards"});
    if (!GameServices::current().isSignedIn()) {
        // Signed-out players get the notice instead of the screen. LocalGameServices reports no
        // sign-in, so with it this branch is the one taken.
        e.bus().trigger(PlayerTriggeredSignInAttempt{false});
        showNotSignedIn(e);
        return;
    }
    if (LeaderboardsMenuLogic* screen = LeaderboardsMenuLogic::find(e)) screen->Open();
}

void SocialManager::showAchievements(engine::Engine& e) {
    e.bus().trigger(LeaderboardsOrAchievementsTapped{"Achievements"});
    if (!GameServices::current().isSignedIn()) {
        e.bus().trigger(PlayerTriggeredSignInAttempt{false});
        showNotSignedIn(e);
        return;
    }
    // A scene without this screen ignores the tap.
    if (AchievementsMenuLogic* screen = AchievementsMenuLogic::find(e)) screen->Open();
}

void SocialManager::DismissNotAuthenticated() { ExtensionMethods::DisableWithAnimation(NotAuthenticated); }
