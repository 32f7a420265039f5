/*
 * Runs the daily generator against a scripted field and returns what it handed out as one line of
 * JSON. dailyLayout() settles the seed, steps the generator until enough records are collected,
 * then writes seed, table, records and state through the helper functions above it. Those helpers
 * share one Out, which appends to a single string and places the commas itself, so the order of
 * calls is the order of the text. The records and draws arrive through pointers that the generator
 * is given before its run starts.
 */
#include "game/tools/DailyLayout.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "game/daily/DailyChallengeLevel.h"
#include "game/daily/DailyLevelGenerator.h"

using Record = DailyLevelGenerator::Record;

namespace {

// The output is written straight into one string: the layout of 10,000 records is a few megabytes, and
// building a document tree first would cost several times the generation itself.
class Out {
public:
    std::string s;
    void raw(std::string_view v) { s.append(v); }
    // Leaves first_ set, so the value that follows gets no comma, while writing that value clears
    // it again for the next key. Two calls of key("a"), integer(1), key("b"), integer(2) inside
    // braces give {"a":1,"b":2}. A key must therefore be followed by exactly one value.
    void key(std::string_view k) {
        comma();
        s.push_back('"');
        s.append(k);
        s.append("\":");
        first_ = true;
    }
    void open(char c) {
        comma();
        s.push_back(c);
        first_ = true;
    }
    // Clears first_ even after an empty array or object, because the closed container is itself a
    // value and its next sibling needs a comma.
    void close(char c) {
        s.push_back(c);
        first_ = false;
    }
    void integer(long long v) {
        comma();
        char buf[24];
        // The longest long long takes 20 characters with its sign, so the buffer always suffices
        // and the error code needs no check.
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        s.append(buf, r.ptr);
    }
    void boolean(bool v) {
        comma();
        s.append(v ? "true" : "false");
    }
    void null() {
        comma();
        s.append("null");
    }
    void text(std::string_view v) {
        comma();
        s.push_back('"');
        s.append(v);  // only enumeration names and fixed words: nothing to escape
        s.push_back('"');
    }
    // A single-precision value as the shortest decimal that reads back to the same double, and so to the
    // same float whether the reader parses doubles or floats.
    void number(double v) {
        comma();
        // JSON has no notation for infinity or NaN, so both become null.
        if (!std::isfinite(v)) {
            s.append("null");
            return;
        }
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        std::string_view t(buf, static_cast<std::size_t>(r.ptr - buf));
        s.append(t);
        // Keeps a whole value recognisable as a decimal: 3 becomes 3.0, while 0.5 and 1e+20
        // already carry a point or an exponent and stay as they are.
        if (t.find_first_of(".e") == std::string_view::npos) s.append(".0");
    }
    void vec(engine::Vec2 v) {
        open('[');
        number(v.x), number(v.y);
        close(']');
    }
    void vec(engine::Vec3 v) {
        open('[');
        number(v.x), number(v.y), number(v.z);
        close(']');
    }

private:
    // Called before each value or key: it separates siblings and marks the container as no longer
    // empty.
    void comma() {
        if (!first_) s.push_back(',');
        first_ = false;
    }
    bool first_ = true;
};

// The comma operator evaluates left to right, so each key is written before its value. Function
// arguments would not give that order.
void writeRecord(Out& o, const Record& r) {
    const SpawnParam& p = r.param;
    o.open('{');
    o.key("id"), o.integer(r.id);
    o.key("type"), o.text(toString(p.type));
    o.key("superBlack"), o.boolean(p.superBlack);
    o.key("allBlack"), o.boolean(p.allBlack);
    o.key("forceWorthExtra"), o.boolean(p.forceWorthExtra);
    o.key("distance"), o.number(p.distance);
    o.key("spawnAngle"), o.number(p.spawnAngle);
    o.key("scale"), o.vec(p.scale);
    o.key("angularVelocity"), o.vec(p.angularVelocity);
    o.key("velocity"), o.vec(p.velocity);
    o.key("movementLength"), o.vec(p.movementLength);
    o.key("movementSpeed"), o.vec(p.movementSpeed);
    o.key("obstacleAngle"), o.number(p.obstacleAngle);
    o.key("lineObject"), o.boolean(r.lineRequested);
    o.key("pos"), o.vec(p.pos);
    o.close('}');
}

void writeProbParams(Out& o, const DailyLevelGenerator::SpawnParamProb& p) {
    o.open('{');
    o.key("probVertMovement"), o.number(p.probVertMovement);
    o.key("probHorizMovement"), o.number(p.probHorizMovement);
    o.key("minScale"), o.number(p.minScale);
    o.key("maxScale"), o.number(p.maxScale);
    o.key("type"), o.text(toString(p.type));
    o.key("probAngularVel"), o.number(p.probAngularVel);
    o.key("probSuperBlack"), o.number(p.probSuperBlack);
    o.key("probAllBlack"), o.number(p.probAllBlack);
    o.key("spawnAngleDiff"), o.number(p.spawnAngleDiff);
    o.key("useDistance"), o.number(p.useDistance);
    o.close('}');
}

void writeState(Out& o, const DailyLevelGenerator& g) {
    o.open('{');
    o.key("currentSeed"), o.integer(g.currentSeed);
    o.key("idCounter"), o.integer(g.idCounter);
    o.key("nextSpawnAngle"), o.number(g.nextSpawnAngle);
    o.key("nextSpawnAngleAbsolute"), o.number(g.nextSpawnAngleAbsolute);
    o.key("nextSpawnAngleWhiteAbsolute"), o.number(g.nextSpawnAngleWhiteAbsolute);
    o.key("safteyOrbSpacing"), o.number(g.safteyOrbSpacing);
    o.key("chanceOfSuperBlack"), o.number(g.chanceOfSuperBlack);
    o.key("shouldBeSuperBlack"), o.boolean(g.shouldBeSuperBlack);
    o.key("lastSpawnParam");
    // A generator that has no last record still gets the key, with null, so the set of keys in the
    // state stays the same.
    if (g.lastSpawnParam) writeRecord(o, *g.lastSpawnParam);
    else o.null();
    o.key("lastWhiteDistance"), o.number(g.lastWhiteDistance);
    o.key("lastShooterID"), o.integer(g.lastShooterID);
    o.key("lastBlackRowID"), o.integer(g.lastBlackRowID);
    o.key("lastBlackGroupID"), o.integer(g.lastBlackGroupID);
    o.key("lastBlackLineID"), o.integer(g.lastBlackLineID);
    o.key("lastWorthExtraID"), o.integer(g.lastWorthExtraID);
    o.key("lastSwingSquareID"), o.integer(g.lastSwingSquareID);
    o.key("spawnsLeftInGroup"), o.integer(g.spawnsLeftInGroup);
    o.key("useProbParams"), o.boolean(g.useProbParams);
    o.key("noWhiteGroup"), o.boolean(g.noWhiteGroup);
    o.key("groupMovement"), o.text(toString(g.groupMovement));
    o.key("groupType"), o.text(toString(g.groupType));
    o.key("spawnBlackLine"), o.boolean(g.spawnBlackLine);
    o.key("blackWall"), o.boolean(g.blackWall);
    o.key("blackLineAngle"), o.number(g.blackLineAngle);
    o.key("blackLineStartingDistance"), o.number(g.blackLineStartingDistance);
    o.key("blackLineSeperation"), o.number(g.blackLineSeperation);
    o.key("blackLineScale"), o.number(g.blackLineScale);
    o.key("blackLineType"), o.text(toString(g.blackLineType));
    o.key("probParams"), writeProbParams(o, g.probParams);
    // The run start sets these; the layout is a started run whose pool was set up.
    o.key("startedPlaying"), o.boolean(true);
    o.key("_needsInitilization"), o.boolean(false);
    o.key("numEntries"), o.integer(0);
    o.close('}');
}

const char* kindName(DailyRandom::Draw::Kind k) {
    switch (k) {
    case DailyRandom::Draw::Kind::Int: return "int";
    case DailyRandom::Draw::Kind::IntExcl: return "intExcl";
    case DailyRandom::Draw::Kind::Float: return "float";
    }
    return "int";
}

// Answers as listed, counting the questions.
struct ScriptedField : DailyField {
    const DailyLayoutOptions& options;
    long long tests = 0, takes = 0;
    explicit ScriptedField(const DailyLayoutOptions& o) : options(o) {}
    // Counts from 1 because the counter is raised before the lookup: with occupied = {2}, the
    // first test answers true, the second false and the third true. The count runs on from the
    // opening steps into the later ones and does not restart per step.
    bool spawnedInEmptySpace(const SpawnParam&) override { return options.occupied.count(++tests) == 0; }
    // Has a counter of its own, so obstacle takes are numbered independently of the empty-space
    // tests.
    bool spawnObstacle(const SpawnParam&) override { return options.noObstacle.count(++takes) == 0; }
    LineObject* createLineObject(const SpawnParam&) override { return nullptr; }
    void createBlackTriangleShooter(float, float, float) override {}
};

}  // namespace

std::string dailyLayout(const DailyLayoutOptions& options) {
    long long seed = options.seed;
    if (seed < 0) seed = DailyChallengeLevel::todaySeed();
    // Tested before the narrowing cast: 2147483647 passes, while 2147483648 would no longer fit an
    // int. A negative option never gets here as such, since it has been replaced by today's seed.
    if (seed > 2147483647LL) throw std::invalid_argument("a daily seed is a 32-bit signed integer");
    const int seed32 = static_cast<int>(seed);

    ScriptedField field(options);
    DailyLevelGenerator gen(field);
    std::vector<Record> records;
    // Whole steps can overshoot the requested count, and the spare 64 places make a reallocation
    // at the end unlikely. The vector may still grow, as the generator holds a pointer to the
    // vector and not to its elements.
    records.reserve(static_cast<std::size_t>(options.count) + 64);
    gen.handedOut = &records;
    std::vector<DailyRandom::Draw> draws;
    // Has to be set before begin(), or the draws of the run start would be absent from the trace.
    if (options.trace) gen.trace = &draws;

    // The run start as the scene makes it (generator, colour draw, type table, the 16 opening steps), then
    // whole steps until enough records were handed out. A step that hands nothing out needs a listed answer
    // (a refusal or an empty pool); far more of them in a row than answers listed is a fault.
    std::optional<int> color = gen.begin(seed32, options.colors);
    long long idleSteps = 0;
    const long long listed = static_cast<long long>(options.occupied.size() + options.noObstacle.size());
    while (static_cast<long long>(records.size()) < options.count) {
        const std::size_t before = records.size();
        gen.spawnStep();
        // Counts only consecutive idle steps, as one that hands out a record sets it back to 0.
        idleSteps = records.size() == before ? idleSteps + 1 : 0;
        // With 3 listed answers, the 1004th idle step in a row throws, which keeps the loop from
        // running forever.
        if (idleSteps > listed + 1000) throw std::runtime_error("the level stopped handing out records");
    }

    Out o;
    // Only an estimate to avoid repeated growth: 10,000 records reserve about 4.2 million bytes,
    // and a trace adds 40 for each draw. A longer text still fits, because the string grows.
    o.s.reserve(static_cast<std::size_t>(options.count) * 420 + (options.trace ? draws.size() * 40 : 0) + 4096);
    o.open('{');
    o.key("seed"), o.integer(seed32);
    o.key("firstOutputs"), o.open('[');
    // A second generator on the same seed, since gen has already advanced through the whole run
    // and drawing from it would also disturb the state written below.
    DailyRandom fresh(static_cast<std::uint32_t>(seed32));
    for (int i = 0; i < 10; ++i) o.integer(fresh.next());
    o.close(']');
    o.key("colorIndex");
    // An empty optional means that the start chose no colour; it is written as null to keep it
    // apart from index 0.
    if (color) o.integer(*color);
    else o.null();
    o.key("probs"), o.open('[');
    for (const auto& row : gen.probs) {
        o.open('{');
        o.key("p"), o.integer(row.p);
        o.key("type"), o.text(toString(row.type));
        o.close('}');
    }
    o.close(']');
    o.key("records"), o.open('[');
    // Stops at the requested count, so records that the last step handed out beyond it are left
    // out.
    for (long long i = 0; i < options.count; ++i) writeRecord(o, records[static_cast<std::size_t>(i)]);
    o.close(']');
    // Describes the generator after its last whole step, so it can already reflect records that
    // the list above leaves out.
    o.key("state"), writeState(o, gen);
    if (options.trace) {
        o.key("draws"), o.open('[');
        for (const DailyRandom::Draw& d : draws) {
            o.open('[');
            o.text(kindName(d.kind));
            // The kind decides the notation: an integer draw reads like ["int",0,100,42], a float
            // draw like ["float",0.0,1.0,0.25].
            if (d.kind == DailyRandom::Draw::Kind::Float) {
                o.number(d.min), o.number(d.max), o.number(d.result);
            } else {
                o.integer(static_cast<long long>(d.min)), o.integer(static_cast<long long>(d.max)),
                    o.integer(static_cast<long long>(d.result));
            }
            o.close(']');
        }
        o.close(']');
    }
    o.close('}');
    // A member of a local object is not moved implicitly, so without std::move the whole text
    // would be copied.
    return std::move(o.s);
}
