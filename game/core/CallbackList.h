#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// Callbacks without arguments that subscribers attach and detach at any time, even from inside a callback:
// one detached while the list runs is not called afterwards, one attached while it runs waits for the next.
class CallbackList {
public:
    using Id = std::uint64_t;

    // Returns the id to detach it with.
    Id attach(std::function<void()> callback) {
        entries_.push_back({++lastId_, std::move(callback)});
        return lastId_;
    }
    // Unknown or already detached ids are ignored.
    void detach(Id id) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->first == id) {
                entries_.erase(it);
                return;
            }
    }
    void invoke() {
        std::vector<Id> ids;
        ids.reserve(entries_.size());
        for (const auto& e : entries_) ids.push_back(e.first);
        for (Id id : ids)
            for (auto& e : entries_)
                if (e.first == id) {
                    std::function<void()> f = e.second;  // the callback may detach itself
                    f();
                    break;
                }
    }
    void clear() { entries_.clear(); }
    std::size_t size() const { return entries_.size(); }

private:
    std::vector<std::pair<Id, std::function<void()>>> entries_;
    Id lastId_ = 0;
};
