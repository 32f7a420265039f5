#pragma once

// The achievements screen: every achievement of the game in the table's order, each with its title, how to
// earn it, and whether and when the player unlocked it, as the game services hold them. Opened by the menu's
// and the settings panel's achievement buttons (signed in) and by the game-over screen's (always).

#include <string>
#include <vector>

#include "game/ui/ServicesDialog.h"

namespace engine {
class Engine;
namespace ui {
class Image;
class Label;
class ScrollView;
}  // namespace ui
}  // namespace engine
struct AchievementState;

class AchievementsMenuLogic : public ServicesDialog {
public:
    static constexpr const char* kObjectName = "AchievementsMenu";

    // One row per achievement, in SocialManager::All()'s order.
    struct Row {
        engine::GameObject* root = nullptr;
        engine::ui::Image* background = nullptr;
        engine::ui::Image* icon = nullptr;
        engine::ui::Label* title = nullptr;
        engine::ui::Label* state = nullptr;  // "Locked", or the unlock date
    };
    std::vector<Row> rows;
    engine::ui::Label* summaryText = nullptr;  // "12 / 34"
    engine::ui::Label* noticeText = nullptr;   // not signed in, or the list could not be read
    engine::GameObject* loadingIcon = nullptr;
    engine::ui::ScrollView* list = nullptr;
    // The list's rows hang rowSpacing apart from its top; only those in the window are switched on.
    float rowSpacing = 182.0f;
    float rowHeight = 170.0f;

    // The screen of the current scene, if it has one.
    static AchievementsMenuLogic* find(engine::Engine& e) { return findDialog<AchievementsMenuLogic>(e); }

    // Opens the screen and asks the services for the player's achievements.
    void Open();
    void OnExitPressed();
    // Shows the services' list (platform identifiers): every row unlocked or locked by it.
    void showStates(const std::vector<AchievementState>& states);
    // Shows the screen without the services' list: unlocked as far as the services tell now, no dates.
    void showWithoutList();
    int unlockedCount() const { return unlocked_; }

    // The date of an unlock as the player reads it: year-month-day in local time; empty for 0.
    static std::string unlockDateText(long long unixSeconds);

    void lateUpdate() override;  // switches the rows on that the list's window shows

private:
    void onBackPressed() override { OnExitPressed(); }
    // A sign-in or sign-out while the screen is open shows the other player's list.
    void onSignedInChanged() override { Open(); }
    void setRow(Row& row, bool unlocked, long long at);
    void showSummary();
    int request_ = 0;
    int unlocked_ = 0;
};
