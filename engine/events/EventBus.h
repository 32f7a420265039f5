#pragma once

#include <cstdint>

// A typed publish/subscribe bus. A record is a plain struct; subscribers register for its exact type and are
// called synchronously, in subscription order, inside trigger(). Handlers may trigger further records, which
// are delivered depth first before the outer handler's next statement.
//
// Dispatch survives its handlers: a handler added during a dispatch first runs on the next trigger of that
// type; a handler removed during a dispatch (unsubscribed, or its owner destroyed) is skipped from then on.
// The engine creates a fresh bus for every scene load, so no handler of an earlier scene can ever run again.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/Lifetime.h"

namespace engine {

std::string demangledName(const std::type_info& type);
std::string demangledName(std::type_index type);

class EventBus {
public:
    using SubscriptionId = std::uint64_t;
    // Called on every trigger with the record's type (for per-type counts across scenes).
    using TriggerObserver = std::function<void(std::type_index type)>;

    EventBus() = default;
    EventBus(const EventBus&) = delete;
    EventBus& operator=(const EventBus&) = delete;

    // Subscribes a handler. When an owner lifetime is given, the handler is skipped once the owner is gone.
    template <typename E>
    SubscriptionId subscribe(std::function<void(const E&)> handler, std::shared_ptr<Lifetime> owner = nullptr) {
        return add(typeid(E), [h = std::move(handler)](const void* e) { h(*static_cast<const E*>(e)); },
                   std::move(owner), false);
    }
    // Runs once, on the next trigger of E, then is dropped.
    template <typename E>
    SubscriptionId subscribeOnce(std::function<void(const E&)> handler,
                                 std::shared_ptr<Lifetime> owner = nullptr) {
        return add(typeid(E), [h = std::move(handler)](const void* e) { h(*static_cast<const E*>(e)); },
                   std::move(owner), true);
    }
    void unsubscribe(SubscriptionId id);

    // Delivers the record to the subscribers of its exact type and returns when all have run. With no
    // subscriber a warning naming the type is logged and nothing else happens.
    template <typename E>
    void trigger(const E& record) {
        dispatch(typeid(E), &record);
    }

    // Queued delivery: appended if the type has subscribers (true), else a warning and false. The queue is
    // drained by processQueue(), which the engine calls once per frame.
    template <typename E>
    bool queue(E record) {
        if (!hasSubscribers(typeid(E))) {
            warnNoSubscribers(typeid(E));
            return false;
        }
        auto shared = std::make_shared<E>(std::move(record));
        queued_.push_back({typeid(E), [shared]() -> const void* { return shared.get(); }});
        return true;
    }
    // Delivers queued records in order. A budget above 0 (seconds) stops once the time measured by
    // `elapsed` passes it; the rest waits for the next call.
    void processQueue(float budgetSeconds = 0.0f, const std::function<float()>& elapsed = {});
    std::size_t queuedCount() const { return queued_.size(); }

    bool hasSubscribers(std::type_index type) const;
    template <typename E>
    std::size_t subscriberCount() const {
        auto it = handlers_.find(typeid(E));
        return it == handlers_.end() ? 0 : it->second.size();
    }
    // Drops every subscription and queued record (application quit).
    void clear();

    void setTriggerObserver(TriggerObserver observer) { observer_ = std::move(observer); }

private:
    struct Entry {
        SubscriptionId id;
        std::function<void(const void*)> call;
        std::shared_ptr<Lifetime> owner;
        bool once;
        bool removed = false;
    };
    struct Queued {
        std::type_index type;
        std::function<const void*()> record;
    };

    SubscriptionId add(std::type_index type, std::function<void(const void*)> call, std::shared_ptr<Lifetime> owner,
                       bool once);
    void dispatch(std::type_index type, const void* record);
    void warnNoSubscribers(std::type_index type) const;
    void compact(std::vector<std::shared_ptr<Entry>>& list);

    std::map<std::type_index, std::vector<std::shared_ptr<Entry>>> handlers_;
    std::uint64_t clears_ = 0;
    std::vector<Queued> queued_;
    SubscriptionId nextId_ = 1;
    int dispatchDepth_ = 0;
    TriggerObserver observer_;
};

}  // namespace engine
