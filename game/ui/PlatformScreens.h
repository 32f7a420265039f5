#pragma once

// The screens of the game services (achievements, leaderboards, the sign-in dialog and the not-signed-in
// notice) open over the menu, the settings panel and the game-over screen, and the back key belongs to them
// while one is shown: those screens leave it alone then.

namespace engine {
class Engine;
}

bool platformScreenShown(engine::Engine& engine);
