#include "game/tutorial/TutorialManager.h"

#include <algorithm>
#include <cmath>

#include "engine/components/Rendering.h"
#include "engine/core/Engine.h"
#include "engine/ui/Label.h"
#include "game/core/ExtensionMethods.h"
#include "game/core/GameManager.h"
#include "game/core/Player.h"
#include "game/core/TimeControl.h"
#include "game/tutorial/SpeechBubble.h"
#include "game/ui/AnimatedButtons.h"
#include "game/ui/DialogAnimation.h"

namespace {

// Lifts an object above its siblings: the last child is drawn last.
void drawAboveSiblings(engine::GameObject& o) {
    engine::Transform* parent = o.transform().parent();
    if (parent == nullptr) return;
    o.transform().setParent(nullptr, false);
    o.transform().setParent(parent, false);
}

}  // namespace

TutorialManager* TutorialManager::find(engine::Engine& engine) {
    engine::GameObject* main = engine.find("Main");
    return main != nullptr ? main->getComponent<TutorialManager>() : nullptr;
}

bool TutorialManager::readyToSpawnBlackObstacle() const {
    return timeUntilNextBubble <= 0.02f && nextBubbleIndex > 0;
}

bool TutorialManager::readyToSpawnPoewerup() const {
    return timeUntilNextBubble <= 0.02f && nextBubbleIndex > 1;
}

engine::Vec2 TutorialManager::getNextSpawnPoint() {
    engine::Vec2 c{};
    if (engine::Engine* e = engine::Engine::current())
        if (engine::Camera* cam = engine::Camera::main(*e)) c = cam->view().position;
    engine::Vec2 v{c.x - 2.0f, c.y};
    v.y += v.y < 0.0f ? -5.0f : 5.0f;
    if (float len = v.length(); len < 7.5f) v = v * (7.5f / len);  // |v.y| >= 5: never zero
    if (Player* p = player.get()) {
        engine::Vec2 d = v - p->transform().position().xy();
        if (float len = d.length(); len < 3.0f && len > 0.0f) v = v + d * (2.5f / len);
    }
    lastSpawnPoint = v;
    return v;
}

bool TutorialManager::playerOnRight() {
    Player* p = player.get();
    return p != nullptr && p->transform().position().x >= 0.0f;
}

bool TutorialManager::fingerShown() const { return fingerIcon != nullptr && fingerIcon->activeSelf(); }

void TutorialManager::start() {
    if (engine::GameObject* o = engine().find("Player"))
        if (auto* p = o->getComponent<Player>()) player = p->weakAs<Player>();
    if (fingerIcon != nullptr) fingerIcon->setActive(false);
}

void TutorialManager::showFinger(bool on) {
    if (fingerIcon != nullptr) fingerIcon->setActive(on);
    TimeControl::setPaused(on);
}

void TutorialManager::update() {
    if (!GameManager::tutorialModeOn() || GameManager::inMainMenu()) return;
    Player* p = player.get();
    if (p == nullptr) return;
    // The Q key counts as a tap.
    const bool input = this->input().anyTouch() || this->input().getKey(engine::Key::Q);
    updateFinger(*p, input);
    if (p->isPlaying() && !p->isDead()) updateBubbles(*p);
}

void TutorialManager::updateFinger(Player& p, bool input) {
    if (fingerShown()) {
        if (input) showFinger(false);
        return;
    }
    if (p.isDead()) return;
    const bool early = p.getScoreMultiplier() == 1 && !input && p.playerAngle < static_cast<float>(minAngleFinger);
    if (!hasShownFinger) {
        if (early && nextBubbleIndex == 0 && p.playerDistance < 10.0f && playerOnRight() && p.jumpVel < -0.25f) {
            hasShownFinger = true;
            showFinger(true);
        }
    } else if (early) {
        // Let go too soon: ask again, and give the ball a softer fall while the player reads it.
        showFinger(true);
        p.jumpVel *= 0.35f;
    }
}

bool TutorialManager::bubbleReady(const Player& p) const {
    switch (nextBubbleIndex) {
    case 0: return p.playerDistance < 10.0f && p.jumpVel < -0.2f;
    case 1: return timeSinceBlackSpawned > 0.1f;
    case 2: return timeSincePowerupSpawned > 0.1f;
    default: return false;
    }
}

void TutorialManager::updateBubbles(Player& p) {
    const float dt = time().deltaTime;
    if (blackSpawned) timeSinceBlackSpawned += dt;
    if (powerupSpawned) timeSincePowerupSpawned += dt;
    if (timeUntilNextBubble <= 0.0f) return;
    timeUntilNextBubble -= dt;
    if (timeUntilNextBubble > 0.0f) return;
    // A finger on screen holds the next bubble back; it is tried again as soon as the finger has gone
    // (without this the countdown would stop at 0 and the tutorial would never go on).
    if (fingerShown() || !bubbleReady(p) ||
        (nextBubbleIndex == 0 && p.playerAngle < static_cast<float>(minAngleFinger) && p.getScoreMultiplier() == 1)) {
        timeUntilNextBubble = 0.01f;
        return;
    }
    if (nextBubbleIndex == 0) timeUntilNextBubble = 2.5f;
    else if (nextBubbleIndex == 1) timeUntilNextBubble = 3.0f;
    showBubble(p);
    TimeControl::setPaused(true);  // the game waits while the bubble is read
    ++nextBubbleIndex;
    if (nextBubbleIndex >= MAX_BUBBLES) {
        timeUntilNextBubble = 0.0f;
        GameManager::tutorialFinished();
    }
}

void TutorialManager::showBubble(Player& p) {
    engine::GameObject* b = bubble[static_cast<std::size_t>(nextBubbleIndex)];
    if (b == nullptr) return;
    const float s = 0.75f + (std::clamp(p.playerDistance, 5.0f, 35.0f) - 5.0f) / 30.0f * 0.5f;
    auto* dialog = b->getComponent<DialogAnimation>();
    // A pulse on the bubble itself scales and flips it with the dialog; one on a part inside it pulses
    // that part around its own size and is left alone.
    auto* pulse = b->getComponent<AnimatedScaleButton>();
    if (nextBubbleIndex > 0) {
        const bool flip = lastSpawnPoint.y > 0.0f;
        if (pulse != nullptr) pulse->flipY = flip;
        if (dialog != nullptr) dialog->flipY = flip;
        if (auto* text = b->getComponentInChildren<engine::ui::Label>(true))
            text->transform().setLocalScale({1.0f, flip ? -1.0f : 1.0f, 1.0f});
        const engine::Vec2 target = nextBubbleIndex == 1 ? blackPos : powerupPos;
        const engine::Vec2 offset{3.75f, flip ? -4.0f : 4.0f};
        if (auto* bubbleComp = b->getComponent<SpeechBubble>()) bubbleComp->placeAt(target + offset);
    }
    ExtensionMethods::EnableWithAnimation(b, true, s);
    if (pulse != nullptr) pulse->normalScale = s;
    drawAboveSiblings(*b);
}
