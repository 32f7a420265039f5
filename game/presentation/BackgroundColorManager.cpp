/*
 * Keeps one palette index and derives the clear colour, light and outline from it. In classic runs
 * OnNewLevelReached moves the index on and update blends the clear colour over; in daily runs
 * applyDailyPair sets everything at once. OnCompletedLoop only raises lightAlpha, which update
 * then lets decay. The sprite matcher at the end copies whatever clear colour the camera has.
 */
#include "game/presentation/BackgroundColorManager.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/ui/Graphics.h"
#include "game/core/GameManager.h"
#include "game/core/Player.h"
#include "game/ui/GameOverMenuLogic.h"

using namespace GameEventType;

namespace {
// The entry at i of a palette, or a neutral colour for an empty or short one (a scene without palettes).
engine::Color entry(const std::vector<engine::Color>& palette, int i) {
    if (palette.empty()) return engine::Color::black();
    // Clamped, not wrapped: index 5 in a palette of 3 gives the last entry, so a light palette
    // shorter than its background palette still yields a colour.
    return palette[static_cast<std::size_t>(std::clamp(i, 0, static_cast<int>(palette.size()) - 1))];
}
}  // namespace

void BackgroundColorManager::setColorIndex(int index) {
    pRNGColorIndex = TestColorPair ? TestIndex : index;
    // Before start the camera and player are not yet looked up, so the index is only stored and
    // start applies it.
    if (started_ && GameManager::playingDaily) applyDailyPair();
}

engine::Color BackgroundColorManager::getCurrentBGColor() const {
    return entry(GameManager::playingDaily ? TournamentBackgroundColors : BackgroundColors, colorIndex);
}

engine::Color BackgroundColorManager::getCurrentLightColor() const {
    return entry(GameManager::playingDaily ? TournamentLightGradientColors : LightGradientColors, colorIndex);
}

void BackgroundColorManager::setLightWhiteness(float lightness) {
    if (light == nullptr) return;
    light->color = engine::lerp(getCurrentLightColor(), engine::Color::white(), std::clamp(lightness, 0.0f, 1.0f));
}

void BackgroundColorManager::setClearColor(engine::Color c) {
    if (myCamera != nullptr) myCamera->backgroundColor = c;
}

void BackgroundColorManager::tintOutline(engine::Color c) {
    if (player != nullptr) player->setOutlineColor(c);
}

void BackgroundColorManager::start() {
    colorIndex = TestColorPair ? TestIndex : 0;
    lightAlpha = 0.0f;
    if (engine::GameObject* o = engine().find("Main Camera")) myCamera = o->getComponent<engine::Camera>();
    auto life = weakLife();
    bus().subscribe<NewLevelReached>([this](const auto& e) { OnNewLevelReached(e); }, life);
    bus().subscribe<CompletedLoopEvent>([this](const auto& e) { OnCompletedLoop(e); }, life);
    if (engine::GameObject* o = engine().find("Player")) player = o->getComponent<Player>();
    if (GameOverPanelBG == nullptr)
        if (auto* gameOver = engine().findObjectOfType<GameOverMenuLogic>(true)) GameOverPanelBG = gameOver->GameOverPanelBG;

    // All three colours start equal, so nothing is left to blend. A daily run also shows this
    // classic pair until its index is known.
    currentBGColor = oldBGColor = newBGColor = entry(BackgroundColors, colorIndex);
    setClearColor(currentBGColor);
    if (light != nullptr) light->color = entry(LightGradientColors, colorIndex);
    tintOutline(currentBGColor);
    started_ = true;
    if (GameManager::playingDaily && pRNGColorIndex >= 0) applyDailyPair();
}

void BackgroundColorManager::applyDailyPair() {
    int index = pRNGColorIndex;
    if (index < 0) return;
    // The index is drawn from the size of the classic palette, so it can be too large here: 7 with
    // five tournament colours falls back to pair 0.
    if (index >= static_cast<int>(TournamentBackgroundColors.size())) index = 0;
    colorIndex = index;
    currentBGColor = oldBGColor = newBGColor = entry(TournamentBackgroundColors, colorIndex);
    // Ends any cross-fade in progress, which would otherwise overwrite the day's colour on the
    // next update.
    t = 1.0f;
    setClearColor(currentBGColor);
    setLightWhiteness(0.0f);
    tintOutline(currentBGColor);
}

void BackgroundColorManager::OnNewLevelReached(const NewLevelReached&) {
    // The empty check also guards the modulo below against a division by zero.
    if (GameManager::playingDaily || BackgroundColors.empty()) return;
    colorIndex = (colorIndex + 1) % static_cast<int>(BackgroundColors.size());
    newBGColor = BackgroundColors[static_cast<std::size_t>(colorIndex)];
    if (GameOverPanelBG != nullptr) GameOverPanelBG->color = newBGColor;
    setLightWhiteness(0.0f);
    // Only the clear colour fades; the panel, light and outline change at once. oldBGColor moves
    // on only when a fade ends, so a level reached in mid-fade blends from the last settled
    // colour.
    t = 0.0f;
    tintOutline(newBGColor);
}

void BackgroundColorManager::OnCompletedLoop(const CompletedLoopEvent&) { lightAlpha = 1.0f; }

void BackgroundColorManager::update() {
    const engine::Time& time = this->time();
    if (lightAlpha > 0.0f) {
        // Loses 0.6 per second of real time, so a flash lasts about 1.7 s. The light's scale falls
        // with it from 300 to 75, passing 187.5 at half strength.
        lightAlpha = std::max(0.0f, lightAlpha - 0.01f * 60.0f * time.unscaledDeltaTime);
        setLightWhiteness(lightAlpha);
        if (backgroundLightGradientObject != nullptr)
            backgroundLightGradientObject->transform().setLocalScale({75.0f + 225.0f * lightAlpha, 75.0f + 225.0f * lightAlpha, 1.0f});
    }
    if (GameManager::inMainMenu()) {
        setClearColor(MainMenuColor);
        // Leaving here holds t, so an unfinished cross-fade waits while the menu is up.
        return;
    }
    if (t < 1.0f) {
        t += 3.0f * time.deltaTime;
        // The end colour is assigned, not blended, so no rounding remains, and it becomes the
        // start of the next fade.
        if (t >= 1.0f) {
            t = 1.0f;
            currentBGColor = oldBGColor = newBGColor;
        } else {
            currentBGColor = engine::lerp(oldBGColor, newBGColor, t);
        }
        setClearColor(currentBGColor);
    }
}

void backgroundColorMatcher::start() {
    if (sprite == nullptr) sprite = getComponent<engine::SpriteRenderer>();
    camera_ = engine::Camera::main(engine());
}

void backgroundColorMatcher::update() {
    if (sprite == nullptr || camera_ == nullptr) return;
    // Checked every frame because the clear colour keeps changing during a cross-fade; the sprite
    // is written only when it differs.
    if (!(sprite->color == camera_->backgroundColor)) sprite->color = camera_->backgroundColor;
}
