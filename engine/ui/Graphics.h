#pragma once

// The data-only parts of an interface element: what is drawn behind it and how a group of elements fades.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Sprite.h"

namespace engine::ui {

// A picture filling the element's rectangle: a sprite of the catalogue, or without one a flat panel with
// rounded corners.
class Image : public Component {
  public:
    SpriteId sprite = kNoSprite;
    Color color = Color::white();
    float cornerRadius = 0.0f;  // panels, reference units
    bool preserveAspect = true; // sprites keep their proportions inside the rectangle
    bool raycastTarget = true;  // takes (and so blocks) touches
};

// Opacity and interactivity for an element and everything under it. Nested groups multiply.
class CanvasGroup : public Component {
  public:
    float alpha = 1.0f;
    bool interactable = true;   // false: buttons under it ignore touches (and show disabled)
    bool blocksRaycasts = true; // false: touches pass through the group to whatever is below
};

} // namespace engine::ui
