/*
 * Fills the leaderboard screen from two independent asynchronous requests, one for the top rows
 * and one for the player's own row. ShowBoard() resets the screen, then sends both under one
 * request number; each reply is used only if the dialog is still alive and that number is still
 * current. Opening, switching tabs, a sign-in change and closing all go through this number, so a
 * late reply cannot overwrite newer content.
 */
#include "game/ui/LeaderboardsMenuLogic.h"

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/Label.h"
#include "game/daily/PlayerNames.h"
#include "game/scene/Sprites.h"
#include "game/services/GameServices.h"
#include "game/services/SocialManager.h"
#include "game/ui/LocalizationManager.h"

namespace {

const engine::Color kRowShade = engine::Color::hex(0xffffff, 0.07f);
const engine::Color kPlayerShade = engine::Color::hex(0x5ee0c8, 0.22f);
const engine::Color kTabOn = Palette::white;
const engine::Color kTabOff = engine::Color::hex(0xffffff, 0.12f);

}  // namespace

void LeaderboardsMenuLogic::Open() {
    showDialog();
    ShowBoard(board);
}

// Raising the number makes replies still under way stale, so they leave the closed screen alone.
void LeaderboardsMenuLogic::OnExitPressed() {
    ++request_;
    hideDialog();
}

// The unit is appended directly, with no space added here. An index outside the board list gives
// the bare number.
std::string LeaderboardsMenuLogic::valueText(int boardIndex, long long value) {
    const auto& boards = SocialManager::Leaderboards();
    const bool leap = boardIndex >= 0 && boardIndex < static_cast<int>(boards.size()) &&
                      boards[static_cast<std::size_t>(boardIndex)].id == "HighestLeap";
    return std::to_string(value) + (leap ? LocalizationManager::Meters : std::string{});
}

// An invalid index changes nothing: the current board, its rows and its pending requests all stay.
void LeaderboardsMenuLogic::ShowBoard(int index) {
    const auto& boards = SocialManager::Leaderboards();
    if (index < 0 || index >= static_cast<int>(boards.size())) return;
    board = index;
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        if (tabs[i] == nullptr) continue;
        const bool on = static_cast<int>(i) == board;
        // The button tints its image: the image's own colour is what tells the tabs apart.
        if (auto* image = tabs[i]->getComponent<engine::ui::Image>()) image->color = on ? kTabOn : kTabOff;
        if (auto* caption = tabs[i]->transform().find("Text"))
            if (auto* l = caption->gameObject().getComponent<engine::ui::Label>())
                l->color = on ? Palette::ink : Palette::white;
    }
    // Cleared before the requests go out, so the previous board's rows do not stand under the
    // newly selected tab, and even an immediate reply would find a clean screen.
    for (Row& r : rows) clear(r);
    clear(ownRow);
    if (noticeText != nullptr) noticeText->gameObject().setActive(false);
    if (loadingIcon != nullptr) loadingIcon->setActive(true);

    // With tab 0 sent as request 1 and tab 1 tapped soon after as request 2, the reply to 1 finds
    // 1 != 2 and is dropped.
    const int request = ++request_;
    const std::string id = boards[static_cast<std::size_t>(board)].platformId;
    auto life = weakLife();
    GameServices& services = GameServices::current();
    services.loadLeaderboard(id, false, kTopRows, [this, life, request](bool ok, const std::vector<LeaderboardRow>& top) {
        // The life token must be tested first: if the dialog is gone, reading request_ through
        // this would touch a destroyed object.
        if (!life->alive || request != request_) return;
        if (loadingIcon != nullptr) loadingIcon->setActive(false);
        if (!ok) {
            if (noticeText != nullptr) {
                noticeText->text = LocalizationManager::localize("LeaderboardError");
                noticeText->gameObject().setActive(true);
            }
            return;
        }
        showTop(top);
    });
    services.loadLeaderboard(id, true, 1, [this, life, request](bool ok, const std::vector<LeaderboardRow>& around) {
        // A failure here is silent, since the top-rows request reports errors and the own row
        // already shows dashes.
        if (!life->alive || request != request_ || !ok) return;
        showOwn(around);
    });
}

// Rows beyond the reply's length stay hidden from clear(). The notice appears only when no row was
// filled.
void LeaderboardsMenuLogic::showTop(const std::vector<LeaderboardRow>& top) {
    std::size_t shown = 0;
    for (const LeaderboardRow& r : top) {
        if (shown >= rows.size()) break;  // never more rows than the screen has, whatever the reply holds
        fill(rows[shown++], r);
    }
    if (noticeText != nullptr && shown == 0) {
        noticeText->text = LocalizationManager::localize("NoBoardScoresYet");
        noticeText->gameObject().setActive(true);
    }
}

// The reply may hold neighbours, so the row flagged as the player's is searched for; without one
// the dashes return.
void LeaderboardsMenuLogic::showOwn(const std::vector<LeaderboardRow>& around) {
    for (const LeaderboardRow& r : around)
        if (r.isPlayer) {
            fill(ownRow, r);
            return;
        }
    clear(ownRow);
}

// A position of 0 or less counts as unranked and shows dashes. A blank name becomes the localized
// "You" only for the player; other names go through PlayerNames::forLabel().
void LeaderboardsMenuLogic::fill(Row& row, const LeaderboardRow& data) {
    if (row.root != nullptr) row.root->setActive(true);
    if (row.rank != nullptr) row.rank->text = data.position > 0 ? "#" + std::to_string(data.position) : "--";
    if (row.name != nullptr)
        row.name->text = PlayerNames::isBlank(data.name) && data.isPlayer ? LocalizationManager::localize("You")
                                                         : PlayerNames::forLabel(data.name);
    // Using the current board is correct because replies for another board have been dropped
    // before this point.
    if (row.value != nullptr) row.value->text = valueText(board, data.value);
    if (row.background != nullptr) row.background->color = data.isPlayer ? kPlayerShade : kRowShade;
}

void LeaderboardsMenuLogic::clear(Row& row) {
    // The own row is recognised by its address, so callers must pass the member itself and not a
    // copy.
    if (&row == &ownRow) {
        // The own row stays, with dashes, so the player sees where they will stand.
        if (row.rank != nullptr) row.rank->text = "--";
        const std::string name = GameServices::current().displayName();
        if (row.name != nullptr)
            row.name->text = PlayerNames::isBlank(name) ? LocalizationManager::localize("You") : PlayerNames::forLabel(name);
        if (row.value != nullptr) row.value->text = "--";
        return;
    }
    if (row.root != nullptr) row.root->setActive(false);
}
