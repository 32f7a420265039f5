#pragma once

// The building blocks every interface screen is made of: the look (colours, corners), labels, buttons,
// dialogs, spinners, and lookups of an object's parts by name. Each screen's builder lives in its own source
// beside this one and uses only these and the game's components.

#include "engine/core/Engine.h"
#include "engine/ui/Build.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "game/scene/Sprites.h"

#include <string>

namespace screenkit {

namespace ui = engine::ui;
using engine::Color;
using engine::Engine;
using engine::GameObject;
using engine::Transform;
using engine::Vec2;

// Look
// ---------------------------------------------------------------------------------------------------------

constexpr Color kCard = Color::hex(0x17172e);         // dialogs and panels over the field: opaque, so that
                                                      // nothing beneath reads through their text
constexpr Color kSolidCard = Color::hex(0x1b1b34);    // a panel that opens over another dialog
constexpr Color kRow = Color::hex(0xffffff, 0.07f);   // rows inside a panel
constexpr Color kDim = Color::hex(0x07070f, 0.6f);    // behind a dialog
constexpr Color kGhost = Color::hex(0xffffff, 0.12f); // secondary buttons
constexpr Color kSoft = Color::hex(0xf7f7fb, 0.72f);  // captions
constexpr float kCorner = 56.0f;

inline ui::RectTransform& rt(engine::Component& c) {
    return *c.getComponent<ui::RectTransform>();
}
inline ui::RectTransform& rt(GameObject& o) {
    return *o.getComponent<ui::RectTransform>();
}

inline ui::RectTransform& place(ui::RectTransform& r, Vec2 anchor, float x, float y, float w, float h) {
    return r.anchor(anchor).at(x, y).size(w, h);
}

// A single-line label that shrinks rather than leave its box (translations differ a lot in length).
ui::Label& text(Engine& e, const char* name, Transform& parent, const std::string& content, float size,
                Color color = Palette::white, bool bold = false);

ui::Label& localized(Engine& e, const char* name, Transform& parent, const char* key, float size,
                     Color color = Palette::white, bool bold = false);

// A wrapped paragraph (dialog messages).
ui::Label& paragraph(Engine& e, const char* name, Transform& parent, const char* key, float size);

ui::Image& image(Engine& e, const char* name, Transform& parent, const char* sprite,
                 Color color = Palette::white);

// A button with a caption from the string tables.
ui::Button& textButton(Engine& e, const char* name, Transform& parent, const char* key, float fontSize,
                       bool primary);

// A round button showing an icon.
ui::Button& iconButton(Engine& e, const char* name, Transform& parent, const char* sprite, float size,
                       const char* iconName = "Icon");

// A spinner: an arc turning in place, a full turn a second whatever the frame rate (also while paused),
// placed like place() does.
GameObject& spinner(Engine& e, const char* name, Transform& parent, float size, Vec2 anchor = ui::Anchor::Center,
                    float x = 0.0f, float y = 0.0f);

// A dialog: a dim layer over the whole screen with a card in the middle; both pop in and shrink out.
ui::Image& dialog(Engine& e, const char* name, Transform& parent, float width, float height);

// Calls `call` with the owner's component T when the button is clicked, if both still exist then.
template <typename T, typename F> void onClick(ui::Button& b, GameObject& owner, F call) {
    engine::WeakRef<GameObject> ref = owner.weak();
    b.addListener([ref, call] {
        if (GameObject* o = ref.get())
            if (T* t = o->getComponent<T>()) call(*t);
    });
}

// The first object named `name` in the tree under (and including) root.
GameObject* descendant(GameObject& root, const std::string& name);

template <typename T> T* part(GameObject& root, const std::string& name) {
    GameObject* o = descendant(root, name);
    return o != nullptr ? o->getComponent<T>() : nullptr;
}

} // namespace screenkit
