#pragma once

// The interface as a whole: layout of every canvas, its drawing into the render frame, and who gets the
// pointer. Game code asks here whether a finger belongs to the interface, so that pressing a button is
// not also a finger on the game.

#include "engine/core/Math.h"

#include <cstdint>

namespace engine {
class Engine;
class GameObject;
struct RenderFrame;
} // namespace engine

namespace engine::ui {

class Canvas;

// Appends every active canvas, bottom canvas first, as screen-space items after the world.
void appendUi(Engine& engine, RenderFrame& frame);

// Reads this frame's touches for all canvases: presses, drags, releases and clicks. Runs once per frame
// (canvases call it from update(); the queries below call it too, so their answer holds whichever
// component asks first).
void processPointer(Engine& engine);
// The list of enabled canvases that input and drawing walk (kept by Canvas itself).
void registerCanvas(Canvas& canvas);
void unregisterCanvas(Canvas& canvas);

// A touch is the interface's when it began on an element that takes touches; it stays so until lifted.
bool touchConsumed(Engine& engine, std::int64_t touchId);
// Whether the interface holds any touch this frame.
bool pointerOverUi(Engine& engine);
// Fingers on the game: this frame's touches the interface does not hold.
int gameTouchCount(Engine& engine);

// The topmost element at a pixel that takes touches (nullptr: none; the touch would reach the game).
GameObject* elementAt(Engine& engine, Vec2 pixel);

} // namespace engine::ui
