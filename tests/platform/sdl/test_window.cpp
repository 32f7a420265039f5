/*
 * Checks the SDL platform layer at three levels. The window tests open an offscreen window, draw a
 * frame, save it and read the PNG back pixel by pixel. The input tests build SDL events by hand,
 * pass them to an InputMapper through handle() and look at the snapshot that fill() gives, so one
 * call of the fixture's frame() stands for one game frame. The hot-plug test instead lets SDL
 * itself produce the events from a virtual controller. What the mapper holds carries over from
 * frame to frame within a test, so the order of events and frame() calls is part of what is
 * tested.
 */
#include "platform/sdl/Window.h"

#include <cstdio>
#include <filesystem>

#include <SDL_image.h>
#include <gtest/gtest.h>

#include "platform/sdl/InputMapper.h"

namespace platform::sdl {
namespace {

using engine::Key;
using engine::Vec2;

// The process id in the name keeps test processes that run at the same time from writing the same
// file.
std::filesystem::path tempPath(const std::string& name) {
    return std::filesystem::temp_directory_path() / ("hoplark_sdl_" + std::to_string(::getpid()) + "_" + name);
}

// The frame refers to the disc by the id that the catalogue hands out, so it must be drawn with
// the same catalogue. The disc sits at the origin and is small enough to leave the corners of the
// picture to the background, which the pixel checks rely on.
engine::RenderFrame discFrame(engine::SpriteCatalogue& catalogue) {
    engine::Sprite disc;
    disc.name = "disc";
    engine::ShapeLayer l;
    l.color = engine::Color::hex(0xFF8000);
    disc.layers = {l};
    engine::RenderFrame frame;
    frame.camera.background = engine::Color::hex(0x000040);
    engine::SpriteDraw d;
    d.sprite = catalogue.add(disc);
    d.transform = engine::Affine2::trs({}, 0, {4, 4});
    frame.addSprite(d, 0);
    frame.finish();
    return frame;
}

TEST(WindowTest, OffscreenFrameIsSavedAsAReadablePng) {
    WindowOptions options;
    options.offscreen = true;
    options.width = 90;
    options.height = 160;
    auto window = Window::open(options);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->pixelSize(), (Vec2{90, 160}));

    auto path = tempPath("shot.png");
    EXPECT_FALSE(window->savePng(path.string()));  // nothing drawn yet

    engine::SpriteCatalogue catalogue;
    window->draw(discFrame(catalogue), catalogue);
    window->present();
    ASSERT_TRUE(window->savePng(path.string()));
    SDL_Surface* loaded = IMG_Load(path.string().c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    // The loader picks a surface format to suit the file. RGBA32 fixes the bytes in memory as red,
    // green, blue, alpha on any byte order, so they can be read by index. The conversion makes a
    // second surface, and both have to be freed.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->w, 90);
    EXPECT_EQ(rgba->h, 160);
    auto pixel = [&](int x, int y) {
        // Rows are pitch bytes apart, which may be more than 4 * width. Pixel (45, 80) starts at
        // 80 * pitch + 180.
        const Uint8* p = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch + 4 * x;
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    // The middle of a 90x160 picture, where the origin of the scene lands: 0xFF8000 splits into
    // FF, 80, 00. The corner checked next shows only background.
    EXPECT_EQ(pixel(45, 80), (std::array<int, 4>{0xFF, 0x80, 0x00, 255}));
    EXPECT_EQ(pixel(0, 0), (std::array<int, 4>{0, 0, 0x40, 255}));
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(loaded);
    std::filesystem::remove(path);

    // A path that cannot be written fails and leaves nothing behind.
    auto missing = tempPath("no_such_dir") / "shot.png";
    EXPECT_FALSE(window->savePng(missing.string()));
    EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));
}

TEST(WindowTest, PollReportsQuitAndScreenSize) {
    WindowOptions options;
    options.offscreen = true;
    options.width = 60;
    options.height = 80;
    auto window = Window::open(options);
    ASSERT_NE(window, nullptr);
    engine::InputSnapshot input;
    EXPECT_TRUE(window->pollInput(input));
    EXPECT_EQ(input.screenSize, (Vec2{60, 80}));
    // The event goes through SDL's real queue, where pollInput finds it. The successful poll
    // before it shows that the false result comes from this event.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(window->pollInput(input));
}

TEST(WindowTest, RejectsAnEmptySize) {
    WindowOptions options;
    options.offscreen = true;
    // Zero in one dimension is enough to be refused; the height keeps its default.
    options.width = 0;
    std::string error;
    EXPECT_EQ(Window::open(options, &error), nullptr);
    EXPECT_NE(error.find("size"), std::string::npos);
}

// Input mapping: events are made by hand, no SDL initialisation is needed.
class InputTest : public ::testing::Test {
protected:
    // Mouse events come in points and are multiplied by the scale: (100, 50) becomes (200, 100).
    // Finger events come as fractions of the window and are multiplied by the pixel size instead.
    InputTest() { mapper.setScreen({540, 960}, {2, 2}); }  // a high-DPI window of 270x480 points

    // Taking a snapshot uses up short taps and typed text, so a second call can give a different
    // result. Keep the returned snapshot when several checks concern the same frame.
    engine::InputSnapshot frame() {
        engine::InputSnapshot s;
        mapper.fill(s);
        return s;
    }
    void key(SDL_Keycode k, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = k;
        mapper.handle(e);
    }
    // The default `which` stands for an ordinary mouse; SDL_TOUCH_MOUSEID marks events that SDL
    // made from a touch.
    void mouse(bool down, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.which = which;
        e.button.x = x;
        e.button.y = y;
        mapper.handle(e);
    }
    // x and y run from 0 to 1 across the window, not in pixels. The touch device is the same each
    // time, so fingers differ only by `id`.
    void finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        mapper.handle(e);
    }
    void window(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        mapper.handle(e);
    }

    // GoogleTest builds a new fixture for each test, so nothing held at the end of one test leaks
    // into the next.
    InputMapper mapper;
};

TEST_F(InputTest, MouseButtonIsOneFingerInPixels) {
    mouse(true, 100, 50);
    auto s = frame();
    ASSERT_EQ(s.touches.size(), 1u);
    EXPECT_EQ(s.touches[0].position, (Vec2{200, 100}));
    EXPECT_EQ(frame().touches.size(), 1u);  // still held
    mouse(false, 100, 50);
    EXPECT_TRUE(frame().touches.empty());
    // The mouse copies SDL makes of touches are not a second finger.
    mouse(true, 10, 10, SDL_TOUCH_MOUSEID);
    EXPECT_TRUE(frame().touches.empty());
}

TEST_F(InputTest, TapsShorterThanAFrameAreNotLost) {
    mouse(true, 10, 10);
    mouse(false, 10, 10);
    key(SDLK_ESCAPE, true);
    key(SDLK_ESCAPE, false);
    // Press and release both came before this frame. The mapper has to show them as down for one
    // frame and as released in the one after.
    auto s = frame();
    EXPECT_EQ(s.touches.size(), 1u);
    EXPECT_TRUE(s.key(Key::Escape));
    auto next = frame();
    EXPECT_TRUE(next.touches.empty());
    EXPECT_FALSE(next.key(Key::Escape));
}

TEST_F(InputTest, SpaceIsAGameOnlyFingerAndKeysMap) {
    key(SDLK_SPACE, true);
    key(SDLK_q, true);
    key(SDLK_RETURN, true);
    key(SDLK_LEFT, true);
    key(SDLK_x, true);
    auto s = frame();
    ASSERT_EQ(s.touches.size(), 1u);
    EXPECT_EQ(s.touches[0].id, InputMapper::kKeyFingerId);
    EXPECT_TRUE(s.touches[0].gameOnly);
    EXPECT_EQ(s.touches[0].position, (Vec2{270, 480}));  // no mouse seen yet: the centre
    for (Key k : {Key::Space, Key::Q, Key::Enter, Key::Left}) EXPECT_TRUE(s.key(k)) << static_cast<int>(k);
    for (Key k : {Key::Escape, Key::Right, Key::Up, Key::Down}) EXPECT_FALSE(s.key(k)) << static_cast<int>(k);
    // The mouse pressed while Space is held is a finger of its own, which may press the interface.
    mouse(true, 5, 5);
    s = frame();
    ASSERT_EQ(s.touches.size(), 2u);
    // The pointer is listed ahead of the Space finger although Space went down first, so the
    // indices do not follow the order of pressing.
    EXPECT_EQ(s.touches[0].id, InputMapper::kPointerId);
    EXPECT_FALSE(s.touches[0].gameOnly);
    EXPECT_EQ(s.touches[1].position, (Vec2{10, 10}));  // Space follows the mouse
    EXPECT_TRUE(s.touches[1].gameOnly);
}

TEST_F(InputTest, WhileANameIsTypedTextArrivesAndCharacterKeysAreNeitherFingerNorKey) {
    mapper.setTextInput(true); // without a video subsystem only the mapper's own state changes
    auto text = [&](const char* t) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        // The event carries its text in a fixed array; snprintf cuts longer text to fit and always
        // ends it with a zero byte.
        std::snprintf(e.text.text, sizeof e.text.text, "%s", t);
        mapper.handle(e);
    };
    key(SDLK_SPACE, true);
    key(SDLK_p, true);
    key(SDLK_q, true);
    text("p q ");
    // One character of two bytes in UTF-8, which must come through whole.
    text("\xc3\xab");
    key(SDLK_BACKSPACE, true);
    key(SDLK_RETURN, true);
    auto s = frame();
    EXPECT_EQ(s.text, "p q \xc3\xab");
    EXPECT_TRUE(s.touches.empty()) << "Space types";
    for (Key k : {Key::Space, Key::Pause, Key::Q}) EXPECT_FALSE(s.key(k)) << static_cast<int>(k);
    // These two edit or finish the name instead of adding a character, so they still arrive as
    // keys.
    for (Key k : {Key::Backspace, Key::Enter}) EXPECT_TRUE(s.key(k)) << static_cast<int>(k);
    EXPECT_TRUE(frame().text.empty()) << "each frame gets what was typed since the last";
    mapper.setTextInput(false);
    text("x");
    EXPECT_TRUE(frame().text.empty()) << "no text unless asked for";
}

// Controller events as SDL delivers them, for a controller with instance id `pad`.
void padButton(InputMapper& m, SDL_JoystickID pad, Uint8 button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = pad;
    e.cbutton.button = button;
    m.handle(e);
}
// SDL gives a trigger as 0 to 32767 and a stick axis as a signed value around 0.
void padAxis(InputMapper& m, SDL_JoystickID pad, Uint8 axis, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = pad;
    e.caxis.axis = axis;
    e.caxis.value = value;
    m.handle(e);
}

// Everything held on any controller adds up to one finger at the centre of the screen, which lasts
// until the last button or trigger is let go. Start and Back are keys and not part of that finger.
TEST_F(InputTest, ControllerFaceButtonsAndTriggersAreOneFingerStartPausesBackIsTheBackKey) {
    for (Uint8 b : {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y}) {
        padButton(mapper, 3, b, true);
        auto s = frame();
        ASSERT_EQ(s.touches.size(), 1u) << int(b);
        EXPECT_EQ(s.touches[0].id, InputMapper::kControllerId);
        EXPECT_EQ(s.touches[0].position, (Vec2{270, 480}));
        EXPECT_TRUE(s.touches[0].gameOnly) << "a button held on a controller presses nothing on screen";
        padButton(mapper, 3, b, false);
        EXPECT_TRUE(frame().touches.empty()) << int(b);
    }
    // Triggers press past a quarter and let go below an eighth; other axes and buttons are no finger.
    padAxis(mapper, 3, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 6000);
    padAxis(mapper, 3, SDL_CONTROLLER_AXIS_LEFTX, 32000);
    padButton(mapper, 3, SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    EXPECT_TRUE(frame().touches.empty());
    padAxis(mapper, 3, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 20000);
    EXPECT_EQ(frame().touches.size(), 1u);
    // 6000 lies between an eighth (about 4096) and a quarter (about 8192) of the range. The same
    // value that did not press from rest must not let go now, so a trigger hovering near one
    // threshold does not flicker.
    padAxis(mapper, 3, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 6000);
    EXPECT_EQ(frame().touches.size(), 1u);
    // A button and a trigger on two controllers held together, and the mouse: the pads are one finger.
    padButton(mapper, 4, SDL_CONTROLLER_BUTTON_A, true);
    padAxis(mapper, 3, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 30000);
    mouse(true, 10, 10);
    // Pad 3 holds both triggers and pad 4 holds A, which is one finger together; the mouse is the
    // second.
    EXPECT_EQ(frame().touches.size(), 2u);
    padAxis(mapper, 3, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    padAxis(mapper, 3, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);
    EXPECT_EQ(frame().touches.size(), 2u);  // pad 4 still holds A
    padButton(mapper, 4, SDL_CONTROLLER_BUTTON_A, false);
    mouse(false, 10, 10);
    EXPECT_TRUE(frame().touches.empty());

    padButton(mapper, 3, SDL_CONTROLLER_BUTTON_START, true);
    padButton(mapper, 3, SDL_CONTROLLER_BUTTON_START, false);  // a tap within one frame still counts
    auto s = frame();
    EXPECT_TRUE(s.key(Key::Pause));
    EXPECT_FALSE(s.key(Key::Escape));
    padButton(mapper, 3, SDL_CONTROLLER_BUTTON_BACK, true);
    s = frame();
    EXPECT_TRUE(s.key(Key::Escape));
    // The Pause tap was used up by the frame before.
    EXPECT_FALSE(s.key(Key::Pause));
}

TEST_F(InputTest, AControllerUnpluggedWhileHeldLetsGo) {
    padButton(mapper, 5, SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_EQ(frame().touches.size(), 1u);
    SDL_Event e{};
    e.type = SDL_CONTROLLERDEVICEREMOVED;
    // For a removal SDL puts the instance id here, the same id that button events carry. For an
    // added device the field is a device index.
    e.cdevice.which = 5;
    mapper.handle(e);
    EXPECT_TRUE(frame().touches.empty());
    // Its button's release, arriving late, changes nothing; another controller plays on.
    padButton(mapper, 5, SDL_CONTROLLER_BUTTON_A, false);
    padButton(mapper, 6, SDL_CONTROLLER_BUTTON_B, true);
    EXPECT_EQ(frame().touches.size(), 1u);
}

// A controller plugged in while the game runs, as SDL reports it (a virtual one, so no hardware is needed).
TEST(ControllerHotPlug, AControllerPluggedInLaterPlaysAndUnpluggingItLetsGo) {
    // Lets joystick input through even when no window has the keyboard focus, as in a test run.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS), 0) << SDL_GetError();
    InputMapper mapper;
    // One turn of a game loop: SDL turns joystick state into events, the mapper takes all that are
    // queued, and one frame is filled.
    auto pump = [&] {
        SDL_JoystickUpdate();
        SDL_Event e;
        while (SDL_PollEvent(&e)) mapper.handle(e);
        engine::InputSnapshot s;
        mapper.fill(s);
        return s;
    };
    // Clears events left from starting the subsystem, so that the next round is about the new
    // controller.
    pump();
    // The result is a device index, which has to be turned into an instance id before the open
    // joystick can be looked up.
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    pump();
    // SDL finds only opened joysticks by instance id, and the test opens none itself.
    SDL_Joystick* stick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
    ASSERT_NE(stick, nullptr) << "the mapper opened the new controller";
    // This only sets the state of the virtual device; the button event appears at the update
    // inside the next pump().
    ASSERT_EQ(SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1), 0) << SDL_GetError();
    auto s = pump();
    ASSERT_EQ(s.touches.size(), 1u);
    EXPECT_EQ(s.touches[0].id, InputMapper::kControllerId);
    EXPECT_EQ(pump().touches.size(), 1u);  // held
    ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0) << SDL_GetError();
    EXPECT_TRUE(pump().touches.empty());
    // The mapper's controllers have to be closed while the subsystem is still running, hence
    // before the quit and not at the end of the scope.
    mapper.closeControllers();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
}

TEST_F(InputTest, TouchesAreFingersUntilLifted) {
    finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f);
    finger(SDL_FINGERDOWN, 9, 0.1f, 0.9f);
    auto s = frame();
    ASSERT_EQ(s.touches.size(), 2u);
    // 0.5 * 540 = 270 and 0.25 * 960 = 240. After the move below, 0.75 * 540 = 405.
    EXPECT_EQ(s.touches[0].position, (Vec2{270, 240}));
    EXPECT_EQ(s.touches[1].id, 9);
    finger(SDL_FINGERMOTION, 7, 0.75f, 0.25f);
    finger(SDL_FINGERUP, 9, 0.1f, 0.9f);
    s = frame();
    ASSERT_EQ(s.touches.size(), 1u);
    EXPECT_EQ(s.touches[0].position, (Vec2{405, 240}));
    finger(SDL_FINGERMOTION, 3, 0.2f, 0.2f);  // motion of a finger never seen going down
    EXPECT_EQ(frame().touches.size(), 1u);
}

TEST_F(InputTest, FocusLossReleasesEverything) {
    mouse(true, 10, 10);
    key(SDLK_q, true);
    // Reports the presses once, so that they count as held input and not as taps still waiting for
    // their frame when the focus goes.
    frame();
    window(SDL_WINDOWEVENT_FOCUS_LOST);
    auto s = frame();
    EXPECT_FALSE(s.hasFocus);
    EXPECT_TRUE(s.touches.empty());
    EXPECT_FALSE(s.key(Key::Q));
    window(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_TRUE(frame().hasFocus);
}

}  // namespace
}  // namespace platform::sdl
