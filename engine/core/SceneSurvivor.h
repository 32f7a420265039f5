#pragma once

#include "engine/core/Engine.h"

namespace engine {

// One component of a class that lives across scene loads while every scene builds it again. The first one
// made becomes `instance` and its object is kept through loads; a later one is a reloaded scene's copy: its
// object is destroyed at once, and the survivor is returned, to take what the new scene brings (its event
// bus, its objects). Null for the first one.
template <typename T>
T* keepFirstAcrossLoads(T*& instance, T& self) {
    if (instance != nullptr && instance != &self) {
        self.engine().destroy(self.gameObject());
        return instance;
    }
    instance = &self;
    self.engine().dontDestroyOnLoad(self.gameObject());
    return nullptr;
}

} // namespace engine
