#include "platform/sdl/InputMapper.h"

#include <algorithm>

namespace platform::sdl {

namespace {

int keyIndex(SDL_Keycode key) {
    using engine::Key;
    Key k;
    switch (key) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: k = Key::Escape; break;
    case SDLK_SPACE: k = Key::Space; break;
    case SDLK_q: k = Key::Q; break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: k = Key::Enter; break;
    case SDLK_LEFT: k = Key::Left; break;
    case SDLK_RIGHT: k = Key::Right; break;
    case SDLK_UP: k = Key::Up; break;
    case SDLK_DOWN: k = Key::Down; break;
    case SDLK_BACKSPACE: k = Key::Backspace; break;
    default: return -1;
    }
    return static_cast<int>(k);
}

}  // namespace

void InputMapper::setTextInput(bool on) {
    if (on == textInput_) return;
    textInput_ = on;
    text_.clear();
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return; // offscreen: only pushed events arrive
    if (on) SDL_StartTextInput();
    else SDL_StopTextInput();
}

void InputMapper::setScreen(engine::Vec2 pixelSize, engine::Vec2 pointsToPixels) {
    pixelSize_ = pixelSize;
    pointsToPixels_ = pointsToPixels;
}

InputMapper::Touch& InputMapper::touch(SDL_FingerID id) {
    auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.id == id; });
    if (it != touches_.end()) return *it;
    touches_.push_back({id, {}, {}});
    return touches_.back();
}

void InputMapper::releaseAll() {
    for (Latch& k : keys_) k = {};
    mouseButton_ = {};
    touches_.clear();
}

void InputMapper::handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING: quit_ = true; break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        int k = keyIndex(e.key.keysym.sym);
        if (k < 0 || e.key.repeat) break;
        if (e.type == SDL_KEYDOWN) keys_[k].press();
        else keys_[k].release();
        break;
    }
    case SDL_TEXTINPUT:
        // Bounded: a frame's worth of typing is a few characters; anything beyond is dropped.
        if (textInput_ && text_.size() < 256) text_ += e.text.text;
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        mousePosition_ = {static_cast<float>(e.motion.x) * pointsToPixels_.x,
                          static_cast<float>(e.motion.y) * pointsToPixels_.y};
        mouseKnown_ = true;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // Touches arrive on their own; SDL's mouse copies of them would count every finger twice.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        mousePosition_ = {static_cast<float>(e.button.x) * pointsToPixels_.x,
                          static_cast<float>(e.button.y) * pointsToPixels_.y};
        mouseKnown_ = true;
        if (e.type == SDL_MOUSEBUTTONDOWN) mouseButton_.press();
        else mouseButton_.release();
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
        if (e.type != SDL_FINGERDOWN &&
            std::none_of(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.id == e.tfinger.fingerId; }))
            break;
        Touch& t = touch(e.tfinger.fingerId);
        t.position = {e.tfinger.x * pixelSize_.x, e.tfinger.y * pixelSize_.y};
        if (e.type == SDL_FINGERDOWN) t.latch.press();
        if (e.type == SDL_FINGERUP) t.latch.release();
        break;
    }
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            focus_ = false;
            releaseAll();
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            focus_ = true;
        }
        break;
    default: break;
    }
}

void InputMapper::fill(engine::InputSnapshot& snapshot) {
    snapshot.screenSize = pixelSize_;
    snapshot.hasFocus = focus_;
    for (int k = 0; k < static_cast<int>(engine::Key::Count); ++k) snapshot.keys[k] = keys_[k].report();

    snapshot.touches.clear();
    bool mouseDown = mouseButton_.report();
    snapshot.text.clear();
    if (textInput_) snapshot.text.swap(text_);
    text_.clear();
    if (mouseDown || (!textInput_ && snapshot.key(engine::Key::Space))) {
        engine::Vec2 at = mouseKnown_ ? mousePosition_ : pixelSize_ * 0.5f;
        snapshot.touches.push_back({kPointerId, at});
    }
    for (Touch& t : touches_)
        if (t.latch.report()) snapshot.touches.push_back({static_cast<std::int64_t>(t.id), t.position});
    touches_.erase(std::remove_if(touches_.begin(), touches_.end(), [](const Touch& t) { return !t.latch.down; }),
                   touches_.end());
}

}  // namespace platform::sdl
