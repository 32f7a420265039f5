/*
 * Shows one skin in the gallery and animates its size and wiggle on orders from the menu.
 * LoadCharacterSkin() sets the picture only; UpdateCharacterSkin() must follow it, and any change
 * of the lock state, to set the tint and padlock.
 */
#include "game/ui/CharacterSkinMenuItem.h"

#include "engine/core/Engine.h"
#include "engine/ui/Graphics.h"
#include "game/services/CharacterSkin.h"
#include "game/ui/AnimatedButtons.h"
#include "game/ui/CharacterSkinMenuLogic.h"

void CharacterSkinMenuItem::awake() {
    if (skinImage != nullptr) _wiggler = skinImage->getComponent<AnimatedWiggle>();
}

void CharacterSkinMenuItem::LoadCharacterSkin(const std::shared_ptr<CharacterSkin>& skin) {
    _currentCharacterSkin = skin;
    if (skinImage != nullptr && skin != nullptr) skinImage->sprite = engine().sprites().find(skin->GallerySprite());
}

void CharacterSkinMenuItem::UpdateCharacterSkin() {
    // An item without a skin is shown as locked.
    const bool unlocked = _currentCharacterSkin != nullptr && _currentCharacterSkin->IsUnlocked();
    if (skinImage != nullptr) skinImage->color = unlocked ? engine::Color::white() : lockColor;
    if (lockImage != nullptr) lockImage->setActive(!unlocked);
}

void CharacterSkinMenuItem::SetWigglerActive(bool value) {
    // Looks again for the wiggle, since skinImage may have been set only after awake() ran.
    if (_wiggler == nullptr) awake();
    if (_wiggler == nullptr) return;
    _wiggler->setEnabled(value);
    // A still item sits where it was built, not where the wiggle left it.
    if (!value) _wiggler->transform().setLocalPosition({0.0f, 0.0f, 0.0f});
}

bool CharacterSkinMenuItem::wiggling() const { return _wiggler != nullptr && _wiggler->enabled(); }

void CharacterSkinMenuItem::ScaleSize(float targetScale, float time) {
    // Two routines must not write the scale at once, so the newer call replaces the running one.
    if (_scaling) stopCoroutine(_scaleRoutine);
    _scaling = true;
    _scaleRoutine = startCoroutine(ScaleRoutine(targetScale, time));
}

engine::Routine CharacterSkinMenuItem::ScaleRoutine(float targetScale, float duration) {
    const float start = time().time, end = start + duration;
    const engine::Vec3 from = transform().localScale();
    // A duration of 0 skips the loop, and with it the division, and jumps to the target. Going
    // from 1.0 to 1.3 in 0.12 seconds, the scale is 1.15 after 0.06.
    while (time().time <= end && duration > 0.0f) {
        const float k = (time().time - start) / duration;
        transform().setLocalScale({engine::lerp(from.x, targetScale, k), engine::lerp(from.y, targetScale, k), 1.0f});
        co_await engine::nextFrame();
    }
    // The last frame in the loop can fall short of the end, so the exact target is set here.
    transform().setLocalScale({targetScale, targetScale, 1.0f});
    _scaling = false;
}

void CharacterSkinMenuItem::OnTapped() {
    if (_characterSkinMenu != nullptr) _characterSkinMenu->OnExitPressed();
}
