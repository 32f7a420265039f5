#pragma once

#include <utility>
#include <vector>

namespace engine {

// A vector borrowed for the length of a scope from a per-thread list of spares, and given back (emptied,
// capacity kept) when the scope ends. Per-frame work that needs a temporary list uses one so that, once warm,
// it allocates nothing; nested and re-entrant uses each get their own vector.
template <typename T>
class Scratch {
public:
    Scratch() {
        auto& spares = sparesList();
        if (!spares.empty()) {
            items_ = std::move(spares.back());
            spares.pop_back();
        }
        items_.clear();
        if (items_.capacity() < 64) items_.reserve(64);  // a new spare starts with room for most uses
    }
    ~Scratch() {
        items_.clear();
        sparesList().push_back(std::move(items_));
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    std::vector<T>& operator*() { return items_; }
    std::vector<T>* operator->() { return &items_; }

private:
    static std::vector<std::vector<T>>& sparesList() {
        static thread_local std::vector<std::vector<T>> spares;
        return spares;
    }
    std::vector<T> items_;
};

}  // namespace engine
