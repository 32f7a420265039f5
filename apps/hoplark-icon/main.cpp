// hoplark-icon: draws the game's icon, the character on its ring, with the game's own sprites, and writes it
// as PNG files at the sizes desktops ask for (OUT/NxN/apps/NAME.png). Run at build time; needs no display.
//
// Each size is drawn at four times its size with the software renderer and averaged down, so that even the
// 16-pixel icon has smooth edges; the corners of the tile are cut round and left transparent.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>

#include "engine/components/Rendering.h"
#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "game/scene/Sprites.h"
#include "platform/sdl/Window.h"

namespace {

constexpr int kSupersample = 4;

void addSprite(engine::Engine& e, const char* name, const char* sprite, engine::Vec3 at, float scale, int order,
               engine::Transform* parent = nullptr) {
    engine::GameObject& o = e.createObject(name, parent);
    o.transform().setLocalPosition(at);
    o.transform().setLocalScale(scale);
    auto& sr = o.addComponent<engine::SpriteRenderer>();
    sr.sprite = e.sprites().find(sprite);
    sr.sortingOrder = order;
}

// The picture: the ball with its face and outline, sitting on the top of the ring.
void buildIconScene(engine::Engine& e) {
    registerGameSprites(e.sprites());
    engine::GameObject& cam = e.createObject("Main Camera");
    cam.transform().setPosition({0.0f, 0.0f, -10.0f});
    auto& camera = cam.addComponent<engine::Camera>();
    camera.orthographicSize = 1.0f;
    camera.backgroundColor = Palette::background;
    addSprite(e, "Ring", "Ring", {0.0f, -2.55f, 0.0f}, 4.0f, 0);
    engine::GameObject& ball = e.createObject("Ball");
    ball.transform().setLocalPosition({0.0f, 0.12f, 0.0f});
    ball.transform().setLocalScale(1.2f);
    auto& sr = ball.addComponent<engine::SpriteRenderer>();
    sr.sprite = e.sprites().find("PlayerBall");
    sr.sortingOrder = 10;
    addSprite(e, "Outline", "PlayerOutline", {}, 1.0f, 11, &ball.transform());
    addSprite(e, "Face", "Mouth", {0.0f, 0.02f, 0.0f}, 0.42f, 12, &ball.transform());
    addSprite(e, "LeftEye", "Eye", {-0.15f, 0.14f, 0.0f}, 0.13f, 12, &ball.transform());
    addSprite(e, "RightEye", "Eye", {0.15f, 0.14f, 0.0f}, 0.13f, 12, &ball.transform());
}

// Coverage of a rounded square (corner radius r, all in pixels of a size×size tile) at a pixel's centre.
float tileCoverage(float x, float y, float size, float r) {
    float dx = std::max(std::fabs(x - size * 0.5f) - (size * 0.5f - r), 0.0f);
    float dy = std::max(std::fabs(y - size * 0.5f) - (size * 0.5f - r), 0.0f);
    float d = std::sqrt(dx * dx + dy * dy) - r;  // signed distance to the edge, negative inside
    return std::clamp(0.5f - d, 0.0f, 1.0f);
}

bool writeIcon(const std::filesystem::path& big, int size, const std::filesystem::path& out) {
    SDL_Surface* loaded = IMG_Load(big.string().c_str());
    if (loaded == nullptr) return false;
    SDL_Surface* src = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(loaded);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ABGR8888);
    if (src == nullptr || dst == nullptr) return false;
    const int f = src->w / size;
    const float radius = static_cast<float>(size) * 0.2f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            unsigned sum[3] = {0, 0, 0};
            for (int sy = 0; sy < f; ++sy) {
                const auto* row = static_cast<const Uint8*>(src->pixels) + (y * f + sy) * src->pitch;
                for (int sx = 0; sx < f; ++sx)
                    for (int c = 0; c < 3; ++c) sum[c] += row[(x * f + sx) * 4 + c];
            }
            auto* px = static_cast<Uint8*>(dst->pixels) + y * dst->pitch + x * 4;
            for (int c = 0; c < 3; ++c) px[c] = static_cast<Uint8>(sum[c] / static_cast<unsigned>(f * f));
            const float cover = tileCoverage(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f,
                                             static_cast<float>(size), radius);
            px[3] = static_cast<Uint8>(std::lround(cover * 255.0f));
        }
    std::filesystem::create_directories(out.parent_path());
    const bool ok = IMG_SavePNG(dst, out.string().c_str()) == 0;
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: hoplark-icon OUTPUT-FOLDER ICON-NAME [SIZE...]\n");
        return 2;
    }
    const std::filesystem::path outDir = argv[1];
    const std::string name = argv[2];
    std::vector<int> sizes;
    for (int i = 3; i < argc; ++i) {
        int s = std::atoi(argv[i]);
        if (s < 8 || s > 1024) {
            std::fprintf(stderr, "hoplark-icon: a size is 8 to 1024 pixels, not \"%s\"\n", argv[i]);
            return 2;
        }
        sizes.push_back(s);
    }
    if (sizes.empty()) sizes = {16, 24, 32, 48, 64, 128, 256, 512};
    engine::log::setConsoleEnabled(false);
    for (int size : sizes) {
        platform::sdl::WindowOptions wo;
        wo.width = wo.height = size * kSupersample;
        wo.offscreen = true;
        std::string error;
        auto win = platform::sdl::Window::open(wo, &error);
        if (!win) {
            std::fprintf(stderr, "hoplark-icon: %s\n", error.c_str());
            return 1;
        }
        engine::Engine e;
        e.registerScene("Icon", buildIconScene);
        e.loadScene("Icon");
        engine::RenderFrame frame;
        engine::buildRenderFrame(e, frame);
        win->draw(frame, e.sprites());
        const std::filesystem::path big = outDir / (name + "-" + std::to_string(size) + "-big.png");
        std::filesystem::create_directories(outDir);
        const std::filesystem::path out =
            outDir / (std::to_string(size) + "x" + std::to_string(size)) / "apps" / (name + ".png");
        const bool ok = win->savePng(big.string()) && writeIcon(big, size, out);
        std::error_code ec;
        std::filesystem::remove(big, ec);
        if (!ok) {
            std::fprintf(stderr, "hoplark-icon: could not write %s: %s\n", out.string().c_str(), SDL_GetError());
            return 1;
        }
    }
    return 0;
}
