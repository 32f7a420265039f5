#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/daily/DailyRandom.h"
#include "game/obstacles/SpawnParam.h"

// What the daily generator asks of the play field. The scene answers from its physics world and pools; the
// layout tool and the tests answer as they like, so the generator runs without a scene.
class DailyField {
public:
    virtual ~DailyField() = default;
    // Whether no collider overlaps a circle of radius 0.4 * p.scale.x around p.pos.
    virtual bool spawnedInEmptySpace(const SpawnParam& p) = 0;
    // Takes the next free obstacle and spawns it with the record; false when the pool has none.
    virtual bool spawnObstacle(const SpawnParam& p) = 0;
    // The track of a radially moving record; nullptr when no line is free.
    virtual LineObject* createLineObject(const SpawnParam& p) = 0;
    // A triangle shooter at `angle` degrees (its delay and speed already drawn).
    virtual void createBlackTriangleShooter(float angle, float delay, float velocity) = 0;
};

// The daily level: every decision comes from one seeded generator, in a fixed order, so that one seed gives
// everyone the same level. Apart from the field's two answers (is this spot empty? is an obstacle free?),
// nothing outside changes what it lays out.
//
// A run starts with begin() (colour draw, type table, the 16 opening steps); afterwards the owner calls
// _spawn() and SpawnBottomWhiteOrb() as the player advances (a pass while the next spawn angle is less than
// 100 degrees ahead). Records: regular spawns move nextSpawnAngle on by 10 degrees; patterns (probability
// groups, black rows and circles, orb ladders, tube lines) run over several spawns; a black wall is laid in
// one call; bottom white orbs follow the path at their own spacing.
class DailyLevelGenerator {
public:
    struct Prob {
        int p = 0;
        SpawnParam::ObstacleType type = SpawnParam::ObstacleType::NONE;
    };
    enum class GroupMovement { NONE = 0, VERTICAL = 1, HORIZONTAL = 2 };
    struct SpawnParamProb {
        float probVertMovement = 0.0f;
        float probHorizMovement = 0.0f;
        float minScale = 1.0f;
        float maxScale = 1.0f;
        SpawnParam::ObstacleType type = SpawnParam::ObstacleType::NONE;
        float probAngularVel = 0.0f;
        float probSuperBlack = 0.0f;
        float probAllBlack = 0.0f;
        float spawnAngleDiff = 0.0f;
        float useDistance = -1.0f;
    };
    // A record as the generator made it, with whether it asked for a track line (the field may have none).
    struct Record {
        SpawnParam param;
        int id = 0;
        bool lineRequested = false;
    };

    static constexpr float CENTER_RADIUS = 15.0f;
    static constexpr int NUM_OBSTACLE_TYPES = 4;

    explicit DailyLevelGenerator(DailyField& field) : field_(field) {}

    // A fresh run for `seed`: the generator, the colour draw when colorCount > 0 (returned), the type table
    // and the 16 opening steps.
    std::optional<int> begin(int seed, int colorCount);
    // Only the first part of begin(): generator, colour draw and type table (no spawns).
    std::optional<int> seedAndTables(int seed, int colorCount);

    // One regular spawn (a pattern step) handed to an obstacle; a refused record or an exhausted pool takes
    // its id back.
    void _spawn();
    // The next bottom white orb, if it is due.
    void SpawnBottomWhiteOrb();
    // One whole spawn step: _spawn() then SpawnBottomWhiteOrb().
    void spawnStep() {
        _spawn();
        SpawnBottomWhiteOrb();
    }

    // Always false: only records marked forceWorthExtra give extra points.
    static bool decideExtraPoints() { return false; }
    // The smaller angle between two whole-degree angles.
    static int angleDiff(int alpha, int beta);
    static engine::Vec2 getPos(float angle, float distance);

    DailyRandom& random() { return *pRNG; }
    bool hasRandom() const { return pRNG != nullptr; }
    // When set: every record handed to an obstacle, in order, and every draw of the run (the layout tool
    // lists them).
    std::vector<Record>* handedOut = nullptr;
    std::vector<DailyRandom::Draw>* trace = nullptr;

    // The state, named as the level's design names it ---------------------------------------------------
    int currentSeed = -1;
    std::unique_ptr<DailyRandom> pRNG;
    std::vector<Prob> probs;
    SpawnParamProb probParams;
    int idCounter = 0;
    float nextSpawnAngle = 0.0f;
    float nextSpawnAngleAbsolute = 0.0f;
    float nextSpawnAngleWhiteAbsolute = 0.0f;
    float safteyOrbSpacing = 15.0f;
    float chanceOfSuperBlack = 0.1f;
    bool shouldBeSuperBlack = false;
    std::optional<Record> lastSpawnParam;
    float lastWhiteDistance = 0.0f;
    int lastShooterID = 0;
    int lastBlackRowID = 0;
    int lastBlackGroupID = 0;
    int lastBlackLineID = 0;
    int lastWorthExtraID = 0;
    int lastSwingSquareID = 0;
    int spawnsLeftInGroup = 0;
    bool useProbParams = false;
    bool noWhiteGroup = false;
    GroupMovement groupMovement = GroupMovement::NONE;
    SpawnParam::ObstacleType groupType = SpawnParam::ObstacleType::NONE;
    bool spawnBlackLine = false;
    bool blackWall = false;
    float blackLineAngle = 0.0f;
    float blackLineStartingDistance = 0.0f;
    float blackLineSeperation = 1.0f;
    float blackLineScale = 1.0f;
    SpawnParam::ObstacleType blackLineType = SpawnParam::ObstacleType::NONE;

    // The operations of the level, public so that tests can drive single rules -------------------------
    void initProbs();
    void UpdateNextSpawnParams();
    std::optional<Record> getNextGroupSpawnParam();
    std::optional<Record> getNextSingleSpawnParam(float distance, bool forceWhite, float angle,
                                                  SpawnParam::ObstacleType type, float size, bool forceWorthExtra,
                                                  bool forceNoMovement, bool updateSpawnParam, bool bottomWhiteSaftey);
    Record getNextSingleSpawnParamFromProb(const SpawnParamProb& prob);
    bool calcProb(float p);
    void SpawnBlackWall(bool staticTallWall);
    void createBlackTriangleShooter(float angle);
    SpawnParam::ObstacleType typeFromTable();

private:
    bool handOut(const Record& r);
    std::optional<Record> regularSpawn();
    std::optional<Record> blackLineElement(float d);
    void requestLine(Record& r);

    DailyField& field_;
};

const char* toString(SpawnParam::ObstacleType type);
const char* toString(DailyLevelGenerator::GroupMovement movement);

// The seed of a day without one from the backend: the UTC day, year and month written one after the other
// (17 December 2026 gives 17202612).
int dateSeed(int year, int month, int day);
// "month.day.year" without leading zeros, the tournament's label.
std::string tournamentLabel(int year, int month, int day);
