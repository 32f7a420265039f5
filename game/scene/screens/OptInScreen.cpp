/*
 * Builds the offer dialog with its take and decline buttons and connects them to OptInMenu. The
 * component sits on a holder that stays active, while only the dim layer below it is shown and
 * hidden. References to the parts are handed over directly, so no lookup by name is needed.
 */
#include "game/scene/InterfaceScene.h"
#include "game/scene/screens/ScreenKit.h"

#include "engine/ui/Canvas.h"
#include "game/offer/OptInMenu.h"
#include "game/ui/AnimatedButtons.h"

using namespace screenkit;

// The second-chance offer
// ----------------------------------------------------------------------------------------------------

void buildOptInMenu(Engine& e, ui::Canvas& canvas) {
    // The holder stays active so that the menu hears deaths; the dim layer is the dialog it shows.
    ui::RectTransform& holder = ui::createElement(e, "OptInMenu", canvas.transform());
    holder.stretch();
    ui::Image& dim = ui::createPanel(e, "OptInDialog", holder.transform(), kDim);
    rt(dim).stretch();
    // Placed on the dim layer, the group spans the card and both buttons, so the menu can affect
    // the whole dialog through one component.
    auto& group = dim.gameObject().addComponent<ui::CanvasGroup>();
    ui::Image& card = ui::createPanel(e, "Card", dim.transform(), kCard, kCorner);
    rt(card).size(860.0f, 900.0f);

    ui::Label& message = text(e, "OptInText", card.transform(), "", 76.0f, Palette::white, true);
    message.wrap = true;
    place(rt(message), ui::Anchor::Top, 0.0f, -60.0f, 760.0f, 200.0f);

    // The take button: the heart over its caption.
    ui::Button& take = ui::createButton(e, "PlayVideoButton", card.transform(), "", 0.0f, Palette::gold, 70.0f);
    take.pressedScale = 0.95f;
    // Spans 300 to 640 below the card's top. The decline button starts at 900 - 60 - 130 = 710, so
    // 70 units separate the two.
    place(rt(take), ui::Anchor::Top, 0.0f, -300.0f, 560.0f, 340.0f);
    ui::Image& heart = image(e, "PlayVideoIcon", take.transform(), "heartIcon");
    place(rt(heart), ui::Anchor::Top, 0.0f, -40.0f, OptInMenu::HEART_SIZE, OptInMenu::HEART_SIZE);
    ui::Label& free = localized(e, "Caption", take.transform(), "Continue", 64.0f, Palette::ink, true);
    place(rt(free), ui::Anchor::Bottom, 0.0f, 30.0f, 500.0f, 90.0f);
    auto& takePulse = take.gameObject().addComponent<AnimatedScaleButton>();
    takePulse.scaleAmmount = 0.04f;
    takePulse.scaleSpeed = 0.1f;

    ui::Button& decline = textButton(e, "NoThanksButton", card.transform(), "NoThanks", 56.0f, false);
    place(rt(decline), ui::Anchor::Bottom, 0.0f, 60.0f, 520.0f, 130.0f);
    auto& declinePulse = decline.gameObject().addComponent<AnimatedScaleButton>();
    declinePulse.scaleAmmount = 0.02f;
    declinePulse.scaleSpeed = 0.08f;

    auto& menu = holder.gameObject().addComponent<OptInMenu>();
    menu.dialog = &dim.gameObject();
    menu.playVideoButton = &take;
    menu.noThanksButton = &decline;
    menu.playVideoIcon = &heart;
    menu.optInText = &message;
    menu.canvasGroup = &group;
    dim.gameObject().setActive(false);
    // The owner must be the holder, because onClick() looks for OptInMenu on that very object.
    // With the dialog as owner the lookup would find nothing and clicks would be ignored.
    onClick<OptInMenu>(take, holder.gameObject(), [](OptInMenu& m) { m.VideoPlayButtonPressed(); });
    onClick<OptInMenu>(decline, holder.gameObject(), [](OptInMenu& m) { m.KillMeButtonPressed(); });
}
