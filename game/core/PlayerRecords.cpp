// The player's records: saving them at the end of a run, and the daily medals.
#include "game/core/GameManager.h"
#include "game/core/Player.h"
#include "game/daily/DailyChallengeLevel.h"
#include "game/services/CloudVariables.h"
#include "game/services/EncryptedPrefs.h"
#include "game/services/Reports.h"

Player::MedalType Player::medalAchievedThisTournament() const {
    return static_cast<MedalType>(CloudVariables::CurrentDailyModeMedalEarned.get());
}

// The stored record and the player's own copy change together, so later runs compare against the
// right value. Score and distance are reported for each run, record or not.
void Player::saveHighScores() {
    if (score > playerHighScore) {
        CloudVariables::HighestNormalModeScore.set(score);
        playerHighScore = score;
    }
    Reports::social().reportScore(score);
    if (currentFarthestDistance > playerFarthestDistance) {
        CloudVariables::FarthestLeapDistance.set(currentFarthestDistance);
        playerFarthestDistance = currentFarthestDistance;
        Reports::social().CheckForDistanceAchievement(playerFarthestDistance);
    }
    Reports::social().reportHighestLeap(currentFarthestDistance);
    CloudVariables::Save();
}

// The daily best must be updated before calculateMedal runs, because the medal is judged by that
// best and not by this run's score.
void Player::saveHighScoresForDaily() {
    if (score > CloudVariables::HighestDailyModeScore.get()) {
        CloudVariables::HighestDailyModeScore.set(score);
        playerHighScoreDailyTournament = score;
        EncryptedPrefs::SetInt("last_daily_seed", DailyChallengeLevel::getCurrentSeed());
    }
    Reports::daily().ReportScoreForDaily(score, DailyChallengeLevel::getCurrentSeed());
    earnedStar = calculateMedal();
    if (earnedStar) {
        // Counts changes of medal, not tiers: going straight from no medal to gold adds 1.
        totalMedalsEarned += 1;
        CloudVariables::DailyModeMedalsTotal.set(totalMedalsEarned);
    }
    CloudVariables::Save();
}

// Tests the thresholds from the highest down, so the first match is the best tier. It returns true
// only if that tier differs from the stored one: a second gold run in the same tournament gives
// false. Below bronze nothing is written.
bool Player::calculateMedal() {
    int m = CloudVariables::CurrentDailyModeMedalEarned.get();
    int b = playerHighScoreDailyTournament;
    int medal;
    if (b >= GOLD_THRESHOLD) medal = static_cast<int>(MedalType::GOLD);
    else if (b >= SILVER_THRESHOLD) medal = static_cast<int>(MedalType::SILVER);
    else if (b >= BRONZE_THESHOLD) medal = static_cast<int>(MedalType::BRONZE);
    else return false;
    CloudVariables::CurrentDailyModeMedalEarned.set(medal);
    CloudVariables::Save();
    return medal != m;
}
