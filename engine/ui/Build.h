#pragma once

// Shorthands for building screens in code. Each creates a child object under `parent` with a
// RectTransform (centred, 100 x 100 until placed) and the named parts, and returns the main part; the
// element is reached with .gameObject() / getComponent<RectTransform>() or the returned rect.
//
//   auto& canvas = ui::createCanvas(e, "Canvas");
//   auto& pause = ui::createButton(e, "PauseButton", canvas.transform(), "II", 64);
//   pause.getComponent<ui::RectTransform>()->anchor(ui::Anchor::TopRight).at(-40, -40).size(140, 140);
//   pause.addListener([&] { ... });

#include "engine/core/Math.h"

#include <string>

namespace engine {
class Engine;
class Transform;
} // namespace engine

namespace engine::ui {

class Button;
class Canvas;
class Image;
class Label;
class RectTransform;
class ScrollView;

Canvas& createCanvas(Engine& e, std::string name, Vec2 referenceResolution = {1080.0f, 1920.0f});
RectTransform& createElement(Engine& e, std::string name, Transform& parent);
// A flat panel with rounded corners.
Image& createPanel(Engine& e, std::string name, Transform& parent, Color color, float cornerRadius = 0.0f);
Label& createLabel(Engine& e, std::string name, Transform& parent, std::string text, float fontSize = 48.0f);
// A panel that is a button, with a label "Text" filling it (empty text: no label).
Button& createButton(Engine& e, std::string name, Transform& parent, std::string text, float fontSize = 56.0f,
                     Color color = Color::hex(0xFFFFFF), float cornerRadius = 32.0f,
                     Color textColor = Color::hex(0x202028));
// A clipping viewport (filled with `color`, which may be clear) holding a "Content" element of the given
// height that spans the viewport's width and hangs from its top.
ScrollView& createScrollView(Engine& e, std::string name, Transform& parent, float contentHeight,
                             Color color = Color::clear());

} // namespace engine::ui
