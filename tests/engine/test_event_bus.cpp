/*
 * Tests the typed event bus: handlers subscribe for one record type, and trigger() calls them at
 * once, while queue() holds records until processQueue(). The first tests use a bare bus with
 * handlers that append to a list, so the call order can be compared whole. The last ones go
 * through the engine, where each scene load brings a new bus and components subscribe in start().
 */
#include "engine/events/EventBus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/components/Rendering.h"
#include "engine/core/Engine.h"
#include "tests/support/LogCapture.h"

namespace {

struct Ping {
    int n;
};
struct Pong {
    int n;
};
struct DerivedPing : Ping {};

TEST(EventBus, TriggerWithoutSubscribersWarnsOnceAndDoesNothing) {
    LogCapture log;
    engine::EventBus bus;
    bus.trigger(Ping{1});
    ASSERT_EQ(log.count(engine::log::Level::Warning), 1);
    EXPECT_NE(log.lines[0].message.find("Ping"), std::string::npos);
}

TEST(EventBus, SubscribersRunInOrderOncePerTriggerAndOnlyForTheExactType) {
    engine::EventBus bus;
    std::vector<std::string> calls;
    bus.subscribe<Ping>([&](const Ping& p) { calls.push_back("a" + std::to_string(p.n)); });
    bus.subscribe<Ping>([&](const Ping& p) { calls.push_back("b" + std::to_string(p.n)); });
    bus.subscribe<Pong>([&](const Pong&) { calls.push_back("pong"); });
    bus.trigger(Ping{1});
    bus.trigger(Ping{2});
    // DerivedPing has no subscribers of its own, so the trigger below logs a warning; the capture
    // is there to receive it.
    LogCapture quiet;
    bus.trigger(DerivedPing{});  // a subclass record does not reach the base class's subscribers
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "a2", "b2"}));
}

TEST(EventBus, NestedTriggersAreDeliveredDepthFirst) {
    engine::EventBus bus;
    std::vector<std::string> calls;
    bus.subscribe<Ping>([&](const Ping&) {
        calls.push_back("ping-1 before");
        bus.trigger(Pong{});
        calls.push_back("ping-1 after");
    });
    bus.subscribe<Ping>([&](const Ping&) { calls.push_back("ping-2"); });
    bus.subscribe<Pong>([&](const Pong&) { calls.push_back("pong"); });
    bus.trigger(Ping{});
    EXPECT_EQ(calls, (std::vector<std::string>{"ping-1 before", "pong", "ping-1 after", "ping-2"}));
}

TEST(EventBus, DispatchSurvivesHandlersThatChangeTheSubscriptions) {
    engine::EventBus bus;
    std::vector<std::string> calls;
    // Captured by reference, because the first handler is registered before this id is known. It
    // has its real value by the time a trigger runs the handler.
    engine::EventBus::SubscriptionId second = 0;
    auto owner = std::make_shared<engine::Lifetime>();
    bus.subscribe<Ping>([&](const Ping&) {
        calls.push_back("first");
        bus.unsubscribe(second);  // removed mid-dispatch: skipped from now on
        bus.subscribe<Ping>([&](const Ping&) { calls.push_back("late"); });  // joins the next trigger
        owner->alive = false;  // its owner destroyed mid-dispatch
    });
    second = bus.subscribe<Ping>([&](const Ping&) { calls.push_back("second"); });
    bus.subscribe<Ping>([&](const Ping&) { calls.push_back("owned"); }, owner);
    // The first trigger yields just "first": one handler is unsubscribed, one has lost its owner,
    // and "late" has to wait. The second yields "first" and "late", and adds another late handler
    // that does not run any more.
    bus.trigger(Ping{});
    bus.trigger(Ping{});
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "first", "late"}));
}

TEST(EventBus, SubscribeOnceAndQueue) {
    engine::EventBus bus;
    int once = 0, queued = 0;
    bus.subscribeOnce<Ping>([&](const Ping&) { ++once; });
    bus.subscribe<Pong>([&](const Pong& p) { queued += p.n; });
    bus.trigger(Ping{});
    LogCapture quiet;
    bus.trigger(Ping{});
    EXPECT_EQ(once, 1);
    // Queueing reports whether the type has a subscriber. The two records wait, with the sum still
    // 0, until processQueue() delivers 2 + 3 = 5.
    EXPECT_TRUE(bus.queue(Pong{2}));
    EXPECT_TRUE(bus.queue(Pong{3}));
    EXPECT_FALSE(bus.queue(Ping{}));  // no subscribers any more
    EXPECT_EQ(queued, 0);
    bus.processQueue();
    EXPECT_EQ(queued, 5);
}

// A component that counts Ping records on whatever scene bus exists when it starts.
struct PingListener : engine::Component {
    // Static, so it outlives the components and scenes and has to be reset by a test that reads
    // it.
    static inline int calls = 0;
    void start() override {
        // Passing weakLife() ties the subscription to this component, so it ends with its owner
        // and needs no unsubscribe.
        bus().subscribe<Ping>([](const Ping&) { ++calls; }, weakLife());
    }
};


TEST(EventBus, ReloadingTheSceneDropsEveryHandlerOfThePreviousScene) {
    engine::Engine e;
    PingListener::calls = 0;
    static int staticCounter = 0;
    staticCounter = 0;
    e.registerScene("MyScene", [](engine::Engine& en) {
        en.createObject("Listener").addComponent<PingListener>();
        ++staticCounter;
    });
    e.loadScene("MyScene");
    // start() runs in the first step after a load. A trigger before that would find no listener.
    e.step(1.0f / 60);
    e.bus().trigger(Ping{});
    ASSERT_EQ(PingListener::calls, 1);

    engine::EventBus* oldBus = &e.bus();
    e.loadScene("MyScene");
    e.step(1.0f / 60);
    // References to the bus do not carry over a load, so e.bus() is asked for again.
    EXPECT_NE(oldBus, &e.bus());
    e.bus().trigger(Ping{});
    // Only the new scene's listener ran; the static survived both loads.
    EXPECT_EQ(PingListener::calls, 2);
    EXPECT_EQ(staticCounter, 2);
    EXPECT_EQ(e.findObjectsOfType<PingListener>().size(), 1u);
}

TEST(EventBus, EventsAreCountedPerTypeAcrossScenes) {
    engine::Engine e;
    e.registerScene("S", [](engine::Engine& en) { en.createObject("L").addComponent<PingListener>(); });
    e.loadScene("S");
    e.step(0.016f);
    e.bus().trigger(Ping{});
    e.loadScene("S");
    e.step(0.016f);
    e.bus().trigger(Ping{});
    auto counts = e.eventCounts();
    // Each scene's bus saw one Ping. The total of 2 shows that the count is kept by the engine and
    // not lost with the old bus.
    EXPECT_EQ(counts[engine::demangledName(typeid(Ping))], 2);
}

}  // namespace
