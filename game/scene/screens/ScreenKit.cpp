#include "game/scene/screens/ScreenKit.h"

#include "engine/ui/Canvas.h"
#include "game/ui/AnimatedButtons.h"
#include "game/ui/DialogAnimation.h"
#include "game/ui/LocalizedText.h"

namespace screenkit {

ui::Label& text(Engine& e, const char* name, Transform& parent, const std::string& content, float size,
                Color color, bool bold) {
    ui::Label& l = ui::createLabel(e, name, parent, content, size);
    l.color = color;
    l.bold = bold;
    l.wrap = false;
    l.shrinkToFit = true;
    return l;
}

ui::Label& localized(Engine& e, const char* name, Transform& parent, const char* key, float size,
                     Color color, bool bold) {
    ui::Label& l = text(e, name, parent, "", size, color, bold);
    l.gameObject().addComponent<LocalizedText>().key = key;
    return l;
}

// A wrapped paragraph (dialog messages).
ui::Label& paragraph(Engine& e, const char* name, Transform& parent, const char* key, float size) {
    ui::Label& l = localized(e, name, parent, key, size);
    l.wrap = true;
    return l;
}

ui::Image& image(Engine& e, const char* name, Transform& parent, const char* sprite,
                 Color color) {
    ui::Image& i = ui::createPanel(e, name, parent, color);
    i.sprite = e.sprites().find(sprite);
    i.raycastTarget = false;
    return i;
}

// A button with a caption from the string tables.
ui::Button& textButton(Engine& e, const char* name, Transform& parent, const char* key, float fontSize,
                       bool primary) {
    ui::Button& b = ui::createButton(e, name, parent, " ", fontSize, primary ? Palette::white : kGhost, 48.0f,
                                     primary ? Palette::ink : Palette::white);
    b.pressedScale = 0.95f;
    if (Transform* t = b.transform().find("Text")) t->gameObject().addComponent<LocalizedText>().key = key;
    return b;
}

// A round button showing an icon.
ui::Button& iconButton(Engine& e, const char* name, Transform& parent, const char* sprite, float size,
                       const char* iconName) {
    // Just under half the size: a corner radius of exactly half leaves a sliver where the arcs meet.
    ui::Button& b = ui::createButton(e, name, parent, "", 0.0f, kGhost, size * 0.5f - 2.0f);
    b.pressedScale = 0.92f;
    rt(b).size(size, size);
    ui::Image& icon = image(e, iconName, b.transform(), sprite);
    rt(icon).stretch(size * 0.22f, size * 0.22f, size * 0.22f, size * 0.22f);
    return b;
}

GameObject& spinner(Engine& e, const char* name, Transform& parent, float size, Vec2 anchor, float x, float y) {
    ui::Image& i = image(e, name, parent, "SpinnerIcon", Palette::white.withAlpha(0.8f));
    // Placed by the anchor's edge or corner like everything else, but turning about its own centre.
    place(rt(i), anchor, x, y, size, size)
        .withPivot(ui::Anchor::Center)
        .at(x + (0.5f - anchor.x) * size, y + (0.5f - anchor.y) * size);
    auto& turn = i.gameObject().addComponent<AnimatedRotationButton>();
    turn.fullRotation = true;
    turn.rotateSpeed = 6.0f;
    return i.gameObject();
}

// A dialog: a dim layer over the whole screen with a card in the middle; both pop in and shrink out.
ui::Image& dialog(Engine& e, const char* name, Transform& parent, float width, float height) {
    ui::Image& dim = ui::createPanel(e, name, parent, kDim);
    rt(dim).stretch();
    dim.gameObject().addComponent<ui::CanvasGroup>();
    dim.gameObject().addComponent<DialogAnimation>();
    ui::Image& card = ui::createPanel(e, "Card", dim.transform(), kCard, kCorner);
    rt(card).size(width, height);
    return card;
}

GameObject* descendant(GameObject& root, const std::string& name) {
    if (root.name() == name) return &root;
    for (Transform* c : root.transform().children())
        if (GameObject* found = descendant(c->gameObject(), name)) return found;
    return nullptr;
}

} // namespace screenkit
