/*
 * Opens a desktop window or an in-memory surface, puts an SDL renderer on it and passes events,
 * frames and pixel read-back through that renderer. A non-null surface_ is what marks the
 * offscreen mode, and the other methods branch on it. A frame goes through pollInput() or
 * pumpEvents(), then draw(), then present(). In a window, draw() also keeps a copy of the frame,
 * which savePng() and readPixels() draw again once present() has given the back buffer away.
 */
#include "platform/sdl/Window.h"

#include <algorithm>

#include "engine/log/Log.h"
#include "platform/sdl/Screenshot.h"

namespace platform::sdl {

namespace {

constexpr std::string_view kTag = "WINDOW";

// Logs first, because the message is moved into the caller's string afterwards. The null result
// lets open() leave with a single return at each failing step.
std::unique_ptr<Window> failed(std::string* error, std::string message) {
    engine::log::error(kTag, "{}", message);
    if (error) *error = std::move(message);
    return nullptr;
}

}  // namespace

std::unique_ptr<Window> Window::open(const WindowOptions& options, std::string* error) {
    if (options.width <= 0 || options.height <= 0)
        return failed(error, "window size must be positive, got " + std::to_string(options.width) + "x" +
                                 std::to_string(options.height));
    // The constructor is private, so make_unique cannot be used here. From this point an early
    // return destroys the half-built window, and the destructor releases just the members set so
    // far.
    std::unique_ptr<Window> w(new Window());

    if (options.offscreen) {
        // Events only: pushed and quit events still work, and no video driver (or display) is touched.
        if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0)
            return failed(error, std::string("cannot start SDL events: ") + SDL_GetError());
        // Recorded only after the start succeeded, so that the destructor quits exactly what was
        // started.
        w->subsystems_ = SDL_INIT_EVENTS;
        w->surface_ = SDL_CreateRGBSurfaceWithFormat(0, options.width, options.height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!w->surface_) return failed(error, std::string("cannot make an offscreen surface: ") + SDL_GetError());
        // The renderer draws straight into the surface's memory, so the surface has to outlive it.
        w->sdl_ = SDL_CreateSoftwareRenderer(w->surface_);
        if (!w->sdl_) return failed(error, std::string("cannot make a software renderer: ") + SDL_GetError());
    } else {
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");  // the click that focuses the window is a tap too
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
            return failed(error, std::string("cannot open a window (no display?): ") + SDL_GetError() +
                                     "; screenshots can be taken offscreen");
        w->subsystems_ = SDL_INIT_VIDEO | SDL_INIT_EVENTS;
        // Controllers are a bonus: without the subsystem the game plays on with mouse, keys and touch.
        // Those already plugged in arrive as connection events like any plugged in later.
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) w->subsystems_ |= SDL_INIT_GAMECONTROLLER;
        else engine::log::debug(kTag, "no game controller support: {}", SDL_GetError());
        Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        // Each axis is raised to its minimum separately: with the default minimums, a request for
        // 300x700 opens at 360x700.
        w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      std::max(options.width, options.minWidth),
                                      std::max(options.height, options.minHeight), flags);
        if (!w->window_) return failed(error, std::string("cannot open a window: ") + SDL_GetError());
        // Typed text is only collected while a name field asks for it (SDL starts with it on).
        SDL_StopTextInput();
        // SDL refuses a minimum below 1, hence the clamp for options that ask for none.
        SDL_SetWindowMinimumSize(w->window_, std::max(1, options.minWidth), std::max(1, options.minHeight));
        Uint32 vsync = options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
        if (!options.software) {
            w->sdl_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_ACCELERATED | vsync);
            if (!w->sdl_)
                engine::log::warn(kTag, "no accelerated renderer ({}); drawing in software", SDL_GetError());
        }
        // Reached with sdl_ still null in two cases: software was asked for, or the accelerated
        // renderer could not be made.
        if (!w->sdl_) w->sdl_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
        if (!w->sdl_) return failed(error, std::string("cannot make a renderer: ") + SDL_GetError());
        // SDL's render vsync hint can switch vsync on in spite of the creation flags, so it is
        // switched off explicitly. The result is not checked: a refusal does not keep the window
        // from opening.
        if (!options.vsync) SDL_RenderSetVSync(w->sdl_, 0);
    }
    w->renderer_ = std::make_unique<Renderer>(w->sdl_);
    // Needs sdl_, which pixelSize() asks for the output size; the input mapper has its screen size
    // before the first event is handled.
    w->updateScreen();
    engine::log::info(kTag, "{} {}x{} pixels, renderer {}", w->offscreen() ? "offscreen" : "window",
                      static_cast<int>(w->pixelSize().x), static_cast<int>(w->pixelSize().y), w->rendererName());
    return w;
}

// Releases in the reverse order of creation; the null checks cover a window that open() gave up on
// halfway. input_ and renderer_ need explicit calls because members are destroyed only after this
// body, when the SDL objects they use are already gone.
Window::~Window() {
    input_.closeControllers();  // before their subsystem goes
    renderer_.reset();  // its textures belong to the SDL renderer
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (surface_) SDL_FreeSurface(surface_);
    if (window_) SDL_DestroyWindow(window_);
    if (subsystems_) SDL_QuitSubSystem(subsystems_);
}

engine::Vec2 Window::pixelSize() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl_, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

// Gives the input mapper the output size and the number of pixels per window coordinate. A 540x960
// window with a 1080x1920 output has a scale of 2 on both axes; an offscreen surface keeps 1. A
// window size of zero also keeps 1 instead of dividing by it.
void Window::updateScreen() {
    engine::Vec2 pixels = pixelSize();
    engine::Vec2 scale{1.0f, 1.0f};
    if (window_) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        if (w > 0 && h > 0) scale = {pixels.x / static_cast<float>(w), pixels.y / static_cast<float>(h)};
    }
    input_.setScreen(pixels, scale);
}

bool Window::pumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // The size is refreshed before the event is handed on, so the mapper already knows it for
        // this event and those queued behind it.
        if (event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                                              event.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED))
            updateScreen();
        input_.handle(event);
    }
    // Tested after the loop, so a quit request does not leave later events in the queue.
    return !input_.quitRequested();
}

// The snapshot is filled even when the result is false.
bool Window::pollInput(engine::InputSnapshot& snapshot) {
    const bool open = pumpEvents();
    input_.fill(snapshot);
    return open;
}

void Window::draw(const engine::RenderFrame& frame, const engine::SpriteCatalogue& catalogue) {
    renderer_->draw(frame, catalogue);
    if (!offscreen()) {
        lastFrame_.assign(frame);  // refills the kept frame's buffers: nothing is allocated from frame to frame
        // Only the address is kept, unlike the frame, which is copied.
        lastCatalogue_ = &catalogue;
    }
    // The back buffer holds this frame again, so a read before the next present() needs no redraw.
    presentedSinceDraw_ = false;
    drawn_ = true;
}

// Off screen there is nothing to swap. SDL batches its drawing commands, so the flush is what gets
// them into the surface. presentedSinceDraw_ stays false there, because the surface keeps its
// pixels.
void Window::present() {
    if (offscreen()) {
        SDL_RenderFlush(sdl_);
        return;
    }
    SDL_RenderPresent(sdl_);
    presentedSinceDraw_ = true;
}

bool Window::savePng(const std::string& path) {
    if (!drawn_) {
        engine::log::error(kTag, "screenshot failed: no frame was drawn yet");
        return false;
    }
    // Calls the renderer directly, as Window::draw() would assign lastFrame_ to itself. The
    // redrawn frame is not presented, so the display does not change. The flag stays set, and
    // another read before the next draw() repeats the drawing.
    if (presentedSinceDraw_ && lastCatalogue_) renderer_->draw(lastFrame_, *lastCatalogue_);
    std::string error;
    if (!saveRendererPng(sdl_, path, &error)) {
        engine::log::error(kTag, "screenshot failed: {}", error);
        return false;
    }
    engine::log::info(kTag, "screenshot saved to {}", path);
    return true;
}

// Works like savePng(), but a failure is reported through `error` and not logged here.
bool Window::readPixels(int& width, int& height, std::vector<std::uint8_t>& rgba, std::string* error) {
    if (!drawn_) {
        if (error) *error = "no frame was drawn yet";
        return false;
    }
    if (presentedSinceDraw_ && lastCatalogue_) renderer_->draw(lastFrame_, *lastCatalogue_);
    return readRendererPixels(sdl_, width, height, rgba, error);
}

bool Window::vsyncActive() const {
    SDL_RendererInfo info{};
    // The query comes last in the chain, so the flags below are read only after it succeeded.
    if (!sdl_ || offscreen() || vsyncDisproved_ || SDL_GetRendererInfo(sdl_, &info) != 0) return false;
    // The software renderer accepts the flag but only copies its surface to the window: it never waits.
    if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) return false;
    return (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
}

void Window::noteFrameTime(double seconds) {
    // Judged once, on the second 60 frames (the first ones include start-up work), against 250 Hz.
    constexpr int kSettle = 60, kJudge = 60;
    // Also stops the counter at 120, so it cannot overflow in a long session.
    if (vsyncDisproved_ || framesTimed_ >= kSettle + kJudge) return;
    if (++framesTimed_ <= kSettle) return;
    framesTime_ += seconds;
    // vsyncActive() is part of the test because fast frames prove nothing while vsync is off.
    if (framesTimed_ == kSettle + kJudge && framesTime_ < kJudge / 250.0 && vsyncActive()) {
        vsyncDisproved_ = true;
        engine::log::info(kTag, "vsync was granted but presents do not wait for a refresh");
    }
}

// Does not reset the verdict of noteFrameTime(): once vsync is disproved, vsyncActive() stays
// false even after a successful call.
bool Window::setVsync(bool on) { return sdl_ && !offscreen() && SDL_RenderSetVSync(sdl_, on ? 1 : 0) == 0; }

void Window::setFullscreen(bool on) {
    if (!window_) return;
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Done at once rather than on the size event, which is not seen until the next pumpEvents().
    updateScreen();
}

std::string Window::rendererName() const {
    SDL_RendererInfo info{};
    if (!sdl_ || SDL_GetRendererInfo(sdl_, &info) != 0 || !info.name) return "unknown";
    return info.name;
}

}  // namespace platform::sdl
