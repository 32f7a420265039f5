#include "engine/events/EventBus.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>

#include "engine/log/Log.h"

namespace engine {

namespace {
std::string demangle(const char* mangled) {
    int status = 0;
    char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // Falls back to the mangled name on failure. The text is copied before the free because
    // __cxa_demangle allocates its result with malloc; freeing null is harmless.
    std::string out = (status == 0 && name != nullptr) ? name : mangled;
    std::free(name);
    return out;
}
}  // namespace

std::string demangledName(const std::type_info& type) { return demangle(type.name()); }
std::string demangledName(std::type_index type) { return demangle(type.name()); }

EventBus::SubscriptionId EventBus::add(std::type_index type, std::function<void(const void*)> call,
                                       std::shared_ptr<Lifetime> owner, bool once) {
    // Ids run across all types, so unsubscribe() needs no type but has to search every list.
    SubscriptionId id = nextId_++;
    handlers_[type].push_back(std::make_shared<Entry>(Entry{id, std::move(call), std::move(owner), once}));
    return id;
}

// An unknown id changes nothing. During a dispatch the entry is only marked, and the running loop
// skips it.
void EventBus::unsubscribe(SubscriptionId id) {
    for (auto& [type, list] : handlers_)
        for (auto& e : list)
            if (e->id == id) e->removed = true;
    if (dispatchDepth_ == 0)
        for (auto& [type, list] : handlers_) compact(list);
}

void EventBus::compact(std::vector<std::shared_ptr<Entry>>& list) {
    std::erase_if(list, [](const std::shared_ptr<Entry>& e) { return e->removed; });
}

bool EventBus::hasSubscribers(std::type_index type) const {
    auto it = handlers_.find(type);
    if (it == handlers_.end()) return false;
    // Marked entries that still await compaction do not count as subscribers.
    return std::any_of(it->second.begin(), it->second.end(), [](const auto& e) { return !e->removed; });
}

void EventBus::warnNoSubscribers(std::type_index type) const {
    log::warn("EventManager", "No subscribers for {}", demangledName(type));
}

void EventBus::dispatch(std::type_index type, const void* record) {
    if (observer_) observer_(type);
    auto it = handlers_.find(type);
    if (it == handlers_.end() || it->second.empty()) {
        warnNoSubscribers(type);
        return;
    }
    // Walk the list as it stood: handlers subscribed during this dispatch are appended after its end and wait
    // for the next trigger, and lists are compacted only once no dispatch is running, so the indices hold.
    // The map's nodes stay put when other types are added; each entry is held while it runs.
    std::vector<std::shared_ptr<Entry>>& list = it->second;
    const std::size_t count = list.size();
    const std::uint64_t clears = clears_;
    ++dispatchDepth_;
    for (std::size_t i = 0; i < count && clears == clears_ && i < list.size(); ++i) {
        std::shared_ptr<Entry> e = list[i];
        if (e->removed) continue;
        if (e->owner && !e->owner->alive) {
            e->removed = true;
            continue;
        }
        if (e->once) e->removed = true;
        e->call(record);
    }
    --dispatchDepth_;
    if (dispatchDepth_ == 0) {
        auto again = handlers_.find(type);
        if (again != handlers_.end()) compact(again->second);
    }
}

void EventBus::processQueue(float budgetSeconds, const std::function<float()>& elapsed) {
    std::size_t i = 0;
    // The size is read on each pass, so records queued by handlers are delivered in this same call
    // if the budget allows.
    for (; i < queued_.size(); ++i) {
        if (budgetSeconds > 0.0f && elapsed && elapsed() > budgetSeconds) break;
        // Copied, because a handler that queues a record may reallocate the vector; the copy also
        // keeps the record alive.
        Queued q = queued_[i];
        dispatch(q.type, q.record());
    }
    // Drops only what was delivered: stopping at i = 2 with five queued leaves three. The min
    // covers a handler that emptied the queue through clear().
    queued_.erase(queued_.begin(), queued_.begin() + static_cast<std::ptrdiff_t>(std::min(i, queued_.size())));
}

void EventBus::clear() {
    ++clears_;  // a dispatch under way stops: its list is gone
    handlers_.clear();
    queued_.clear();
}

}  // namespace engine
