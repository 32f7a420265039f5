/*
 * Runs the daily leaderboard view, from its request for rows to the removal of its scene. start()
 * subscribes to two events and asks the client for today's scores; one event fills the list, the
 * other the player's fixed row. The arrow buttons hold which day is shown, and a tap empties the
 * list and requests the other day. numEntries must be 0 for an answer to be accepted, so a filled
 * list is not filled twice. Each frame scrolls the list and slides the panel; removeView starts
 * the closing slide, which ends by destroying the scene's root.
 */
#include "game/daily/LeaderboardViewManager.h"

#include "engine/log/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichText.h"
#include "game/core/ExtensionMethods.h"
#include "game/core/Player.h"
#include "game/daily/PlayFabManager.h"
#include "game/daily/PlayerNames.h"
#include "game/services/EncryptedPrefs.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

using namespace GameEventType;

namespace {

constexpr engine::Color kOwnRowColor{0.10196f, 0.49412f, 0.59608f, 1.0f}; // 26, 126, 152
constexpr engine::Color kNoOwnRowColor{0.2f, 0.2f, 0.2f, 1.0f};
constexpr float kOpenTop = 0.0f;
constexpr float kClosedTop = -2000.0f;
// Lies above kClosedTop, so the view is removed while the panel is still moving. slide() stops
// lowering the panel once it is at kClosedTop, so a threshold far below that would not be reached.
constexpr float kUnloadBelow = -1500.0f;

std::int64_t nowUtc() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Children of a row are addressed by index: 0 background, 1 name, 2 score, 3 rank, 4 watch button.
// A row with too few children, or a child without a label, gives nullptr, so callers test the
// result.
engine::ui::Label* labelOf(engine::GameObject& row, std::size_t child) {
    if (row.transform().childCount() <= child) return nullptr;
    return row.transform().child(child)->gameObject().getComponent<engine::ui::Label>();
}

void show(engine::GameObject* o, bool on) {
    if (o != nullptr) o->setActive(on);
}

bool inside(const engine::ui::Rect& r, engine::Vec2 p) {
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

} // namespace

bool LeaderboardViewManager::isOpen(const engine::Engine& engine) { return engine.find(kSceneName) != nullptr; }

void LeaderboardViewManager::open(engine::Engine& engine) {
    // A second call while the view exists does nothing, so two copies don't stack up.
    if (isOpen(engine)) return;
    engine.loadSceneAdditive(kSceneName);
}

// Formats the UTC day as month.day.year without leading zeros. tm_mon counts from 0 and tm_year
// from 1900, hence the two additions: 0 seconds gives "1.1.1970".
std::string LeaderboardViewManager::tournamentDate(std::int64_t unixSeconds) {
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm d{};
    gmtime_r(&t, &d);
    return std::to_string(d.tm_mon + 1) + "." + std::to_string(d.tm_mday) + "." + std::to_string(d.tm_year + 1900);
}

bool LeaderboardViewManager::validName(const std::string& name) {
    // "--" is the default used when reading the saved name, so it stands for no name and must not
    // pass as one.
    return name != "--" && !PlayerNames::isBlank(name);
}

std::string LeaderboardViewManager::savedName() const {
    const std::string saved = EncryptedPrefs::GetString(engine().prefs(), "player-name", "--");
    if (validName(saved)) return saved;
    // Nothing saved on this device: the name the backend knows, so the fixed row shows who is playing.
    if (PlayFabManager::Instance != nullptr && validName(PlayFabManager::Instance->playerName))
        return PlayFabManager::Instance->playerName;
    return "--";
}

// Asks the Player component when the scene has one and otherwise falls back to the static high
// score, so the view also works where no player object exists.
int LeaderboardViewManager::dailyBest() const {
    if (engine::GameObject* o = engine().find("Player"))
        if (Player* p = o->getComponent<Player>()) return p->getHighestScoreDaily();
    return Player::playerHighScoreDailyTournament;
}

bool LeaderboardViewManager::viewingTodaysTournament() const {
    // The left arrow leads to the previous day and is hidden once that day is shown, so its active
    // state is what tells the two days apart. Without a left button the view counts as showing the
    // previous day.
    return leftButton != nullptr && leftButton->activeSelf();
}

void LeaderboardViewManager::setPlayerRankText(int rank) {
    // 999 is still written out; 1000 and above become "999+".
    if (PlayerRank != nullptr) PlayerRank->text = rank >= 1000 ? "999+" : std::to_string(rank);
}

// A. Start ---------------------------------------------------------------------------------------------------

void LeaderboardViewManager::start() {
    if (EntryList != nullptr) rectTransEntryList = EntryList->getComponent<engine::ui::RectTransform>();
    numEntries = 0;
    auto life = weakLife();
    bus().subscribe<RefreshedLeaderboard>([this](const auto& e) { OnRefreshedLeaderboard(e); }, life);
    bus().subscribe<RetrievedPlayerRank>([this](const auto& e) { OnRetrievedPlayerRank(e); }, life);
    show(loadIcon, true);
    // Asked after both subscriptions, so an answer that comes at once still finds its handler.
    if (PlayFabManager::Instance != nullptr) PlayFabManager::Instance->GetLeaderboardDailyScores();

    const std::string name = savedName();
    if (validName(name) && inputField != nullptr) {
        inputField->text = PlayerNames::clean(name);
        inputField->refresh();
    } else if (inputField != nullptr) {
        inputField->text.clear();
        inputField->refresh();
    }
    // The callback holds a plain this, so it has to test the life token before calling into the
    // view.
    if (inputField != nullptr) inputField->onEndEdit = [life, this] {
        if (life->alive) OnEditName();
    };
    if (TournamentID != nullptr) TournamentID->text = tournamentDate(nowUtc());
    showNameMessage("");
}

void LeaderboardViewManager::onDestroy() {
    // Text input would otherwise stay on if the view goes away in the middle of a name edit.
    if (inputField != nullptr && inputField->isFocused()) engine().setTextInput(false);
}

// B. Filling the list ----------------------------------------------------------------------------------------

void LeaderboardViewManager::OnRefreshedLeaderboard(const RefreshedLeaderboard& e) {
    // Rows already listed mean this answer is a repeat; reloadList() sets numEntries back to 0 to
    // let the next one in. A closing view takes no more rows.
    if (!isActiveAndEnabled() || numEntries != 0 || removeView) return;
    show(loadIcon, false);
    // A failed answer leaves numEntries at 0, so a later successful one can still fill the list.
    if (!e.wasSuccessful) {
        ExtensionMethods::EnableWithAnimation(NetworkError, true, 1.0f);
        return;
    }
    // Both are reset before the loop because AddEntry() sets them when it meets the player's own
    // row. If they keep these values afterwards, the player isn't in the list.
    userEntry = nullptr;
    thisUserRank = -1;
    const std::vector<PlayFabManager::LeaderboardEntry> list = PlayFabManager::entries;
    for (const auto& entry : list) AddEntry(entry.name, entry.score, entry.isThisUser, entry.playFabId);
    show(NoScoresFound, list.empty());

    const bool today = viewingTodaysTournament();
    const int best = dailyBest();
    const PlayFabManager* client = PlayFabManager::Instance;
    const int rankThisVersion = client != nullptr ? client->PlayerRankThisVersion() : -1;
    if (today) {
        if (best <= 0) show(PlayerEntry, false);
        if (PlayerScore != nullptr) PlayerScore->text = std::to_string(best);
        // The position in the list just built wins over the rank the client holds: if the row is
        // ninth and the client still says 12, the fixed row shows 9.
        if (thisUserRank > 0) setPlayerRankText(thisUserRank);
        else if (rankThisVersion <= 0 && PlayerRank != nullptr) PlayerRank->text = "--";
        else setPlayerRankText(rankThisVersion);
    }
    // Three cases follow: the player is listed; the player has a score today but is not listed; or
    // there is nothing to show, which gives "--" and the grey colour. For the previous day, an
    // unlisted player falls into the last case, whatever today's best is.
    if (userEntry != nullptr) {
        if (thisUserTopEntry != nullptr) thisUserTopEntry->color = kOwnRowColor;
    } else if (best > 0 && today) {
        if (thisUserTopEntry != nullptr) thisUserTopEntry->color = kOwnRowColor;
        if (PlayerScore != nullptr) PlayerScore->text = std::to_string(best);
        if (rankThisVersion <= 0) {
            // Replaces the "--" written above: there is a score here and only its rank is unknown.
            // OnRetrievedPlayerRank() can fill in the number later.
            if (PlayerRank != nullptr) PlayerRank->text = " ";
        } else {
            setPlayerRankText(rankThisVersion);
        }
    } else {
        if (PlayerRank != nullptr) PlayerRank->text = "--";
        if (PlayerScore != nullptr) PlayerScore->text = " ";
        if (thisUserTopEntry != nullptr) thisUserTopEntry->color = kNoOwnRowColor;
    }
    // AddEntry() leaves each new row active, so the ones outside the window are switched off right
    // away.
    showRowsInView();
    updateOwnWatch();
}

// C. One row -------------------------------------------------------------------------------------------------

void LeaderboardViewManager::AddEntry(const std::string& playerName, int score, bool isThisUser) {
    // With an empty id the row gets no watch button, as there is no player whose run could be
    // requested.
    AddEntry(playerName, score, isThisUser, "");
}

void LeaderboardViewManager::AddEntry(const std::string& playerName, int score, bool isThisUser,
                                      const std::string& playFabId) {
    if (!EntryTemplate || EntryList == nullptr) return;
    engine::GameObject& row = engine().instantiate(EntryTemplate, &EntryList->transform());
    // Rows are placed by the count so far: the first at 0, the third at -2 * SPACING. The rank
    // label uses the same count plus one, so entries must be added best first.
    row.transform().setLocalPosition({0.0f, -static_cast<float>(numEntries) * SPACING, 0.0f});
    if (engine::ui::Label* rank = labelOf(row, 3)) rank->text = std::to_string(numEntries + 1);

    std::string shown = validName(playerName) ? playerName : std::string("Guest");
    // For the player's own row the name saved on this device wins over the one in the entry. The
    // input field follows it, except while it has focus, so that typing isn't overwritten.
    if (isThisUser) {
        const std::string saved = EncryptedPrefs::GetString(engine().prefs(), "player-name", "--");
        if (validName(saved)) {
            shown = saved;
            if (inputField != nullptr && !inputField->isFocused()) {
                inputField->text = PlayerNames::clean(saved);
                inputField->refresh();
            }
        }
        thisUserRank = numEntries + 1;
    }
    if (engine::ui::Label* name = labelOf(row, 1)) name->text = PlayerNames::forLabel(shown);

    int shownScore = score;
    // The score on this device can be ahead of the listed one: 40 in the entry and 55 here show
    // 55. The previous day's scores are shown as they came.
    if (isThisUser && viewingTodaysTournament()) shownScore = std::max(score, dailyBest());
    if (engine::ui::Label* s = labelOf(row, 2)) s->text = std::to_string(shownScore);

    // Clears the background of the first, third, fifth and further odd-ranked rows, which gives
    // the list its stripes.
    if (numEntries % 2 == 0 && row.transform().childCount() > 0)
        if (auto* bg = row.transform().child(0)->gameObject().getComponent<engine::ui::Image>())
            bg->color = bg->color.withAlpha(0.0f);
    // The best runs and the player's own can be watched.
    if (watchReplay && !playFabId.empty() && (numEntries < kWatchableTopRows || isThisUser) &&
        row.transform().childCount() > 4) {
        engine::GameObject& watch = row.transform().child(4)->gameObject();
        if (auto* button = watch.getComponent<engine::ui::Button>()) {
            // The listener keeps a weak reference to the view and the row's bare address.
            // watchRun() looks that address up in rows_ before using it, because the row may be
            // gone when the answer comes.
            button->addListener([ref = weakAs<LeaderboardViewManager>(), playFabId, at = &row] {
                if (LeaderboardViewManager* view = ref.get()) view->watchRun(playFabId, at);
            });
            watch.setActive(true);
        }
    }
    row.setActive(true);
    // Points into the list, so it has to be cleared whenever the rows are destroyed, as
    // reloadList() does.
    if (isThisUser) userEntry = &row;
    rows_.push_back(&row);
    ++numEntries;
}

// Requests the run of one player for the day on show. A null row means the request came from the
// player's fixed row, and a failure then hides that row's own button instead of one in the list.
void LeaderboardViewManager::watchRun(const std::string& playFabId, engine::GameObject* row) {
    PlayFabManager* client = PlayFabManager::Instance;
    if (client == nullptr || removeView) return;
    auto life = weakLife();
    auto ref = weakAs<LeaderboardViewManager>();
    client->GetLeaderboardReplay(
        playFabId, viewingTodaysTournament(),
        [life](const std::string& bytes) {
            if (life->alive && watchReplay) watchReplay(bytes);
        },
        [ref, row](const std::string&) {
            // No run to show (none kept, or out of reach): the row, if still listed, stops offering one.
            LeaderboardViewManager* view = ref.get();
            if (view == nullptr) return;
            if (row == nullptr) {
                // Remembered because updateOwnWatch() runs again on later events and would bring
                // the button back. Changing the day clears it.
                view->ownRunMissing_ = true;
                view->updateOwnWatch();
                return;
            }
            // Paging may have destroyed the row while the request was under way. Only the address
            // is compared here, and the row is touched after it is found in the current list.
            if (std::find(view->rows_.begin(), view->rows_.end(), row) == view->rows_.end()) return;
            if (row->transform().childCount() > 4) row->transform().child(4)->gameObject().setActive(false);
        });
}

void LeaderboardViewManager::watchOwnRun() {
    if (PlayFabManager::Instance != nullptr) watchRun(PlayFabManager::Instance->mPlayfabID, nullptr);
}

void LeaderboardViewManager::updateOwnWatch() {
    if (ownWatchButton == nullptr) return;
    const PlayFabManager* client = PlayFabManager::Instance;
    const int rank = client == nullptr ? -1
                     : viewingTodaysTournament() ? client->PlayerRankThisVersion()
                                                 : client->PlayerRankLastVersion();
    // The separate button is for a ranked player who is not among the listed rows; someone who is
    // listed gets the button in their row. The list must also be filled, so the button stays
    // hidden during loading.
    show(ownWatchButton, watchReplay && client != nullptr && !client->mPlayfabID.empty() && userEntry == nullptr &&
                             numEntries > 0 && rank > 0 && !ownRunMissing_);
}

// D. The own rank --------------------------------------------------------------------------------------------

void LeaderboardViewManager::OnRetrievedPlayerRank(const RetrievedPlayerRank& e) {
    // An answer about the other day can arrive after an arrow tap; it is dropped so its rank
    // doesn't appear under the wrong date.
    if (e.isCurrentVersion != viewingTodaysTournament()) return;
    if (leftButton == nullptr && rightButton == nullptr) return;
    const PlayFabManager* client = PlayFabManager::Instance;
    if (client == nullptr) return;
    const bool today = viewingTodaysTournament();
    const int rank = today ? client->PlayerRankThisVersion() : client->PlayerRankLastVersion();
    if (rank <= 0) {
        if (PlayerRank != nullptr) PlayerRank->text = " ";
    } else {
        setPlayerRankText(rank);
    }
    const int score = today ? std::max(client->PlayerScoreThisVersion(), dailyBest()) : client->PlayerScoreLastVersion();
    // No score outweighs any rank, so the rank written just above is replaced by "--".
    if (score <= 0) {
        if (PlayerScore != nullptr) PlayerScore->text = " ";
        if (PlayerRank != nullptr) PlayerRank->text = "--";
    } else if (PlayerScore != nullptr) {
        PlayerScore->text = std::to_string(score);
    }
    updateOwnWatch();
}

// E. Paging --------------------------------------------------------------------------------------------------

void LeaderboardViewManager::OnLeftArrowTapped() {
    if (removeView) return;
    // The arrows must switch before the reload, since viewingTodaysTournament() reads the left one
    // and the answer's handlers depend on it.
    show(leftButton, false);
    show(rightButton, true);
    if (PlayerScore != nullptr) PlayerScore->text = " ";
    if (PlayerRank != nullptr) PlayerRank->text = " ";
    // The refresh for today hides this row when the player has no score, so paging has to bring it
    // back.
    show(PlayerEntry, true);
    startCoroutine(reloadList(false));
}

void LeaderboardViewManager::OnRightArrowTapped() {
    if (removeView) return;
    show(rightButton, false);
    show(leftButton, true);
    if (PlayerScore != nullptr) PlayerScore->text = " ";
    if (PlayerRank != nullptr) PlayerRank->text = " ";
    show(PlayerEntry, true);
    startCoroutine(reloadList(true));
}

// Empties the list at once, then requests the chosen day one frame later. All state tied to the
// old rows is reset before the wait, so the new answer meets an empty list even if it arrives
// immediately.
engine::Routine LeaderboardViewManager::reloadList(bool today) {
    show(loadIcon, true);
    show(NoScoresFound, false);
    numEntries = 0;
    ownRunMissing_ = false;
    show(ownWatchButton, false);
    userEntry = nullptr;
    thisUserRank = -1;
    // The objects are destroyed before rows_ is cleared, as rows_ is what holds their addresses.
    // From here on, a late replay failure for an old row finds no match.
    for (engine::GameObject* row : rows_) engine().destroy(*row);
    rows_.clear();
    yVel = 0.0f;
    if (rectTransEntryList != nullptr) rectTransEntryList->setAnchoredPosition({0.0f, 0.0f});
    co_await engine::nextFrame();
    if (PlayFabManager* client = PlayFabManager::Instance) {
        if (today) client->GetLeaderboardDailyScores();
        else client->GetPreviousLeaderboardDailyScores();
    }
    // 86400 is the number of seconds in a day, so the previous day's label is taken from the same
    // time yesterday.
    if (TournamentID != nullptr) TournamentID->text = tournamentDate(nowUtc() - (today ? 0 : 86400));
}

// F. The name ------------------------------------------------------------------------------------------------

void LeaderboardViewManager::showNameMessage(const std::string& message) {
    if (NameMessage == nullptr) return;
    // Escaped so that markup characters in a message appear as plain text. An empty message hides
    // the label.
    NameMessage->text = engine::ui::escapeRichText(message);
    NameMessage->gameObject().setActive(!message.empty());
}

void LeaderboardViewManager::OnEditName() {
    if (inputField == nullptr) return;
    const std::string saved = savedName();
    // The name to fall back on, taken before anything changes: blank input, a refused name and a
    // failure reported by the client all return to it. It is empty when no valid name is known.
    const std::string restore = validName(saved) ? PlayerNames::clean(saved) : std::string();
    if (PlayerNames::isBlank(inputField->text)) {
        inputField->text = restore;
        inputField->refresh();
        showNameMessage("");
        if (PlaceholderText != nullptr) PlaceholderText->gameObject().setActive(false);
        return;
    }
    const std::string name = PlayerNames::trimmed(inputField->text);
    if (name == restore) { // unchanged: nothing to send
        inputField->text = name;
        inputField->refresh();
        showNameMessage("");
        return;
    }
    // The local rules are checked before the client is asked, so a name they refuse causes no
    // request.
    if (const std::string why = PlayerNames::whyRefused(name); !why.empty()) {
        showNameMessage(why);
        inputField->text = restore;
        inputField->refresh();
        return;
    }
    inputField->text = name;
    inputField->refresh();
    showNameMessage("");
    if (PlayFabManager* client = PlayFabManager::Instance) {
        // The new name is shown without waiting for the answer. If the client calls back with a
        // reason, the message appears and the old name returns to the row, and to the field unless
        // the player is typing again.
        client->SetDisplayName(name, [life = weakLife(), this, restore](const std::string& why) {
            if (!life->alive) return;
            showNameMessage(why);
            if (inputField != nullptr && !inputField->isFocused()) {
                inputField->text = restore;
                inputField->refresh();
            }
            if (userEntry != nullptr)
                if (engine::ui::Label* l = labelOf(*userEntry, 1)) l->text = PlayerNames::forLabel(restore.empty() ? "Guest" : restore);
        });
    }
    if (userEntry != nullptr)
        if (engine::ui::Label* l = labelOf(*userEntry, 1)) l->text = PlayerNames::forLabel(name);
    if (PlaceholderText != nullptr) PlaceholderText->gameObject().setActive(false);
}

// Closing ----------------------------------------------------------------------------------------------------

void LeaderboardViewManager::onCloseView() {
    if (inputField != nullptr) inputField->deactivate();
    // Starts the closing slide and also blocks arrow taps, replay requests, new drags and late
    // list answers.
    removeView = true;
}

void LeaderboardViewManager::OnNetworkErrorDismiss() {
    ExtensionMethods::DisableWithAnimation(NetworkError);
    // With no list to show, dismissing the error closes the whole view.
    onCloseView();
}

// Per frame ----------------------------------------------------------------------------------------------------

void LeaderboardViewManager::update() {
    // The back key closes the view, unless it just ended a name edit.
    if (!removeView && input().getKeyDown(engine::Key::Escape) &&
        (inputField == nullptr || (!inputField->isFocused() && inputField->endedFrame() != time().frameCount)))
        onCloseView();
    scroll();
    slide();
}

// Runs after update() has moved the list, so the active rows match the position of the same frame.
void LeaderboardViewManager::lateUpdate() { showRowsInView(); }

// G. Scrolling: a drag that starts over the list moves it; a swipe up or down leaves it gliding; past either
// end it springs back.
void LeaderboardViewManager::scroll() {
    if (rectTransEntryList == nullptr) return;
    const engine::Input& in = input();
    const float dt = time().unscaledDeltaTime;
    // Fed on each frame, also when no drag is under way, so that it can follow a touch from its
    // start to its end.
    const engine::SwipeEnd ended = swipe_.update(in, dt);
    engine::Vec2 pos = rectTransEntryList->anchoredPosition();
    executingSwipe = false;
    if (in.anyTouch() && !removeView) {
        const engine::Vec2 p = in.touch(0).position;
        if (in.touchBegan()) {
            // Whether a touch moves the list is decided once, when it begins, so a finger that
            // later leaves the window keeps dragging. dragging_ also implies a viewport, which is
            // why the code below uses it without a test.
            dragging_ = listViewport != nullptr && inside(listViewport->screenRect(), p) &&
                        (inputField == nullptr || !inputField->isFocused());
            dragSpeed_ = 0.0f;
            lastTouch_ = p;
        }
        if (dragging_) {
            // Pixels to the list's units: the viewport is VIEW_HEIGHT units tall on screen.
            const float pxPerUnit = listViewport->screenRect().height / VIEW_HEIGHT;
            // The sign turns a falling touch y into a rising list position. At 2 pixels per unit,
            // a move from y 300 to 280 shifts the list by 10 units.
            const float dy = pxPerUnit > 0.0f ? -(p.y - lastTouch_.y) / pxPerUnit : 0.0f;
            lastTouch_ = p;
            yVel = 0.0f;
            executingSwipe = true;
            // Smooths the speed so one uneven frame doesn't decide the glide: from rest, two
            // frames at 100 units per second give 40 and then 64.
            if (dt > 0.0f) dragSpeed_ = 0.6f * dragSpeed_ + 0.4f * (dy / dt);
            // A drag may pull the list 150 units past either end. A list at least 300 units
            // shorter than the window gives a limit of -150 and can't be dragged at all.
            const float limit = std::max(numEntries * SPACING - VIEW_HEIGHT + 150.0f, -150.0f);
            if (limit > -150.0f) pos.y = std::clamp(pos.y + dy, -150.0f, limit);
        }
    } else {
        // dragSpeed_ is in units per second and yVel in units per frame, so a swipe released at
        // 300 starts gliding at 3. Any other end of a touch leaves no glide.
        if (dragging_ && (ended == engine::SwipeEnd::Up || ended == engine::SwipeEnd::Down))
            yVel = dragSpeed_ * 0.01f;
        dragging_ = false;
    }
    // The furthest resting position, with the last row at the window's lower edge; 0 when all rows
    // fit.
    const float reach = std::max(numEntries * SPACING - VIEW_HEIGHT, 0.0f);
    if (yVel != 0.0f && reach > 0.0f) {
        pos.y += yVel;
        // Each frame keeps 92.5% of the speed, so a glide starting at 3 covers about 40 units. The
        // cut-off below ends it, as the product alone would take very long to reach zero.
        yVel *= 0.925f;
        if (std::fabs(yVel) < 0.01f) yVel = 0.0f;
    }
    // Takes back 40% of the overshoot per frame, so -150 becomes -90 and then -54. It waits while
    // a finger holds the list, or it would pull against the drag.
    if (!executingSwipe) {
        if (pos.y < 0.0f) pos.y += 0.4f * (0.0f - pos.y);
        else if (pos.y > reach) pos.y += 0.4f * (reach - pos.y);
    }
    rectTransEntryList->setAnchoredPosition(pos);
}

// H. Sliding in and out.
void LeaderboardViewManager::slide() {
    if (canvasPanel == nullptr || unloaded_) return;
    engine::Vec2 p = canvasPanel->anchoredPosition();
    if (!removeView) {
        if (p.y < kOpenTop) {
            // Works out to 0.83 * y + 1, so -1000 becomes -829. The added 1 carries the panel past
            // 0 in the end, where it is clamped; without it the panel would creep towards 0.
            p.y -= 0.17f * p.y - 1.0f;
            if (p.y > kOpenTop) p.y = kOpenTop;
        }
    } else {
        // The step grows with the distance covered, so the panel speeds up on its way out: 70
        // units at 0, 105 at -1000.
        if (p.y > kClosedTop) p.y -= (2000.0f - p.y) * 0.035f;
        if (p.y < kUnloadBelow) {
            // Set before the destruction is requested, so a further call to slide() returns early
            // and doesn't request it twice.
            unloaded_ = true;
            engine().setTextInput(false);
            // The view's scene is one root object: unloading it is destroying that root.
            engine::Transform* root = &transform();
            while (root->parent() != nullptr) root = root->parent();
            engine().destroy(root->gameObject());
            return;
        }
    }
    canvasPanel->setAnchoredPosition(p);
}

// Only the rows that reach into the window stay active: a hundred rows cost what eight do. (A row is
// SPACING apart from the next and a little shorter.)
void LeaderboardViewManager::showRowsInView() {
    if (rectTransEntryList == nullptr) return;
    const float top = rectTransEntryList->anchoredPosition().y;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // Must mirror the placement in AddEntry(): row i sits i * SPACING below the list's top,
        // and scrolling adds to that.
        const float rowTop = -static_cast<float>(i) * SPACING + top;
        // The window spans 0 down to -VIEW_HEIGHT. With the list scrolled by 2 * SPACING, rows 0
        // and 1 lie above it and are switched off, while row 2 sits exactly at its top and stays.
        const bool visible = rowTop > -VIEW_HEIGHT && rowTop < SPACING;
        if (rows_[i]->activeSelf() != visible) rows_[i]->setActive(visible);
    }
}
