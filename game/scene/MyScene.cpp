#include "game/scene/MyScene.h"

#include "engine/components/Physics2D.h"
#include "engine/components/Rendering.h"
#include "engine/core/Engine.h"
#include "game/core/CirclePath.h"
#include "game/core/GameManager.h"
#include "game/core/Player.h"
#include "game/core/SpriteManager.h"
#include "game/core/SwipeManager.h"
#include "game/obstacles/ObstacleManager.h"
#include "game/pickups/PickupManager.h"
#include "game/presentation/CameraLogic.h"
#include "game/presentation/MotionBlur.h"
#include "game/scene/Sprites.h"
#include "game/services/CloudVariables.h"
#include "game/ui/MainMenuLogic.h"

using engine::Color;
using engine::Engine;
using engine::GameObject;

namespace {

engine::SpriteRenderer& addSprite(GameObject& o, Engine& e, const char* name, int order, Color c = Color::white()) {
    auto& sr = o.addComponent<engine::SpriteRenderer>();
    sr.sprite = e.sprites().find(name);
    sr.sortingOrder = order;
    sr.color = c;
    return sr;
}

// Sorting orders, back to front.
enum Layer { kBackground = -100, kRing = 0, kObstacles = 10, kTrail = 20, kPlayer = 30, kFace = 31, kEffects = 40 };

void buildPlayer(Engine& e) {
    GameObject& player = e.createObject("Player");
    player.setTag("Player");
    auto& trail = player.addComponent<engine::TrailRenderer>();
    trail.time = 0.25f;
    trail.startWidth = 0.5f;
    trail.endWidth = 0.0f;
    trail.startColor = Palette::white.withAlpha(0.9f);
    trail.endColor = Palette::white.withAlpha(0.0f);
    trail.sortingOrder = kTrail;
    auto& body = player.addComponent<engine::Rigidbody2D>();
    body.bodyType = engine::physics::BodyType::Kinematic;
    auto& collider = player.addComponent<engine::CircleCollider2D>();
    collider.radius = 0.5f;
    Player& p = player.addComponent<Player>();
    p.trail = &trail;
    p.playerCollider = &collider;

    GameObject& ball = e.createObject("PlayerSprite", &player.transform());
    p.playerSprite = &addSprite(ball, e, "PlayerBall", kPlayer);
    p.playerSpriteGO = &ball;

    GameObject& face = e.createObject("Face", &ball.transform());
    face.transform().setLocalPosition({0.0f, 0.02f, 0.0f});
    face.transform().setLocalScale(0.42f);
    addSprite(face, e, "Mouth", kFace);
    p.face = &face;
    auto eye = [&](const char* name, float x) {
        GameObject& o = e.createObject(name, &ball.transform());
        o.transform().setLocalPosition({x, 0.14f, 0.0f});
        o.transform().setLocalScale(0.13f);
        addSprite(o, e, "Eye", kFace);
        return &o;
    };
    p.leftEye = eye("LeftEye", -0.15f);
    p.rightEye = eye("RightEye", 0.15f);

    GameObject& spawn = e.createObject("SpawnParticles", &player.transform());
    auto& sp = spawn.addComponent<engine::ParticleSystem>();
    sp.settings.sprite = e.sprites().find("Particle");
    sp.settings.burstCount = 18;
    sp.settings.lifetime = 0.5f;
    sp.settings.startSpeed = 6.0f;
    sp.settings.startSize = 0.3f;
    sp.settings.drag = 3.0f;
    sp.settings.sortingOrder = kEffects;
    p.spawnParticles = &sp;
}

void buildEffects(Engine& e) {
    GameObject& boom = e.createObject("PlayerExplosion");
    auto& ps = boom.addComponent<engine::ParticleSystem>();
    ps.settings.sprite = e.sprites().find("Particle");
    ps.settings.burstCount = 40;
    ps.settings.lifetime = 0.9f;
    ps.settings.lifetimeRandom = 0.3f;
    ps.settings.startSpeed = 9.0f;
    ps.settings.speedRandom = 0.6f;
    ps.settings.startSize = 0.45f;
    ps.settings.drag = 2.5f;
    ps.settings.sortingOrder = kEffects;
    ps.settings.seed = 7;

    GameObject& inv = e.createObject("InvinciblePS");
    auto& ips = inv.addComponent<engine::ParticleSystem>();
    ips.settings.sprite = e.sprites().find("Spark");
    ips.settings.emissionRate = 30.0f;
    ips.settings.loop = true;
    ips.settings.sortingOrder = kEffects;
    inv.setActive(false);
}

void buildMyScene(Engine& e) {
    registerGameSprites(e.sprites());

    GameObject& sprites = e.createObject("SpriteManager");
    sprites.addComponent<SpriteManager>().assignFrom(e.sprites());

    if (SwipeManager::Instance == nullptr) {
        GameObject& swipe = e.createObject("SwipeManager");
        swipe.addComponent<SwipeManager>();
    }

    GameObject& cam = e.createObject("Main Camera");
    cam.transform().setPosition({0.0f, 0.0f, -10.0f});
    auto& camera = cam.addComponent<engine::Camera>();
    camera.orthographicSize = 18.0f;
    camera.backgroundColor = Palette::background;
    auto& blur = cam.addComponent<MotionBlur>();
    blur.setEnabled(false);
    cam.addComponent<CameraLogic>();

    GameObject& ring = e.createObject("CirclePath");
    ring.transform().setLocalScale({4.5f, 4.5f, 1.0f});
    ring.addComponent<CirclePath>();
    addSprite(ring, e, "Ring", kRing);

    GameObject& inner = e.createObject("InnerCircle");
    inner.transform().setLocalScale({4.05f, 4.05f, 1.0f});
    addSprite(inner, e, "InnerDisc", kRing - 1);

    buildPlayer(e);
    buildEffects(e);

    GameObject& main = e.createObject("Main");
    main.addComponent<GameManager>();
    main.addComponent<ObstacleManager>();
    main.addComponent<PickupManager>();

    // Created last so that every run-start subscriber has started before the run begins.
    GameObject& menu = e.createObject("MainMenu");
    menu.addComponent<MainMenuLogic>();
}

}  // namespace

void registerGameScenes(Engine& engine) { engine.registerScene("MyScene", buildMyScene); }

void bootGame(Engine& engine, const GameOptions& options) {
    GameManager::resetStatics();
    Player::resetStatics();
    SwipeManager::Instance = nullptr;
    MainMenuLogic::gameHasRestarted = options.startClassicRun;
    if (!options.dataDir.empty()) {
        engine.setPrefs(std::make_unique<engine::Prefs>(
            std::make_unique<engine::FilePrefsStorage>(options.dataDir / "prefs.json")));
        CloudVariables::attach(options.dataDir / "cloud-variables.json");
    } else {
        engine.setPrefs(std::make_unique<engine::Prefs>());
        CloudVariables::detachAndReset();
    }
    registerGameScenes(engine);
    engine.loadScene("MyScene");
}
