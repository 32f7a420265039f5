/*
 * Drives the in-run display through one pattern: an event handler sets the starting values of an
 * effect, and update() then animates them frame by frame until the effect ends. Most rates are
 * written per frame at 60 frames a second and multiplied by 60 times the frame's duration, so
 * 0.025 means 1.5 per second. The floating points label subscribes to nothing; the score's handler
 * takes one from the pool and initialises it. The stars copy their opacity from the score, so the
 * two fade together. Several objects switch themselves off when done and rely on their
 * subscriptions to switch them on again.
 */
#include "game/ui/InGameDisplay.h"
#include "game/services/GameServices.h"
#include "game/services/SocialManager.h"

#include "engine/core/Engine.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "game/core/GameManager.h"
#include "game/core/Player.h"
#include "game/core/SpriteManager.h"
#include "game/obstacles/PoolManager.h"
#include "game/services/CloudVariables.h"
#include "game/ui/LocalizationManager.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace GameEventType;

// The comparison is strict: a 1080 x 2160 screen gives exactly 0.5 and does not count as tall.
bool isTallScreen() {
    return GameManager::getAspectRatio() < 0.5f;
}

namespace {

// World-space texts copy this angle so that they stay upright on screen while the camera turns.
// Without a main camera they are drawn unrotated.
float cameraRotation(engine::Engine& e) {
    if (engine::GameObject* cam = e.find("Main Camera")) return cam->transform().rotation();
    return 0.0f;
}

} // namespace

// Score ----------------------------------------------------------------------------------------------------

void GUIScore::awake() {
    text = getComponent<engine::ui::Label>();
}

// The handlers capture a raw this, so each subscription is tied to the component's life token
// rather than left to outlive it.
void GUIScore::start() {
    rectTrans = getComponent<engine::ui::RectTransform>();
    playerObj = engine().find("Player");
    player = playerObj != nullptr ? playerObj->getComponent<Player>() : nullptr;
    auto life = weakLife();
    bus().subscribe<PlayerDiedEvent>([this](const auto& e) { OnPlayerDied(e); }, life);
    bus().subscribe<EarnedExtraLife>([this](const auto& e) { OnEarnedExtraLife(e); }, life);
    bus().subscribe<GameStartedEvent>([this](const auto& e) { OnGameStarted(e); }, life);
    bus().subscribe<CompletedLoopEvent>([this](const auto& e) { OnCompletedLoop(e); }, life);
    bus().subscribe<ScoreIncreasedEvent>([this](const auto& e) { OnScoreIncreased(e); }, life);
    color = engine::Color::white().withAlpha(0.0f);
    alpha = 0.0f;
    applyColor();
}

void GUIScore::applyColor() {
    if (text != nullptr) text->color = color;
}

void GUIScore::OnGameStarted(const GameStartedEvent&) {
    color = engine::Color::white().withAlpha(MAX_ALPHA);
    applyColor();
    timeBeforeFadeIn = -1.0f;
}

// In classic play each gain knocks the label up to y = 0 (-50 on tall screens), and update() lets
// it sink back to its rest height. A daily run gets neither this bounce nor a floating label.
void GUIScore::OnScoreIncreased(const ScoreIncreasedEvent& e) {
    if (GameManager::playingDaily) return;
    if (engine::GameObject* label = PoolManager::take(PoolManager::pointsPool, transform().position()))
        if (auto* points = label->getComponent<PointsText>())
            points->initWithPoints(e.pointsScored, e.posWherePointsScored, e.extraPoints);
    if (rectTrans != nullptr) rectTrans->setAnchoredPosition({0.0f, isTallScreen() ? -50.0f : 0.0f});
    // The dip to 0.25 makes the score blink on a gain, taking about 0.4 s to return to 0.5. It is
    // skipped during a fade-out, which would otherwise be pushed back up.
    if (!fadeOut) alpha = 0.25f;
}

// Clears the view for the multiplier banner: the score fades out, and update() lets it return once
// these 2 seconds of scaled game time have run down.
void GUIScore::OnCompletedLoop(const CompletedLoopEvent&) {
    fadeOut = true;
    timeBeforeFadeIn = 2.0f;
}

// While a revival is still possible the score stays visible. After a final death the timer is -1,
// and since update() only counts down a positive timer, the fade-out does not reverse by itself.
void GUIScore::OnPlayerDied(const PlayerDiedEvent& e) {
    if (e.possibleRevival) return;
    fadeOut = true;
    timeBeforeFadeIn = -1.0f;
}

// Undoes a fade-out and starts from alpha 0, so the score fades in again as the run goes on.
void GUIScore::OnEarnedExtraLife(const EarnedExtraLife&) {
    fadeOut = false;
    alpha = 0.0f;
    timeBeforeFadeIn = -1.0f;
}

void GUIScore::update() {
    if (GameManager::inMainMenu()) return;
    const int score = player != nullptr ? player->getScore() : 0;
    // At zero the label is kept invisible and parked at -90. The early return also freezes the
    // fade logic below, so alpha and the timer keep their values until the first point.
    if (score == 0) {
        color = engine::Color::white().withAlpha(0.0f);
        applyColor();
        if (rectTrans != nullptr) rectTrans->setAnchoredPosition({0.0f, -90.0f});
        return;
    }
    if (rectTrans != nullptr) {
        const float rest = restHeight();
        engine::Vec2 p = rectTrans->anchoredPosition();
        // Covers 7.5% of the remaining distance each frame: from 0 towards -90 the first step
        // lands on -6.75, the next near -13. The motion slows as it nears the rest height.
        if (p.y > rest) rectTrans->setAnchoredPosition({p.x, p.y + (rest - p.y) * 0.075f});
    }
    if (text != nullptr) text->text = std::to_string(score);

    // The fades use unscaled time, so slow motion does not stretch them: 1.5 per second out (0.5
    // to 0 in a third of a second) and 0.6 per second in.
    const float real = time().unscaledDeltaTime;
    if (fadeOut) {
        alpha = std::max(0.0f, alpha - 0.025f * 60.0f * real);
        color.a = alpha;
        applyColor();
        if (timeBeforeFadeIn > 0.0f) {
            timeBeforeFadeIn -= time().deltaTime;
            if (timeBeforeFadeIn <= 0.0f) {
                timeBeforeFadeIn = -1.0f;
                fadeOut = false;
            }
        }
    } else if (alpha < MAX_ALPHA) {
        alpha = std::min(MAX_ALPHA, alpha + 0.01f * 60.0f * real);
        color.a = alpha;
        applyColor();
    }
}

// Multiplier banner ----------------------------------------------------------------------------------------

void GUITextManager::start() {
    // Keeps the colour set on the label; apply() changes only its opacity and gives both labels
    // the same result.
    if (NewMultiplierText != nullptr) color = NewMultiplierText->color;
    if (banner != nullptr) banner->setActive(false);
    bus().subscribe<CompletedLoopEvent>([this](const auto& e) { OnCompletedLoop(e); }, weakLife());
    apply();
}

void GUITextManager::apply() {
    if (banner == nullptr) return;
    if (auto* rt = banner->getComponent<engine::ui::RectTransform>()) rt->setAnchoredPosition({0.0f, yPos});
    banner->transform().setLocalScale({xScale, yScale, 1.0f});
    const engine::Color c = color.withAlpha(alpha);
    if (NewMultiplierText != nullptr) NewMultiplierText->color = c;
    if (MultiplierText != nullptr) MultiplierText->color = c;
}

void GUITextManager::OnCompletedLoop(const CompletedLoopEvent& e) {
    if (banner != nullptr) banner->setActive(true);
    xScale = 1.0f;
    yPos = isTallScreen() ? -100.0f : -50.0f;
    yScale = 0.0f;
    timeLeft = 1.75f;
    alpha = 0.01f;
    apply();
    if (NewMultiplierText != nullptr) NewMultiplierText->text = "x" + std::to_string(e.scoreMultiplier);
}

// Two stages in unscaled time. For 1.75 s the banner unfolds vertically and fades in to 0.85 while
// sliding 125 units down; then it grows and fades out in a little over 0.4 s before being hidden.
void GUITextManager::update() {
    if (GameManager::inMainMenu() || alpha <= 0.0f) return;
    const float real = time().unscaledDeltaTime;
    const float k = 60.0f * real;
    timeLeft -= real;
    const float target = isTallScreen() ? -225.0f : -175.0f;
    if (yPos > target) yPos += (target - yPos) * 0.025f * k;
    if (timeLeft > 0.0f) {
        yScale = std::min(1.0f, yScale + (1.0f - yScale) * 0.09f * k);
        alpha = std::min(0.85f, alpha + 0.033f * k);
    } else {
        yScale += 0.03f * k;
        // By now yScale has eased to almost exactly 1, so tying the width to it causes no visible
        // jump, and the banner grows evenly from here.
        xScale = yScale;
        alpha -= 0.033f * k;
        if (alpha <= 0.0f) {
            alpha = 0.0f;
            if (banner != nullptr) banner->setActive(false);
        }
    }
    if (alpha > 0.0f) apply();
}

// Floating points ------------------------------------------------------------------------------------------

void PointsText::awake() {
    if (text == nullptr) text = getComponent<engine::TextMesh>();
}

// Labels are reused, so text, colour, parent, scale and animation state are all set afresh here. A
// label from an earlier use may be faded, enlarged or paused.
void PointsText::initWithPoints(int points, engine::Vec3 pos, bool extraPoints) {
    // The canvas reference is shared by all labels, so the search by name runs only while that
    // weak reference yields nothing.
    if (!worldCanvas.get()) {
        if (engine::GameObject* canvas = engine().find("WorldSpaceCanvas")) worldCanvas = canvas->weak();
    }
    if (text != nullptr) {
        text->text = "+" + std::to_string(points);
        text->color = engine::Color::white();
        text->align = engine::TextAlign::Center;
    }
    alpha = 1.0f;
    transform().setPosition({0.0f, 0.0f, 0.0f});
    if (engine::GameObject* canvas = worldCanvas.get()) transform().setParent(&canvas->transform(), true);
    // Set after the change of parent, so that reparenting cannot leave the label away from the
    // scoring position.
    transform().setPosition(pos);
    isLarger = extraPoints;
    if (isLarger) {
        transform().setLocalScale({0.01f, 0.01f, 0.0f});
        dt = 0.0f;
        paused = false;
    } else {
        transform().setLocalScale({2.75f, 2.75f, 1.0f});
    }
    transform().setRotation(cameraRotation(engine()));
}

// Ordinary labels rise 1.2 units and lose 0.9 alpha per second, lasting about 1.1 s. Larger ones
// swell first, then hold their size and fade through the text's own colour; their alpha field
// stays at 1, so the check below does not stop them.
void PointsText::update() {
    transform().setRotation(cameraRotation(engine()));
    if (alpha <= 0.0f) return;
    const float k = 60.0f * time().deltaTime;
    if (isLarger) {
        if (!paused) {
            // dt grows by 3 per second. The scale peaks at 4.75 when dt is about 1.57 and has
            // eased back to about 4.3 when dt passes 2 and growth stops, which gives a slight
            // overshoot.
            const float s = std::sin(dt) * NORMAL_SCALE;
            transform().setLocalScale({s, s, 1.0f});
            dt += SCALE_SPEED * k;
        } else if (text != nullptr) {
            text->color.a -= 0.02f;
            if (text->color.a <= 0.0f) {
                gameObject().setActive(false);
                return;
            }
        }
        if (dt > 2.0f) paused = true;
        return;
    }
    alpha -= 0.015f * k;
    if (alpha < 0.0f) {
        alpha = 0.0f;
        gameObject().setActive(false);
    }
    if (text != nullptr) text->color = engine::Color::white().withAlpha(alpha);
    engine::Vec3 p = transform().localPosition();
    transform().setLocalPosition({p.x, p.y + 0.02f * k, p.z});
}

// Combo caption --------------------------------------------------------------------------------------------

void JumpComboText::awake() {
    // Subscribed before the object switches itself off, since this handler is what switches it on
    // again.
    bus().subscribe<AddedComboEvent>([this](const auto& e) { OnAddedCombo(e); }, weakLife());
    text = getComponent<engine::TextMesh>();
    gameObject().setActive(false);
}

// A single jump shows nothing. A new combo during an older caption resets the growth, opacity and
// size, so the latest one takes over.
void JumpComboText::OnAddedCombo(const AddedComboEvent& e) {
    if (e.jumpCombo < 2) return;
    gameObject().setActive(true);
    if (text != nullptr) {
        switch (e.jumpCombo) {
        case 2:
            text->text = LocalizationManager::DoubleJump;
            break;
        case 3:
            text->text = LocalizationManager::TripleJump;
            break;
        case 4:
            text->text = LocalizationManager::QuadrupleJump;
            break;
        default:
            text->text = LocalizationManager::SuperJump;
            // Asked for at every such combo; it does not count as the run's new achievement.
            GameServices::current().unlockAchievement(SocialManager::platformIdOf("SuperJump"));
            break;
        }
        text->color = engine::Color::white().withAlpha(0.5f);
    }
    engine::Vec2 at = e.pos.xy();
    // Places the caption one unit outwards from the origin and one unit sideways (n turned 90
    // degrees counter-clockwise). For a jump at (0, 5), n is (0, 1) and t is (-1, 0), giving (-1,
    // 6). A position at the origin has no direction, so up is used instead of dividing by zero.
    engine::Vec2 n = at.length() > 1e-6f ? at * (1.0f / at.length()) : engine::Vec2{0.0f, 1.0f};
    engine::Vec2 t{-n.y, n.x};
    transform().setLocalPosition({e.pos.x + n.x + t.x, e.pos.y + n.y + t.y, e.pos.z});
    transform().setLocalScale({0.001f, 0.001f, 0.0f});
    scale = 0.0f;
    dt = 0.0f;
    // The peak size grows with the combo: 2.5 for a double jump, 3.25 for a triple, 4.0 for a
    // quadruple, with no upper limit.
    NORMAL_SCALE = 2.5f + 0.75f * static_cast<float>(e.jumpCombo - 2);
    paused = false;
    transform().setRotation(cameraRotation(engine()));
}

// Swells along a sine for about two thirds of a second of unscaled time, then holds its size while
// the text fades from 0.5 and switches the object off.
void JumpComboText::update() {
    transform().setRotation(cameraRotation(engine()));
    if (!paused) {
        const float s = std::sin(dt) * NORMAL_SCALE;
        transform().setLocalScale({s, s, 1.0f});
        dt += SCALE_SPEED * 60.0f * time().unscaledDeltaTime;
    } else if (text != nullptr) {
        text->color.a -= 0.02f;
        if (text->color.a <= 0.0f) {
            gameObject().setActive(false);
            return;
        }
    }
    if (dt > 2.0f) paused = true;
}

// Phase banner ---------------------------------------------------------------------------------------------

void PhaseTextLogic::start() {
    text = getComponent<engine::ui::Label>();
    alpha = 0.0f;
    scale = yScale = 0.0f;
    if (text != nullptr) text->color = engine::Color::white().withAlpha(0.0f);
    transform().setLocalScale({0.0f, 0.0f, 0.0f});
    bus().subscribe<NewLevelReached>([this](const auto& e) { OnNewLevelReached(e); }, weakLife());
    gameObject().setActive(false);
}

// Starts at half width and no height, so the banner unfolds vertically while update() enlarges it.
void PhaseTextLogic::OnNewLevelReached(const NewLevelReached& e) {
    gameObject().setActive(true);
    newLevelReached = true;
    yScale = 0.0f;
    alpha = 1.0f;
    scale = 0.5f;
    if (text != nullptr) text->text = LocalizationManager::Phase + " " + std::to_string(e.levelNumber);
    apply();
}

void PhaseTextLogic::apply() {
    transform().setLocalScale({scale, yScale, scale});
    if (text != nullptr) text->color = engine::Color::white().withAlpha(alpha);
}

void PhaseTextLogic::update() {
    if (!newLevelReached || alpha <= 0.0f) return;
    const float k = 60.0f * time().unscaledDeltaTime;
    scale += 0.005f * k;
    yScale += 0.005f * k;
    // The height gains on the width by an extra 1.35 per second, closing the initial gap of 0.5 in
    // about 0.37 s. The min stops it from overshooting, after which both grow together.
    if (yScale < scale) yScale = std::min(scale, yScale + 0.0225f * k);
    // Fades at 0.42 per second, so the banner lasts about 2.4 s and reaches a scale near 1.2.
    alpha -= 0.007f * k;
    if (alpha <= 0.0f) {
        alpha = 0.0f;
        newLevelReached = false;
        apply();
        gameObject().setActive(false);
        return;
    }
    apply();
}

// Daily stars ----------------------------------------------------------------------------------------------

void guistars::awake() {
    auto life = weakLife();
    bus().subscribe<GameStartedEvent>([this](const auto& e) { OnGameStarted(e); }, life);
    bus().subscribe<ScoreIncreasedEvent>([this](const auto& e) { OnScoreIncreased(e); }, life);
    canvasGroup = getComponent<engine::ui::CanvasGroup>();
    if (canvasGroup == nullptr) canvasGroup = &gameObject().addComponent<engine::ui::CanvasGroup>();
    canvasGroup->alpha = 0.0f;
}

void guistars::fill(engine::ui::Image* star) {
    if (star != nullptr && SpriteManager::Instance() != nullptr)
        star->sprite = SpriteManager::Instance()->filledStar;
}

// A classic run hides the stars, and the subscription made in awake() brings them back for a later
// daily run. Medals already held are filled cumulatively: a value of 2 fills the first two stars.
void guistars::OnGameStarted(const GameStartedEvent&) {
    if (!GameManager::playingDaily) {
        gameObject().setActive(false);
        return;
    }
    gameObject().setActive(true);
    if (engine::GameObject* p = engine().find("Player")) player = p->getComponent<Player>();
    const int held = CloudVariables::CurrentDailyModeMedalEarned.get();
    if (held >= 1) fill(star1);
    if (held >= 2) fill(star2);
    if (held >= 3) fill(star3);
}

void guistars::OnScoreIncreased(const ScoreIncreasedEvent&) {
    if (GameManager::playingDaily && player != nullptr) UpdateStars(player->getScore());
}

void guistars::UpdateStars(int currentScore) {
    if (currentScore >= Player::BRONZE_THESHOLD && lastScore <= Player::BRONZE_THESHOLD - 1)
        fill(star1);
    else if (currentScore >= Player::SILVER_THRESHOLD && lastScore < Player::SILVER_THRESHOLD)
        fill(star2);
    else if (currentScore >= Player::GOLD_THRESHOLD && lastScore < Player::GOLD_THRESHOLD)
        fill(star3);
    lastScore = currentScore;
}

// Takes the opacity actually drawn on the score label when there is one, then the score
// component's alpha, and otherwise stays hidden.
void guistars::update() {
    if (canvasGroup == nullptr) return;
    canvasGroup->alpha =
        score != nullptr ? score->color.a : (scoreLogic != nullptr ? scoreLogic->alpha : 0.0f);
}
