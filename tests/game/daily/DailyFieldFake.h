#pragma once

#include <functional>
#include <set>
#include <vector>

#include "game/daily/DailyLevelGenerator.h"

// A play field without a scene: every spot empty and every take free, except the 1-based empty-space tests
// and obstacle takes listed; records handed out and shooters are kept.
struct DailyFieldFake : DailyField {
    std::set<int> occupied, noObstacle;
    int emptyTests = 0, takes = 0;
    std::vector<SpawnParam> spawned;
    std::vector<float> shooterAngles;
    // With a generator set: the id and angle of each record tested for empty space.
    const DailyLevelGenerator* gen = nullptr;
    std::vector<int> testedIds;
    std::vector<float> testedAngles;

    // When set, also refuses the records it answers true for.
    std::function<bool(const SpawnParam&)> refuse;

    bool spawnedInEmptySpace(const SpawnParam& p) override {
        if (gen != nullptr) testedIds.push_back(gen->idCounter), testedAngles.push_back(p.spawnAngle);
        if (refuse && refuse(p)) return (++emptyTests, false);
        return occupied.count(++emptyTests) == 0;
    }
    bool spawnObstacle(const SpawnParam& p) override {
        if (noObstacle.count(++takes) != 0) return false;
        spawned.push_back(p);
        return true;
    }
    LineObject* createLineObject(const SpawnParam&) override { return nullptr; }
    void createBlackTriangleShooter(float angle, float, float) override { shooterAngles.push_back(angle); }
};
