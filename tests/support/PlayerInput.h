#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/components/Rendering.h"
#include "engine/core/Engine.h"
#include "engine/input/InputSnapshot.h"
#include "engine/ui/RectTransform.h"

// Input given as a player gives it, over the frames the game needs to see it: a finger down for one frame
// where the element was last drawn, then lifted; a key down for one frame, then up. `step` runs one frame
// of the test's own (some also wait for a server's replies).
struct PlayerInput {
    engine::InputSnapshot& snapshot;
    std::int64_t nextTouchId;
    engine::RenderFrame drawn;

    // Where the named element is on screen now (empty when it is not shown).
    engine::ui::Rect drawnRect(engine::Engine& e, const char* name) {
        engine::buildRenderFrame(e, drawn);
        engine::GameObject* o = e.find(name);
        return o != nullptr ? o->getComponent<engine::ui::RectTransform>()->screenRect() : engine::ui::Rect{};
    }
    template <class Step> void tap(engine::Engine& e, const char* name, Step step) {
        engine::buildRenderFrame(e, drawn);
        engine::GameObject* o = e.find(name);
        ASSERT_NE(o, nullptr) << name << " is not on screen";
        const engine::ui::Rect r = o->getComponent<engine::ui::RectTransform>()->screenRect();
        ASSERT_GT(r.width, 1.0f) << name << " has no size on screen";
        snapshot.touches = {{nextTouchId++, r.center()}};
        step();
        snapshot.touches.clear();
        step();
    }
    template <class Step> void press(engine::Key k, Step step) {
        snapshot.setKey(k, true);
        step();
        snapshot.setKey(k, false);
        step();
    }
};
