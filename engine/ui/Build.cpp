/*
 * Assembles interface elements from game objects and components, each richer helper building on a
 * simpler one. A button is a panel with a Button on the same object, and a panel is a bare element
 * with an Image. Names and texts are taken by value and moved along the chain.
 */
#include "engine/ui/Build.h"

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"

namespace engine::ui {

Canvas& createCanvas(Engine& e, std::string name, Vec2 referenceResolution) {
    Canvas& c = e.createObject(std::move(name)).addComponent<Canvas>();
    c.referenceResolution = referenceResolution;
    return c;
}

RectTransform& createElement(Engine& e, std::string name, Transform& parent) {
    return e.createObject(std::move(name), &parent).addComponent<RectTransform>();
}

Image& createPanel(Engine& e, std::string name, Transform& parent, Color color, float cornerRadius) {
    RectTransform& rt = createElement(e, std::move(name), parent);
    Image& image = rt.gameObject().addComponent<Image>();
    image.color = color;
    image.cornerRadius = cornerRadius;
    return image;
}

Label& createLabel(Engine& e, std::string name, Transform& parent, std::string text, float fontSize) {
    RectTransform& rt = createElement(e, std::move(name), parent);
    Label& label = rt.gameObject().addComponent<Label>();
    label.text = std::move(text);
    label.fontSize = fontSize;
    return label;
}

Button& createButton(Engine& e, std::string name, Transform& parent, std::string text, float fontSize,
                     Color color, float cornerRadius, Color textColor) {
    Image& image = createPanel(e, std::move(name), parent, color, cornerRadius);
    Button& button = image.gameObject().addComponent<Button>();
    if (!text.empty()) {
        // The label's raycastTarget stays false, so it takes no touches itself; the panel's Image
        // does, on the object that holds the Button.
        Label& label = createLabel(e, "Text", image.transform(), std::move(text), fontSize);
        // In a 140 x 140 button these margins leave the label 108 x 124.
        label.getComponent<RectTransform>()->stretch(16.0f, 8.0f, 16.0f, 8.0f);
        label.color = textColor;
        label.bold = true;
        // The text stays on one line and shrinks instead of wrapping, down to Label's default half
        // size: 56 may become 28.
        label.shrinkToFit = true;
        label.wrap = false;
    }
    return button;
}

ScrollView& createScrollView(Engine& e, std::string name, Transform& parent, float contentHeight,
                             Color color) {
    Image& viewport = createPanel(e, std::move(name), parent, color);
    ScrollView& scroll = viewport.gameObject().addComponent<ScrollView>();
    RectTransform& content = createElement(e, "Content", viewport.transform());
    // Anchoring to both top corners makes the width follow the viewport, so a width of 0 here adds
    // nothing to it. The top pivot pins the upper edge, and a larger contentHeight extends
    // downward.
    content.anchors(Anchor::TopLeft, Anchor::TopRight)
        .withPivot(Anchor::Top)
        .size(0.0f, contentHeight)
        .at(0.0f, 0.0f);
    scroll.content = &content;
    return scroll;
}

} // namespace engine::ui
