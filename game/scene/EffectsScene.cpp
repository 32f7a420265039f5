/*
 * Creates the decorative objects of the game scene and wires each to the component that animates
 * it. The builders find earlier objects by name or through the Player component's pointers, so
 * they depend on the order in which the scene calls them: the player and its power-up parts come
 * before the character animations, and the menu before the decorations. Where such an object is
 * missing, the step that needs it is skipped or falls back to the scene root. Bursts are built
 * inactive and handed to a manager or left under their name.
 */
#include "game/scene/EffectsScene.h"

#include "engine/components/Physics2D.h"
#include "engine/components/Rendering.h"
#include "engine/core/Engine.h"
#include "engine/ui/Build.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "game/core/Player.h"
#include "game/presentation/BackgroundColorManager.h"
#include "game/presentation/CharacterAnimations.h"
#include "game/presentation/EffectAnimations.h"
#include "game/presentation/MenuDecorations.h"
#include "game/scene/Palettes.h"
#include "game/scene/SceneSprites.h"
#include "game/scene/SortingLayers.h"
#include "game/scene/Sprites.h"
#include "game/ui/CircleRenderer.h"
#include "game/ui/FarthestDistanceLogic.h"
#include "game/ui/FurthestPointTextLogic.h"

using engine::Color;
using engine::Engine;
using engine::GameObject;
namespace ui = engine::ui;

namespace {

constexpr int kBackground = SortingLayers::order(SortingLayers::Background);
constexpr int kPlayer = SortingLayers::order(SortingLayers::Player);
constexpr int kEffects = SortingLayers::order(SortingLayers::Effects);
constexpr int kWorldText = SortingLayers::order(SortingLayers::WorldText);

// Sets only the picture, the colour fade and the sorting order; counts, speeds and lifetimes are
// the caller's. The looping menu sparks use it too, so it does not by itself make a one-time
// burst.
engine::ParticleSystem& addBurst(GameObject& o, Engine& e, const char* sprite, Color from, Color to) {
    auto& ps = o.addComponent<engine::ParticleSystem>();
    ps.settings.sprite = e.sprites().find(sprite);
    ps.settings.startColor = from;
    ps.settings.endColor = to;
    ps.settings.sortingOrder = kEffects;
    return ps;
}

}  // namespace

void buildBackground(Engine& e, GameObject& main) {
    GameObject& lightObject = e.createObject("BackgroundLightGradient");
    lightObject.transform().setLocalScale({75.0f, 75.0f, 1.0f});
    // Ten below the background's base order, so the light lies behind the specks, which sit five
    // above it.
    auto& light = addSprite(lightObject, e, "LightGradient", kBackground - 10);
    light.size = {0.36f, 0.36f};  // 27 units across at rest, the whole field at a loop's flash

    // The background and light lists run in parallel: entry i of both comes from the same palette
    // pair. Always push to both, or a background gets another pair's light.
    auto& colors = main.addComponent<BackgroundColorManager>();
    for (const Palettes::Pair& p : Palettes::classic()) {
        colors.BackgroundColors.push_back(Color::hex(p.background));
        colors.LightGradientColors.push_back(Color::hex(p.light, BackgroundColorManager::NORM_LIGHT_ALPHA));
    }
    for (const Palettes::Pair& p : Palettes::tournament()) {
        colors.TournamentBackgroundColors.push_back(Color::hex(p.background));
        colors.TournamentLightGradientColors.push_back(Color::hex(p.light, BackgroundColorManager::NORM_LIGHT_ALPHA));
    }
    colors.MainMenuColor = Palettes::menu();
    colors.light = &light;
    colors.backgroundLightGradientObject = &lightObject;
}

// Does nothing without a player. The spikes, the mushroom's part and the outline spinner are set
// by buildPowerups(); called before it, this would find them null and leave them without their
// animation.
void buildCharacterAnimations(Engine& e) {
    GameObject* playerObject = e.findIncludingInactive("Player");
    Player* p = playerObject != nullptr ? playerObject->getComponent<Player>() : nullptr;
    if (p == nullptr) return;

    for (GameObject* eye : {p->leftEye, p->rightEye}) {
        if (eye == nullptr) continue;
        auto& m = eye->addComponent<EyeMovement>();
        // Both rest points are read from where the eye stands now, so the eyes must already be at
        // their final place on the ball.
        m.center = m.centerSmall = eye->transform().localPosition();
        m.maxDistance = 0.08f;
        m.maxDistanceSmall = 0.05f;
        m.player = p;
    }
    // The mouth is found by its name under the face; under another name it would simply stay
    // still.
    if (p->face != nullptr)
        if (engine::Transform* mouth = p->face->transform().find("Mouth")) mouth->gameObject().addComponent<MouthMovement>();

    // Two hands at the sides and two feet below, behind the ball.
    if (p->playerSpriteGO != nullptr) {
        // Offsets are in the ball's local units. The right hand's negative x scale mirrors the one
        // "Hand" picture, so its highlight, left of centre in the sprite, appears on the right.
        const struct {
            const char* name;
            bool foot;
            engine::Vec3 at;
            engine::Vec3 scale;
        } limbs[] = {{"LeftHand", false, {-0.6f, 0.02f, 0.0f}, {0.26f, 0.26f, 1.0f}},
                     {"RightHand", false, {0.6f, 0.02f, 0.0f}, {-0.26f, 0.26f, 1.0f}},
                     {"LeftFoot", true, {-0.22f, -0.56f, 0.0f}, {0.34f, 0.34f, 1.0f}},
                     {"RightFoot", true, {0.22f, -0.56f, 0.0f}, {0.34f, 0.34f, 1.0f}}};
        for (const auto& l : limbs) {
            // Children of the ball's picture, not of the player, so they disappear with the
            // picture when that is hidden.
            GameObject& o = e.createObject(l.name, &p->playerSpriteGO->transform());
            o.transform().setLocalPosition(l.at);
            o.transform().setLocalScale(l.scale);
            addSprite(o, e, l.foot ? "Foot" : "Hand", kPlayer - 2);
            auto& logic = o.addComponent<HandFeetLogic>();
            logic.player = p;
            // Repeats the position set above, so the component's rest point and the limb's
            // starting point agree.
            logic.neutralPos = l.at;
            logic.foot = l.foot;
        }
    }
    // The limbs are always on the ball now: the mushroom's part keeps only its switch, not a second pair.
    if (p->HandsAndFeet != nullptr)
        if (auto* still = p->HandsAndFeet->getComponent<engine::SpriteRenderer>()) still->sprite = engine::kNoSprite;
    // The spikes' outline is a child of the spikes, so it turns with them and needs no component
    // of its own.
    if (p->spikes != nullptr) p->spikes->addComponent<RotatePlayerThorns>();
    if (p->outlineSpinner != nullptr) p->outlineSpinner->addComponent<outlineRotate>();
}

void buildVignette(Engine& e, ui::Canvas& canvas) {
    ui::RectTransform& r = ui::createElement(e, "Vignette", canvas.transform());
    r.stretch();
    auto& image = r.gameObject().addComponent<ui::Image>();
    image.sprite = e.sprites().find("Vignette");
    // The picture must fill any screen shape; keeping its aspect would leave strips without dark
    // edges on tall or wide screens.
    image.preserveAspect = false;
    // The image covers the whole canvas, so as a raycast target it could take touches meant for
    // what lies beneath.
    image.raycastTarget = false;
    image.color = Color::white().withAlpha(vignetteAlphaLogic::NORMAL_ALPHA);
    r.gameObject().addComponent<vignetteAlphaLogic>().image = &image;
}

// Makes four separate pieces: the circle in the world, its distance label, the burst and the
// praise word on the canvas. Only the label is handed to the circle's logic here; the burst is
// left under its name.
void buildRecordMarker(Engine& e, ui::Canvas& canvas) {
    GameObject& circle = e.createObject("FurthestDistance");
    auto& line = circle.addComponent<engine::LineRenderer>();
    // Points in local space follow the object's transform, so the circle can be moved or scaled
    // without rebuilding its points.
    line.useWorldSpace = false;
    line.startWidth = line.endWidth = 0.18f;
    line.startColor = line.endColor = Color::white().withAlpha(0.5f);
    circle.addComponent<CircleRenderer>();

    GameObject& label = e.createObject("FurthestDistanceText");
    auto& text = label.addComponent<engine::TextMesh>();
    text.height = 1.1f;
    text.bold = true;
    text.sortingOrder = kWorldText;

    auto& logic = circle.addComponent<FarthestDistanceLogic>();
    logic.distanceText = &text;
    logic.dottedLine = {0.3f, 0.45f};
    logic.solidLine = {};

    GameObject& burst = e.createObject("FarthestDistancePS");
    auto& ps = addBurst(burst, e, "Particle", Palette::white, Palette::gold.withAlpha(0.0f));
    ps.settings.burstCount = 90;
    ps.settings.lifetime = 0.9f;
    ps.settings.lifetimeRandom = 0.3f;
    ps.settings.startSpeed = 4.0f;
    ps.settings.speedRandom = 0.8f;
    ps.settings.startSize = 0.6f;
    ps.settings.endSize = 0.1f;
    ps.settings.drag = 1.5f;
    // The emitters of this scene that set a seed each have a number of their own; 22 and 23 belong
    // to the fireworks below.
    ps.settings.seed = 21;
    burst.addComponent<AutoDisableParticleSystem>();
    // Inactive until a new record needs it, so nothing bursts while the scene loads.
    burst.setActive(false);

    ui::Label& praise = ui::createLabel(e, "FurthestPointText", canvas.transform(), "", 150.0f);
    ui::RectTransform& pr = *praise.getComponent<ui::RectTransform>();
    // On the 1080-wide reference canvas this leaves 40 at either side. With wrapping off and
    // shrinking on, a long word gets smaller instead of breaking into two lines.
    pr.anchor(ui::Anchor::Center).size(1000.0f, 260.0f).at(0.0f, 430.0f);
    praise.bold = true;
    praise.wrap = false;
    praise.shrinkToFit = true;
    praise.gameObject().addComponent<FurthestPointTextLogic>().text = &praise;
}

void buildDecorations(Engine& e) {
    // Behind the menu, under the root the menu shows and hides with itself.
    GameObject* root = e.findIncludingInactive("MenuBalls");
    // Without the menu's root the parent is null: the decorations are still made, but at the scene
    // root, where hiding the menu no longer hides them.
    engine::Transform* menu = root != nullptr ? &root->transform() : nullptr;
    for (int i = 0; i < 3; ++i) {
        GameObject& ball = e.createObject("BackgroundPlayerBall", menu);
        // Waits out of sight: the camera starts centred on 0 with a half-height of 18, so its
        // lower edge is at -18. The shapes below wait at -60 for the same reason.
        ball.transform().setPosition({0.0f, -40.0f, 0.0f});
        addSprite(ball, e, "Particle", SortingLayers::order(SortingLayers::Pattern, 2), Palette::white.withAlpha(0.3f));
        auto& trail = ball.addComponent<engine::TrailRenderer>();
        trail.time = 0.25f;
        trail.startWidth = 1.0f;
        trail.endWidth = 0.0f;
        trail.startColor = Palette::white.withAlpha(0.22f);
        trail.endColor = Palette::white.withAlpha(0.0f);
        // Slots of the pattern layer from back to front: trails 1, balls 2, shapes 3, sparks 4.
        // All stay within the one layer, behind the play.
        trail.sortingOrder = SortingLayers::order(SortingLayers::Pattern, 1);
        ball.addComponent<engine::Rigidbody2D>().bodyType = engine::physics::BodyType::Dynamic;
        ball.addComponent<BackgroundPlayerBall>();
    }
    const char* shapes[] = {"MenuRing", "MenuSquare", "MenuTriangle"};
    for (int i = 0; i < 9; ++i) {
        GameObject& shape = e.createObject("MainMenuSprite", menu);
        shape.transform().setPosition({0.0f, -60.0f, 0.0f});
        addSprite(shape, e, shapes[i % 3], SortingLayers::order(SortingLayers::Pattern, 3), Palette::white.withAlpha(0.07f));
        shape.addComponent<engine::Rigidbody2D>().bodyType = engine::physics::BodyType::Dynamic;
        shape.addComponent<MainMenuSprite>();
        // The picture repeats every three shapes and the direction alternates every one, so the
        // same picture turns both ways: square 1 gets -0.35, square 4 gets 0.5.
        shape.addComponent<roateAnimation>().rotateSpeed = (i % 2 == 0 ? 0.5f : -0.35f);
    }

    // Faint specks of light all around the ring, turning slowly with the player.
    GameObject& specks = e.createObject("Bokeh");
    // Only this root turns. The specks are its children and are carried around with it.
    specks.addComponent<RotateObject>();
    for (int i = 0; i < 48; ++i) {
        GameObject& speck = e.createObject("BokehSpeck", &specks.transform());
        speck.transform().setLocalScale(0.7f);
        addSprite(speck, e, "Particle", kBackground + 5);
        speck.addComponent<Bokeh>();
    }

    // Sparks rising behind the menu; a burst from the player at every completed loop.
    GameObject& fireworks = e.createObject("Fireworks");
    auto& manager = fireworks.addComponent<FireworksManager>();
    GameObject& menuSparks = e.createObject("FireworksMainMenu", menu);
    // One unit below the camera's lower edge, so the sparks rise into view from off screen.
    menuSparks.transform().setPosition({0.0f, -19.0f, 0.0f});
    auto& mps = addBurst(menuSparks, e, "Spark", Palette::gold.withAlpha(0.7f), Palette::white.withAlpha(0.0f));
    mps.settings.emissionRate = 9.0f;
    mps.settings.loop = true;
    mps.settings.spreadDegrees = 50.0f;
    mps.settings.startSpeed = 17.0f;
    mps.settings.speedRandom = 0.3f;
    // Apart from drag and random speed, a spark shot straight up at 17 climbs 17 x 17 / 14, about
    // 20.6 units, to around y 1.6. It peaks after about 2.4 seconds, just inside its 2.6 second
    // life; change one of these values and the others need a look.
    mps.settings.gravity = {0.0f, -7.0f};
    mps.settings.lifetime = 2.6f;
    mps.settings.startSize = 0.45f;
    mps.settings.endSize = 0.2f;
    // Replaces the effects order that addBurst() set, which would draw the sparks in front of the
    // play.
    mps.settings.sortingOrder = SortingLayers::order(SortingLayers::Pattern, 4);
    mps.settings.seed = 22;
    mps.play();
    manager.FireworksMainMenu = &menuSparks;

    if (GameObject* playerObject = e.findIncludingInactive("Player")) {
        // A child of the player, so the burst goes off wherever the player is on the ring. Without
        // a player the manager's FireworksGame is left unset.
        GameObject& loopSparks = e.createObject("FireworksGame", &playerObject->transform());
        auto& gps = addBurst(loopSparks, e, "Spark", Palette::gold, Palette::accent.withAlpha(0.0f));
        gps.settings.burstCount = 36;
        gps.settings.startSpeed = 11.0f;
        gps.settings.speedRandom = 0.5f;
        gps.settings.drag = 2.5f;
        gps.settings.lifetime = 0.8f;
        gps.settings.lifetimeRandom = 0.3f;
        gps.settings.startSize = 0.55f;
        gps.settings.seed = 23;
        loopSparks.addComponent<AutoDisableParticleSystem>();
        loopSparks.setActive(false);
        manager.FireworksGame = &loopSparks;
    }
}
