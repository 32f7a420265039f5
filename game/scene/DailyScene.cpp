/*
 * Builds the daily tournament's share of the game scene and decides which spawners run. The level
 * component goes on "Main" and receives its templates as functions, so rows and shooters are made
 * later, under whatever parent the caller passes. The in-world prompt, board and date label are
 * made at once but start inactive, and the level holds pointers for showing them.
 * switchSpawnersForMode() then reads GameManager::playingDaily, so it has to run after the spawner
 * components have been added to "Main".
 */
#include "game/scene/DailyScene.h"

#include "engine/components/Rendering.h"
#include "engine/core/Engine.h"
#include "game/core/GameManager.h"
#include "game/daily/DailyChallengeLevel.h"
#include "game/obstacles/LinePaths.h"
#include "game/obstacles/ObstacleManager.h"
#include "game/obstacles/PoolManager.h"
#include "game/obstacles/TriangleShooter.h"
#include "game/pickups/PickupManager.h"
#include "game/scene/Palettes.h"
#include "game/scene/SortingLayers.h"
#include "game/scene/Sprites.h"

using engine::Engine;
using engine::GameObject;

namespace {

constexpr int kLines = SortingLayers::order(SortingLayers::Lines);
constexpr int kWorldText = SortingLayers::order(SortingLayers::WorldText);

GameObject& lineTemplate(Engine& e, engine::Transform* parent) {
    GameObject& o = e.createObject("Line", parent);
    auto& lr = o.addComponent<engine::LineRenderer>();
    lr.startWidth = lr.endWidth = 0.12f;
    lr.startColor = lr.endColor = Palette::white.withAlpha(0.33f);
    lr.sortingOrder = kLines;
    o.addComponent<LineObject>();
    return o;
}

GameObject& triangleShooterTemplate(Engine& e, engine::Transform* parent) {
    GameObject& o = e.createObject("TriangleShooter", parent);
    o.addComponent<TriangleShooter>();
    return o;
}

// A null parent puts the text at the scene root. The text itself stays unset, so the caller or the
// component that gets the pointer has to fill it.
engine::TextMesh& worldText(Engine& e, const char* name, engine::Transform* parent, float height,
                            engine::TextAlign align = engine::TextAlign::Center) {
    GameObject& o = e.createObject(name, parent);
    auto& t = o.addComponent<engine::TextMesh>();
    t.height = height;
    t.bold = true;
    t.color = Palette::white;
    t.align = align;
    t.sortingOrder = kWorldText;
    return t;
}

// The row object is itself the name text, with the score and the backing as its children, so
// moving or hiding the row takes all three along.
GameObject& scoreboardEntryTemplate(Engine& e, engine::Transform* parent) {
    engine::TextMesh& name = worldText(e, "ScoreboardEntry", parent, 0.7f, engine::TextAlign::Left);
    GameObject& row = name.gameObject();
    engine::TextMesh& score = worldText(e, "Score", &row.transform(), 0.7f, engine::TextAlign::Right);
    // The score is right-aligned, so 4.6 is where it ends. The backing is 5.0 wide around x 2.3
    // and spans -0.2 to 4.8, which leaves 0.2 on either side of the name and score.
    score.transform().setLocalPosition({4.6f, 0.0f, 0.0f});
    GameObject& backing = e.createObject("Backing", &row.transform());
    backing.transform().setLocalPosition({2.3f, 0.0f, 0.0f});
    auto& sr = backing.addComponent<engine::SpriteRenderer>();
    sr.sprite = e.sprites().find("WhiteRoundRect");
    sr.size = {5.0f, 1.4f};
    sr.color = Palette::white.withAlpha(0.15f);
    sr.sortingOrder = kWorldText - 1;
    // A new row is inactive: whoever makes one from this template has to switch it on once it is
    // filled.
    row.setActive(false);
    return row;
}

}  // namespace

void buildDailyLevel(Engine& e, GameObject& main, PoolManager& pools) {
    pools.LineTemplate = lineTemplate;
    auto& level = main.addComponent<DailyChallengeLevel>();
    level.ScoreboardEntryTemplate = scoreboardEntryTemplate;
    level.triangleSpawnerTemplate = triangleShooterTemplate;
    // Both are looked up by name, so the ring's lines and the in-game display must have been built
    // already, and renaming either object breaks the link.
    level.lineToPlayer = e.find("LineToPlayer");
    level.pauseIcon = e.find("PauseButton");

    // In the world, above the ring at the start: the tap prompt, the day's board and the tournament's date
    // with the stars held today. The player runs away from them; they go after half a loop.
    engine::TextMesh& tap = worldText(e, "TapToStart", nullptr, 0.9f);
    tap.transform().setPosition({0.0f, 8.0f, 0.0f});
    tap.text = "Tap to start";
    tap.gameObject().setActive(false);
    level.tapToStart = &tap.gameObject();

    GameObject& board = e.createObject("WorldSpaceLeaderboard");
    board.transform().setPosition({-4.0f, 14.0f, 0.0f});
    GameObject& list = e.createObject("EntryList", &board.transform());
    level.EntryList = &list.transform();
    board.setActive(false);
    level.worldSpaceLeaderboard = &board;

    GameObject& number = e.createObject("WorldSpaceTournamentNumber");
    number.transform().setPosition({0.0f, 20.0f, 0.0f});
    level.TournamentID = &worldText(e, "TournamentID", &number.transform(), 1.1f);
    engine::SpriteRenderer* stars[3] = {};
    for (int i = 0; i < 3; ++i) {
        GameObject& s = e.createObject("WorldSpaceStar", &number.transform());
        // Gives x -1.6, 0 and 1.6, centred under the date label; at 1.3 wide the stars stand 0.3
        // apart.
        s.transform().setLocalPosition({-1.6f + 1.6f * static_cast<float>(i), -1.6f, 0.0f});
        auto& sr = s.addComponent<engine::SpriteRenderer>();
        sr.sprite = e.sprites().find("emptyStar");
        sr.size = {1.3f, 1.3f};
        sr.sortingOrder = kWorldText;
        stars[i] = &sr;
    }
    level.worldSpaceStar1 = stars[0];
    level.worldSpaceStar2 = stars[1];
    level.worldSpaceStar3 = stars[2];
    number.setActive(false);
    level.worldSpaceTouramentNumber = &number;
}

// A component missing from "Main" is skipped. The classic and pickup spawners share one setting
// and the daily level gets its opposite, so the two modes never spawn together.
void switchSpawnersForMode(GameObject& main) {
    const bool daily = GameManager::playingDaily;
    if (auto* classic = main.getComponent<ObstacleManager>()) classic->setEnabled(!daily);
    if (auto* pickups = main.getComponent<PickupManager>()) pickups->setEnabled(!daily);
    if (auto* level = main.getComponent<DailyChallengeLevel>()) level->setEnabled(daily);
}

// buildBackground() adds one background colour per classic pair, so this count matches that list
// and an index drawn below it stays in range.
int sceneBackgroundColorCount() {
    // The colour manager on "Main" offers the classic palette's length to the daily draw.
    return static_cast<int>(Palettes::classic().size());
}
