/*
 * Builds the list of achievements and paints one row for each, first from what the services know
 * at once and then from the list they send back. Open() runs showWithoutList(), then starts a
 * request whose reply goes to showStates(); both end in setRow() and showSummary(). Rows and
 * entries() are matched by index alone, so the rows must be built in the order entries() gives.
 * request_ numbers the requests, and only the reply to the newest one is shown. lateUpdate()
 * separately switches rows on and off as the list scrolls.
 */
#include "game/ui/AchievementsMenuLogic.h"

#include <ctime>
#include <map>
#include <set>

#include "engine/core/Engine.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "game/scene/Sprites.h"
#include "game/services/CharacterSkin.h"
#include "game/services/GameServices.h"
#include "game/services/SocialManager.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/MainMenuLogic.h"
#include "game/ui/PlatformScreens.h"

namespace {

const engine::Color kLockedRow = engine::Color::hex(0xffffff, 0.05f);
const engine::Color kUnlockedRow = engine::Color::hex(0xffd75e, 0.16f);

}  // namespace

std::vector<AchievementsMenuLogic::Entry> AchievementsMenuLogic::entries() {
    std::vector<Entry> out;
    std::set<std::string> listed;
    for (const auto& a : SocialManager::All()) {
        const std::string key = "Achievement" + a.id;
        out.push_back({key, a.platformId, key + "_Title", key + "_Description", {}});
        listed.insert(a.platformId);
    }
    for (const auto& skin : CharacterSkin::all()) {
        const std::string& id = skin->AchievementID();
        // A skin without an achievement gets no row, and neither does one whose identifier is
        // already listed, by the table or by an earlier skin; insert() reports such a repeat by
        // returning false in second.
        if (id.empty() || !listed.insert(id).second) continue;
        const std::string key = "Character" + skin->SkinName();
        out.push_back({"AchievementSkin" + skin->SkinName(), id, key + "_Name", key + "_UnlockHint",
                       skin->GallerySprite()});
    }
    return out;
}

void AchievementsMenuLogic::lateUpdate() {
    if (list == nullptr) return;
    auto* window = list->getComponent<engine::ui::RectTransform>();
    // Without a RectTransform the window has no height, and at offset 0 no row counts as visible.
    const float height = window != nullptr ? window->sizeDelta.y : 0.0f;
    const float top = list->offset(), bottom = top + height;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].root == nullptr) continue;
        const float y = rowSpacing * static_cast<float>(i);
        // A row that is partly visible counts. With spacing 182, row height 170, offset 400 and a
        // window 900 high, the window spans 400 to 1300: row 1 ends at 352 and is off, row 2 (364
        // to 534) is on, row 7 starts at 1274 and is on, row 8 starts at 1456 and is off.
        const bool inWindow = y < bottom && y + rowHeight > top;
        if (rows[i].root->activeSelf() != inWindow) rows[i].root->setActive(inWindow);
    }
}

void AchievementsMenuLogic::Open() {
    if (showDialog() && list != nullptr) list->setOffset(0.0f);
    const bool signedIn = GameServices::current().isSignedIn();
    if (noticeText != nullptr) {
        noticeText->text = signedIn ? std::string{} : LocalizationManager::localize("NotSignedInNote");
        noticeText->gameObject().setActive(!signedIn);
    }
    // Fills the rows before the request goes out, so the screen has content while it waits; if the
    // reply is a failure, these rows stay as they are.
    showWithoutList();
    if (loadingIcon != nullptr) loadingIcon->setActive(true);
    // Each Open() takes a new number. If a sign-in reopens the screen while request 1 is pending,
    // request_ becomes 2 and the reply carrying 1 is dropped.
    const int request = ++request_;
    auto life = weakLife();
    GameServices::current().loadAchievements(
        [this, life, request](bool ok, const std::vector<AchievementState>& states) {
            // The life flag is tested first because request_ belongs to this object and may be
            // read only while it exists; the lambda holds its own copy of life for that.
            if (!life->alive || request != request_) return;  // closed, or asked again since
            if (loadingIcon != nullptr) loadingIcon->setActive(false);
            if (ok) {
                showStates(states);
                return;
            }
            if (noticeText != nullptr) {
                noticeText->text = LocalizationManager::localize("AchievementsError");
                noticeText->gameObject().setActive(true);
            }
        });
}

void AchievementsMenuLogic::OnExitPressed() {
    ++request_;  // a reply still on its way is not shown any more
    hideDialog();
    // The list just read may hold unlocks of another computer: the menu's percentage follows it.
    if (engine::GameObject* m = engine().find("MainMenu"))
        if (auto* menu = m->getComponent<MainMenuLogic>()) menu->updateAchievementStat();
}

void AchievementsMenuLogic::showStates(const std::vector<AchievementState>& states) {
    std::map<std::string, const AchievementState*> byId;
    // The map points into states, so it must not outlive this call. If an identifier occurs twice,
    // the later state wins.
    for (const auto& s : states) byId[s.id] = &s;
    const std::vector<Entry> all = entries();
    // Counted afresh, since showWithoutList() has usually counted the same rows already.
    unlocked_ = 0;
    for (std::size_t i = 0; i < rows.size() && i < all.size(); ++i) {
        auto it = byId.find(all[i].platformId);
        // An achievement that the list does not mention is shown as locked.
        const bool unlocked = it != byId.end() && it->second->unlocked;
        setRow(rows[i], unlocked, unlocked ? it->second->unlockedAt : 0);
        unlocked_ += unlocked ? 1 : 0;
    }
    showSummary();
}

void AchievementsMenuLogic::showWithoutList() {
    const std::vector<Entry> all = entries();
    GameServices& services = GameServices::current();
    unlocked_ = 0;
    for (std::size_t i = 0; i < rows.size() && i < all.size(); ++i) {
        const bool unlocked = services.isAchievementUnlocked(all[i].platformId);
        // A time of 0 makes setRow() write the plain unlocked text instead of a date.
        setRow(rows[i], unlocked, 0);
        unlocked_ += unlocked ? 1 : 0;
    }
    showSummary();
}

void AchievementsMenuLogic::setRow(Row& row, bool unlocked, long long at) {
    if (row.state != nullptr) {
        if (!unlocked) {
            row.state->text = LocalizationManager::localize("AchievementLocked");
        } else {
            const std::string date = unlockDateText(at);
            row.state->text = date.empty() ? LocalizationManager::localize("AchievementUnlocked") : date;
        }
        row.state->color = unlocked ? Palette::gold : Palette::white.withAlpha(0.55f);
    }
    if (row.title != nullptr) row.title->color = unlocked ? Palette::white : Palette::white.withAlpha(0.7f);
    // A skin's picture keeps its own colours and only fades, to 0.3 while locked; the shared icon
    // is tinted gold or faint white.
    if (row.icon != nullptr)
        row.icon->color = row.picture ? Palette::white.withAlpha(unlocked ? 1.0f : 0.3f)
                                      : unlocked ? Palette::gold : Palette::white.withAlpha(0.25f);
    if (row.background != nullptr) row.background->color = unlocked ? kUnlockedRow : kLockedRow;
}

void AchievementsMenuLogic::showSummary() {
    if (summaryText != nullptr)
        summaryText->text = std::to_string(unlocked_) + " / " + std::to_string(rows.size());
}

std::string AchievementsMenuLogic::unlockDateText(long long unixSeconds) {
    // An unknown time gives an empty text, which setRow() replaces with the localized unlocked
    // text.
    if (unixSeconds <= 0) return {};
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    // localtime_r fills the caller's struct rather than a shared static one. In a UTC zone, 86400
    // gives "1970-01-02".
    if (localtime_r(&t, &local) == nullptr) return {};
    char out[16];
    std::strftime(out, sizeof out, "%Y-%m-%d", &local);
    return out;
}
