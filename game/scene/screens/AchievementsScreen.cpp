// The achievements screen: a card with the count of unlocked achievements and a scrolling list of all of
// them, each row with its icon, title, how to earn it and its state (locked, or the unlock date).
#include "game/scene/InterfaceScene.h"
#include "game/scene/screens/ScreenKit.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/ScrollView.h"
#include "game/ui/AchievementsMenuLogic.h"
#include "game/ui/LocalizedText.h"

using namespace screenkit;

namespace {

constexpr float kCardWidth = 1000.0f;
constexpr float kCardHeight = 1700.0f;
constexpr float kListTop = -300.0f;
constexpr float kRowsInWindow = 6.0f;
constexpr float kRowWidth = kCardWidth - 80.0f;
constexpr float kRowHeight = 170.0f;
// Sets the row positions, the height of the scrolled content, the window and the logic's
// rowSpacing, which have to agree. At 182 against a row height of 170, rows are 12 apart.
constexpr float kRowSpacing = 182.0f;

// Builds one row and returns its parts for the logic to keep. A row hangs from the top of the
// list's content at -182 * index, so the fourth one (index 3) starts at -546.
AchievementsMenuLogic::Row achievementRow(Engine& e, Transform& list, const AchievementsMenuLogic::Entry& a,
                                          int index) {
    AchievementsMenuLogic::Row row;
    ui::RectTransform& r = ui::createElement(e, a.objectName, list);
    r.anchor(ui::Anchor::Top).withPivot({0.5f, 1.0f}).at(0.0f, -kRowSpacing * static_cast<float>(index))
        .size(kRowWidth, kRowHeight);
    row.root = &r.gameObject();
    ui::Image& bg = ui::createPanel(e, "Background", r.transform(), kRow, 30.0f);
    bg.raycastTarget = false;  // the list drags wherever it is touched
    rt(bg).stretch();
    row.background = &bg;
    // Records whether the entry has a picture of its own; without one the row shows the shared
    // icon that registerGameSprites adds under this name.
    row.picture = !a.picture.empty();
    ui::Image& icon = image(e, "Icon", r.transform(), row.picture ? a.picture.c_str() : "achievementIcon_android");
    place(rt(icon), ui::Anchor::Left, 26.0f, 0.0f, 96.0f, 96.0f);
    row.icon = &icon;
    ui::Label& title = localized(e, "Title", r.transform(), a.titleKey.c_str(), 46.0f, Palette::white, true);
    title.hAlign = ui::HAlign::Left;
    // The box is 524 wide and ends at 670; the state label, 220 wide and 26 in from the right,
    // begins at 674, so the two boxes don't meet.
    place(rt(title), ui::Anchor::TopLeft, 146.0f, -16.0f, kRowWidth - 146.0f - 250.0f, 58.0f);
    row.title = &title;
    ui::Label& how = paragraph(e, "Description", r.transform(), a.descriptionKey.c_str(), 34.0f);
    how.color = kSoft;
    how.hAlign = ui::HAlign::Left;
    how.vAlign = ui::VAlign::Top;
    // May run on beneath the state label, which ends 70 below the row's top, because this box
    // starts at 80.
    place(rt(how), ui::Anchor::TopLeft, 146.0f, -80.0f, kRowWidth - 146.0f - 44.0f, 78.0f);
    ui::Label& state = text(e, "State", r.transform(), "", 36.0f, kSoft, true);
    state.hAlign = ui::HAlign::Right;
    place(rt(state), ui::Anchor::TopRight, -26.0f, -18.0f, 220.0f, 52.0f);
    row.state = &state;
    return row;
}

} // namespace

void buildAchievementsScreen(Engine& e, ui::Canvas& canvas) {
    ui::Image& card = dialog(e, AchievementsMenuLogic::kObjectName, canvas.transform(), kCardWidth, kCardHeight);
    card.color = kSolidCard;  // it opens over the settings panel and the game-over screen
    // dialog() hands back the card, not the object it sits in; the logic goes on that parent.
    GameObject& root = card.transform().parent()->gameObject();
    Transform& c = card.transform();
    place(rt(localized(e, "Title", c, "Achievements", 84.0f, Palette::white, true)), ui::Anchor::Top, 0.0f, -40.0f,
          900.0f, 110.0f);
    ui::Label& summary = text(e, "Summary", c, "", 56.0f, Palette::gold, true);
    place(rt(summary), ui::Anchor::Top, 0.0f, -150.0f, 600.0f, 70.0f);
    ui::Label& notice = text(e, "Notice", c, "", 34.0f, kSoft);
    notice.wrap = true;
    place(rt(notice), ui::Anchor::Top, 0.0f, -222.0f, 900.0f, 72.0f);
    // Hidden at the start. When shown it fills the strip from 222 to 294 below the card's top,
    // just above the list at 300.
    notice.gameObject().setActive(false);

    const std::vector<AchievementsMenuLogic::Entry> all = AchievementsMenuLogic::entries();
    ui::ScrollView& list = ui::createScrollView(e, "AchievementList", c, kRowSpacing * static_cast<float>(all.size()));
    // Whole rows at rest: the window ends where the seventh row begins.
    place(rt(list), ui::Anchor::Top, 0.0f, kListTop, kCardWidth - 60.0f, kRowSpacing * kRowsInWindow);
    GameObject& spin = spinner(e, "AchievementsLoading", c, 90.0f, ui::Anchor::Top, 0.0f, kListTop - 20.0f);

    ui::Button& close = textButton(e, "AchievementsCloseButton", c, "Back", 64.0f, true);
    place(rt(close), ui::Anchor::Bottom, 0.0f, 50.0f, 460.0f, 150.0f);

    // The fields are filled after the component is added, so code that runs inside addComponent
    // cannot count on them. Rows are pushed in the order of entries(), so rows[i] belongs to entry
    // i of that list.
    auto& logic = root.addComponent<AchievementsMenuLogic>();
    for (std::size_t i = 0; i < all.size(); ++i)
        logic.rows.push_back(achievementRow(e, list.content->transform(), all[i], static_cast<int>(i)));
    logic.summaryText = &summary;
    logic.noticeText = &notice;
    logic.loadingIcon = &spin;
    logic.list = &list;
    logic.rowSpacing = kRowSpacing;
    logic.rowHeight = kRowHeight;
    spin.setActive(false);
    onClick<AchievementsMenuLogic>(close, root, [](AchievementsMenuLogic& a) { a.OnExitPressed(); });
}
