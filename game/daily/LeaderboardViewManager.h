#pragma once

// The tournament leaderboard, a small scene ("PlayFabLeaderboardView") loaded on top of the game from the
// main menu and the game-over screen during the daily tournament. It slides the panel in, lists the rows
// that the tournament client read (a swipe scrolls them, and they spring back at the ends), keeps the
// player's own rank and score in a fixed row at the top, pages between today's and yesterday's tournament,
// lets the player rename themselves, and slides out and unloads when closed.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "game/core/GameEvents.h"

namespace engine::ui {
class Image;
class InputField;
class Label;
class RectTransform;
} // namespace engine::ui

class LeaderboardViewManager : public engine::Component {
  public:
    static constexpr float SPACING = 65.0f;
    // Height of the visible part of the list, in the list's units.
    static constexpr float VIEW_HEIGHT = 450.0f;
    static constexpr const char* kSceneName = "PlayFabLeaderboardView";
    // The best rows whose runs can be watched (and the player's own, wherever it is).
    static constexpr int kWatchableTopRows = 3;

    // Plays a run fetched from the board (its replay's bytes), set by the program to its replay player.
    // Unset: no row offers to watch its run.
    static inline std::function<void(const std::string& replayBytes)> watchReplay;

    // Scene objects ----------------------------------------------------------------------------------------
    engine::GameObject* EntryList = nullptr;
    engine::ui::RectTransform* rectTransEntryList = nullptr; // found at start
    // Builds one row under a parent: child 0 background image, 1 name, 2 score, 3 rank label.
    engine::Prefab EntryTemplate;
    engine::ui::Label* TournamentID = nullptr;
    engine::ui::Label* PlayerRank = nullptr;
    engine::ui::Label* PlayerScore = nullptr;
    engine::ui::Label* PlayerName = nullptr;
    engine::ui::Label* PlaceholderText = nullptr;
    engine::ui::InputField* inputField = nullptr;
    // Why the last name was not taken (empty while there is nothing to say).
    engine::ui::Label* NameMessage = nullptr;
    engine::GameObject* leftButton = nullptr;
    engine::GameObject* rightButton = nullptr;
    engine::GameObject* loadIcon = nullptr;
    engine::GameObject* NoScoresFound = nullptr;
    engine::GameObject* NetworkError = nullptr;
    engine::ui::Image* thisUserTopEntry = nullptr;
    engine::GameObject* PlayerEntry = nullptr;
    // In the fixed own row: plays the own run while the own row is not in the list but ranks.
    engine::GameObject* ownWatchButton = nullptr;
    engine::ui::RectTransform* canvasPanel = nullptr;
    // The clipping window of the list: where a drag scrolls it.
    engine::ui::RectTransform* listViewport = nullptr;

    // State ------------------------------------------------------------------------------------------------
    bool removeView = false;
    engine::GameObject* userEntry = nullptr;
    int thisUserRank = -1;
    int numEntries = 0;
    float yVel = 0.0f;
    bool executingSwipe = false;

    // Whether a view is on screen (the back key belongs to it then).
    static bool isOpen(const engine::Engine& engine);
    // Loads the view on top of the current scene unless one is open already.
    static void open(engine::Engine& engine);

    // Controls ---------------------------------------------------------------------------------------------
    void OnLeftArrowTapped();
    void OnRightArrowTapped();
    void OnEditName();
    void onCloseView();
    void OnNetworkErrorDismiss();

    bool viewingTodaysTournament() const;
    void setPlayerRankText(int rank);
    void AddEntry(const std::string& playerName, int score, bool isThisUser);
    // The same, for the row of a player (`playFabId`), whose run the row may offer to watch.
    void AddEntry(const std::string& playerName, int score, bool isThisUser, const std::string& playFabId);
    // Fetches a player's run of the tournament viewed and hands it to `watchReplay`; a run that cannot be
    // had takes its row's button away.
    void watchRun(const std::string& playFabId, engine::GameObject* row);
    void watchOwnRun();

    // "month.day.year" of a UTC time, without leading zeros.
    static std::string tournamentDate(std::int64_t unixSeconds);

    void start() override;
    void update() override;
    void lateUpdate() override;
    void onDestroy() override;

  private:
    void OnRefreshedLeaderboard(const GameEventType::RefreshedLeaderboard& e);
    void OnRetrievedPlayerRank(const GameEventType::RetrievedPlayerRank& e);
    engine::Routine reloadList(bool today);
    void scroll();
    void slide();
    void showRowsInView();
    void updateOwnWatch();
    void showNameMessage(const std::string& message);
    std::string savedName() const;
    static bool validName(const std::string& name);
    int dailyBest() const;

    std::vector<engine::GameObject*> rows_;
    std::string nameBeforeEdit_;
    engine::SwipeRecognizer swipe_{0.0f, 0.5f, 0.1f};
    bool dragging_ = false;
    engine::Vec2 lastTouch_{};
    float dragSpeed_ = 0.0f; // list units per second, smoothed
    bool unloaded_ = false;
    bool ownRunMissing_ = false; // the own run was asked for and the backend has none
};
