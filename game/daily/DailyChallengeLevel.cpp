/*
 * Runs the daily challenge level in the scene. When a game starts it picks the tournament's seed,
 * hands it to a DailyLevelGenerator and lays out the opening obstacles; update then spawns more as
 * the player's angle advances. The generator decides what to place and calls back into this
 * object, as its DailyField, to test for space and to take obstacles and lines from the pools. The
 * same class fills the in-world scoreboard and asks for fresh scores when a run is over.
 */
#include "game/daily/DailyChallengeLevel.h"

#include <chrono>
#include <cmath>

#include "engine/components/Physics2D.h"
#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "game/core/GameManager.h"
#include "game/core/Player.h"
#include "game/core/SpriteManager.h"
#include "game/daily/DailyPalette.h"
#include "game/daily/DailyTournament.h"
#include "game/obstacles/LinePaths.h"
#include "game/obstacles/Obstacle.h"
#include "game/obstacles/PoolManager.h"
#include "game/obstacles/TriangleShooter.h"
#include "game/services/CloudVariables.h"

using namespace GameEventType;

namespace {
struct UtcDate {
    int year, month, day;
};
// Rounds the clock down to a whole day in UTC, so the label and seed change at the same moment for
// players in all time zones.
UtcDate todayUtc() {
    using namespace std::chrono;
    const year_month_day ymd{floor<days>(system_clock::now())};
    return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
            static_cast<int>(static_cast<unsigned>(ymd.day()))};
}
}  // namespace

// An override from setCachedSeed wins, then the installed tournament's seed, then the last one
// stored in the cloud variables. The result can be negative, which OnGameStarted treats as no
// seed.
int DailyChallengeLevel::getCachedSeed() {
    if (cachedSeedOverride_) return *cachedSeedOverride_;
    if (DailyTournament* t = DailyTournament::installed()) return t->getCachedSeed();
    return CloudVariables::LastDailySeed.get();
}

void DailyChallengeLevel::setCachedSeed(int seed) { cachedSeedOverride_ = seed; }

// These values are static and outlive a scene, so an override stays in force until it is cleared
// here.
void DailyChallengeLevel::resetStatics() {
    currentSeed = -1;
    cachedSeedOverride_.reset();
}

std::string DailyChallengeLevel::todayLabel() {
    UtcDate d = todayUtc();
    return tournamentLabel(d.year, d.month, d.day);
}

int DailyChallengeLevel::todaySeed() {
    UtcDate d = todayUtc();
    return dateSeed(d.year, d.month, d.day);
}

// Only the start event is subscribed here; the events of a run follow in OnGameStarted, once a
// daily game begins.
void DailyChallengeLevel::awake() {
    bus().subscribe<GameStartedEvent>([this](const auto& e) { OnGameStarted(e); }, weakLife());
}

void DailyChallengeLevel::start() { findPlayer(); }

// Does nothing once the player is known. update calls it again each frame of a daily run, so a
// player created after start is still found.
void DailyChallengeLevel::findPlayer() {
    if (player != nullptr) return;
    if (engine::GameObject* o = engine().find("Player")) player = o->getComponent<Player>();
}

void DailyChallengeLevel::show(engine::GameObject* o, bool on) {
    if (o != nullptr) o->setActive(on);
}

void DailyChallengeLevel::OnGameStarted(const GameStartedEvent&) {
    // The generator is replaced at each game start, even outside daily mode, so no state carries
    // over from the last run.
    level_ = std::make_unique<DailyLevelGenerator>(static_cast<DailyField&>(*this));
    if (!GameManager::playingDaily || !enabled()) return;
    findPlayer();
    Obstacle::zSort = 0;

    show(pauseIcon, false);
    show(lineToPlayer, false);
    show(tapToStart, true);
    show(worldSpaceLeaderboard, true);
    show(worldSpaceTouramentNumber, true);
    fillScoreboard();
    const int medal = player != nullptr ? static_cast<int>(player->medalAchievedThisTournament()) : 0;
    SpriteManager* sprites = SpriteManager::Instance();
    auto star = [&](engine::SpriteRenderer* s, bool filled) {
        if (s != nullptr && filled && sprites != nullptr) s->sprite = sprites->filledStar;
    };
    // The stars fill up cumulatively: a medal value of 2 lights the first and second, 3 lights all
    // three, and 0 leaves them as they are.
    star(worldSpaceStar1, medal >= 1);
    star(worldSpaceStar2, medal >= 2);
    star(worldSpaceStar3, medal == 3);

    if (TournamentID != nullptr) TournamentID->text = todayLabel();
    if (engine::GameObject* furthest = engine().find("FurthestDistance")) furthest->setActive(false);

    int seed = getCachedSeed();
    // With no cached seed, the seed is worked out from today's UTC date.
    if (seed < 0) seed = todaySeed();
    currentSeed = seed;
    DailyPalette* palette = getComponent<DailyPalette>();
    const int colors = palette != nullptr ? palette->paletteSize() : 0;
    // The palette size goes in with the seed because the generator also picks the colour; an empty
    // result leaves the palette unchanged.
    std::optional<int> color = level_->seedAndTables(seed, colors);
    if (color && palette != nullptr) palette->setColorIndex(*color);

    // Guards against a second game start on the same component, which would otherwise handle each
    // explosion and death twice.
    if (!subscribedRun_) {
        subscribedRun_ = true;
        auto life = weakLife();
        bus().subscribe<ObstacleExploded>([this](const auto& e) { OnObstacleExploded(e); }, life);
        bus().subscribe<PlayerDiedEvent>([this](const auto& e) { OnPlayerDied(e); }, life);
    }
    // Initialises up to 200 idle obstacles ahead of play, once per component, so that work does
    // not fall in the middle of a run.
    if (_needsInitilization && PoolManager::obstaclePool) {
        std::vector<engine::GameObject*> idle = PoolManager::obstaclePool->idleObjects();
        for (std::size_t i = 0; i < idle.size() && i < 200; ++i)
            if (auto* ob = idle[i]->getComponent<Obstacle>()) ob->init();
        _needsInitilization = false;
    }
    level_->idCounter = 0;
    // Lays out the first stretch before play begins; from then on update adds to it.
    for (int i = 0; i < 16; ++i) level_->spawnStep();

    startedPlaying = true;
    engine().setTimeScale(1.0f);
    show(tapToStart, false);
    show(lineToPlayer, true);
    show(pauseIcon, true);
}

// Shows at most five rows, in the order the tournament returns them. With no tournament or no
// entries the whole board is hidden.
void DailyChallengeLevel::fillScoreboard() {
    DailyTournament* t = DailyTournament::installed();
    std::vector<DailyTournament::Entry> rows = t != nullptr ? t->entriesCurrentTournament() : std::vector<DailyTournament::Entry>{};
    if (rows.empty()) {
        show(worldSpaceLeaderboard, false);
        return;
    }
    for (std::size_t i = 0; i < rows.size() && i < 5; ++i) AddEntry(rows[i].name, rows[i].score, rows[i].isThisUser);
}

// numEntries sets the row's place, number and shading. For the third row it is 2, giving a y of -2
// * SPACING, the label "3. " and the fainter backing of 0.15. The template's first child must hold
// the score text and its second the backing sprite.
void DailyChallengeLevel::AddEntry(const std::string& playerName, int score, bool isThisUser) {
    if (!ScoreboardEntryTemplate) return;
    engine::GameObject& row = engine().instantiate(ScoreboardEntryTemplate, EntryList);
    // The desktop game services have no display name of their own: the leaderboard's name is the player's.
    (void)isThisUser;
    row.transform().setLocalPosition({-2.3f, -static_cast<float>(numEntries) * SPACING, 0.0f});
    if (auto* text = row.getComponent<engine::TextMesh>()) text->text = std::to_string(numEntries + 1) + ". " + playerName;
    const auto& children = row.transform().children();
    if (!children.empty())
        if (auto* scoreText = children[0]->gameObject().getComponent<engine::TextMesh>()) scoreText->text = std::to_string(score);
    if (children.size() > 1)
        if (auto* backing = children[1]->gameObject().getComponent<engine::SpriteRenderer>())
            backing->color = backing->color.withAlpha(numEntries % 2 == 0 ? 0.15f : 0.3f);
    row.setActive(true);
    numEntries += 1;
}

void DailyChallengeLevel::update() {
    if (!GameManager::playingDaily || level_ == nullptr || !level_->hasRandom()) {
        // Outside daily runs only the tap-to-start rule could act; the scene keeps this component off there.
        return;
    }
    findPlayer();
    if (startedPlaying && player != nullptr) {
        // Spawns until the next spawn angle is at least 100 degrees from the player. At a
        // difference of 90 another step runs, at 105 the loop stops. The cap bounds the work of
        // one frame, and what is left is caught up in the next.
        for (int n = 0; n < kMaxSpawnsPerFrame; ++n) {
            if (DailyLevelGenerator::angleDiff(static_cast<int>(player->playerAngle),
                                               static_cast<int>(level_->nextSpawnAngle)) >= 100)
                break;
            level_->spawnStep();
        }
    }
    if (time().timeScale == 0.0f && !startedPlaying && (input().getKeyDown(engine::Key::Q) || input().anyTouch())) {
        startedPlaying = true;
        engine().setTimeScale(1.0f);
        triggerEvent(TappedToStart{});
        show(tapToStart, false);
        show(lineToPlayer, true);
        show(pauseIcon, true);
    }
    const bool boardShown = (worldSpaceLeaderboard != nullptr && worldSpaceLeaderboard->activeSelf()) ||
                            (worldSpaceTouramentNumber != nullptr && worldSpaceTouramentNumber->activeSelf());
    // The board is put away once the player is past half a turn; boardShown keeps this from
    // repeating each frame.
    if (boardShown && player != nullptr && player->playerAngle > 180.0f) {
        show(worldSpaceLeaderboard, false);
        show(worldSpaceTouramentNumber, false);
    }
}

// Switches the exploded obstacle's object off. A missing Obstacle component is logged, but the
// object is still deactivated.
void DailyChallengeLevel::OnObstacleExploded(const ObstacleExploded& e) {
    if (e.obstacle == nullptr) {
        engine::log::error("DailyChallengeLevel", "Obstacle in OnObstacleExploded event is a null object");
        return;
    }
    if (e.obstacle->getComponent<Obstacle>() == nullptr)
        engine::log::error("DailyChallengeLevel", "OnObstacleExploded: Obstacle component is null");
    e.obstacle->setActive(false);
}

// While a revival is on offer the run may go on, so the leaderboard is fetched only at the final
// death.
void DailyChallengeLevel::OnPlayerDied(const PlayerDiedEvent& e) {
    if (e.possibleRevival) return;
    if (DailyTournament* t = DailyTournament::installed()) t->GetLeaderboardDailyScores();
}

// The field, answered from the scene ----------------------------------------------------------------------

bool DailyChallengeLevel::spawnedInEmptySpace(const SpawnParam& p) {
    // Only the x scale sets the radius: a scale of 2 tests a circle of 0.8 around the spawn point.
    // Touching any collider there means the place is taken.
    return engine().physicsBridge().overlapCircle(p.pos.xy(), 0.4f * p.scale.x).empty();
}

// False means the pool had nothing to give, so nothing was placed.
bool DailyChallengeLevel::spawnObstacle(const SpawnParam& p) {
    engine::GameObject* o = PoolManager::take(PoolManager::obstaclePool, {}, 0.0f, true);
    if (o == nullptr) return false;
    if (auto* ob = o->getComponent<Obstacle>()) ob->spawn(p);
    return true;
}

// Draws the track along the ray at spawnAngle, reaching movementLength.y to either side of the
// distance: with 10 and 3 it runs from 7 to 13. Returns null when the pool yields no object.
LineObject* DailyChallengeLevel::createLineObject(const SpawnParam& p) {
    engine::GameObject* o = PoolManager::take(PoolManager::linePool, {}, 0.0f, true);
    if (o == nullptr) return nullptr;
    // The object sits at the origin because the end points from getPos are already measured from
    // the centre.
    o->transform().setPosition({0.0f, 0.0f, 0.0f});
    if (auto* lr = o->getComponent<engine::LineRenderer>()) {
        engine::Vec2 a = DailyLevelGenerator::getPos(p.spawnAngle, p.distance - p.movementLength.y);
        engine::Vec2 b = DailyLevelGenerator::getPos(p.spawnAngle, p.distance + p.movementLength.y);
        lr->positions = {{a.x, a.y, 0.0f}, {b.x, b.y, 0.0f}};
    }
    return o->getComponent<LineObject>();
}

void DailyChallengeLevel::createBlackTriangleShooter(float angle, float delay, float velocity) {
    if (!triangleSpawnerTemplate) return;
    engine::GameObject& o = engine().instantiate(triangleSpawnerTemplate, nullptr);
    const float r = angle * engine::kDegToRad;
    // Sine goes to x and cosine to y, so angles start at +y and turn towards +x: 0 places the
    // shooter at the top of the centre circle and 90 at its right.
    o.transform().setPosition({DailyLevelGenerator::CENTER_RADIUS * std::sin(r), DailyLevelGenerator::CENTER_RADIUS * std::cos(r), 0.0f});
    if (auto* shooter = o.getComponent<TriangleShooter>()) shooter->init(angle, delay, velocity);
}
