#pragma once

// The game starting itself afresh: leaving the demo for the player's game, playing a fetched run in the
// replay player, and coming back from it.

#include <filesystem>
#include <string>
#include <vector>

// The folder of the running program (for the string tables next to or above it).
std::filesystem::path programFolder(const char* argv0);

// Starts this program afresh with the same arguments less one flag. Returns only when that fails.
void relaunchWithout(int argc, char** argv, const std::string& flag);

// Starts this program afresh with these arguments (argv[0] first). Returns only when that fails.
void relaunch(const std::vector<std::string>& arguments);

// The arguments less the replay's own (--replay FILE, --replay=FILE, --return-to-game): the game as it was
// started before it played a replay.
std::vector<std::string> argumentsWithoutReplay(int argc, char** argv);
