#pragma once

// The achievements screen: every achievement of the game (the table's, in its order, then the character
// skins' that carry one, in the gallery's order), each with its title, how to earn it, and whether and when the
// player unlocked it, as the game services hold them. Opened by the menu's and the settings panel's
// achievement buttons (signed in) and by the game-over screen's (always).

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

    // An achievement as the screen lists it.
    struct Entry {
        std::string objectName;  // of its row: "Achievement" + the table's id, or "AchievementSkin" + skin name
        std::string platformId;  // what the game services know it by
        std::string titleKey, descriptionKey;
        std::string picture;  // a skin's gallery picture; empty: the achievement icon
    };
    // Every achievement of the game, in the screen's order: the table's, then those of the character skins
    // that carry one (named and described by the skin's own texts).
    static std::vector<Entry> entries();

    // One row per entry, in entries()' order.
    struct Row {
        engine::GameObject* root = nullptr;
        engine::ui::Image* background = nullptr;
        engine::ui::Image* icon = nullptr;
        engine::ui::Label* title = nullptr;
        engine::ui::Label* state = nullptr;  // "Locked", or the unlock date
        bool picture = false;  // the icon is a skin's picture, dimmed while locked instead of tinted
    };
    std::vector<Row> rows;
    engine::ui::Label* summaryText = nullptr;  // "12 / 37": unlocked of the rows listed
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
