#pragma once

#include <functional>

#include "game/services/GameServices.h"

// Calls back after each successful load of the cloud copy, for as long as it lives: the records, the
// tournament lock and the screens that show them refresh themselves that way. Unsubscribes when destroyed.
class CloudLoadListener {
public:
    CloudLoadListener() = default;
    CloudLoadListener(const CloudLoadListener&) = delete;
    CloudLoadListener& operator=(const CloudLoadListener&) = delete;
    ~CloudLoadListener() { stop(); }

    // Listens to the game services in use now; a second call replaces the first.
    void listen(std::function<void()> onLoaded) {
        stop();
        services_ = &GameServices::current();
        token_ = services_->cloudLoadComplete.subscribe([f = std::move(onLoaded)](bool ok) {
            if (ok) f();
        });
    }
    void stop() {
        if (services_ != nullptr) services_->cloudLoadComplete.unsubscribe(token_);
        services_ = nullptr;
    }

private:
    GameServices* services_ = nullptr;
    ServiceEvent<bool>::Token token_ = 0;
};
