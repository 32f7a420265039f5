#pragma once

// The all-time leaderboards screen: the two boards of the game services (best score and farthest leap), one
// at a time behind two tabs, with the top rows and, below them, the player's own row. Opened by the menu's,
// the settings panel's and the classic game-over screen's leaderboard buttons. Names are other players' text:
// shown as typed, never read as markup.

#include <string>
#include <vector>

#include "game/ui/ServicesDialog.h"

namespace engine {
class Engine;
namespace ui {
class Button;
class Image;
class Label;
}  // namespace ui
}  // namespace engine
struct LeaderboardRow;

class LeaderboardsMenuLogic : public ServicesDialog {
public:
    static constexpr const char* kObjectName = "LeaderboardsMenu";
    static constexpr int kTopRows = 10;

    struct Row {
        engine::GameObject* root = nullptr;
        engine::ui::Image* background = nullptr;
        engine::ui::Label* rank = nullptr;
        engine::ui::Label* name = nullptr;
        engine::ui::Label* value = nullptr;
    };
    std::vector<Row> rows;  // kTopRows of them, top down
    Row ownRow;
    std::vector<engine::ui::Button*> tabs;  // one per board of SocialManager::Leaderboards()
    engine::ui::Label* noticeText = nullptr;  // no scores yet, or the board could not be read
    engine::GameObject* loadingIcon = nullptr;
    int board = 0;  // index into SocialManager::Leaderboards()

    static LeaderboardsMenuLogic* find(engine::Engine& e) { return findDialog<LeaderboardsMenuLogic>(e); }

    // Opens the screen on the board shown last (the best score the first time).
    void Open();
    // Shows one board and asks the services for its rows.
    void ShowBoard(int index);
    void OnExitPressed();

    // A board's value as the row shows it (the farthest leap in metres).
    static std::string valueText(int boardIndex, long long value);

private:
    void onBackPressed() override { OnExitPressed(); }
    void onSignedInChanged() override { ShowBoard(board); }
    void showTop(const std::vector<LeaderboardRow>& top);
    void showOwn(const std::vector<LeaderboardRow>& around);
    void fill(Row& row, const LeaderboardRow& data);
    void clear(Row& row);
    int request_ = 0;
};
