#pragma once

#include <memory>
#include <cstdint>
#include <string>
#include <vector>

#include <SDL.h>

#include "engine/core/Math.h"
#include "engine/input/InputSnapshot.h"
#include "engine/render/RenderFrame.h"
#include "engine/render/Sprite.h"
#include "platform/sdl/InputMapper.h"
#include "platform/sdl/Renderer.h"

namespace platform::sdl {

struct WindowOptions {
    int width = 540;  // window size in screen coordinates (pixels when offscreen)
    int height = 960;
    bool fullscreen = false;  // the desktop's resolution, no mode switch
    bool vsync = true;        // off for benchmarks
    bool offscreen = false;   // no window and no display: a software renderer on a memory surface
    bool software = false;    // the software renderer even in a window
    // The smallest window the player can drag it to: below this the interface's text gets too small to
    // read. A smaller window asked for at start is grown to it.
    int minWidth = 360;
    int minHeight = 640;
    std::string title = "Hoplark";
};

// The game's window (or an offscreen surface of the same size) with its renderer and input. Drawing is in
// renderer output pixels, which on a high-DPI screen are more than the window's coordinates.
class Window {
public:
    // Null when no window could be made; `error` (if given) then says why.
    static std::unique_ptr<Window> open(const WindowOptions& options, std::string* error = nullptr);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Handles pending events and fills the snapshot for the coming frame. False once quitting was asked for.
    bool pollInput(engine::InputSnapshot& snapshot);
    // Handles pending events without reporting them yet (a display frame that runs no game tick): presses
    // wait for the next pollInput. False once quitting was asked for.
    bool pumpEvents();
    // Draws a finished frame into the back buffer. The catalogue must outlive the next savePng().
    void draw(const engine::RenderFrame& frame, const engine::SpriteCatalogue& catalogue);
    void present();
    // Saves the last drawn frame, before or after present(). False (with the reason logged) on failure.
    bool savePng(const std::string& path);
    // The last drawn frame's pixels (RGBA rows from the top), before or after present().
    bool readPixels(int& width, int& height, std::vector<std::uint8_t>& rgba, std::string* error = nullptr);

    engine::Vec2 pixelSize() const;
    bool offscreen() const { return surface_ != nullptr; }
    bool setVsync(bool on);
    // Whether present() waits for the display's refresh: asked for, granted by an accelerated renderer, and
    // not seen to present faster than displays refresh. Off screen never.
    bool vsyncActive() const;
    // Told the real time of each presented frame: a renderer that claims vsync but presents faster than
    // any display refreshes (virtual displays) does not have it, and vsyncActive() turns false.
    void noteFrameTime(double seconds);
    void setFullscreen(bool on);
    std::string rendererName() const;

    Renderer& renderer() { return *renderer_; }
    InputMapper& input() { return input_; }
    SDL_Renderer* sdlRenderer() const { return sdl_; }

private:
    Window() = default;
    void updateScreen();

    Uint32 subsystems_ = 0;
    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    InputMapper input_;

    // A hardware back buffer is undefined after present(); the frame is kept to draw it again for savePng.
    engine::RenderFrame lastFrame_;
    const engine::SpriteCatalogue* lastCatalogue_ = nullptr;
    bool presentedSinceDraw_ = false;
    bool drawn_ = false;
    int framesTimed_ = 0;
    double framesTime_ = 0.0;
    bool vsyncDisproved_ = false;
};

}  // namespace platform::sdl
