/*
 * Shows one word when the record is beaten, then lets update fade it out. The event handler sets
 * the text, tilt, position and the starting alpha and scale; update advances those two fields and
 * copies them to the label and transform. The object is inactive until the first event, so the
 * subscription is made before it is switched off.
 */
#include "game/ui/FurthestPointTextLogic.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "game/core/Player.h"
#include "game/presentation/EffectRandom.h"
#include "game/ui/LocalizationManager.h"

using namespace GameEventType;

// A distance equal to a limit falls in the higher band: 24.9 gives PraiseNice, 25 gives
// PraiseSweet, and 75 or more gives PraiseInsane.
std::string FurthestPointTextLogic::praiseFor(float d) {
    const char* key = d < 25.0f   ? "PraiseNice"
                      : d < 30.0f ? "PraiseSweet"
                      : d < 45.0f ? "PraiseAwesome"
                      : d < 60.0f ? "PraiseUnbelievable"
                      : d < 75.0f ? "PraiseCrazy"
                                  : "PraiseInsane";
    return LocalizationManager::localize(key);
}

// Angles in the lower half are turned by 180 degrees before clamping: 190 becomes 370, then 10. An
// angle of 45 is clamped to 20.
float FurthestPointTextLogic::baseTilt(float playerAngle) {
    float a = playerAngle;
    if (a > 90.0f && a < 270.0f) {
        a += 180.0f;
        if (a > 360.0f) a -= 360.0f;
    }
    return std::clamp(a, -20.0f, 20.0f);
}

void FurthestPointTextLogic::awake() {
    if (text == nullptr) text = getComponent<engine::ui::Label>();
    farthestReached = false;
    if (text != nullptr) text->color = engine::Color::white().withAlpha(0.0f);
    transform().setLocalScale(0.0f);
    bus().subscribe<BeatFarthestDistance>([this](const auto& e) { OnBeatFarthestDistance(e); }, weakLife());
    gameObject().setActive(false);
}

void FurthestPointTextLogic::OnBeatFarthestDistance(const BeatFarthestDistance&) {
    gameObject().setActive(true);
    if (text != nullptr) text->color = engine::Color::white();
    transform().setLocalScale(1.0f);
    farthestReached = true;
    alpha = 1.0f;
    scale = 0.5f;

    Player* player = nullptr;
    if (engine::GameObject* o = engine().find("Player")) player = o->getComponent<Player>();
    if (text != nullptr) text->text = praiseFor(player != nullptr ? player->playerDistance : 0.0f);
    // The random part is added after the clamp, so the final tilt can reach 35 degrees either way.
    float tilt = baseTilt(player != nullptr ? player->playerAngle : 0.0f) + EffectRandom::range(-15.0f, 15.0f);
    transform().setLocalRotation(tilt);
    if (auto* r = getComponent<engine::ui::RectTransform>()) {
        engine::Vec2 offset{static_cast<float>(EffectRandom::range(-50, 49)), static_cast<float>(EffectRandom::range(-50, 49))};
        r->setAnchoredPosition(r->anchoredPosition() + offset);
    }
}

// At 60 frames a second the fade lasts about 67 steps, a little over a second, while the scale
// goes from 0.5 to roughly 0.83. Once alpha is 0 the method returns early until the next event
// resets it.
void FurthestPointTextLogic::update() {
    if (!farthestReached || alpha <= 0.0f) return;
    const float k = 60.0f * time().deltaTime;
    scale += 0.005f * k;
    alpha = std::max(0.0f, alpha - 0.015f * k);
    transform().setLocalScale(scale);
    if (text != nullptr) text->color = engine::Color::white().withAlpha(alpha);
}
