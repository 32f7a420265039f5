#pragma once

namespace engine {
class Engine;
}

// "PlayFabLeaderboardView": the tournament leaderboard, loaded additively over the game scene. Everything
// it makes hangs under one root object of that name, so unloading the view is destroying the root.
void buildLeaderboardView(engine::Engine& e);
