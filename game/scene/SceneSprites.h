#pragma once

#include "engine/components/Rendering.h"
#include "engine/core/Engine.h"

// A sprite of the catalogue drawn by an object of a scene, in a sorting order and a tint.
inline engine::SpriteRenderer& addSprite(engine::GameObject& o, engine::Engine& e, const char* name, int order,
                                         engine::Color c = engine::Color::white()) {
    auto& sr = o.addComponent<engine::SpriteRenderer>();
    sr.sprite = e.sprites().find(name);
    sr.sortingOrder = order;
    sr.color = c;
    return sr;
}
