#pragma once

#include "engine/core/Engine.h"

// A component reached through T::Instance(): the accessor remembers the scene's T and searches the current
// scene again when none is known or the known one was destroyed. It never creates one.
template <typename T>
class GenericSingleton : public engine::Component {
public:
    static T* Instance() {
        if (!instance) {
            engine::Engine* e = engine::Engine::current();
            T* found = e != nullptr ? e->findObjectOfType<T>(true) : nullptr;
            instance = found != nullptr ? found->template weakAs<T>() : engine::WeakRef<T>{};
        }
        return instance.get();
    }

protected:
    static inline engine::WeakRef<T> instance;
};
