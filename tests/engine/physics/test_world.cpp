/*
 * Drives the 2D physics world through its public calls: bodies and colliders are created from
 * definitions, the world is stepped, and positions, velocities and the begin, stay and end contact
 * lists are read back. The small cases use inputs whose results can be worked out by hand. Two
 * fixtures share a prepared world, so what their tests expect depends on the steps already taken
 * in it. A seeded random scene feeds both a brute-force pair comparison and a bit-exact replay.
 * The contact lists describe the latest step or contact update, so they have to be read before the
 * next one.
 */
#include "engine/physics/World.h"

#include <algorithm>
#include <bit>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace engine::physics {
namespace {

// Everything but type and position keeps the BodyDef default, and the expected numbers rest on
// those defaults: mass 1, no drag and a gravity scale of 0.
BodyDef bodyAt(Vec2 p, BodyType type = BodyType::Dynamic) {
    BodyDef def;
    def.type = type;
    def.position = p;
    return def;
}

// Takes the definition by value, so a temporary from a shape factory can be given its user data
// inside the call that creates the collider.
ColliderDef withUserData(ColliderDef def, uint64_t userData) {
    def.userData = userData;
    return def;
}

// --- Integration

TEST(PhysicsIntegration, ForcesAccumulateApplyOnceAndClear) {
    World world;
    BodyDef def = bodyAt({0, 0});
    def.mass = 2.0f;
    BodyId b = world.createBody(def);
    world.addForce(b, {2, 0});
    world.addForce(b, {2, 0});
    world.step(0.5f);
    // Semi-implicit: the new velocity (4/2 * 0.5 = 1) moves the body in the same step.
    EXPECT_EQ(world.velocity(b), Vec2(1, 0));
    EXPECT_EQ(world.position(b), Vec2(0.5f, 0));
    // No force is added before this step, so velocity stays at 1 and the body covers another 1 *
    // 0.5. A force left over from the first step would raise the velocity to 2.
    world.step(0.5f);
    EXPECT_EQ(world.velocity(b), Vec2(1, 0));
    EXPECT_EQ(world.position(b), Vec2(1, 0));
}

TEST(PhysicsIntegration, ImpulseDragGravityAndSpin) {
    World world;
    world.setGravity({0, -10});
    BodyDef def = bodyAt({0, 0});
    def.mass = 4.0f;
    def.linearDrag = 1.0f;
    def.angularVelocity = 90.0f;
    def.angularDrag = 1.0f;
    BodyId b = world.createBody(def);
    world.addImpulse(b, {8, 0});
    EXPECT_EQ(world.velocity(b), Vec2(2, 0)) << "an impulse changes velocity at once";
    // The expected values fit dividing by 1 + drag * dt: 2 / 2 = 1 for the velocity and 90 / 2 =
    // 45 for the spin. Multiplying by 1 - drag * dt would stop the body dead instead. The angle of
    // 45 shows that the already damped spin is what turns the body.
    world.step(1.0f);
    EXPECT_EQ(world.velocity(b), Vec2(1, 0)) << "gravity is off by default; drag halves at drag*dt = 1";
    EXPECT_EQ(world.angularVelocity(b), 45.0f);
    EXPECT_EQ(world.angle(b), 45.0f);

    BodyDef falling = bodyAt({0, 0});
    falling.gravityScale = 2.0f;
    BodyId f = world.createBody(falling);
    // Gravity of -10 at scale 2 accelerates by -20, which over 0.5 gives a velocity of -10. The
    // new velocity then moves the body by -10 * 0.5 = -5.
    world.step(0.5f);
    EXPECT_EQ(world.velocity(f), Vec2(0, -10));
    EXPECT_EQ(world.position(f), Vec2(0, -5));
}

TEST(PhysicsIntegration, KinematicIgnoresForcesStaticNeverMoves) {
    World world;
    world.setGravity({0, -10});
    BodyDef k = bodyAt({0, 0}, BodyType::Kinematic);
    k.linearVelocity = {1, 0};
    // Set on purpose against a world with gravity: the body must still end at exactly (1, 0), so
    // its own velocity moves it and gravity does not.
    k.gravityScale = 1.0f;
    BodyId kinematic = world.createBody(k);
    BodyDef s = bodyAt({5, 5}, BodyType::Static);
    // A static body may be defined with a velocity, but stepping must not apply it; the body is
    // expected to stay at (5, 5).
    s.linearVelocity = {1, 1};
    BodyId fixed = world.createBody(s);

    EXPECT_FALSE(world.addForce(kinematic, {100, 0}));
    EXPECT_FALSE(world.addImpulse(kinematic, {100, 0}));
    EXPECT_FALSE(world.setVelocity(fixed, {3, 3}));
    world.step(1.0f);
    EXPECT_EQ(world.position(kinematic), Vec2(1, 0));
    EXPECT_EQ(world.position(fixed), Vec2(5, 5));

    EXPECT_TRUE(world.setTransform(fixed, {7, 0}, 30.0f)) << "game code teleports any body";
    EXPECT_EQ(world.position(fixed), Vec2(7, 0));
    EXPECT_EQ(world.angle(fixed), 30.0f);
}

// Walks two bodies through rest, waking and being switched off. The order matters, since each part
// starts from the positions and velocities the part before it left behind.
TEST(PhysicsIntegration, RestingBodiesWakeWhenActedOnAndUnsimulatedOnesHoldStill) {
    World world;
    BodyDef def = bodyAt({0, 0});
    def.userData = 7;
    BodyId b = world.createBody(def);
    world.step(1.0f);
    EXPECT_TRUE(world.movedBodies().empty()) << "a body at rest reports no move";
    world.addImpulse(b, {1, 0});
    world.step(1.0f);
    EXPECT_EQ(world.position(b), Vec2(1, 0));
    ASSERT_EQ(world.movedBodies().size(), 1u);
    EXPECT_EQ(world.movedBodies()[0].userData, 7u);
    EXPECT_EQ(world.movedBodies()[0].body, b);
    EXPECT_EQ(world.movedBodies()[0].position, Vec2(1, 0));
    // Stops the body by hand, since without drag it would keep its velocity of 1. The two steps
    // after this must leave it where it is.
    world.setVelocity(b, {0, 0});
    world.step(1.0f);
    world.step(1.0f);
    EXPECT_EQ(world.position(b), Vec2(1, 0));

    BodyDef heavy = bodyAt({0, 0});
    heavy.gravityScale = 1.0f;
    BodyId f = world.createBody(heavy);
    world.step(1.0f);  // no gravity yet: both rest
    world.setGravity({0, -2});
    // One second at -2 gives a velocity of -2 and, with the new velocity applied in the same step,
    // a position of -2.
    world.step(1.0f);
    EXPECT_EQ(world.position(f), Vec2(0, -2)) << "setting gravity wakes bodies that rested";
    EXPECT_EQ(world.position(b), Vec2(1, 0)) << "gravity scale 0 keeps the other at rest";

    // Off: neither gravity nor velocity moves it, and it goes on with its velocity when back on.
    world.addForce(f, {0, 50});
    EXPECT_TRUE(world.setSimulated(f, false));
    EXPECT_FALSE(world.addForce(f, {0, 100})) << "no force acts on a body that is off";
    world.step(1.0f);
    EXPECT_EQ(world.position(f), Vec2(0, -2));
    EXPECT_EQ(world.velocity(f), Vec2(0, -2));
    EXPECT_TRUE(world.setSimulated(f, true));
    // One second of gravity takes the velocity from -2 to -4. Had the pending force of 50 outlived
    // the switch, the result would be 46 at mass 1.
    world.step(1.0f);
    EXPECT_EQ(world.velocity(f), Vec2(0, -4)) << "forces from before it went off are gone; gravity goes on";
    EXPECT_FALSE(world.setSimulated(BodyId{}, false));
}

// Creation reports bad input with a null id and setters report it with false. After each group of
// refusals the old state is read back to show that nothing was half applied.
TEST(PhysicsIntegration, BadInputIsRejectedWithoutChangingState) {
    World world;
    BodyDef noMass = bodyAt({0, 0});
    noMass.mass = 0.0f;
    EXPECT_TRUE(world.createBody(noMass).isNull());
    BodyDef negativeDrag = bodyAt({0, 0});
    negativeDrag.linearDrag = -1.0f;
    EXPECT_TRUE(world.createBody(negativeDrag).isNull());
    EXPECT_TRUE(world.createBody(bodyAt({NAN, 0})).isNull());

    BodyId b = world.createBody(bodyAt({1, 1}));
    EXPECT_FALSE(world.setTransform(b, {INFINITY, 0}, 0));
    EXPECT_FALSE(world.addForce(b, {NAN, 0}));
    // Zero velocity times NaN is NaN, so a time step let through unchecked could spoil the
    // position of a body that is not even moving.
    world.step(NAN);
    world.step(-1.0f);
    EXPECT_EQ(world.position(b), Vec2(1, 1));

    EXPECT_TRUE(world.createCollider(b, ColliderDef::circle(-1)).isNull());
    EXPECT_TRUE(world.createCollider(b, ColliderDef::box({1, -1})).isNull());
    // Two points enclose no area, so they cannot form a polygon.
    EXPECT_TRUE(world.createCollider(b, ColliderDef::polygon({{0, 0}, {1, 1}})).isNull());
    ColliderId c = world.createCollider(b, ColliderDef::circle(1));
    EXPECT_FALSE(world.setRadius(c, NAN));
    EXPECT_FALSE(world.setHalfExtents(c, {1, 1})) << "wrong shape type";
    EXPECT_EQ(world.radius(c), 1.0f);
}

// --- Scenario: a fast body crossing a trigger wall

class PhysicsTriggerWall : public ::testing::Test {
  protected:
    static constexpr float kDt = 0.02f;

    // The wall's collider is created before the ball's. Events put the lower id in a, so record()
    // can expect the wall in a and the ball in b. The wall covers x from 4.5 to 5.5, and both
    // bodies sit at y = 0, so the ball meets it head on.
    void SetUp() override {
        BodyId wallBody = world.createBody(bodyAt({5, 0}, BodyType::Static));
        wall = world.createCollider(wallBody, withUserData(ColliderDef::box({0.5f, 5}), 100));
        BodyDef def = bodyAt({0, 0});
        def.linearVelocity = {20, 0}; // 0.4 per step against a 1.0 wall
        ball = world.createBody(def);
        ballCollider = world.createCollider(ball, withUserData(ColliderDef::circle(0.25f), 200));
    }

    // Steps the world and files the events of each step before the next one replaces them. The
    // index i starts at 0 in every call, so recorded steps count from the start of the latest run,
    // while the counters add up over all runs of a test.
    void run(int steps) {
        for (int i = 0; i < steps; ++i) {
            world.step(kDt);
            for (const ContactEvent& e : world.beginEvents())
                record(e, enters, enterStep, i);
            for (const ContactEvent& e : world.stayEvents())
                record(e, stays, stayStep, i);
            for (const ContactEvent& e : world.endEvents())
                record(e, exits, exitStep, i);
        }
    }

    // Checks the identity of both sides on every event, then overwrites step, so that after
    // several events of one kind the last one is kept. The index is zero-based: a stored 10 means
    // the eleventh step of that run.
    void record(const ContactEvent& e, int& count, int& step, int i) {
        EXPECT_EQ(e.a, wall);
        EXPECT_EQ(e.b, ballCollider);
        EXPECT_EQ(e.userDataA, 100u);
        EXPECT_EQ(e.userDataB, 200u);
        ++count;
        step = i;
    }

    World world;
    ColliderId wall;
    BodyId ball;
    ColliderId ballCollider;
    int enters = 0, stays = 0, exits = 0;
    int enterStep = -1, stayStep = -1, exitStep = -1;
};

TEST_F(PhysicsTriggerWall, CrossingEntersOnceStaysThenExitsOnce) {
    run(50);
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(exits, 1);
    // Overlap while the ball's x is within [4.25, 5.75]: after steps 11..14 (x = 4.4 .. 5.6).
    EXPECT_EQ(enterStep, 10);
    // The first overlapping step reports a begin and not a stay, so steps 12, 13 and 14 are the
    // three stays. Step 15 puts the ball at x = 6.0, past 5.75, and is stored as index 14.
    EXPECT_EQ(stays, 3);
    EXPECT_EQ(exitStep, 14);
}

TEST_F(PhysicsTriggerWall, TurningBackInsideExitsOnTheNearSideAndReentersOnReturn) {
    run(12); // inside after step 11
    // The ball is at 12 * 0.4 = 4.8 here. Going back it still overlaps at 4.4 and is clear at 4.0,
    // so the exit comes on the side it entered from, and ten steps leave it at 0.8.
    world.setVelocity(ball, {-20, 0});
    run(10);
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(exits, 1);
    // Ten steps take it from 0.8 back to 4.8, and it enters again on reaching 4.4.
    world.setVelocity(ball, {20, 0});
    run(10);
    EXPECT_EQ(enters, 2);
}

// --- Events on disable and destroy

class PhysicsTwoOverlapping : public ::testing::Test {
  protected:
    // Leaves each test with a contact that has already begun: a circle of radius 1 at x = 0 and a
    // box reaching from -0.5 to 1.5. The first step reports the begin, so whatever a test does
    // next shows up as a change to a live pair. A failed ASSERT here keeps the test body from
    // running.
    void SetUp() override {
        bodyA = world.createBody(bodyAt({0, 0}));
        bodyB = world.createBody(bodyAt({0.5f, 0}));
        a = world.createCollider(bodyA, withUserData(ColliderDef::circle(1), 1));
        b = world.createCollider(bodyB, withUserData(ColliderDef::box({1, 1}), 2));
        world.step(0.02f);
        ASSERT_EQ(world.beginEvents().size(), 1u);
    }

    World world;
    BodyId bodyA, bodyB;
    ColliderId a, b;
};

TEST_F(PhysicsTwoOverlapping, DisablingEndsAtNextStepAndReenablingBeginsAgain) {
    world.setEnabled(b, false);
    world.step(0.02f);
    ASSERT_EQ(world.endEvents().size(), 1u);
    const ContactEvent& end = world.endEvents()[0];
    // Both colliders still exist, so the flags stay false. This is how a receiver tells a disabled
    // collider from a destroyed one.
    EXPECT_FALSE(end.destroyedA || end.destroyedB);
    EXPECT_TRUE(world.stayEvents().empty());
    world.step(0.02f);
    EXPECT_TRUE(world.endEvents().empty()) << "an end is reported once";
    world.setEnabled(b, true);
    world.step(0.02f);
    EXPECT_EQ(world.beginEvents().size(), 1u);
}

// The id goes stale at once, but the end event waits for the next step. By then the collider can
// no longer be looked up, so the event itself has to carry the old id and the user data.
TEST_F(PhysicsTwoOverlapping, DestroyingEndsWithFlagAndCopiedUserData) {
    world.destroyCollider(b);
    EXPECT_FALSE(world.isValid(b));
    world.step(0.02f);
    ASSERT_EQ(world.endEvents().size(), 1u);
    const ContactEvent& end = world.endEvents()[0];
    EXPECT_EQ(end.b, b);
    EXPECT_FALSE(end.destroyedA);
    EXPECT_TRUE(end.destroyedB);
    EXPECT_EQ(end.userDataB, 2u);
}

// Destroying a body takes its colliders with it. Their contacts end like those of a collider
// destroyed directly, with the flag set on the side that went away.
TEST_F(PhysicsTwoOverlapping, DestroyingBodyEndsItsColliders) {
    world.destroyBody(bodyA);
    EXPECT_FALSE(world.isValid(a));
    world.step(0.02f);
    ASSERT_EQ(world.endEvents().size(), 1u);
    EXPECT_TRUE(world.endEvents()[0].destroyedA);
    EXPECT_EQ(world.endEvents()[0].userDataA, 1u);
}

// Old and new collider share a slot index and differ in generation. Matching pairs by index alone
// would take the new overlap for the old one and report a stay, where an end for the old id and a
// begin for the new one are due.
TEST_F(PhysicsTwoOverlapping, SlotReusedBeforeTheStepEndsOldPairAndBeginsNewOne) {
    world.destroyCollider(b);
    ColliderId reused = world.createCollider(bodyB, withUserData(ColliderDef::circle(1), 3));
    // Without reuse of the slot the rest of the test would prove nothing, hence the ASSERT.
    ASSERT_EQ(reused.index, b.index);
    ASSERT_NE(reused.generation, b.generation);
    world.step(0.02f);
    ASSERT_EQ(world.endEvents().size(), 1u);
    EXPECT_EQ(world.endEvents()[0].b, b);
    EXPECT_TRUE(world.endEvents()[0].destroyedB);
    ASSERT_EQ(world.beginEvents().size(), 1u);
    EXPECT_EQ(world.beginEvents()[0].b, reused);
    EXPECT_EQ(world.beginEvents()[0].userDataB, 3u);
    EXPECT_TRUE(world.stayEvents().empty());
}

TEST_F(PhysicsTwoOverlapping, TeleportAndResizeShowInUpdateContactsWithoutIntegrating) {
    // A speed this high makes accidental integration visible: if updateContacts() moved bodies,
    // the position would not read exactly (3, 0).
    world.setVelocity(bodyB, {100, 0});
    // The box now spans x from 2 to 4, out of reach of the circle of radius 1 at the origin.
    // Growing the circle to 2.5 below brings it past the box's near edge again.
    world.setTransform(bodyB, {3, 0}, 0);
    world.updateContacts();
    EXPECT_EQ(world.position(bodyB), Vec2(3, 0));
    EXPECT_EQ(world.endEvents().size(), 1u);
    world.setRadius(a, 2.5f); // the power-up: a circle growing
    world.updateContacts();
    EXPECT_EQ(world.beginEvents().size(), 1u);
}

TEST(PhysicsContacts, SameBodyNeverPairsAndEventsAreSorted) {
    World world;
    BodyId hub = world.createBody(bodyAt({0, 0}));
    ColliderId first = world.createCollider(hub, ColliderDef::circle(1));
    ColliderId second = world.createCollider(hub, ColliderDef::box({1, 1}));
    std::vector<ColliderId> others;
    for (int i = 0; i < 4; ++i) {
        // The x positions fall from 0.3 to 0 while the ids rise, so events left in order along the
        // x axis would fail the ordering check. All four circles overlap each other and both hub
        // colliders.
        BodyId b = world.createBody(bodyAt({0.1f * static_cast<float>(3 - i), 0}));
        others.push_back(world.createCollider(b, ColliderDef::circle(0.5f)));
    }
    world.step(0.02f);
    // A span does not own its elements, so it is read here before the world is stepped again.
    std::span<const ContactEvent> begins = world.beginEvents();
    // 2 hub colliders x 4 others + 6 pairs among the others; never first-second.
    ASSERT_EQ(begins.size(), 14u);
    for (size_t i = 0; i < begins.size(); ++i) {
        EXPECT_LT(begins[i].a, begins[i].b);
        EXPECT_FALSE(begins[i].a == first && begins[i].b == second);
        if (i > 0) {
            // Strictly less, so a pair reported twice would fail as well as one out of order.
            EXPECT_TRUE(std::pair(begins[i - 1].a, begins[i - 1].b) < std::pair(begins[i].a, begins[i].b));
        }
    }
}

// --- Stale handles

TEST(PhysicsHandles, StaleAndNullIdsAreDetected) {
    World world;
    EXPECT_FALSE(world.isValid(BodyId{}));
    EXPECT_FALSE(world.isValid(ColliderId{}));
    BodyId old = world.createBody(bodyAt({1, 2}));
    ColliderId oldCollider = world.createCollider(old, ColliderDef::circle(1));
    world.destroyBody(old);
    BodyId fresh = world.createBody(bodyAt({3, 4}));
    ColliderId freshCollider = world.createCollider(fresh, ColliderDef::circle(1));
    // The new body and collider must sit in the old slots, or the stale ids below would point at
    // nothing and the checks would pass too easily.
    ASSERT_EQ(fresh.index, old.index);
    ASSERT_EQ(freshCollider.index, oldCollider.index);

    EXPECT_FALSE(world.isValid(old));
    EXPECT_FALSE(world.isValid(oldCollider));
    EXPECT_FALSE(world.setTransform(old, {9, 9}, 0));
    EXPECT_FALSE(world.setRadius(oldCollider, 5));
    EXPECT_TRUE(world.createCollider(old, ColliderDef::circle(1)).isNull());
    // Destroying through stale ids must do nothing. If the generation were ignored, these two
    // calls would remove the fresh body and collider in the same slots.
    world.destroyBody(old);
    world.destroyCollider(oldCollider);
    EXPECT_TRUE(world.isValid(fresh));
    EXPECT_TRUE(world.isValid(freshCollider));
    EXPECT_EQ(world.position(fresh), Vec2(3, 4));
    EXPECT_EQ(world.radius(freshCollider), 1.0f);
    EXPECT_EQ(world.bodyOf(freshCollider), fresh);
    EXPECT_EQ(world.bodyCount(), 1u);
    EXPECT_EQ(world.colliderCount(), 1u);
}

// --- Many moving shapes: broad phase against brute force, and replays

struct Scene {
    World world;
    std::vector<BodyId> bodies;
    // Not parallel to bodies: some bodies own two colliders, so colliders[i] need not belong to
    // bodies[i].
    std::vector<ColliderId> colliders;
};

// Fills the scene from one random sequence, so adding or removing a draw shifts all later values.
// The standard leaves open how the distribution computes its values and in which order function
// arguments are evaluated, so a seed can be counted on to repeat a scene within one program, not
// across toolchains.
void buildRandomScene(Scene& s, uint32_t seed, int count) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(-10.0f, 10.0f), vel(-4.0f, 4.0f), size(0.1f, 1.2f);
    for (int i = 0; i < count; ++i) {
        BodyDef def = bodyAt({pos(rng), pos(rng)}, i % 5 == 0 ? BodyType::Kinematic : BodyType::Dynamic);
        def.linearVelocity = {vel(rng), vel(rng)};
        def.angularVelocity = vel(rng) * 30.0f;
        def.linearDrag = 0.1f;
        // Each axis is scaled separately, between 0.6 and 1.7, so the shapes are tested under
        // uneven scale as well as rotation.
        def.scale = {size(rng) + 0.5f, size(rng) + 0.5f};
        BodyId b = s.world.createBody(def);
        s.bodies.push_back(b);
        ColliderDef shape;
        switch (i % 3) {
        case 0:
            shape = ColliderDef::circle(size(rng), {size(rng), 0});
            break;
        case 1:
            shape = ColliderDef::box({size(rng), size(rng)}, {}, vel(rng) * 10.0f);
            break;
        default:
            shape = ColliderDef::polygon({{0, 0}, {size(rng), -0.5f}, {1.5f, 0.2f}, {0.3f, size(rng)}},
                                         {0, 0.2f});
        }
        shape.userData = static_cast<uint64_t>(i);
        s.colliders.push_back(s.world.createCollider(b, shape));
        // A second collider on the same body gives the world same-body overlaps to leave out. It
        // also shifts the indices: body 0 owns colliders 0 and 1, body 1 owns collider 2, and so
        // on.
        if (i % 7 == 0)
            s.colliders.push_back(s.world.createCollider(b, ColliderDef::circle(0.3f, {-0.5f, 0})));
    }
}

// Changes the scene the same way for a given step index, using no random numbers. The replay keeps
// calling it after destroying a body, so the world calls in here have to cope with a stale id.
void pushAround(Scene& s, int stepIndex) {
    for (size_t i = 0; i < s.bodies.size(); ++i) {
        // Pulls each body back towards the origin in proportion to its distance, which keeps the
        // scene crowded. Kinematic bodies, every fifth one, refuse the force and drift on.
        Vec2 toCentre = s.world.position(s.bodies[i]) * -0.5f;
        s.world.addForce(s.bodies[i], toCentre);
        // Each index comes up once in 37 steps. The radius grows with the step, from 0.2 to 0.59
        // over 40 steps and to 2.19 over 200, so sizes change while contacts are live.
        if ((stepIndex + static_cast<int>(i)) % 37 == 0)
            s.world.setRadius(s.colliders[i], 0.2f + 0.01f * stepIndex);
    }
}

// Compares the world's contacts with a test of every pair of colliders, using the same world
// shapes. The 150 bodies own 172 colliders, which makes 14706 pairs to check in each step.
TEST(PhysicsBroadPhase, FindsExactlyTheBruteForcePairs) {
    Scene s;
    buildRandomScene(s, 7, 150);
    s.world.setEnabled(s.colliders[3], false);
    for (int step = 0; step < 40; ++step) {
        pushAround(s, step);
        // The shapes read back below are those after the move, so the sets agree if contacts are
        // found from the new positions and not from those before the step.
        s.world.step(0.05f);
        std::set<std::pair<uint32_t, uint32_t>> expected, found;
        for (size_t i = 0; i < s.colliders.size(); ++i) {
            for (size_t j = i + 1; j < s.colliders.size(); ++j) {
                ColliderId a = s.colliders[i], b = s.colliders[j];
                if (!s.world.isEnabled(a) || !s.world.isEnabled(b)) continue;
                if (s.world.bodyOf(a) == s.world.bodyOf(b)) continue;
                if (overlaps(s.world.worldShape(a), s.world.worldShape(b)))
                    expected.insert({std::min(a.index, b.index), std::max(a.index, b.index)});
            }
        }
        // Begins and stays together are the pairs touching now; ends are left out. Events hold the
        // lower id in a, which matches the min and max order of the expected pairs. Nothing is
        // destroyed here, so the index alone identifies a collider.
        for (const ContactEvent& e : s.world.beginEvents())
            found.insert({e.a.index, e.b.index});
        for (const ContactEvent& e : s.world.stayEvents())
            found.insert({e.a.index, e.b.index});
        ASSERT_EQ(found, expected) << "step " << step;
        // Two empty sets would be equal too, so a scene without any contact must not count as a
        // pass.
        ASSERT_FALSE(expected.empty());
    }
}

// Runs a scene for 200 steps and writes down body states and events as plain integers. One body is
// destroyed and one collider disabled on the way, so those paths are covered by the comparison
// too.
std::vector<uint32_t> replay(uint32_t seed) {
    Scene s;
    buildRandomScene(s, seed, 120);
    std::vector<uint32_t> trace;
    for (int step = 0; step < 200; ++step) {
        pushAround(s, step);
        if (step == 50) s.world.destroyBody(s.bodies[10]);
        if (step == 60) s.world.setEnabled(s.colliders[20], false);
        s.world.step(0.02f);
        for (BodyId b : s.bodies) {
            if (!s.world.isValid(b)) continue;
            // Stores the bits, not the float: comparing floats would take 0.0 and -0.0 for equal
            // and NaN for different from itself.
            trace.push_back(std::bit_cast<uint32_t>(s.world.position(b).x));
            trace.push_back(std::bit_cast<uint32_t>(s.world.position(b).y));
            trace.push_back(std::bit_cast<uint32_t>(s.world.angle(b)));
        }
        for (auto events : {s.world.beginEvents(), s.world.stayEvents(), s.world.endEvents()}) {
            // The count comes before the events, so an event that moves from one list to another
            // changes the trace.
            trace.push_back(static_cast<uint32_t>(events.size()));
            for (const ContactEvent& e : events) {
                trace.push_back(e.a.index);
                trace.push_back(e.b.index);
                trace.push_back(static_cast<uint32_t>(e.userDataA));
            }
        }
    }
    return trace;
}

TEST(PhysicsDeterminism, SameInputsReplayBitForBit) {
    std::vector<uint32_t> first = replay(42);
    std::vector<uint32_t> second = replay(42);
    ASSERT_EQ(first.size(), second.size());
    EXPECT_TRUE(first == second);
    EXPECT_FALSE(first == replay(43)) << "the trace must depend on the scene";
}

// --- Queries and scale

TEST(PhysicsQueries, FilterSortAndSkipDisabled) {
    World world;
    std::vector<ColliderId> ids;
    // Puts five shapes at x = 0 to 4, each reaching 0.4 to either side. Even ones are circles with
    // the first tag bit, odd ones are boxes with the second.
    for (int i = 0; i < 5; ++i) {
        BodyId b = world.createBody(bodyAt({static_cast<float>(i), 0}, BodyType::Static));
        ColliderDef def = i % 2 == 0 ? ColliderDef::circle(0.4f) : ColliderDef::box({0.4f, 0.4f});
        def.tag = i % 2 == 0 ? 0b01u : 0b10u;
        ids.push_back(world.createCollider(b, def));
    }
    world.setEnabled(ids[2], false);
    // The query covers x from 0.5 to 3.5. The circles at 0 and 4 end at 0.4 and start at 3.6, just
    // out of reach, and the one at 2 is disabled.
    EXPECT_EQ(world.overlapCircle({2, 0}, 1.5f), (std::vector<ColliderId>{ids[1], ids[3]}));
    EXPECT_EQ(world.overlapCircle({2, 0}, 10.0f, {0b10u}), (std::vector<ColliderId>{ids[1], ids[3]}));
    EXPECT_EQ(world.overlapBox({0, 0}, {5, 0.1f}, 0.0f, {0b01u}), (std::vector<ColliderId>{ids[0], ids[4]}));
    // Turned by 90 degrees the box covers x from 0.45 to 0.55, inside the gap between 0.4 and 0.6.
    // Unturned it would reach from -1.5 to 2.5 and hit the first two shapes.
    EXPECT_EQ(world.overlapBox({0.5f, 0}, {2, 0.05f}, 90.0f), (std::vector<ColliderId>{})) << "upright strip";
    // The point lies 0.35 off centre on both axes, about 0.49 away. That is inside a box of half
    // extent 0.4 but outside a circle of radius 0.4, which the next check shows.
    EXPECT_EQ(world.overlapPoint({3.35f, 0.35f}), (std::vector<ColliderId>{ids[3]}));
    EXPECT_EQ(world.overlapPoint({4.35f, 0.35f}), (std::vector<ColliderId>{})) << "outside the circle";
    EXPECT_TRUE(world.overlapCircle({0, 0}, -1.0f).empty());
}

// No step or contact update runs between the changes and the queries, so queries have to see a new
// scale or transform at once.
TEST(PhysicsQueries, BodyScaleAppliesToGeometryAndOffsetAndSeesTeleports) {
    World world;
    BodyId b = world.createBody(bodyAt({0, 0}, BodyType::Static));
    ColliderId box = world.createCollider(b, ColliderDef::box({1, 1}, {2, 0}));
    ColliderId ring = world.createCollider(b, ColliderDef::circle(1, {-2, 0}));
    world.setBodyScale(b, {2, 0.5f});
    // Box: centre (4, 0), x in [2, 6], y in [-0.5, 0.5]. Circle: centre (-4, 0), radius 2 (larger axis).
    EXPECT_EQ(world.overlapPoint({5.9f, 0.4f}), (std::vector<ColliderId>{box}));
    EXPECT_TRUE(world.overlapPoint({4, 0.6f}).empty());
    EXPECT_EQ(world.overlapPoint({-4, 1.9f}), (std::vector<ColliderId>{ring}));

    world.setTransform(b, {0, 0}, 90.0f); // now the box spans y in [2, 6], x in [-0.5, 0.5]
    EXPECT_EQ(world.overlapPoint({0.4f, 5.9f}), (std::vector<ColliderId>{box}));
    // Scale comes before rotation: the offset (2, 0) becomes (-2, 0), and 90 degrees turn that
    // into (0, -2). The circle goes to (0, 2) by the same path and stays clear of the queried
    // point.
    world.setBodyScale(b, {-1, 1}); // mirrored: the box's offset now points down
    EXPECT_EQ(world.overlapPoint({0, -2}), (std::vector<ColliderId>{box}));
}

TEST(PhysicsQueries, RepairedPolygonIsStoredCounterClockwise) {
    World world;
    BodyId b = world.createBody(bodyAt({0, 0}, BodyType::Static));
    // The first two edges are (0, 1) and (1, 0), whose cross product is -1, so the input runs
    // clockwise. It is accepted and turned round, not refused.
    ColliderId clockwise = world.createCollider(b, ColliderDef::polygon({{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
    ASSERT_FALSE(clockwise.isNull());
    std::span<const Vec2> p = world.polygonPoints(clockwise);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_GT(cross(p[1] - p[0], p[2] - p[1]), 0.0f);
    EXPECT_EQ(world.overlapPoint({0.5f, 0.5f}), (std::vector<ColliderId>{clockwise}));
    // The three points lie on one line and enclose no area.
    EXPECT_FALSE(world.setPolygon(clockwise, std::vector<Vec2>{{0, 0}, {1, 1}, {2, 2}}));
    EXPECT_EQ(world.polygonPoints(clockwise).size(), 4u) << "a rejected update keeps the old points";
}

} // namespace
} // namespace engine::physics
