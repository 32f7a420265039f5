/*
 * Registers the tutorial's two sprites and builds its widgets: a pulsing hand with a caption, the
 * speech bubbles and the retry dialog. buildTutorial draws on the sprites by the names
 * "FingerIcon" and "BubbleTail", so the names on both sides must match. The builder only lays
 * things out and connects them: it hands the finger and the bubbles to the TutorialManager. The
 * close button of a bubble and the retry button of the dialog report to components on their own
 * roots instead.
 */
#include "game/scene/InterfaceScene.h"
#include "game/scene/screens/ScreenKit.h"

#include "engine/ui/Canvas.h"
#include "game/scene/ShapeLayers.h"
#include "game/tutorial/SpeechBubble.h"
#include "game/tutorial/TutorialFailedDialog.h"
#include "game/tutorial/TutorialManager.h"
#include "game/ui/AnimatedButtons.h"
#include "game/ui/DialogAnimation.h"
#include "game/ui/LocalizedText.h"

using namespace screenkit;

// Tutorial
// ----------------------------------------------------------------------------------------------------

void registerTutorialSprites(engine::SpriteCatalogue& cat) {
    using engine::Primitive;
    using shapes::layer;
    using shapes::polygon;
    const Color W = Palette::white;
    // Grey for the two folded fingers: they overlap the white palm and would vanish against it in
    // the same colour.
    const Color shade = Color::hex(0xc9c9d6);
    // A hand pointing up, its fingertip on a ring that asks for a touch.
    cat.add({"FingerIcon",
             {layer(Primitive::Ring, Palette::gold, {0.5f, 0.5f}, {-0.06f, 0.34f}, 0.74f),
              layer(Primitive::Capsule, W, {0.17f, 0.52f}, {-0.06f, 0.2f}),
              layer(Primitive::RoundRect, W, {0.5f, 0.4f}, {0.06f, -0.2f}, 0.12f),
              layer(Primitive::Capsule, shade, {0.14f, 0.26f}, {0.1f, -0.04f}),
              layer(Primitive::Capsule, shade, {0.14f, 0.24f}, {0.24f, -0.06f}),
              shapes::rotated(layer(Primitive::Capsule, W, {0.14f, 0.3f}, {-0.2f, -0.14f}), 40.0f),
              layer(Primitive::RoundRect, W, {0.36f, 0.26f}, {0.08f, -0.4f}, 0.06f)}});
    // The tail under a speech bubble's lower left corner.
    cat.add({"BubbleTail", {polygon({{-0.5f, 0.5f}, {0.5f, 0.5f}, {-0.3f, -0.5f}}, W)}});
}

namespace {

// A bubble: the root pops in and out (and flips) with its dialog animation; the body inside it pulses.
GameObject& speechBubble(Engine& e, const char* name, Transform& parent, const char* key, GameObject* pause) {
    // Root and body are separate objects so that the pop of the dialog animation and the steady
    // pulse each have a transform of their own and do not overwrite each other's scale.
    ui::RectTransform& root = ui::createElement(e, name, parent);
    root.size(760.0f, 340.0f);
    root.gameObject().addComponent<ui::CanvasGroup>();
    root.gameObject().addComponent<DialogAnimation>();
    ui::Image& body = ui::createPanel(e, "Body", root.transform(), Palette::white, 48.0f);
    rt(body).stretch();
    auto& pulse = body.gameObject().addComponent<AnimatedScaleButton>();
    pulse.scaleAmmount = 0.02f;
    pulse.scaleSpeed = 0.08f;
    ui::Image& tail = image(e, "Tail", body.transform(), "BubbleTail");
    tail.preserveAspect = false;
    // The tail runs from 50 below the body's lower edge to 60 above it. The overlap hides the
    // seam, and as a child of the body the tail pulses along with it.
    place(rt(tail), ui::Anchor::BottomLeft, 70.0f, -50.0f, 110.0f, 110.0f);
    ui::Label& message = paragraph(e, "Text", body.transform(), key, 62.0f);
    message.color = Palette::ink;
    message.bold = true;
    message.shrinkToFit = true;
    // The bottom margin of 112 leaves room for the close button, which ends at 20 + 80 = 100.
    rt(message).stretch(40.0f, 112.0f, 40.0f, 24.0f);
    ui::Button& ok = textButton(e, "CloseButton", body.transform(), "OK", 48.0f, true);
    // The bubble is white, so its button is turned dark and the caption white to keep both
    // readable.
    ok.normalColor = Palette::ink;
    if (auto* caption = part<ui::Label>(ok.gameObject(), "Text")) caption->color = Palette::white;
    place(rt(ok), ui::Anchor::Bottom, 0.0f, 20.0f, 220.0f, 80.0f);
    auto& bubble = root.gameObject().addComponent<SpeechBubble>();
    // This is null when no pause button was found in the scene, so the bubble has to cope with
    // that.
    bubble.pause = pause;
    onClick<SpeechBubble>(ok, root.gameObject(), [](SpeechBubble& b) { b.onBubbleClose(); });
    return root.gameObject();
}

} // namespace

void buildTutorial(Engine& e, ui::Canvas& canvas, TutorialManager& tutorial) {
    ui::RectTransform& layer = ui::createElement(e, "Tutorial", canvas.transform());
    layer.stretch();
    // The search includes inactive objects because the pause button may be switched off while the
    // interface is being built.
    GameObject* pause = e.findIncludingInactive("PauseButton");

    // The finger over the bottom of the screen, its caption under it.
    ui::RectTransform& finger = ui::createElement(e, "FingerIcon", layer.transform());
    // The area is 460 high: the caption takes the lowest 100 and the hand 110 to 450, so hand and
    // text do not touch.
    place(finger, ui::Anchor::Bottom, 0.0f, 60.0f, 900.0f, 460.0f);
    ui::Label& hint = localized(e, "Caption", finger.transform(), "HoldToRun", 72.0f, Palette::white, true);
    place(rt(hint), ui::Anchor::Bottom, 0.0f, 0.0f, 900.0f, 100.0f);
    ui::Image& hand = image(e, "Hand", finger.transform(), "FingerIcon");
    place(rt(hand), ui::Anchor::Bottom, 0.0f, 110.0f, 340.0f, 340.0f);
    auto& handPulse = hand.gameObject().addComponent<AnimatedScaleButton>();
    handPulse.scaleAmmount = 0.08f;
    handPulse.scaleSpeed = 0.12f;
    // The manager gets the parent of hand and caption, so switching it on or off affects both
    // together.
    tutorial.fingerIcon = &finger.gameObject();

    // The first bubble sits under the score; the other two are placed next to what they point at.
    const char* keys[TutorialManager::MAX_BUBBLES] = {"TutorialSmash", "TutorialBlack", "TutorialPowerup"};
    // The index ties three things together: keys[i], the object name with i + 1 and
    // tutorial.bubble[i]. Index 0 is thus "SpeechBubble1" with the text "TutorialSmash". If
    // MAX_BUBBLES grows, keys needs more entries, since the missing ones would be null pointers.
    for (int i = 0; i < TutorialManager::MAX_BUBBLES; ++i) {
        const std::string name = "SpeechBubble" + std::to_string(i + 1);
        GameObject& b = speechBubble(e, name.c_str(), layer.transform(), keys[i], pause);
        if (i == 0) rt(b).anchor(ui::Anchor::Center).at(0.0f, 480.0f);
        tutorial.bubble[static_cast<std::size_t>(i)] = &b;
    }

    // The retry dialog of a death during the tutorial.
    ui::Image& card = dialog(e, "TutorialFailedDialog", layer.transform(), 820.0f, 480.0f);
    paragraph(e, "Message", card.transform(), "TutorialFailed", 76.0f)
        .getComponent<ui::RectTransform>()
        ->stretch(50.0f, 190.0f, 50.0f, 50.0f);
    ui::Button& retry = textButton(e, "TryAgainButton", card.transform(), "TryAgain", 64.0f, true);
    place(rt(retry), ui::Anchor::Bottom, 0.0f, 50.0f, 480.0f, 140.0f);
    // The component sits on the dialog's root, the parent of the card, and the retry button calls
    // it there.
    GameObject& failed = card.transform().parent()->gameObject();
    failed.addComponent<TutorialFailedDialog>();
    onClick<TutorialFailedDialog>(retry, failed, [](TutorialFailedDialog& d) { d.OnTryAgain(); });
}
