#pragma once

#include <memory>

namespace engine {

// Shared flag telling whether an object still exists. Weak references hold the flag, not the object, so a
// reference to something destroyed reads as empty instead of dangling.
struct Lifetime {
    bool alive = true;
};

template <typename T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(T* object, std::shared_ptr<Lifetime> life) : object_(object), life_(std::move(life)) {}

    T* get() const { return (object_ != nullptr && life_ && life_->alive) ? object_ : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() {
        object_ = nullptr;
        life_.reset();
    }

private:
    T* object_ = nullptr;
    std::shared_ptr<Lifetime> life_;
};

}  // namespace engine
