#pragma once

namespace engine {
class Engine;
class GameObject;
}  // namespace engine
class PoolManager;

// The daily tournament's part of "MyScene": the level generator on "Main" with its in-world scoreboard,
// tournament label and stars, the line template of the pool and the triangle shooter template.
void buildDailyLevel(engine::Engine& e, engine::GameObject& main, PoolManager& pools);

// On a scene that loads for a daily run: the classic and pickup spawners off, the daily level on (and the
// other way round for a classic run).
void switchSpawnersForMode(engine::GameObject& main);

// Length of the background palette the scene's colour manager offers the daily colour draw (0: the scene
// has no colour manager).
int sceneBackgroundColorCount();
