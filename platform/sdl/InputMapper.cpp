/*
 * Turns SDL events into latched button, touch and text state, which is handed over once per frame
 * as a snapshot. Events arrive through handle(), which changes stored state only; fill() then
 * reports each latch, and that report is what lets a held-back release take effect. Controllers
 * add a layer: each pad keeps a bit mask of held inputs, and one shared latch follows whether any
 * mask is non-zero. Positions are converted to pixels as events arrive, so setScreen() has to be
 * called before the events it should apply to.
 */
#include "platform/sdl/InputMapper.h"

#include <algorithm>

#include "engine/log/Log.h"

namespace platform::sdl {

namespace {

// Gives the index into keys_, or -1 for a key the game does not use, which callers must test
// before indexing. Keys mapped to the same entry share one latch: with Enter and keypad Enter both
// down, letting go of either releases it.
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
    case SDLK_TAB: k = Key::Tab; break;
    case SDLK_p:
    case SDLK_PAUSE: k = Key::Pause; break;
    case SDLK_1:
    case SDLK_KP_1: k = Key::Digit1; break;
    case SDLK_2:
    case SDLK_KP_2: k = Key::Digit2; break;
    case SDLK_4:
    case SDLK_KP_4: k = Key::Digit4; break;
    default: return -1;
    }
    return static_cast<int>(k);
}

// The gap between the two limits stops a trigger resting near one of them from flickering. A pull
// to 9000 presses, wavering between 5000 and 7000 changes nothing, and 3900 releases.
constexpr Sint16 kTriggerDown = 8000;  // of 32767: a trigger pulled this far is a press
constexpr Sint16 kTriggerUp = 4000;    // and let back this far a release
// These share Pad::held with the face buttons, so they must stay clear of bits 0 to 3 and below
// 32.
constexpr int kLeftTriggerBit = 8, kRightTriggerBit = 9;

// Which finger input a controller button is (its bit), or -1.
int fingerBit(Uint8 button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return 0;
    case SDL_CONTROLLER_BUTTON_B: return 1;
    case SDL_CONTROLLER_BUTTON_X: return 2;
    case SDL_CONTROLLER_BUTTON_Y: return 3;
    default: return -1;
    }
}

}  // namespace

InputMapper::~InputMapper() { closeControllers(); }

// Clearing the list makes a second call harmless, as when the destructor runs after an explicit
// call.
void InputMapper::closeControllers() {
    for (Pad& p : pads_)
        if (p.handle != nullptr) SDL_GameControllerClose(p.handle);
    pads_.clear();
    padFinger_ = {};
}

// Finds or creates the entry, so input from a controller that was never opened is still tracked,
// with a null handle. The reference is good only until pads_ next grows or shrinks.
InputMapper::Pad& InputMapper::pad(SDL_JoystickID id) {
    for (Pad& p : pads_)
        if (p.id == id) return p;
    pads_.push_back({id, nullptr, 0});
    return pads_.back();
}

// Moves the shared latch only when the first input goes down or the last comes up, across all
// pads. With A held (mask 1), pulling the left trigger makes the mask 257 without a new press; the
// release comes when both bits are gone.
void InputMapper::padInput(SDL_JoystickID id, int bit, bool down) {
    bool anyBefore = std::any_of(pads_.begin(), pads_.end(), [](const Pad& p) { return p.held != 0; });
    Pad& p = pad(id);
    if (down) p.held |= 1u << bit;
    else p.held &= ~(1u << bit);
    bool anyAfter = std::any_of(pads_.begin(), pads_.end(), [](const Pad& q) { return q.held != 0; });
    if (anyAfter && !anyBefore) padFinger_.press();
    if (!anyAfter && anyBefore) padFinger_.release();
}

// Start and Back drive the same latches as the keyboard's Pause and Escape entries. Buttons with
// no mapping are ignored.
void InputMapper::padButton(SDL_JoystickID id, Uint8 button, bool down) {
    if (int bit = fingerBit(button); bit >= 0) {
        padInput(id, bit, down);
        return;
    }
    Latch* key = nullptr;
    if (button == SDL_CONTROLLER_BUTTON_START) key = &keys_[static_cast<int>(engine::Key::Pause)];
    if (button == SDL_CONTROLLER_BUTTON_BACK) key = &keys_[static_cast<int>(engine::Key::Escape)];
    if (key == nullptr) return;
    if (down) key->press();
    else key->release();
}

void InputMapper::padAdded(int deviceIndex) {
    SDL_GameController* handle = SDL_GameControllerOpen(deviceIndex);
    if (handle == nullptr) return;
    // The device index only serves to open the controller; later events name it by instance id, so
    // that is what pads_ is keyed by.
    SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(handle));
    Pad& p = pad(id);
    if (p.handle != nullptr) {  // told twice (connected at start-up): keep one handle
        // SDL counts opens of the same controller, so this undoes just the extra one and the
        // stored handle stays open.
        SDL_GameControllerClose(handle);
        return;
    }
    p.handle = handle;
    const char* name = SDL_GameControllerName(handle);
    engine::log::info("Input", "Game controller connected: {}", name != nullptr ? name : "unnamed");
}

void InputMapper::padRemoved(SDL_JoystickID id) {
    auto it = std::find_if(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.id == id; });
    if (it == pads_.end()) return;
    // Held bits are let go through padInput() before the entry is erased, so the shared latch sees
    // the release, unless another pad still holds something.
    for (int bit = 0; bit < 32; ++bit)
        if (it->held & (1u << bit)) padInput(id, bit, false);
    it = std::find_if(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.id == id; });
    if (it->handle != nullptr) {
        SDL_GameControllerClose(it->handle);
        engine::log::info("Input", "Game controller disconnected");
    }
    pads_.erase(it);
}

void InputMapper::setTextInput(bool on) {
    // Repeating the current state must not wipe text already collected for the next frame.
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

// A new entry starts with its latch up, and the caller presses it. The reference lasts until
// touches_ next changes size.
InputMapper::Touch& InputMapper::touch(SDL_FingerID id) {
    auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.id == id; });
    if (it != touches_.end()) return *it;
    touches_.push_back({id, {}, {}});
    return touches_.back();
}

// Latches are reset outright, so even a press no frame has seen is dropped. The pad masks must be
// cleared together with padFinger_, because padInput() derives its edges from them.
void InputMapper::releaseAll() {
    for (Latch& k : keys_) k = {};
    mouseButton_ = {};
    touches_.clear();
    padFinger_ = {};
    for (Pad& p : pads_) p.held = 0;
}

void InputMapper::handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING: quit_ = true; break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        int k = keyIndex(e.key.keysym.sym);
        // A repeat would run press() again and mark a key already reported as unseen.
        if (k < 0 || e.key.repeat) break;
        // While a name is typed, keys that type a character (Space, Q, P) are text, not game keys.
        const SDL_Keycode sym = e.key.keysym.sym;
        // Only key-down is filtered: a key held since before typing began must still be released.
        // Enter, Backspace and the arrows have codes outside this range and pass.
        if (e.type == SDL_KEYDOWN && textInput_ && sym >= 0x20 && sym < 0x7f) break;
        if (e.type == SDL_KEYDOWN) keys_[k].press();
        else keys_[k].release();
        break;
    }
    // The size is tested before appending, so the text can end slightly over 256 bytes.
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
        // Moves and lifts of an unknown finger are dropped, since touch() would create an entry
        // for it. This happens after a focus loss has cleared touches_ with a finger still on the
        // glass.
        if (e.type != SDL_FINGERDOWN &&
            std::none_of(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.id == e.tfinger.fingerId; }))
            break;
        Touch& t = touch(e.tfinger.fingerId);
        // SDL gives finger positions as fractions of the window: 0.5 across a 540 pixel width is
        // 270.
        t.position = {e.tfinger.x * pixelSize_.x, e.tfinger.y * pixelSize_.y};
        if (e.type == SDL_FINGERDOWN) t.latch.press();
        if (e.type == SDL_FINGERUP) t.latch.release();
        break;
    }
    case SDL_CONTROLLERDEVICEADDED: padAdded(e.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED: padRemoved(e.cdevice.which); break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: padButton(e.cbutton.which, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN); break;
    case SDL_CONTROLLERAXISMOTION: {
        const int bit = e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT    ? kLeftTriggerBit
                        : e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT ? kRightTriggerBit
                                                                            : -1;
        if (bit < 0) break;
        const bool held = (pad(e.caxis.which).held & (1u << bit)) != 0;
        if (!held && e.caxis.value > kTriggerDown) padInput(e.caxis.which, bit, true);
        if (held && e.caxis.value < kTriggerUp) padInput(e.caxis.which, bit, false);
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

// Call once per frame, as report() changes the latches. A tap pressed and released between two
// calls reads down in the first and up in the next.
void InputMapper::fill(engine::InputSnapshot& snapshot) {
    snapshot.screenSize = pixelSize_;
    snapshot.hasFocus = focus_;
    // Keys come first because the Space finger below is read back from the snapshot.
    for (int k = 0; k < static_cast<int>(engine::Key::Count); ++k) snapshot.keys[k] = keys_[k].report();

    snapshot.touches.clear();
    const bool mouseDown = mouseButton_.report();
    snapshot.text.clear();
    if (textInput_) snapshot.text.swap(text_);
    text_.clear();
    // Until the mouse has been heard from, the centre of the screen stands in for its position.
    const engine::Vec2 at = mouseKnown_ ? mousePosition_ : pixelSize_ * 0.5f;
    if (mouseDown) snapshot.touches.push_back({kPointerId, at});
    if (!textInput_ && snapshot.key(engine::Key::Space)) snapshot.touches.push_back({kKeyFingerId, at, true});
    if (padFinger_.report()) snapshot.touches.push_back({kControllerId, pixelSize_ * 0.5f, true});
    for (Touch& t : touches_)
        if (t.latch.report()) snapshot.touches.push_back({static_cast<std::int64_t>(t.id), t.position});
    // Runs after the reports, so a quick tap is delivered once before its entry goes.
    touches_.erase(std::remove_if(touches_.begin(), touches_.end(), [](const Touch& t) { return !t.latch.down; }),
                   touches_.end());
}

}  // namespace platform::sdl
