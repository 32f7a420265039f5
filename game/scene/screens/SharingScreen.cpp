#include "game/scene/InterfaceScene.h"
#include "game/scene/screens/ScreenKit.h"

#include "engine/ui/Canvas.h"
#include "game/services/Sharing.h"
#include "game/ui/AnimatedButtons.h"
#include "game/ui/LocalizedText.h"
#include "game/ui/RateGameManager.h"
#include "game/ui/SharingManager.h"

using namespace screenkit;

// Sharing and the rate prompt
// ----------------------------------------------------------------------------------------------------

namespace {

// A row of `count` gold stars, centred in its element.
GameObject& starRow(Engine& e, const char* name, Transform& parent, int count) {
    ui::RectTransform& row = ui::createElement(e, name, parent);
    row.size(120.0f * static_cast<float>(count), 110.0f);
    for (int i = 0; i < count; ++i) {
        ui::Image& s = image(e, "Star", row.transform(), "filledStar");
        place(rt(s), ui::Anchor::Left, 120.0f * static_cast<float>(i) + 5.0f, 0.0f, 110.0f, 110.0f);
    }
    return row.gameObject();
}

// What a shared picture shows over the screen: the game's name and the date at the top, the score and the
// day's stars at the bottom.
GameObject& buildOverlay(Engine& e, Transform& parent) {
    ui::RectTransform& overlay = ui::createElement(e, "ScreenshotOverlay", parent);
    overlay.stretch();
    ui::Image& top = ui::createPanel(e, "Header", overlay.transform(), Color::hex(0x07070f, 0.82f));
    place(rt(top), ui::Anchor::Top, 0.0f, 0.0f, 1080.0f, 250.0f);
    text(e, "Title", top.transform(), "HOPLARK", 110.0f, Palette::white, true)
        .getComponent<ui::RectTransform>()
        ->anchor(ui::Anchor::Top)
        .at(0.0f, -30.0f)
        .size(900.0f, 120.0f);
    ui::Label& date = text(e, "ScreenshotDate", top.transform(), "", 56.0f, kSoft);
    place(rt(date), ui::Anchor::Bottom, 0.0f, 20.0f, 900.0f, 70.0f);
    date.gameObject().addComponent<ScreenshotDate>();

    ui::Image& bottom = ui::createPanel(e, "Footer", overlay.transform(), Color::hex(0x07070f, 0.82f));
    place(rt(bottom), ui::Anchor::Bottom, 0.0f, 0.0f, 1080.0f, 560.0f);
    localized(e, "ScoreCaption", bottom.transform(), "Score", 60.0f, kSoft)
        .getComponent<ui::RectTransform>()
        ->anchor(ui::Anchor::Top)
        .at(0.0f, -30.0f)
        .size(800.0f, 80.0f);
    ui::Label& score = text(e, "ScreenshotScore", bottom.transform(), "", 200.0f, Palette::white, true);
    place(rt(score), ui::Anchor::Top, 0.0f, -110.0f, 900.0f, 210.0f);
    score.gameObject().addComponent<ScreenshotScore>();

    // The stars' place: two thin rules frame it when no star is held, and close up behind the stars.
    ui::RectTransform& stars = ui::createElement(e, "ScreenshotStars", bottom.transform());
    place(stars, ui::Anchor::Bottom, 0.0f, 20.0f, 900.0f, 200.0f);
    ui::Image& above = ui::createPanel(e, "AboveStar", stars.transform(), Palette::gold.withAlpha(0.6f), 4.0f);
    rt(above).size(360.0f, 8.0f);
    ui::Image& below = ui::createPanel(e, "BelowStar", stars.transform(), Palette::gold.withAlpha(0.6f), 4.0f);
    rt(below).size(360.0f, 8.0f);
    auto& star = stars.gameObject().addComponent<ScreenshotStar>();
    star.aboveStar = &above.gameObject();
    star.belowStar = &below.gameObject();
    star.oneStar = &starRow(e, "OneStar", stars.transform(), 1);
    star.twoStars = &starRow(e, "TwoStars", stars.transform(), 2);
    star.threeStars = &starRow(e, "ThreeStars", stars.transform(), 3);
    // The overlay's space puts its origin at the bottom of the stars' place.
    for (GameObject* o : {star.aboveStar, star.belowStar, star.oneStar, star.twoStars, star.threeStars})
        rt(*o).anchor(ui::Anchor::Bottom);
    overlay.gameObject().setActive(false);
    return overlay.gameObject();
}

} // namespace

void buildSharingAndRating(Engine& e, ui::Canvas& canvas, GameObject& main) {
    ui::RectTransform& layer = ui::createElement(e, "Sharing", canvas.transform());
    layer.stretch();
    auto& sharing = main.addComponent<SharingManager>();
    sharing.screenshotOverlay = &buildOverlay(e, layer.transform());

    // The picture, once taken, offered as a button in the share button's place, clear of the game-over
    // screen's rows and its restart button.
    ui::Button& offer = ui::createButton(e, "ScreenshotButton", layer.transform(), "", 0.0f, Palette::gold, 60.0f);
    offer.pressedScale = 0.95f;
    place(rt(offer), ui::Anchor::Bottom, 0.0f, 300.0f, 640.0f, 130.0f);
    ui::Image& icon = image(e, "Icon", offer.transform(), "ShareIcon", Palette::ink);
    place(rt(icon), ui::Anchor::Left, 40.0f, 0.0f, 80.0f, 80.0f);
    ui::Label& caption = localized(e, "Caption", offer.transform(), "TapToShare", 58.0f, Palette::ink, true);
    rt(caption).stretch(140.0f, 10.0f, 30.0f, 10.0f);
    auto& pulse = offer.gameObject().addComponent<AnimatedScaleButton>();
    pulse.scaleAmmount = 0.03f;
    pulse.scaleSpeed = 0.1f;
    sharing.screenshotButton = &offer.gameObject();
    onClick<SharingManager>(offer, main, [](SharingManager& s) { s.OnScreenshotConfirmed(); });

    // Where the picture went, for a few seconds, in the same place; touches pass through to the screen below.
    ui::Image& toast = ui::createPanel(e, "ShareNotice", layer.transform(), kSolidCard, 40.0f);
    toast.raycastTarget = false;
    place(rt(toast), ui::Anchor::Bottom, 0.0f, 245.0f, 1000.0f, 200.0f);
    ui::Label& notice = text(e, "Text", toast.transform(), "", 44.0f);
    notice.wrap = true;
    notice.shrinkToFit = true;  // a long folder name still fits
    rt(notice).stretch(36.0f, 16.0f, 36.0f, 16.0f);
    sharing.shareNotice = &toast.gameObject();
    sharing.shareNoticeText = &notice;
    toast.gameObject().setActive(false);

    // The game-over screen's share button shares where this platform can.
    if (GameObject* share = e.findIncludingInactive("ShareButton")) {
        share->setActive(SharingServices::sharingAvailable());
        if (auto* button = share->getComponent<ui::Button>())
            onClick<SharingManager>(*button, main, [](SharingManager& s) { s.OnShareButtonTapped(); });
    }

    // The rate dialog.
    ui::Image& card = dialog(e, "RateGameDialog", layer.transform(), 860.0f, 860.0f);
    localized(e, "Title", card.transform(), "RateTitle", 80.0f, Palette::white, true)
        .getComponent<ui::RectTransform>()
        ->anchor(ui::Anchor::Top)
        .at(0.0f, -50.0f)
        .size(760.0f, 110.0f);
    paragraph(e, "Message", card.transform(), "RateMessage", 54.0f)
        .getComponent<ui::RectTransform>()
        ->anchor(ui::Anchor::Top)
        .at(0.0f, -180.0f)
        .size(760.0f, 170.0f);
    ui::Button& rate = textButton(e, "RateNowButton", card.transform(), "RateNow", 64.0f, true);
    place(rt(rate), ui::Anchor::Bottom, 0.0f, 300.0f, 620.0f, 140.0f);
    ui::Button& later = textButton(e, "LaterButton", card.transform(), "Later", 56.0f, false);
    place(rt(later), ui::Anchor::Bottom, 0.0f, 160.0f, 620.0f, 120.0f);
    ui::Button& never = textButton(e, "NoThanksButton", card.transform(), "NoThanks", 56.0f, false);
    place(rt(never), ui::Anchor::Bottom, 0.0f, 30.0f, 620.0f, 120.0f);
    GameObject& dialogRoot = card.transform().parent()->gameObject();
    auto& rating = main.addComponent<RateGameManager>();
    rating.rateGameDialog = &dialogRoot;
    dialogRoot.setActive(false);
    onClick<RateGameManager>(rate, main, [](RateGameManager& r) { r.OnRateNowPressed(); });
    onClick<RateGameManager>(later, main, [](RateGameManager& r) { r.OnMaybeLaterPressed(); });
    onClick<RateGameManager>(never, main, [](RateGameManager& r) { r.OnNoThanksPressed(); });
}
