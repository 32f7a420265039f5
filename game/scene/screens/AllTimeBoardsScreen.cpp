// The all-time leaderboards screen: a card with a tab per board, the top rows and, apart below them, the
// player's own row.
#include "game/scene/InterfaceScene.h"
#include "game/scene/screens/ScreenKit.h"

#include "engine/ui/Canvas.h"
#include "game/services/SocialManager.h"
#include "game/ui/LeaderboardsMenuLogic.h"

using namespace screenkit;

namespace {

constexpr float kCardWidth = 1000.0f;
constexpr float kCardHeight = 1700.0f;
constexpr float kRowWidth = kCardWidth - 80.0f;
constexpr float kListTop = -310.0f;
constexpr float kRowHeight = 88.0f;
constexpr float kRowSpacing = 98.0f;

// Serves both the ranked rows and the player's own, so they share one layout. The boxes run left
// to right without overlap: rank 12 to 122, name 132 to 670, value 682 to 898. The texts start
// empty and the logic gets the labels.
LeaderboardsMenuLogic::Row boardRow(Engine& e, Transform& parent, const std::string& name, float y) {
    LeaderboardsMenuLogic::Row row;
    ui::RectTransform& r = ui::createElement(e, name, parent);
    place(r, ui::Anchor::Top, 0.0f, y, kRowWidth, kRowHeight);
    row.root = &r.gameObject();
    ui::Image& bg = ui::createPanel(e, "Background", r.transform(), kRow, 24.0f);
    bg.raycastTarget = false;
    rt(bg).stretch();
    row.background = &bg;
    ui::Label& rank = text(e, "Rank", r.transform(), "", 38.0f, kSoft, true);
    place(rt(rank), ui::Anchor::Left, 12.0f, 0.0f, 110.0f, 60.0f);
    row.rank = &rank;
    ui::Label& who = text(e, "Name", r.transform(), "", 42.0f);
    who.hAlign = ui::HAlign::Left;
    place(rt(who), ui::Anchor::Left, 132.0f, 0.0f, kRowWidth - 132.0f - 250.0f, 60.0f);
    row.name = &who;
    ui::Label& value = text(e, "Value", r.transform(), "", 44.0f, Palette::gold, true);
    value.hAlign = ui::HAlign::Right;
    place(rt(value), ui::Anchor::Right, -22.0f, 0.0f, 216.0f, 60.0f);
    row.value = &value;
    return row;
}

} // namespace

void buildLeaderboardsScreen(Engine& e, ui::Canvas& canvas) {
    ui::Image& card = dialog(e, LeaderboardsMenuLogic::kObjectName, canvas.transform(), kCardWidth, kCardHeight);
    card.color = kSolidCard;
    GameObject& root = card.transform().parent()->gameObject();
    Transform& c = card.transform();
    place(rt(localized(e, "Title", c, "Leaderboards", 84.0f, Palette::white, true)), ui::Anchor::Top, 0.0f, -40.0f,
          900.0f, 110.0f);

    // Added before the tabs and rows because the code below pushes them into its lists.
    auto& logic = root.addComponent<LeaderboardsMenuLogic>();
    const char* tabKeys[] = {"BoardHighScore", "BoardHighestLeap"};
    const auto& boards = SocialManager::Leaderboards();
    // Stops at two because tabKeys has two captions, matched to the boards by position; a third
    // board would get no tab, and a change in the boards' order needs the same change here.
    for (std::size_t i = 0; i < boards.size() && i < 2; ++i) {
        ui::Button& tab = textButton(e, ("Tab" + boards[i].id).c_str(), c, tabKeys[i], 48.0f, i == 0);
        place(rt(tab), ui::Anchor::Top, i == 0 ? -232.0f : 232.0f, -170.0f, 444.0f, 110.0f);
        logic.tabs.push_back(&tab);
        // Captured by value, since the listener runs after the loop has ended.
        const int index = static_cast<int>(i);
        onClick<LeaderboardsMenuLogic>(tab, root, [index](LeaderboardsMenuLogic& l) { l.ShowBoard(index); });
    }

    for (int i = 0; i < LeaderboardsMenuLogic::kTopRows; ++i)
        logic.rows.push_back(
            boardRow(e, c, "BoardRow" + std::to_string(i + 1), kListTop - kRowSpacing * static_cast<float>(i)));
    // The extra 24 sets the player's row apart: the gap above it is 34 instead of 10. Its lower
    // edge is 422 + 98 * kTopRows below the card's top and the close button starts at 1500, so ten
    // rows leave 98 free and eleven leave none.
    const float ownY = kListTop - kRowSpacing * LeaderboardsMenuLogic::kTopRows - 24.0f;
    logic.ownRow = boardRow(e, c, "BoardOwnRow", ownY);

    ui::Label& notice = text(e, "BoardNotice", c, "", 44.0f, kSoft);
    notice.wrap = true;
    // Lies over the rows, from 470 to 610 below the card's top. The spinner takes 350 to 440, so
    // the two can show together without touching.
    place(rt(notice), ui::Anchor::Top, 0.0f, kListTop - 160.0f, 860.0f, 140.0f);
    notice.gameObject().setActive(false);
    logic.noticeText = &notice;
    GameObject& spin = spinner(e, "BoardLoading", c, 90.0f, ui::Anchor::Top, 0.0f, kListTop - 40.0f);
    spin.setActive(false);
    logic.loadingIcon = &spin;

    ui::Button& close = textButton(e, "BoardsCloseButton", c, "Back", 64.0f, true);
    place(rt(close), ui::Anchor::Bottom, 0.0f, 50.0f, 460.0f, 150.0f);
    onClick<LeaderboardsMenuLogic>(close, root, [](LeaderboardsMenuLogic& l) { l.OnExitPressed(); });
}
