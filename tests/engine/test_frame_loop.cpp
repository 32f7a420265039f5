/*
 * Drives an engine tick by tick and checks what game code may rely on: the order of hooks, when
 * destroyed objects go, what scene loads keep, and how activity, time and contacts reach
 * components. Recorder components append their hook calls to one shared list; a test clears it
 * just before the action it is about and often compares it whole, so a call too many fails as
 * surely as a missing one. Other tests use small local components that count calls. Each test
 * builds its own engine, but the list and OnlyOne's survivor are process-wide and must be reset by
 * the tests that use them.
 */
#include "engine/core/Engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/components/Physics2D.h"

namespace {

// Outlives each test's engine, so entries of an earlier test are still here until the next user
// clears them.
std::vector<std::string> g_calls;

// Writes each hook as "name.hook", such as "a.start", so that several recorders can share the list
// and their interleaving shows.
struct Recorder : engine::Component {
    std::string name;
    explicit Recorder(std::string n) : name(std::move(n)) {}
    void awake() override { g_calls.push_back(name + ".awake"); }
    void onEnable() override { g_calls.push_back(name + ".onEnable"); }
    void start() override { g_calls.push_back(name + ".start"); }
    void fixedUpdate() override { g_calls.push_back(name + ".fixedUpdate"); }
    void update() override { g_calls.push_back(name + ".update"); }
    void lateUpdate() override { g_calls.push_back(name + ".lateUpdate"); }
    void onDisable() override { g_calls.push_back(name + ".onDisable"); }
    void onDestroy() override { g_calls.push_back(name + ".onDestroy"); }
};

TEST(FrameLoop, HooksRunInTheStatedOrder) {
    g_calls.clear();
    engine::Engine e;
    e.registerScene("S", [](engine::Engine& en) {
        en.createObject("a").addComponent<Recorder>("a");
        en.createObject("b").addComponent<Recorder>("b");
    });
    e.loadScene("S");
    // Scene builds wake every object only once all of them exist.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.awake", "a.onEnable", "b.awake", "b.onEnable"}));
    g_calls.clear();
    // Each hook runs for both objects before the next hook begins; a's update may thus count on
    // b's start and fixedUpdate being done. The 0.02 s make one fixed step here.
    e.step(0.02f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.start", "b.start", "a.fixedUpdate", "b.fixedUpdate", "a.update",
                                                 "b.update", "a.lateUpdate", "b.lateUpdate"}));
}

TEST(FrameLoop, DestroyIsDeferredToTheEndOfTheFrame) {
    g_calls.clear();
    engine::Engine e;
    // Destroys its victim from inside update(), then forgets it, so that a later frame does not
    // use a reference to an object that is gone.
    struct Killer : engine::Component {
        engine::GameObject* victim = nullptr;
        void update() override {
            if (victim != nullptr) engine().destroy(*victim);
            victim = nullptr;
        }
    };
    auto& a = e.createObject("a");
    auto& killer = a.addComponent<Killer>();
    auto& b = e.createObject("b");
    b.addComponent<Recorder>("b");
    auto weak = b.weak();
    // A fixed step of a whole second is not reached by two frames of 0.01 s, which keeps
    // fixedUpdate out of the list.
    e.setFixedDeltaTime(1.0f);
    // Gets the start hooks over with, so that the list cleared next can hold just what the
    // destruction causes.
    e.step(0.01f);
    g_calls.clear();
    killer.victim = &b;
    e.step(0.01f);
    // b was destroyed during a's update: it does not update any more, and goes at the end of the frame.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"b.onDisable", "b.onDestroy"}));
    EXPECT_FALSE(weak);
    EXPECT_EQ(e.find("b"), nullptr);
}

TEST(FrameLoop, DontDestroyOnLoadKeepsAnObjectAcrossReplacingLoads) {
    engine::Engine e;
    e.registerScene("S", [](engine::Engine& en) { en.createObject("scene-object"); });
    e.loadScene("S");
    auto& keeper = e.createObject("keeper");
    // The child is not marked itself: it has to survive because its parent does.
    e.createObject("child", &keeper.transform());
    e.dontDestroyOnLoad(keeper);
    // A weak handle is needed to see the old object go, since the second load makes another of the
    // same name and find() would return that one.
    auto sceneObject = e.find("scene-object")->weak();
    e.loadScene("S");
    EXPECT_FALSE(sceneObject);
    EXPECT_NE(e.find("keeper"), nullptr);
    EXPECT_NE(e.find("child"), nullptr);
    EXPECT_NE(e.find("scene-object"), nullptr);  // the new scene's copy
}

// The app-long pattern: the first copy survives reloads, each reload's copy removes itself in awake().
struct OnlyOne : engine::Component {
    // Static, so it is shared by all copies and outlives the engine. It points to the copy that
    // stays and does not own it.
    static inline OnlyOne* survivor = nullptr;
    // The first copy takes the place and marks its object to be kept. A later one asks for its own
    // object's destruction and returns at once, leaving the survivor as it was.
    void awake() override {
        if (survivor != nullptr) {
            engine().destroy(gameObject());
            return;
        }
        survivor = this;
        engine().dontDestroyOnLoad(gameObject());
    }
    // The check matters: a surplus copy also gets here, and clearing without it would lose the
    // real survivor, so the next load would keep a second copy.
    void onDestroy() override {
        if (survivor == this) survivor = nullptr;
    }
};

TEST(FrameLoop, ACopyThatDestroysItselfInAwakeGoesAfterTheSceneIsBuilt) {
    engine::Engine e;
    e.registerScene("S", [](engine::Engine& en) {
        en.createObject("before").addComponent<Recorder>("before");
        auto& o = en.createObject("only");
        o.addComponent<OnlyOne>();
        o.addComponent<Recorder>("sibling");
        en.createObject("after").addComponent<Recorder>("after");
    });
    e.loadScene("S");
    OnlyOne* first = OnlyOne::survivor;
    // Two reloads, so that the state left by the first removal is tested as well.
    for (int i = 0; i < 2; ++i) {
        g_calls.clear();
        e.loadScene("S");  // outside a frame: destroys would otherwise happen at once
        EXPECT_EQ(OnlyOne::survivor, first);
        // Counted before any step: the surplus copy must already be gone when loadScene returns,
        // not at the end of the next frame.
        EXPECT_EQ(e.findObjectsOfType<OnlyOne>().size(), 1u);
        // The rest of the scene woke as usual, the copy's sibling too before it went.
        EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "after.awake"), g_calls.end());
        // The first load's sibling lives on with the survivor, so this entry comes from the new
        // copy's object.
        EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "sibling.onDestroy"), g_calls.end());
        e.step(0.02f);
    }
    // Reset by hand while the engine still exists, so that no pointer into it is left for a later
    // test, whatever order the objects are torn down in.
    OnlyOne::survivor = nullptr;
}

TEST(FrameLoop, ActivityPropagatesToChildrenAndComponents) {
    g_calls.clear();
    engine::Engine e;
    auto& parent = e.createObject("parent");
    auto& child = e.createObject("child", &parent.transform());
    child.addComponent<Recorder>("c");
    // Lets the child start and update once, so that these calls are out of the list before the
    // parent is switched off.
    e.step(0.01f);
    g_calls.clear();
    parent.setActive(false);
    EXPECT_FALSE(child.activeInHierarchy());
    e.step(0.01f);
    parent.setActive(true);
    // A frame was stepped while the parent was off; the list holds no update from it, and no
    // second awake or start from the return.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"c.onDisable", "c.onEnable"}));
    EXPECT_EQ(e.find("child"), &child);
}

TEST(FrameLoop, TimeScaleAndFixedSteps) {
    engine::Engine e;
    struct Counter : engine::Component {
        int fixed = 0;
        void fixedUpdate() override { ++fixed; }
    };
    auto& c = e.createObject("c").addComponent<Counter>();
    e.setFixedDeltaTime(0.02f);
    for (int i = 0; i < 50; ++i) e.step(0.01f);
    // 50 frames of 0.01 s are 0.5 s, which holds 25 fixed steps of 0.02 s: one every second frame.
    EXPECT_EQ(c.fixed, 25);
    EXPECT_NEAR(e.time().time, 0.5f, 1e-4f);

    e.setTimeScale(0.0f);  // paused: no game time, no fixed steps; real time goes on
    float before = e.time().time;
    for (int i = 0; i < 10; ++i) e.step(0.01f);
    EXPECT_EQ(c.fixed, 25);
    // Compared exactly: paused time must not creep even by rounding. Real time gains the ten
    // frames, 0.5 + 0.1 = 0.6.
    EXPECT_EQ(e.time().time, before);
    EXPECT_NEAR(e.time().unscaledTime, 0.6f, 1e-4f);

    e.setTimeScale(1.0f);
    e.step(5.0f);  // a stall counts as the maximum frame time
    // At time scale 1 the frame's 5 s are cut to maximumDeltaTime, which bounds the fixed steps a
    // stall can cause.
    EXPECT_NEAR(e.time().deltaTime, e.time().maximumDeltaTime, 1e-6f);
}

TEST(FrameLoop, PhysicsContactsReachComponentsOfBothObjects) {
    engine::Engine e;
    struct Toucher : engine::Component {
        int enters = 0, exits = 0;
        void onTriggerEnter(engine::Collider&) override { ++enters; }
        void onTriggerExit(engine::Collider&) override { ++exits; }
    };
    // Only this object has a body; the other has a bare collider and must hear of the contact all
    // the same. With radii of 0.5 they overlap below a distance of 1, so 5 is apart and 0.8
    // touches.
    auto& a = e.createObject("a");
    a.addComponent<engine::Rigidbody2D>();
    a.addComponent<engine::CircleCollider2D>().radius = 0.5f;
    auto& ta = a.addComponent<Toucher>();
    auto& b = e.createObject("b");
    b.transform().setPosition({5.0f, 0.0f, 0.0f});
    b.addComponent<engine::CircleCollider2D>().radius = 0.5f;
    auto& tb = b.addComponent<Toucher>();
    e.step(0.02f);
    EXPECT_EQ(ta.enters, 0);
    b.transform().setPosition({0.8f, 0.0f, 0.0f});  // moved by game code: synced before the next step
    e.step(0.02f);
    EXPECT_EQ(ta.enters, 1);
    EXPECT_EQ(tb.enters, 1);
    // Switching a collider off in mid-contact counts as the end of the overlap, reported at the
    // next step.
    b.getComponent<engine::CircleCollider2D>()->setEnabled(false);
    e.step(0.02f);
    EXPECT_EQ(ta.exits, 1);
    EXPECT_EQ(tb.exits, 1);  // both sides hear that the overlap ended
}

TEST(FrameLoop, CollidersPairOnlyWithTheTagsTheyAccept) {
    engine::Engine e;
    struct Toucher : engine::Component {
        int enters = 0;
        void onTriggerEnter(engine::Collider&) override { ++enters; }
    };
    // Makes an object at the origin, so all three overlap from the first step and the tags alone
    // decide which pairs meet. ~2u accepts every tag bit except the obstacles' own. The returned
    // component belongs to the engine's object.
    auto make = [&](const char* name, std::uint32_t tag, std::uint32_t pairsWith) -> Toucher& {
        auto& o = e.createObject(name);
        o.addComponent<engine::Rigidbody2D>();
        auto& c = o.addComponent<engine::CircleCollider2D>();
        c.tagBits = tag;
        c.pairsWith = pairsWith;
        return o.addComponent<Toucher>();
    };
    // Two "obstacles" that ignore each other, and a "player" that both accept.
    Toucher& a = make("a", 2, ~2u);
    Toucher& b = make("b", 2, ~2u);
    Toucher& player = make("player", 1, engine::physics::kAllTags);
    e.step(0.02f);
    EXPECT_EQ(a.enters, 1);
    EXPECT_EQ(b.enters, 1);
    // Of the three possible pairs a-b is refused, so each obstacle hears one contact and the
    // player two.
    EXPECT_EQ(player.enters, 2);
}

TEST(FrameLoop, StartsRunOnceInWakeOrderWhenComponentsBecomeStartable) {
    g_calls.clear();
    engine::Engine e;
    // Switches another component on from inside start(), while the engine is still running the
    // frame's starts.
    struct Enabler : engine::Component {
        engine::Component* other = nullptr;
        void start() override {
            g_calls.push_back("enabler.start");
            if (other != nullptr) other->setEnabled(true);
        }
    };
    auto& a = e.createObject("a").addComponent<Recorder>("a");
    auto& b = e.createObject("b").addComponent<Recorder>("b");
    auto& c = e.createObject("c").addComponent<Recorder>("c");
    auto& enabler = e.createObject("enabler").addComponent<Enabler>();
    // Switched off before their first frame, these three have woken but not started, so each start
    // is still owed.
    a.setEnabled(false);
    b.setEnabled(false);
    c.setEnabled(false);
    e.step(0.01f);
    g_calls.clear();
    // Enabled in reverse: starts still follow the order they woke in.
    c.setEnabled(true);
    b.setEnabled(true);
    e.step(0.01f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"c.onEnable", "b.onEnable", "b.start", "c.start", "b.fixedUpdate",
                                                 "c.fixedUpdate", "b.update", "c.update", "b.lateUpdate",
                                                 "c.lateUpdate"}));
    // Off and on again, object and component: no second start.
    g_calls.clear();
    // Both kinds of off and on are tried: b through its object, c through the component itself.
    b.gameObject().setActive(false);
    b.gameObject().setActive(true);
    c.setEnabled(false);
    c.setEnabled(true);
    e.step(0.01f);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "b.start") + std::count(g_calls.begin(), g_calls.end(), "c.start"),
              0);
    // A start that enables a component woken earlier: it starts before the frame's updates all the same.
    auto& late = e.createObject("late").addComponent<Enabler>();
    // a woke first of all and has been off ever since, so its start is still owed. The earlier
    // Enabler has already started, so the "enabler.start" expected below is this one's.
    late.other = &a;
    g_calls.clear();
    e.step(0.01f);
    // Fatal, because the checks after it index the first three entries.
    ASSERT_GE(g_calls.size(), 3u);
    EXPECT_EQ(g_calls[0], "enabler.start");
    EXPECT_EQ(g_calls[1], "a.onEnable");
    EXPECT_EQ(g_calls[2], "a.start");
    (void)enabler;
}

TEST(FrameLoop, BodiesOfInactiveObjectsHoldStillAndCollidersPairAgainWhenBack) {
    engine::Engine e;
    struct Toucher : engine::Component {
        int enters = 0;
        void onTriggerEnter(engine::Collider&) override { ++enters; }
    };
    auto& mover = e.createObject("mover");
    auto& rb = mover.addComponent<engine::Rigidbody2D>();
    rb.bodyType = engine::physics::BodyType::Dynamic;
    mover.addComponent<engine::CircleCollider2D>().radius = 0.5f;
    auto& t = mover.addComponent<Toucher>();
    auto& wall = e.createObject("wall");
    wall.transform().setPosition({3.0f, 0.0f, 0.0f});
    wall.addComponent<engine::CircleCollider2D>().radius = 0.5f;
    e.setFixedDeltaTime(0.02f);
    e.step(0.02f);
    rb.setVelocity({1.0f, 0.0f});
    // 50 steps of 0.02 s at 1 unit a second. The tolerance of 0.03 allows for one step more or
    // less, which is 0.02.
    for (int i = 0; i < 50; ++i) e.step(0.02f);  // one unit
    float x = mover.transform().position().x;
    EXPECT_NEAR(x, 1.0f, 0.03f);
    mover.setActive(false);
    for (int i = 0; i < 50; ++i) e.step(0.02f);
    mover.setActive(true);
    EXPECT_EQ(mover.transform().position().x, x) << "a pooled object does not drift while off";
    // 60 steps add 1.2, which brings the mover to about 2.2. The wall at 3 is touched from 2 on,
    // as both radii are 0.5, so the single contact falls in this stretch.
    for (int i = 0; i < 60; ++i) e.step(0.02f);
    EXPECT_NEAR(mover.transform().position().x, x + 1.2f, 0.03f) << "and goes on with its velocity";
    EXPECT_EQ(t.enters, 1);
    // Given a velocity while being built and switched off before it woke, as a pool does: it stays put.
    engine::GameObject* pooled = nullptr;
    {
        // Objects made inside the scope wake when it closes, so switching this one off before then
        // means that it has a velocity but has not woken.
        engine::Engine::BuildScope scope(e);
        pooled = &e.createObject("pooled");
        pooled->transform().setPosition({0.0f, 5.0f, 0.0f});
        auto& prb = pooled->addComponent<engine::Rigidbody2D>();
        prb.setVelocity({10.0f, 0.0f});
        pooled->setActive(false);
    }
    for (int i = 0; i < 10; ++i) e.step(0.02f);
    EXPECT_EQ(pooled->transform().position().x, 0.0f);
    // The body is checked besides the transform: it could drift on its own in the physics world
    // and make the object jump when switched on.
    EXPECT_EQ(e.physics().position(e.physicsBridge().bodyOf(*pooled)).x, 0.0f);
    pooled->setActive(true);
    for (int i = 0; i < 10; ++i) e.step(0.02f);
    // 10 steps of 0.02 s at 10 units a second. One step is 0.2, so a tolerance of 0.05 also
    // catches a step too many or too few.
    EXPECT_NEAR(pooled->transform().position().x, 2.0f, 0.05f) << "it moves once it is on";

    // Toggled off and on between steps many times, the collider still pairs once it is back.
    auto* circle = mover.getComponent<engine::CircleCollider2D>();
    // Off for one whole step, so that the contact ends; the mover is by now near 2.6, still within
    // reach of the wall.
    circle->setEnabled(false);
    e.step(0.02f);
    // No step runs between these toggles, so physics sees just the final state. Coming back on
    // must make one new contact, 1 + 1 = 2, neither none nor one per toggle.
    for (int i = 0; i < 5; ++i) {
        circle->setEnabled(true);
        circle->setEnabled(false);
    }
    circle->setEnabled(true);
    e.step(0.02f);
    EXPECT_EQ(t.enters, 2);
}

}  // namespace
