// The daily level generator.
//
// Every choice comes from pRNG, in exactly the order the rules below take them; a draw that a condition
// skips consumes nothing. The only outside answers are the field's empty-space test and whether a pooled
// obstacle is free; given the same answers, one seed gives the same records on every machine and build (all
// arithmetic is single precision, as the level was tuned in it).
//
// idCounter counts records (bottom orbs included) and orders every threshold; _spawn() takes it back for a
// record that was refused or found no obstacle. The spawn angle moves on by 10 degrees with every
// UpdateNextSpawnParams(), which runs after each regular record outside a black line.

#include "game/daily/DailyLevelGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/log/Log.h"
#include "game/core/ExtensionMethods.h"

using Type = SpawnParam::ObstacleType;

namespace {

struct Motion {
    engine::Vec2 length, speed;
};
// Each motion is a length and a speed, and a component left at zero stays still on that axis. The
// single and group sideways motions share a length of 5 and differ only in speed, 0.025 against
// 0.03.
constexpr Motion kVertical{{0.0f, 4.0f}, {0.0f, 0.03f}};
constexpr Motion kHorizontalSingle{{5.0f, 0.0f}, {0.025f, 0.0f}};
constexpr Motion kHorizontalGroup{{5.0f, 0.0f}, {0.03f, 0.0f}};
constexpr Motion kSwing{{6.0f, 0.0f}, {0.025f, 0.0f}};

void setMotion(SpawnParam& p, const Motion& m) {
    p.movementLength = m.length;
    p.movementSpeed = m.speed;
}

constexpr float kDegToRad = 0.0174532924f;

engine::Vec3 posFrom(float angle, float distance) {
    engine::Vec2 v = DailyLevelGenerator::getPos(angle, distance);
    return {v.x, v.y, 0.0f};
}

float convertToRange(float f, float oldMin, float oldMax, float newMin, float newMax) {
    return ExtensionMethods::convertToRange(f, oldMin, oldMax, newMin, newMax);
}

// Must run after both type and scale are set. The size has already been drawn by then, so capping
// a tube at 2.35 changes the record but not the random sequence.
void capTube(SpawnParam& p) {
    if (p.type == Type::TUBE && p.scale.x > 2.35f) p.scale = {2.35f, 2.35f, 1.0f};
}

}  // namespace

const char* toString(SpawnParam::ObstacleType type) {
    switch (type) {
    case Type::CIRCLE: return "CIRCLE";
    case Type::SQUARE: return "SQUARE";
    case Type::TRIANGLE: return "TRIANGLE";
    case Type::TUBE: return "TUBE";
    case Type::NONE: return "NONE";
    }
    return "NONE";
}

const char* toString(DailyLevelGenerator::GroupMovement movement) {
    switch (movement) {
    case DailyLevelGenerator::GroupMovement::NONE: return "NONE";
    case DailyLevelGenerator::GroupMovement::VERTICAL: return "VERTICAL";
    case DailyLevelGenerator::GroupMovement::HORIZONTAL: return "HORIZONTAL";
    }
    return "NONE";
}

// Joins day, year and month as unpadded decimal text and reads the result as one number, so with a
// four-digit year the seed has six to eight digits and fits an int. Changing the order or adding
// zero padding would give every day a different level.
int dateSeed(int year, int month, int day) {
    return std::stoi(std::to_string(day) + std::to_string(year) + std::to_string(month));
}

std::string tournamentLabel(int year, int month, int day) {
    return std::to_string(month) + "." + std::to_string(day) + "." + std::to_string(year);
}

// Shortest way round the circle, 0 to 180. For 350 and 10 the raw difference is 340, which is over
// 180, so the result is 360 - 340 = 20.
int DailyLevelGenerator::angleDiff(int alpha, int beta) {
    int d = std::abs(beta - alpha) % 360;
    return d <= 180 ? d : 360 - d;
}

// Angles are measured from the positive y axis towards positive x: 0 degrees gives (0, distance)
// and 90 gives (distance, 0). Sine and cosine are taken in double and narrowed before the
// multiplication; changing that could shift positions in the last bits.
engine::Vec2 DailyLevelGenerator::getPos(float angle, float distance) {
    const float r = angle * kDegToRad;
    return {distance * static_cast<float>(std::sin(static_cast<double>(r))),
            distance * static_cast<float>(std::cos(static_cast<double>(r)))};
}

// Run start ------------------------------------------------------------------------------------------------

std::optional<int> DailyLevelGenerator::seedAndTables(int seed, int colorCount) {
    currentSeed = seed;
    pRNG = std::make_unique<DailyRandom>(static_cast<std::uint32_t>(seed));
    pRNG->trace = trace;
    std::optional<int> color;
    // The colour is the first draw of the run, taken before the tables. With a colorCount of 0
    // nothing is drawn, so the same seed then gives a different level.
    if (colorCount > 0) color = pRNG->intInclusive(0, colorCount - 1);
    initProbs();
    return color;
}

std::optional<int> DailyLevelGenerator::begin(int seed, int colorCount) {
    std::optional<int> color = seedAndTables(seed, colorCount);
    // The counter has to be zero before the opening steps, because the spawn rules compare their
    // thresholds with it.
    idCounter = 0;
    for (int i = 0; i < 16; ++i) spawnStep();
    return color;
}

// Shuffles the four types, then gives each a weight of at most half of what remains of 100. The
// largest possible draws are 50, 25, 12 and 6: after 50 and 25 are taken, half of the remaining 25
// is cut to 12, which leaves 13 and so 6.
void DailyLevelGenerator::initProbs() {
    Type types[NUM_OBSTACLE_TYPES] = {Type::CIRCLE, Type::SQUARE, Type::TRIANGLE, Type::TUBE};
    const std::size_t first = probs.size();
    probs.resize(first + NUM_OBSTACLE_TYPES);
    for (int i = 0; i < NUM_OBSTACLE_TYPES; ++i) {
        int j = pRNG->intExclusive(i, NUM_OBSTACLE_TYPES);
        std::swap(types[i], types[j]);
    }
    int a = 100;
    for (int index = 0; index < NUM_OBSTACLE_TYPES; ++index) {
        engine::log::debug("DailyChallengeLevel", "i = {}", index);
        Prob& row = probs[first + static_cast<std::size_t>(index)];
        row.type = types[index];
        row.p = pRNG->intInclusive(0, static_cast<int>(a * 0.5));
        a = std::max(0, a - row.p);
    }
    // typeFromTable() needs ascending weights. The sort is stable so that equal weights keep their
    // shuffled order, which an unstable sort would leave to the library.
    std::stable_sort(probs.begin(), probs.end(), [](const Prob& x, const Prob& y) { return x.p < y.p; });
    for (std::size_t i = 0; i < probs.size(); ++i)
        engine::log::debug("DailyChallengeLevel", "probs[{}] = {} -> {}", i, probs[i].p, toString(probs[i].type));
}

// Picks the smallest weight above the roll, or the last and largest row if none is. With weights
// 6, 12, 25 and 50, a roll of 10 picks the row with 12, and each roll from 25 to 50 ends at the
// row with 50.
Type DailyLevelGenerator::typeFromTable() {
    int r = pRNG->intInclusive(0, 50);
    for (const Prob& row : probs)
        if (row.p > r) return row.type;
    return probs.empty() ? Type::CIRCLE : probs.back().type;
}

// Level progression ---------------------------------------------------------------------------------------

void DailyLevelGenerator::UpdateNextSpawnParams() {
    if (lastSpawnParam) {
        // Black records normally do not follow each other: after one, the next is made white
        // without a draw. The exception is a group with noWhiteGroup set once the counter has
        // reached 75.
        if (!lastSpawnParam->param.superBlack || (idCounter >= 75 && noWhiteGroup)) {
            if (idCounter - lastShooterID >= 3) shouldBeSuperBlack = pRNG->floatRange(0.001f, 1.0f) <= chanceOfSuperBlack;
            else shouldBeSuperBlack = false;
        } else {
            shouldBeSuperBlack = false;
        }
    }
    if (idCounter < 3) shouldBeSuperBlack = false;
    // The absolute angle keeps growing and is what the bottom orbs are measured against. The other
    // one wraps, so 370 becomes 10, while exactly 360 stays as it is.
    nextSpawnAngleAbsolute += 10.0f;
    nextSpawnAngle += 10.0f;
    if (nextSpawnAngle > 360.0f) nextSpawnAngle -= 360.0f;
    // Set after the draw above, so a new chance first counts at the next call. It grows by 0.007
    // per record, from 0.128 at id 4 to the cap of 1 at id 129.
    if (idCounter <= 3) chanceOfSuperBlack = 0.1f;
    else chanceOfSuperBlack = std::min(1.0f, 0.1f + 0.007f * static_cast<float>(idCounter));
}

// Spawning ------------------------------------------------------------------------------------------------

bool DailyLevelGenerator::handOut(const Record& r) {
    if (!field_.spawnObstacle(r.param)) return false;
    if (handedOut != nullptr) handedOut->push_back(r);
    return true;
}

// An empty result means a black record found its spot occupied. Only the counter is taken back
// here: the draws stay consumed, so the next try rolls new values instead of repeating the refused
// ones.
void DailyLevelGenerator::_spawn() {
    std::optional<Record> r = getNextGroupSpawnParam();
    if (r && handOut(*r)) return;
    if (r) engine::log::error("DailyChallengeLevel", "could not spawn new obstacle from Pool");
    idCounter -= 1;
}

void DailyLevelGenerator::SpawnBottomWhiteOrb() {
    // Orbs follow the regular spawns: nothing happens while the next orb's angle is still ahead of
    // the next regular one.
    if (nextSpawnAngleWhiteAbsolute > nextSpawnAngleAbsolute) return;
    // The gap between orbs widens from 15 to 45 degrees over the first five turns (1800 degrees);
    // at 900 degrees it is 30.
    safteyOrbSpacing = convertToRange(std::min(nextSpawnAngleAbsolute, 1800.0f), 0.0f, 1800.0f, 15.0f, 45.0f);
    // Fixed distance, type and size mean an orb consumes no draws for them. The triangle shooter
    // roll is the one draw it can still cause, so orbs are part of the random sequence too.
    std::optional<Record> r =
        getNextSingleSpawnParam(18.0f, true, nextSpawnAngleWhiteAbsolute, Type::CIRCLE, 1.0f, false, true, false, true);
    if (!r) return;
    // The orb is spawned with the record once the spacing has moved on.
    if (!field_.spawnObstacle(r->param)) return;
    // Moved on only after the field accepted the orb, so a refused one is tried at the same angle
    // on the next call.
    nextSpawnAngleWhiteAbsolute += safteyOrbSpacing;
    if (handedOut != nullptr) handedOut->push_back(*r);
}

// Negative numbers and Type::NONE mean "not fixed": distance and size are drawn, the angle is the
// next spawn angle, and a black record takes its type from the table.
std::optional<DailyLevelGenerator::Record> DailyLevelGenerator::regularSpawn() {
    return getNextSingleSpawnParam(-1.0f, false, -1.0f, Type::NONE, -1.0f, false, false, true, false);
}

// Every element of a line gets the same angle, so the line runs straight outwards and only the
// distance changes.
std::optional<DailyLevelGenerator::Record> DailyLevelGenerator::blackLineElement(float d) {
    return getNextSingleSpawnParam(d, false, blackLineAngle, blackLineType, blackLineScale, false, false, true, false);
}

// Tries to start a pattern in a fixed order: black probability group, black row or circles, then
// ladder, tube line or wall. Each block runs only if the earlier ones left no spawns pending.
// Afterwards the running pattern supplies the record, or a single spawn does.
std::optional<DailyLevelGenerator::Record> DailyLevelGenerator::getNextGroupSpawnParam() {
    if (spawnsLeftInGroup <= 0) useProbParams = false;

    // A black probability group.
    if (idCounter >= 10 && spawnsLeftInGroup <= 0) {
        int r = pRNG->intInclusive(0, 100);
        // The roll is consumed even when the group is then refused because the last one is too
        // recent; the further draws happen only once a group starts.
        if (r >= 91 && idCounter - lastBlackGroupID >= 11) {
            probParams.probSuperBlack = 1.0f;
            probParams.useDistance = -1.0f;
            int s = pRNG->intInclusive(0, 100);
            probParams.type = s <= 32 ? Type::CIRCLE : (s <= 65 ? Type::SQUARE : Type::TRIANGLE);
            probParams.probVertMovement = pRNG->floatRange(0.0f, 1.0f);
            probParams.probHorizMovement = 0.0f;
            if (probParams.type == Type::TRIANGLE) {
                // Triangles use three quarters of the size range of the other shapes: 2.25 to 3.75
                // becomes 1.6875 to 2.8125.
                probParams.minScale = 1.6875f;
                probParams.maxScale = 2.8125f;
            } else {
                probParams.minScale = 2.25f;
                probParams.maxScale = 3.75f;
            }
            noWhiteGroup = true;
            useProbParams = true;
            // The longest possible group grows with progress, from 3 records at the start to 11 at
            // id 300; at id 150 the upper bound is 7.
            float c = convertToRange(static_cast<float>(std::clamp(idCounter, 0, 300)), 0.0f, 300.0f, 3.0f, 11.0f);
            int n = pRNG->intInclusive(3, static_cast<int>(c));
            spawnsLeftInGroup = n;
            // Stores the id at which the group will end, so the pause counts from its end. A group
            // of 5 started at id 40 stores 45, and the next may start at 56.
            lastBlackGroupID = idCounter + n;
            probParams.probAngularVel = pRNG->floatRange(0.0f, 0.75f);
            probParams.spawnAngleDiff = 45.0f;
            probParams.probAllBlack = 0.0f;
        }
    }

    // A black row, or a group of black circles.
    if (idCounter >= 20 && spawnsLeftInGroup <= 0) {
        int r = pRNG->intInclusive(0, 100);
        if (r >= 81 && idCounter - lastBlackGroupID >= 11 && idCounter - lastShooterID >= 6) {
            probParams.probSuperBlack = 1.0f;
            probParams.probAllBlack = 1.0f;
            int s = pRNG->intInclusive(0, 100);
            if (s >= 50 && idCounter >= 75 && idCounter - lastBlackRowID >= 10) {
                probParams.type = Type::SQUARE;
                probParams.probAllBlack = 1.0f;
                // Drawn once and shared by the three squares, which puts them at equal distance on
                // neighbouring spawn angles.
                probParams.useDistance = pRNG->floatRange(30.0f, 35.0f);
                spawnsLeftInGroup = 3;
                lastBlackRowID = idCounter + 3;
            } else {
                probParams.type = Type::CIRCLE;
                probParams.probAllBlack = 0.0f;
                probParams.useDistance = -1.0f;
                spawnsLeftInGroup = pRNG->intInclusive(3, 8);
            }
            probParams.probVertMovement = 0.5f;
            probParams.minScale = probParams.maxScale = 1.75f;
            noWhiteGroup = true;
            useProbParams = true;
            lastBlackGroupID = idCounter + spawnsLeftInGroup;
            probParams.probAngularVel = 0.0f;
            probParams.spawnAngleDiff = 0.0f;
        }
    }

    // Orb ladders, tube lines and black walls.
    if (!spawnBlackLine && idCounter >= 10 && spawnsLeftInGroup <= 0 && chanceOfSuperBlack > 0.25f) {
        int r = pRNG->intInclusive(0, 100);
        if (r >= 95) {
            groupMovement = GroupMovement::VERTICAL;
            spawnsLeftInGroup = pRNG->intInclusive(3, 6);
        } else {
            const SpawnParam* last = lastSpawnParam ? &lastSpawnParam->param : nullptr;
            const bool lastBlack = last != nullptr && last->superBlack;
            // No tube line or wall starts within 7 ids of the last one, straight after a black
            // record, or within 4 ids of a shooter.
            if (idCounter - lastBlackLineID < 7 || lastBlack || idCounter - lastShooterID < 4) {
                // no new pattern
            } else {
                bool tubeLine = false;
                const bool still = last != nullptr && last->movementSpeed.lengthSquared() < 0.00001f &&
                                   last->movementLength.lengthSquared() < 0.00001f;
                // A tube line needs a motionless record before it, as its first tube sits just 4
                // beyond that record. If the last distance is 25, the tubes lie at 29 and then at
                // 41 to 44.
                if (still && chanceOfSuperBlack >= 0.5f) {
                    int t = pRNG->intInclusive(0, 100);
                    if (t >= 76) {
                        tubeLine = true;
                        spawnBlackLine = true;
                        groupMovement = GroupMovement::NONE;
                        spawnsLeftInGroup = 2;
                        blackLineAngle = nextSpawnAngle;
                        lastBlackLineID = idCounter;
                        blackLineStartingDistance = last->distance + 4.0f;
                        blackLineScale = 2.0f;
                        blackLineType = Type::TUBE;
                        blackLineSeperation = pRNG->floatRange(12.0f, 15.0f);
                    }
                }
                if (!tubeLine) {
                    const int sinceExtra = idCounter - lastWorthExtraID;
                    // The wall is handed to the field at once and leaves no spawns pending, so
                    // this call still goes on to return an ordinary single record after it.
                    SpawnBlackWall(sinceExtra >= 0 && sinceExtra <= 2);
                }
            }
        }
    }

    // Continue the pattern.
    if (idCounter >= 10 && lastSpawnParam && spawnsLeftInGroup > 0) {
        // Counted down before the record is built, so the last record of a group already sees zero
        // and falls under the distance limit for white records.
        spawnsLeftInGroup -= 1;
        if (spawnBlackLine) {
            if (!blackWall) groupMovement = GroupMovement::NONE;
            float d = blackLineStartingDistance;
            blackLineStartingDistance += blackLineSeperation;
            return blackLineElement(d);
        }
        if (useProbParams) return getNextSingleSpawnParamFromProb(probParams);
        return regularSpawn();
    }

    // Or end it with a single spawn.
    groupMovement = GroupMovement::NONE;
    groupType = Type::NONE;
    noWhiteGroup = false;
    useProbParams = false;
    probParams.useDistance = -1.0f;
    if (spawnBlackLine) {
        // Clearing the flag comes first, because a record built while it is set does not move the
        // angle on. The extra update then steps past the line's angle, and the record after the
        // line is forced white.
        spawnBlackLine = false;
        blackWall = false;
        UpdateNextSpawnParams();
        return getNextSingleSpawnParam(-1.0f, true, -1.0f, Type::NONE, -1.0f, false, false, true, false);
    }
    return regularSpawn();
}

// Only records moving vertically get a line. Callers run this after all motion rules, otherwise a
// motion added later would have no line.
void DailyLevelGenerator::requestLine(Record& r) {
    if (r.param.movementLength.y > 0.0f && r.param.movementSpeed.y != 0.0f) {
        r.lineRequested = true;
        r.param.lineObject = field_.createLineObject(r.param);
    }
}

// Builds one record in a fixed order of draws: type and spin, shooter, all-black, motion,
// distance, size, swing and extra points. Moving a step changes the level of every seed. An empty
// result leaves the last record and the spawn angle untouched, so the next regular spawn retries
// the same slot.
std::optional<DailyLevelGenerator::Record> DailyLevelGenerator::getNextSingleSpawnParam(
    float distance, bool forceWhite, float angle, Type type, float size, bool forceWorthExtra, bool forceNoMovement,
    bool updateSpawnParam, bool bottomWhiteSaftey) {
    Record rec;
    SpawnParam& p = rec.param;
    idCounter += 1;
    rec.id = idCounter;
    p.forceWorthExtra = forceWorthExtra;
    if (angle > 360.0f) angle = std::fmod(angle, 360.0f);
    p.type = Type::CIRCLE;

    // Black or white.
    p.superBlack = idCounter > 3 ? shouldBeSuperBlack : false;
    // An explicit angle marks an element of a line or wall. The -1 passed by ordinary spawns keeps
    // them out of this rule.
    if (angle > 0.0f && (spawnBlackLine || blackWall)) p.superBlack = true;
    if (forceWhite) {
        p.superBlack = false;
    } else if (p.superBlack) {
        p.type = type == Type::NONE ? typeFromTable() : type;
        if (!blackWall) {
            // Neighbours in a tube line spin in opposite directions, by odd or even id, without a
            // draw. Wall squares do not spin.
            float w = spawnBlackLine ? (idCounter % 2 != 0 ? 1.0f : -1.0f) : pRNG->floatRange(-1.25f, 1.25f);
            p.angularVelocity = {0.0f, 0.0f, w};
        }
    }

    // A triangle shooter beside a white record.
    if (idCounter >= 101 && idCounter - lastShooterID >= 8 && !spawnBlackLine && !p.superBlack) {
        if (idCounter - lastBlackRowID >= 6 && chanceOfSuperBlack >= 0.25f) {
            int r = pRNG->intInclusive(0, 100);
            if (r >= 86) {
                lastShooterID = idCounter;
                // Five degrees on is halfway between this record's slot and the next, which is 10
                // degrees away.
                createBlackTriangleShooter(nextSpawnAngle + 5.0f);
            }
        }
    }

    // All black.
    p.allBlack = false;
    if (spawnBlackLine || blackWall) {
        p.allBlack = p.superBlack;
    } else if (p.superBlack && idCounter >= 201) {
        int r = pRNG->intInclusive(0, 100);
        if (r >= 51) {
            p.allBlack = true;
            // Replaces the type and spin chosen above; their draws have been consumed all the
            // same.
            p.type = Type::SQUARE;
            p.angularVelocity = {0.0f, 0.0f, 2.0f};
        }
    }

    // Its own motion, then the pattern's.
    if (!forceNoMovement) {
        if (idCounter >= 16 && !spawnBlackLine && idCounter - lastBlackLineID >= 4) {
            switch (groupMovement) {
            case GroupMovement::HORIZONTAL: setMotion(p, kHorizontalSingle); break;
            case GroupMovement::VERTICAL: setMotion(p, kVertical); break;
            case GroupMovement::NONE: {
                // Rolled for black records too, though only white ones use it. From 81 to 95 the
                // record moves vertically; from 96 it moves sideways, unless its distance was
                // fixed by the caller.
                int r = pRNG->intInclusive(0, 100);
                if (r >= 81 && !p.superBlack) setMotion(p, distance == -1.0f && r >= 96 ? kHorizontalSingle : kVertical);
                break;
            }
            }
        }
        // The block above is skipped while a line or wall is being built, so a vertical wall gets
        // its motion here.
        if (blackWall && groupMovement == GroupMovement::VERTICAL) setMotion(p, kVertical);
    }
    // The pattern's motion wins over the record's own, which is how the faster group speed
    // replaces the single one. Bottom orbs stay out of it.
    if (!bottomWhiteSaftey) {
        if (groupMovement == GroupMovement::VERTICAL) setMotion(p, kVertical);
        else if (groupMovement == GroupMovement::HORIZONTAL) setMotion(p, kHorizontalGroup);
    }

    // Distance: a white record never lies more than 10 farther out than the previous white one.
    float d = 23.0f;
    // The first record lies at 23 and takes no draw.
    if (idCounter != 1) d = distance >= 0.0f ? distance : pRNG->floatRange(22.0f, 35.0f);
    p.distance = d;
    // With the last white record at 23, a drawn 35 becomes 33. The limit does not apply inside a
    // running group or right after a record worth extra points.
    if (spawnsLeftInGroup <= 0 && lastSpawnParam && !lastSpawnParam->param.forceWorthExtra && !p.superBlack &&
        lastWhiteDistance > 0.0f && d - lastWhiteDistance > 10.0f)
        p.distance = lastWhiteDistance + 10.0f;

    p.spawnAngle = angle < 0.0f ? nextSpawnAngle : angle;
    const float s = size > 0.0f ? size : pRNG->floatRange(2.0f, 3.5f);
    p.scale = {s, s, 1.0f};
    capTube(p);
    p.pos = posFrom(p.spawnAngle, p.distance);

    if (p.superBlack) {
        const bool lastWhite = lastSpawnParam && !lastSpawnParam->param.superBlack;
        // A black record right after a white one has about an even chance of becoming a spinning
        // square that swings sideways, at most once in 4 ids.
        if (!p.allBlack && idCounter >= 11 && chanceOfSuperBlack > 0.0f && !spawnBlackLine && !blackWall && lastWhite &&
            idCounter - lastSwingSquareID >= 4) {
            if (pRNG->floatRange(0.0f, 100.0f) > 50.0f) {
                p.scale = {2.0f, 2.0f, 1.0f};
                p.type = Type::SQUARE;
                p.angularVelocity = {0.0f, 0.0f, 2.0f};
                setMotion(p, kSwing);
                lastSwingSquareID = idCounter;
            }
        }
        // Asked only for black records, and only now that type, size, position and motion are
        // final.
        if (!field_.spawnedInEmptySpace(p)) return std::nullopt;
    }

    // The last record is the record itself, not a copy: what the rules below add to it (extra points, motion,
    // its line) is seen through lastSpawnParam too. It is stored again at the end.
    if (!bottomWhiteSaftey) {
        lastSpawnParam = rec;
        if (!p.superBlack && !p.forceWorthExtra) lastWhiteDistance = p.distance;
        lastWhiteDistance = std::min(lastWhiteDistance, 35.0f);
    }
    // Needs the record stored above, since the next colour depends on whether this one is black.
    // Inside a line the angle must not move, or its elements would fan out.
    if (!spawnBlackLine && updateSpawnParam) UpdateNextSpawnParams();

    // Extra points.
    if (!p.superBlack && idCounter - lastWorthExtraID >= 13 && p.distance >= 22.0f) {
        float m = convertToRange(static_cast<float>(std::min(idCounter, 400)), 0.0f, 400.0f, 0.1f, 0.75f);
        // The roll must beat t, which falls the longer no extra points were given. At id 200, m is
        // 0.425: a gap of 13 gives a chance of about 8 percent, a gap of 50 gives 57.5 percent.
        float t = convertToRange(static_cast<float>(std::min(idCounter - lastWorthExtraID, 50)), 7.0f, 50.0f, 1.0f, m);
        if (pRNG->floatRange(0.0f, 1.0f) > t && !forceWhite) {
            p.forceWorthExtra = true;
            lastWorthExtraID = idCounter;
        }
        setMotion(p, kVertical);
    }

    requestLine(rec);
    if (!bottomWhiteSaftey) lastSpawnParam = rec;
    return rec;
}

// Builds a group record from probabilities. Unlike the single version it makes no empty-space test
// and knows no extra points, so it has a result in every case.
DailyLevelGenerator::Record DailyLevelGenerator::getNextSingleSpawnParamFromProb(const SpawnParamProb& prob) {
    Record rec;
    SpawnParam& p = rec.param;
    idCounter += 1;
    rec.id = idCounter;
    p.forceWorthExtra = false;
    p.type = prob.type;
    p.superBlack = calcProb(prob.probSuperBlack);
    if (p.superBlack) p.allBlack = calcProb(prob.probAllBlack);
    p.angularVelocity = {};
    if (calcProb(prob.probAngularVel)) p.angularVelocity = {0.0f, 0.0f, 1.0f};
    const float s = pRNG->floatRange(prob.minScale, prob.maxScale);
    p.scale = {s, s, 1.0f};
    capTube(p);
    p.spawnAngle = nextSpawnAngle;
    p.distance = prob.useDistance > 0.0f ? prob.useDistance : pRNG->floatRange(21.5f, 35.0f);
    p.pos = posFrom(p.spawnAngle, p.distance);
    // The sideways roll is made only when the vertical one fails, so the outcome decides how many
    // draws are consumed.
    if (calcProb(prob.probVertMovement)) setMotion(p, kVertical);
    else if (calcProb(prob.probHorizMovement)) setMotion(p, kHorizontalGroup);
    // Faces the centre, give or take spawnAngleDiff. At spawn angle 300 with no deviation, 480
    // wraps to 120. One subtraction is enough, since the sum stays below 720.
    p.obstacleAngle = p.spawnAngle + 180.0f + pRNG->floatRange(-prob.spawnAngleDiff, prob.spawnAngleDiff);
    if (p.obstacleAngle > 360.0f) p.obstacleAngle -= 360.0f;
    requestLine(rec);
    lastSpawnParam = rec;
    UpdateNextSpawnParams();
    return rec;
}

// The range stops short of both ends, so a probability of 0 fails and 1 passes every time, yet
// each still consumes a draw.
bool DailyLevelGenerator::calcProb(float p) { return pRNG->floatRange(0.00001f, 0.9999f) < p; }

// Places a whole wall at the next spawn angle and hands its squares directly to the field. The
// flags set here make each element black, motion-bound and fixed in angle, and are cleared again
// before returning.
void DailyLevelGenerator::SpawnBlackWall(bool staticTallWall) {
    groupMovement = GroupMovement::VERTICAL;
    blackWall = true;
    spawnBlackLine = true;
    blackLineAngle = nextSpawnAngle;
    const float L = lastSpawnParam ? lastSpawnParam->param.distance : 0.0f;
    int n = 1;
    if (staticTallWall) {
        groupMovement = GroupMovement::NONE;
        blackLineStartingDistance = L - pRNG->floatRange(5.0f, 20.0f);
    } else {
        const float D = L + pRNG->floatRange(10.0f, 18.0f);
        blackLineStartingDistance = D;
        if (D < 20.0f) {
            blackLineStartingDistance = 20.0f;
        } else if (std::fabs(D - L) >= 10.0f) {
            // Four squares at first, up to seven at id 500. With the last record at 23 and a draw
            // of 12, four squares lie at 35, 39.5, 44 and 48.5.
            n = 4 + static_cast<int>(convertToRange(static_cast<float>(std::min(idCounter, 500)), 0.0f, 500.0f, 0.0f, 3.1f));
        }
    }
    blackLineType = Type::SQUARE;
    lastBlackLineID = idCounter;
    blackLineSeperation = 4.5f;
    blackLineScale = 4.0f;
    // A wall of one square draws its direction here, a nearly even choice, while longer walls stay
    // vertical.
    if (n == 1) groupMovement = pRNG->intInclusive(0, 100) >= 51 ? GroupMovement::HORIZONTAL : GroupMovement::VERTICAL;
    for (int i = 0; i < n; ++i) {
        blackLineStartingDistance += blackLineSeperation;
        const float d = blackLineStartingDistance - blackLineSeperation;
        // A position closer than 24 is passed over without using an id or a draw, so a wall that
        // starts too near can end up with no square at all.
        if (d >= 24.0f) {
            if (std::optional<Record> r = blackLineElement(d)) handOut(*r);
            if (staticTallWall) blackLineStartingDistance += 2.0f * blackLineSeperation;
        }
    }
    groupMovement = GroupMovement::NONE;
    blackWall = false;
    spawnBlackLine = false;
    // Overwrites the id stored at the start, so the pause before the next line or wall counts from
    // the last square.
    lastBlackLineID = idCounter;
    UpdateNextSpawnParams();
}

void DailyLevelGenerator::createBlackTriangleShooter(float angle) {
    // The delay is drawn before the velocity, in separate statements: as call arguments their
    // order would be up to the compiler.
    const float delay = pRNG->floatRange(1.0f, 3.5f);
    const float velocity = pRNG->floatRange(5.0f, 10.0f);
    field_.createBlackTriangleShooter(angle, delay, velocity);
}
