/*
 * Builds the main game scene entirely in code and boots the app into it. bootGame() resets the
 * state that outlives scenes, applies the launch options, registers the scene builders and loads
 * "MyScene", whose builder then reads that state. The builder works in a fixed order: seed,
 * sprites, long-lived managers, camera, ring and player, the components on "Main", the screens
 * from back to front, and last the menu logic that may start a run at once. Later steps look up
 * objects made by earlier ones, so moving a call can leave a reference empty. Pooled objects are
 * not built here; the pools get template functions to call.
 */
#include "game/scene/MyScene.h"

#include "game/replay/RunRecorder.h"

#include "engine/components/Physics2D.h"
#include "engine/components/Rendering.h"
#include "engine/core/Engine.h"
#include <random>

#include "game/core/CirclePath.h"
#include "game/daily/DailyChallengeLevel.h"
#include "game/core/GameRandom.h"
#include "game/core/GameManager.h"
#include "game/core/Player.h"
#include "game/core/SpriteManager.h"
#include "game/core/SwipeManager.h"
#include "game/daily/PlayFabManager.h"
#include "game/obstacles/ObstacleManager.h"
#include "game/pickups/PickupManager.h"
#include "game/pickups/BlackHole.h"
#include "game/pickups/BlackHoleEffect.h"
#include "game/pickups/Blast.h"
#include "game/pickups/ExplosionPowerup.h"
#include "game/pickups/MagnetPowerup.h"
#include "game/pickups/MarioMushroom.h"
#include "game/pickups/MegaJump.h"
#include "game/pickups/ThunderboltEffect.h"
#include "game/pickups/BlackHolePointsLogic.h"
#include "game/pickups/ExplosionManager.h"
#include "game/pickups/GravityEffect.h"
#include "game/pickups/Pickup.h"
#include "game/presentation/LightExplosion.h"
#include "game/presentation/CameraLogic.h"
#include "game/presentation/MotionBlur.h"
#include "game/obstacles/InnerCircle.h"
#include "game/obstacles/LinePaths.h"
#include "game/obstacles/Obstacle.h"
#include "game/obstacles/ObstacleShapes.h"
#include "game/obstacles/PoolManager.h"
#include "game/obstacles/Spike.h"
#include "game/presentation/ExplosionSprite.h"
#include "game/scene/DailyScene.h"
#include "game/scene/EffectsScene.h"
#include "game/scene/InterfaceScene.h"
#include "game/scene/LeaderboardScene.h"
#include "game/scene/SceneSprites.h"
#include "game/scene/SortingLayers.h"
#include "game/scene/Sprites.h"
#include "game/services/CharacterSkin.h"
#include "game/services/CloudSaveManager.h"
#include "game/services/CloudVariables.h"
#include "game/tutorial/TutorialManager.h"
#include "game/services/AudioManager.h"
#include "game/services/AnalyticsManager.h"
#include "game/offer/AdManager.h"
#include "game/consent/Gdpr.h"
#include "game/consent/GdprConsentPopupWindow.h"
#include "game/offer/ZandleNewsClient.h"
#include "game/services/GameServices.h"
#include "game/services/Outfitter.h"
#include "game/services/SocialManager.h"
#include "engine/ui/Build.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/DialogAnimation.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/LocalizedText.h"
#include "game/ui/MainMenuLogic.h"

using engine::Color;
using engine::Engine;
using engine::GameObject;

namespace {

// Sorting orders, back to front.
constexpr int kPattern = SortingLayers::order(SortingLayers::Pattern);
constexpr int kLines = SortingLayers::order(SortingLayers::Lines);
constexpr int kRing = SortingLayers::order(SortingLayers::Ring);
constexpr int kTrail = SortingLayers::order(SortingLayers::Trail);
constexpr int kPlayer = SortingLayers::order(SortingLayers::Player);
constexpr int kFace = SortingLayers::order(SortingLayers::Face);
constexpr int kEffects = SortingLayers::order(SortingLayers::Effects);
constexpr int kWorldText = SortingLayers::order(SortingLayers::WorldText);

// Templates of the pools ---------------------------------------------------------------------------------------

GameObject& obstacleTemplate(Engine& e, engine::Transform* parent) {
    // Carries all four shapes, switched off, so a pooled obstacle can turn into any of them by
    // enabling one, with no component added during play.
    GameObject& o = e.createObject("Obstacle", parent);
    o.setTag("Obstacle");
    addSprite(o, e, "WhiteCircle", SortingLayers::order(SortingLayers::Obstacle));
    // Kinematic: moved by code, while forces and gravity leave it alone.
    o.addComponent<engine::Rigidbody2D>().bodyType = engine::physics::BodyType::Kinematic;
    o.addComponent<Obstacle>();
    o.addComponent<CircleObstacle>().setEnabled(false);
    o.addComponent<RectObstacle>().setEnabled(false);
    o.addComponent<TriangleObstacle>().setEnabled(false);
    o.addComponent<TubeObstacle>().setEnabled(false);
    return o;
}

GameObject& explosionSpriteTemplate(Engine& e, engine::Transform* parent) {
    GameObject& o = e.createObject("ExplosionSprite", parent);
    addSprite(o, e, "ShortBlast", kEffects);
    o.addComponent<ExplosionSprite>();
    return o;
}

GameObject& obstacleExplosionTemplate(Engine& e, engine::Transform* parent) {
    GameObject& o = e.createObject("ObstacleExplosion", parent);
    auto& ps = o.addComponent<engine::ParticleSystem>();
    ps.settings.sprite = e.sprites().find("Particle");
    ps.settings.burstCount = 12;
    ps.settings.lifetime = 0.45f;
    ps.settings.lifetimeRandom = 0.3f;
    ps.settings.startSpeed = 7.0f;
    ps.settings.speedRandom = 0.5f;
    ps.settings.startSize = 0.35f;
    ps.settings.drag = 4.0f;
    ps.settings.sortingOrder = kEffects;
    return o;
}

GameObject& extraPointCircleTemplate(Engine& e, engine::Transform* parent) {
    GameObject& o = e.createObject("ExtraPointCircle", parent);
    // The last slot of the obstacle layer, so the mark draws over the obstacles in lower slots and
    // still below the next layer.
    addSprite(o, e, "ExtraPointsMark", SortingLayers::order(SortingLayers::Obstacle, SortingLayers::kSlots - 1));
    return o;
}

GameObject& spikeTemplate(Engine& e, engine::Transform* parent) {
    GameObject& o = e.createObject("Spike", parent);
    o.setTag("Spike");
    addSprite(o, e, "Spike", kEffects);
    o.addComponent<engine::Rigidbody2D>().bodyType = engine::physics::BodyType::Dynamic;
    // A triangle matching the spike's outline in local space: 0.44 wide at the base and 1 high,
    // with the tip pointing up.
    o.addComponent<engine::PolygonCollider2D>().points = {{-0.22f, -0.5f}, {0.22f, -0.5f}, {0.0f, 0.5f}};
    o.addComponent<Spike>();
    return o;
}

void buildRingAndLines(Engine& e) {
    GameObject& pattern = e.createObject("BackgroundQuadPattern");
    pattern.transform().setLocalScale({400.0f, 400.0f, 1.0f});
    addSprite(pattern, e, "PatternQuad", kPattern);
    auto& pl = pattern.addComponent<PatternLogic>();
    // Reads back the renderer that addSprite() has just added, so it has to come after that call.
    pl.meshRenderer = pattern.getComponent<engine::SpriteRenderer>();
    pl.patterns = {Palette::accent, Palette::gold, engine::Color::hex(0xff7ab6), engine::Color::hex(0x8f7bff)};

    GameObject& ring = e.createObject("CirclePath");
    ring.transform().setLocalScale({4.5f, 4.5f, 1.0f});
    ring.addComponent<CirclePath>();
    addSprite(ring, e, "Ring", kRing);

    GameObject& inner = e.createObject("InnerCircle");
    // Smaller than the ring's 4.5, so a band of 0.225 stays visible all round: (4.5 - 4.05) / 2.
    inner.transform().setLocalScale({4.05f, 4.05f, 1.0f});
    addSprite(inner, e, "InnerDisc", kRing - 1);
    auto& logic = inner.addComponent<InnerCircleLogic>();
    // A child of the disc, so it inherits the 4.05 scale; its height is in the disc's units and
    // can't be compared directly with other world texts.
    GameObject& label = e.createObject("MultiplierText", &inner.transform());
    auto& text = label.addComponent<engine::TextMesh>();
    text.height = 0.28f;
    text.bold = true;
    text.color = Palette::white;
    text.sortingOrder = kWorldText;
    logic.multiplierText = &text;
    label.setActive(false);

    GameObject& red = e.createObject("InnerCircleRed");
    red.transform().setLocalScale({4.05f, 4.05f, 1.0f});
    // The disc is one order below the ring and this spiked one is one above, so when shown it
    // covers both.
    auto& redSprite = addSprite(red, e, "SpikedCenterLarge", kRing + 1);
    auto& redLogic = red.addComponent<InnerCircleRedLogic>();
    redLogic.InnerCircle = &inner;
    redLogic.sprite = &redSprite;

    // buildDailyLevel() looks this object up by name, so the name has to stay in step with it.
    GameObject& toPlayer = e.createObject("LineToPlayer");
    auto& line = toPlayer.addComponent<engine::LineRenderer>();
    line.startWidth = line.endWidth = 0.1f;
    line.sortingOrder = kLines;
    toPlayer.addComponent<LineToPlayerLogic>().line = &line;

    GameObject& multiplier = e.createObject("MultiplierLine");
    auto& mline = multiplier.addComponent<engine::LineRenderer>();
    // Starts at half the ring's 4.5 scale, on its edge, and runs straight up far beyond the 36
    // units the camera shows.
    mline.positions = {{0.0f, 2.25f, 0.0f}, {0.0f, 200.0f, 0.0f}};
    mline.sortingOrder = kLines;
    multiplier.addComponent<MultiplierLine>().line = &mline;
}

// The player object holds the body, the trail and the logic; the visible ball is a child with the
// face and eyes beneath it. Hiding the ball therefore hides its features while the collider and
// scripts stay as they are. Player gets pointers to the pieces made here, and buildPowerups() adds
// the remaining ones later.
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
    // The player's own logic moves it around the ring, so physics must not push it or pull it
    // down.
    body.bodyType = engine::physics::BodyType::Kinematic;
    auto& collider = player.addComponent<engine::CircleCollider2D>();
    collider.radius = 0.5f;
    Player& p = player.addComponent<Player>();
    p.trail = &trail;
    p.playerCollider = &collider;
    // Every power-up's effect is on the player from the start, switched off until a pickup applies it, so
    // that a run's first pickup of a kind makes nothing.
    player.addComponent<MagnetPowerup>().setEnabled(false);
    player.addComponent<MarioMushroom>().setEnabled(false);
    player.addComponent<MegaJump>().setEnabled(false);
    player.addComponent<ThunderboltEffect>().setEnabled(false);
    player.addComponent<Blast>().setEnabled(false);
    player.addComponent<ExplosionPowerup>().setEnabled(false);
    player.addComponent<BlackHole>().setEnabled(false);

    GameObject& ball = e.createObject("PlayerSprite", &player.transform());
    p.playerSprite = &addSprite(ball, e, "PlayerBall", kPlayer);
    p.playerSpriteGO = &ball;

    GameObject& face = e.createObject("Face", &ball.transform());
    face.transform().setLocalPosition({0.0f, 0.02f, 0.0f});
    face.transform().setLocalScale(0.42f);
    addSprite(e.createObject("Mouth", &face.transform()), e, "Mouth", kFace);
    p.face = &face;
    // Makes one eye and returns its object. Both share size and height and differ only in the sign
    // of x; buildCharacterAnimations() later takes these positions as the points the eyes move
    // around.
    auto eye = [&](const char* name, float x) {
        GameObject& o = e.createObject(name, &ball.transform());
        o.transform().setLocalPosition({x, 0.14f, 0.0f});
        o.transform().setLocalScale(0.13f);
        addSprite(o, e, "Pupil", kFace);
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

// Neither object is handed to a component here, so their names are the only handle this function
// leaves for finding them.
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
    // The emitter loops, so it would give off sparks from the start if it were left active.
    inv.setActive(false);
}

// The interface the screens build on: the localisation manager (one for the app's life) and the canvas.
engine::ui::Canvas& buildInterfaceBase(Engine& e) {
    // The manager outlives a scene reload, so a second one is made only when none exists yet.
    if (LocalizationManager::instanceRef == nullptr)
        e.createObject("LocalizationManager").addComponent<LocalizationManager>();
    return engine::ui::createCanvas(e, "Canvas");
}

// The loading dialog that pops in and reloads the scene; built after the screens so that it covers them.
void buildLoadingDialog(Engine& e, engine::ui::Canvas& canvas, GameManager& gameManager) {
    namespace ui = engine::ui;
    ui::Image& card = ui::createPanel(e, "LoadingDialog", canvas.transform(), Palette::white, 48.0f);
    card.getComponent<ui::RectTransform>()->size(640.0f, 240.0f);
    ui::Label& text = ui::createLabel(e, "Text", card.transform(), "", 72.0f);
    text.getComponent<ui::RectTransform>()->stretch(40.0f, 20.0f, 40.0f, 20.0f);
    text.color = Palette::background;
    text.bold = true;
    text.shrinkToFit = true;
    text.wrap = false;
    // The label was created empty; its text comes from this key, so it follows the chosen
    // language.
    text.gameObject().addComponent<LocalizedText>().key = "Loading";
    GameObject& dialog = card.gameObject();
    dialog.addComponent<ui::CanvasGroup>();
    // Marks this one as the loading dialog, since the same animation component serves ordinary
    // dialogs too.
    dialog.addComponent<DialogAnimation>().isLoadDialog = true;
    // Hidden before the manager gets it. The GameManager holds the pointer and shows the dialog
    // when a reload is due.
    dialog.setActive(false);
    gameManager.loadingDialog = &dialog;
}

// Pickups and power-ups ----------------------------------------------------------------------------------------
// The pickup and light templates, the fields, particles and labels the power-ups drive, and the parts they
// add to the ball.

constexpr int kPickups = SortingLayers::order(SortingLayers::Pickups);

GameObject& pickupTemplate(Engine& e, engine::Transform* parent) {
    GameObject& o = e.createObject("Pickup", parent);
    o.setTag("Pickup");
    // Half the icon's size of 2.2, so the touch area is as wide as the picture.
    o.addComponent<engine::CircleCollider2D>().radius = 1.1f;
    GameObject& icon = e.createObject("Icon", &o.transform());
    addSprite(icon, e, "MegaJump", kPickups).size = {2.2f, 2.2f};
    o.addComponent<Pickup>();
    return o;
}

GameObject& radialGradientTemplate(Engine& e, engine::Transform* parent) {
    GameObject& o = e.createObject("RadialGradient", parent);
    // Above the lines, which use the layer's base order, and behind the ring.
    addSprite(o, e, "RadialGradient", SortingLayers::order(SortingLayers::Lines, 10)).size = {14.0f, 14.0f};
    o.addComponent<LightExplosion>();
    return o;
}

// Like a burst with a single colour that fades to transparent. Callers wanting another ending
// overwrite endColor afterwards, as the explosion does with gold and the black hole with dark.
engine::ParticleSystem& addParticles(GameObject& o, Engine& e, const char* sprite, Color color) {
    auto& ps = o.addComponent<engine::ParticleSystem>();
    ps.settings.sprite = e.sprites().find(sprite);
    ps.settings.startColor = color;
    ps.settings.endColor = color.withAlpha(0.0f);
    ps.settings.sortingOrder = kEffects;
    return ps;
}

// Needs the finished player: its component is fetched by name and used directly below. It also has
// to run before buildCharacterAnimations(), which animates the parts made here.
void buildPowerups(Engine& e, PoolManager& pools) {
    pools.PickupTemplate = pickupTemplate;
    pools.RadialGradientTemplate = radialGradientTemplate;

    GameObject& boom = e.createObject("Explosion");
    auto& bps = addParticles(boom, e, "Particle", Palette::white);
    bps.settings.startSpeed = 16.0f;
    bps.settings.speedRandom = 0.6f;
    bps.settings.startSize = 0.55f;
    bps.settings.endColor = Palette::gold.withAlpha(0.0f);
    bps.settings.seed = 11;
    boom.addComponent<ExplosionManager>();

    GameObject& mega = e.createObject("MegaJumpParticles");
    auto& mps = addParticles(mega, e, "Spark", Palette::accent);
    mps.settings.emissionRate = 70.0f;
    mps.settings.loop = true;
    mps.settings.lifetime = 0.45f;
    mps.settings.startSpeed = 4.0f;
    mps.settings.startSize = 0.5f;
    mps.settings.seed = 12;

    GameObject& magnetPs = e.createObject("MagnetParticles");
    auto& gps = addParticles(magnetPs, e, "Particle", engine::Color::hex(0xff4d5e));
    gps.settings.emissionRate = 45.0f;
    gps.settings.loop = true;
    gps.settings.lifetime = 0.5f;
    gps.settings.lifetimeRandom = 0.0f;
    // Particles start on a circle of radius 6 and the negative speed sends them inward. 11 x 0.5
    // seconds is 5.5 units, so they vanish just short of the centre; without random lifetime they
    // all get about equally far.
    gps.settings.shapeRadius = 6.0f;
    gps.settings.startSpeed = -11.0f;
    gps.settings.speedRandom = 0.1f;
    gps.settings.startSize = 0.25f;
    gps.settings.endSize = 0.35f;
    gps.settings.seed = 13;

    GameObject& field = e.createObject("GravityBoundingCircle");
    field.addComponent<engine::CircleCollider2D>().radius = 12.0f;
    // Twice the collider's radius of 12, so the picture's edge is the edge of the pull. Change
    // both together.
    addSprite(field, e, "MagnetField", kLines).size = {24.0f, 24.0f};
    field.addComponent<GravityEffect>();
    // Switches off the components and leaves the object active, so the field can be turned on in
    // play by enabling them again.
    for (auto* c : field.getComponents<engine::Component>()) c->setEnabled(false);
    e.physicsBridge().prepare(field);  // switched on in play: its collider exists from now on

    GameObject& hole = e.createObject("BlackHoleBoundingCircle");
    hole.addComponent<engine::CircleCollider2D>().radius = BlackHoleEffect::FIELD_RADIUS;
    // The picture's size comes from the collider's own constant, so the visible edge follows any
    // change to the field.
    addSprite(hole, e, "BlackHoleField", kEffects - 1).size = {2.0f * BlackHoleEffect::FIELD_RADIUS, 2.0f * BlackHoleEffect::FIELD_RADIUS};
    hole.addComponent<BlackHoleEffect>();
    for (auto* c : hole.getComponents<engine::Component>()) c->setEnabled(false);
    e.physicsBridge().prepare(hole);

    // The pull made visible: streaks that fall into the hole on real time, so they move during the slow motion.
    GameObject& holePs = e.createObject("BlackHoleParticles");
    auto& hps = addParticles(holePs, e, "Particle", engine::Color::hex(0xb9a8ff));
    hps.settings.emissionRate = 260.0f;
    hps.settings.loop = true;
    hps.settings.lifetime = 0.5f;
    hps.settings.lifetimeRandom = 0.0f;
    hps.settings.shapeRadius = 18.0f;
    // 34 x 0.5 seconds is 17 units of the 18 unit radius, so the streaks end about one unit from
    // the centre.
    hps.settings.startSpeed = -34.0f;
    hps.settings.speedRandom = 0.05f;
    hps.settings.startSize = 0.2f;
    hps.settings.endSize = 0.55f;
    // Replaces the transparent ending set by addParticles(): the streaks darken as they fall in
    // and don't fade away.
    hps.settings.endColor = Palette::black.withAlpha(0.6f);
    hps.settings.useUnscaledTime = true;
    hps.settings.seed = 14;

    GameObject& points = e.createObject("BlackHolePoints");
    auto& text = points.addComponent<engine::TextMesh>();
    text.height = 0.5f;
    text.bold = true;
    text.sortingOrder = kWorldText;
    points.addComponent<BlackHolePointsLogic>().text = &text;

    // The ball's parts: spikes and hands while it is a mushroom, the outline otherwise, the spinner while
    // the thunderbolt lasts.
    Player& p = *e.find("Player")->getComponent<Player>();
    // Despite its name this is the player's own transform, not the ball picture's. Parts made
    // below sit beside the picture and don't hide with it unless they are moved under it.
    engine::Transform& ball = p.transform();
    // Makes one part under the player. The size is in local units and the last argument says
    // whether the part is visible from the start.
    auto part = [&](const char* name, const char* spriteName, int order, engine::Vec2 size, bool shown) {
        GameObject& o = e.createObject(name, &ball);
        addSprite(o, e, spriteName, order).size = size;
        o.setActive(shown);
        return &o;
    };
    p.spikesOutline = part("SpikesOutline", "PlayerSpikesOutline", kTrail + 1, {1.64f, 1.64f}, false);
    p.spikes = part("Spikes", "PlayerSpikes", kTrail + 2, {1.5f, 1.5f}, false);
    // Its picture is taken away later by buildCharacterAnimations(), which gives the ball separate
    // limbs; the object remains as the mushroom's switch.
    p.HandsAndFeet = part("HandsAndFeet", "HandsAndFeet", kPlayer - 1, {1.42f, 1.32f}, false);
    p.playerOutline = part("PlayerOutline", "PlayerOutline", kPlayer + 1, {1.16f, 1.16f}, true);
    // The outline belongs to the ball's picture: hidden with it behind the menu and after a death.
    if (p.playerSpriteGO != nullptr) p.playerOutline->transform().setParent(&p.playerSpriteGO->transform(), false);
    p.outlineSpinner = part("OutlineSpinner", "OutlineSpinner", kPlayer + 2, {1.42f, 1.42f}, false);
    // The spikes' outline appears and disappears with the spikes.
    p.spikesOutline->transform().setParent(&p.spikes->transform(), false);
    // It was made inactive, and an inactive child stays hidden even when its parent appears. With
    // its own flag on, the spikes alone decide whether it shows.
    p.spikesOutline->setActive(true);
}

void buildMyScene(Engine& e) {
    // Set when the scene loads straight into a run. Seeding has to be the very first step, because
    // a builder that drew a random number before it would make a replay's scene differ from the
    // recorded one.
    if (MainMenuLogic::gameHasRestarted) RunRecorder::seedClassicRun();
    // The builders below look sprites up by name, so the whole catalogue has to be filled before
    // the first of them runs.
    registerGameSprites(e.sprites());
    registerInterfaceSprites(e.sprites());
    registerTutorialSprites(e.sprites());
    registerEffectSprites(e.sprites());

    // The opening scene asks for consent where it is needed.
    if (Gdpr::InUse()) e.createObject("Startup").addComponent<Startup>();
    CloudSaveManager::ensureCreated(e);
    PlayFabManager::ensureCreated(e);
    // The audio lives for the whole app; a reload's copy hands the new bus to it and goes.
    e.createObject("AudioObject").addComponent<AudioManager>();
    // So does the second-chance manager.
    e.createObject("AdManager").addComponent<AdManager>();

    GameObject& sprites = e.createObject("SpriteManager");
    // Takes its sprites from the catalogue, so it can only be filled after the registrations
    // above.
    sprites.addComponent<SpriteManager>().assignFrom(e.sprites());
    // Each run's replay.
    e.createObject("RunRecorder").addComponent<RunRecorder>();

    // The instance can survive a scene load, and a second one would handle every swipe twice.
    // bootGame() clears the pointer, so the first load always makes one.
    if (SwipeManager::Instance == nullptr) {
        GameObject& swipe = e.createObject("SwipeManager");
        swipe.addComponent<SwipeManager>();
    }

    GameObject& cam = e.createObject("Main Camera");
    cam.transform().setPosition({0.0f, 0.0f, -10.0f});
    auto& camera = cam.addComponent<engine::Camera>();
    // Half the visible height: the camera shows 36 units from top to bottom, and the width follows
    // the screen's shape.
    camera.orthographicSize = 18.0f;
    camera.backgroundColor = Palette::background;
    auto& blur = cam.addComponent<MotionBlur>();
    // Present from the start but off, so it can be switched on in play without adding a component.
    blur.setEnabled(false);
    cam.addComponent<CameraLogic>();

    buildRingAndLines(e);
    buildPlayer(e);
    buildEffects(e);

    GameObject& main = e.createObject("Main");
    auto& pools = main.addComponent<PoolManager>();  // before the spawners: it makes the pools they take from
    // These are functions, not objects: nothing is created by assigning them. buildPowerups() and
    // buildDailyLevel() add the remaining ones, so the pools are only complete after both.
    pools.ObstacleTemplate = obstacleTemplate;
    pools.ExplosionSpriteTemplate = explosionSpriteTemplate;
    pools.ObstacleExplosionTemplate = obstacleExplosionTemplate;
    pools.ExtraPointCircleTemplate = extraPointCircleTemplate;
    pools.SpikeTemplate = spikeTemplate;
    pools.PointsTemplate = pointsTemplate;
    main.addComponent<GameManager>();
    main.addComponent<SocialManager>();
    main.addComponent<AnalyticsManager>();  // before the run starts: it sends the run's first event
    main.addComponent<ObstacleManager>();
    main.addComponent<PickupManager>();
    // Kept so that buildTutorial() can wire its finger, bubbles and dialog to it once the canvas
    // exists.
    auto& tutorial = main.addComponent<TutorialManager>();
    buildPowerups(e, pools);
    buildBackground(e, main);
    // After buildPowerups(), since it puts components on the spikes and the outline spinner made
    // there.
    buildCharacterAnimations(e);

    // Screens, back to front.
    engine::ui::Canvas& canvas = buildInterfaceBase(e);
    buildVignette(e, canvas);
    buildInGameDisplay(e, canvas);
    buildRecordMarker(e, canvas);
    GameObject& menu = buildMainMenu(e, canvas);
    // Directly needs the menu: its objects hang under the "MenuBalls" root, which has to exist by
    // now.
    buildDecorations(e);
    buildGameOverScreen(e, canvas);
    buildTutorial(e, canvas, tutorial);
    buildPauseAndSettings(e, canvas);
    buildSharingAndRating(e, canvas, main);
    buildOptInMenu(e, canvas);
    buildCharacterSkinChooser(e, canvas);
    buildAchievementsScreen(e, canvas);
    buildLeaderboardsScreen(e, canvas);
    buildSignInScreens(e, canvas);
    // After the other screens on the canvas, so that it covers them while the scene reloads.
    buildLoadingDialog(e, canvas, *main.getComponent<GameManager>());
    // Looks up "LineToPlayer" and the pause button, so it follows the ring and the in-game
    // display. It also has to come before the switch below, which can only set a level that is
    // already on "Main".
    buildDailyLevel(e, main, pools);
    // The scene has loaded: the mode's spawner is the one that runs.
    switchSpawnersForMode(main);

    // Added last so that every run-start subscriber has started before the run begins.
    addMainMenuLogic(e, menu);
}

}  // namespace

// Only ties names to builder functions. A scene's objects are made when it is loaded, and again at
// each reload.
void registerGameScenes(Engine& engine) {
    engine.registerScene("MyScene", buildMyScene);
    engine.registerScene("PlayFabLeaderboardView", buildLeaderboardView);
}

// Brings the static state back to that of a fresh launch, so a second boot in the same process
// doesn't inherit the first one's run. Each option is applied after the reset of the class it
// belongs to, since the reset would wipe it. Loading the scene comes last because its builder
// reads nearly everything set here.
void bootGame(Engine& engine, const GameOptions& options) {
    GameManager::resetStatics();
    // Has to follow GameManager's reset. A daily start turns it off again further down, even when
    // the tutorial hasn't been done.
    GameManager::tutorialMode = !options.tutorialDone;
    Player::resetStatics();
    // The skins are the app run's assets: loaded afresh, after the death callbacks were cleared.
    CharacterSkin::load(GameServices::current());
    Outfitter::resetStatics();
    Obstacle::resetStatics();
    CloudSaveManager::resetStatics();
    AudioManager::resetStatics();
    AnalyticsManager::resetStatics();
    AdManager::resetStatics();
    GdprConsentPopupWindow::lastWindowObject = {};
    // The popup is made on demand by this function, so the consent code doesn't depend on how the
    // scene builds it.
    GdprConsentPopupWindow::templateBuilder = buildGdprConsentPopup;
    ZandleNewsClient::resetStatics();
    // Pooled objects belong to the earlier boot; letting go of them keeps the new scene from being
    // handed one.
    PoolManager::releaseAll();
    Spike::spikesInScene = 0;
    // Zero means no seed was asked for, and the system's random source picks one. With a seed such
    // as 42, every boot draws the same numbers.
    GameRandom::seed(options.classicSeed != 0 ? options.classicSeed
                                              : static_cast<unsigned>(std::random_device{}()));
    // The first classic run plays this seed; each later one draws its own (from the seed's sequence when seeded).
    RunRecorder::nextClassicSeed = options.classicSeed;
    // The same value as above, used differently: the one above serves a single run, this one
    // starts the sequence for the runs after it. Zero leaves both to the random source.
    RunRecorder::sessionSeed = options.classicSeed;
    // Clears a pointer to the previous boot's object, which would make buildMyScene() believe a
    // swipe manager still exists.
    SwipeManager::Instance = nullptr;
    MainMenuLogic::resetStatics();
    // Set after MainMenuLogic's reset. The menu reaches the achievement counts through these
    // hooks, without depending on the social code itself.
    MainMenuLogic::achievementCounts = SocialManager::achievementCounts;
    MainMenuLogic::loadAchievementCounts = SocialManager::loadAchievementCounts;
    SocialManager::resetStatics();
    DailyChallengeLevel::resetStatics();
    PlayFabManager::resetStatics();
    // An absent option leaves the seed cleared by the reset above; a given one replaces it for
    // this session.
    if (options.dailySeed) DailyChallengeLevel::setCachedSeed(*options.dailySeed);
    // Either start option makes the scene go straight into a run without waiting at the menu. If
    // both are set, the daily run wins, because the block below sets playingDaily.
    MainMenuLogic::gameHasRestarted = options.startClassicRun || options.startDailyRun;
    if (options.startDailyRun) {
        // As when the menu's daily button is chosen: the tutorial waits for a classic run of a later launch.
        GameManager::playingDaily = true;
        GameManager::tutorialMode = false;
    }
    // With a data directory, the preferences and cloud variables are tied to files there. Without
    // one, the preferences have no file storage and the cloud variables are detached and cleared,
    // so nothing carries over from an earlier boot.
    if (!options.dataDir.empty()) {
        engine.setPrefs(std::make_unique<engine::Prefs>(
            std::make_unique<engine::FilePrefsStorage>(options.dataDir / "prefs.json")));
        CloudVariables::attach(options.dataDir / "cloud-variables.json");
    } else {
        engine.setPrefs(std::make_unique<engine::Prefs>());
        CloudVariables::detachAndReset();
    }
    registerGameScenes(engine);
    // Before the first scene: the consent state is known from the last start, or its check begins now.
    if (options.consentCheck) Gdpr::Initialize(engine);
    else Gdpr::Detach();
    // The last step: the builder reads the seeds, the mode and the start flag set above, so
    // anything set after this call comes too late for the first scene.
    engine.loadScene("MyScene");
}
