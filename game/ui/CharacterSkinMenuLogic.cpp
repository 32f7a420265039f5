/*
 * Runs the gallery of skins: it turns the scroll position into a selected skin, highlights that
 * skin, and pulls the list onto it once a flick has slowed down. start() makes the items, restores
 * the saved choice and closes the chooser; each later onEnable() rereads the lock states and
 * scrolls to the current skin. From then on update() compares the position with _lastValue to
 * notice movement. _menuItems and characterSkins run in parallel and share
 * _currentCharacterSkinIndex.
 */
#include "game/ui/CharacterSkinMenuLogic.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/ScrollView.h"
#include "game/core/ExtensionMethods.h"
#include "game/presentation/EffectRandom.h"
#include "game/services/AudioManager.h"
#include "game/services/CharacterSkin.h"
#include "game/services/EncryptedPrefs.h"
#include "game/services/GameServices.h"
#include "game/services/Outfitter.h"
#include "game/ui/CharacterSkinMenuItem.h"
#include "game/ui/LocalizedText.h"

void CharacterSkinMenuLogic::start() {
    // The builder fills the fields after the component is added, so the items are made here rather than at
    // creation.
    if (shaken != nullptr) _startPosition = shaken->localPosition();
    LoadMenuItems();

    const int count = static_cast<int>(characterSkins.size());
    // The preference holds a position in characterSkins, so reordering that vector changes which
    // skin a saved number means.
    int index = EncryptedPrefs::GetInt(LastCharacterSkinPrefString, 0);
    // A skin removed by an update (or an index from elsewhere) falls back to the first one.
    if (index < 0 || index >= count) index = 0;
    _currentCharacterSkinIndex = index;
    _currentCharacterSkin = count > 0 ? characterSkins[static_cast<std::size_t>(index)] : nullptr;
    if (outfitter != nullptr) outfitter->ChangeOutfit(_currentCharacterSkin);
    if (skinButtonImage != nullptr && _currentCharacterSkin != nullptr)
        skinButtonImage->sprite = engine().sprites().find(_currentCharacterSkin->GallerySprite());

    // A cloud merge may raise (or lower) the records while the chooser is open.
    _services = &GameServices::current();
    engine::WeakRef<engine::GameObject> self = gameObject().weak();
    // The callback holds a weak reference and looks the component up again, so an event that
    // arrives after the object is gone does nothing.
    _cloudToken = _services->cloudLoadComplete.subscribe([self](bool success) {
        if (engine::GameObject* o = self.get())
            if (auto* logic = o->getComponent<CharacterSkinMenuLogic>()) logic->OnCloudLoadComplete(success);
    });
    gameObject().setActive(false);
}

void CharacterSkinMenuLogic::onDestroy() {
    // The services of a test may be gone before the scene; then nothing is left to unsubscribe from.
    if (_services != nullptr && _services == &GameServices::current()) _services->cloudLoadComplete.unsubscribe(_cloudToken);
}

void CharacterSkinMenuLogic::LoadMenuItems() {
    // Items are made once, and only when both the template and the parent are set; until then
    // _loaded stays false and onEnable() does nothing.
    if (_loaded || !galleryCharacterTemplate || galleryParent == nullptr) return;
    _loaded = true;
    for (std::size_t i = 0; i < characterSkins.size(); ++i) {
        engine::GameObject& o = galleryCharacterTemplate(*galleryParent);
        auto* item = o.getComponent<CharacterSkinMenuItem>();
        if (item == nullptr) continue;
        item->LoadCharacterSkin(characterSkins[i]);
        item->ConnectToMenu(this);
        engine::Vec3 at = o.transform().localPosition();
        // Spreads the items from where the template put them: with a spacing of 340, item 2 stands
        // 680 to the right of item 0's place.
        o.transform().setLocalPosition({at.x + itemSpacing * static_cast<float>(i), at.y, at.z});
        _menuItems.push_back(item);
    }
}

void CharacterSkinMenuLogic::onEnable() {
    if (!_loaded) return;  // the first enable, before start has made the items
    // A shake cut short by the last close leaves nothing behind.
    _shaking = false;
    if (shaken != nullptr) shaken->setLocalPosition(_startPosition);
    // This resets the scale and wiggle of the items, so it has to come before
    // UpdateSelectedCharacterSkin() highlights one again.
    CheckForUnlockedCharacterSkins();
    const int count = static_cast<int>(characterSkins.size());
    // With 5 skins, index 3 becomes 0.75, which UpdateSelectedCharacterSkin() turns back into 3. A
    // single skin has no range to divide by and uses 0.
    setNormalizedPosition(count > 1 ? static_cast<float>(_currentCharacterSkinIndex) / static_cast<float>(count - 1) : 0.0f);
    if (scrollRect != nullptr) scrollRect->stopMovement();
    _lastValue = normalizedPosition();
    UpdateSelectedCharacterSkin(_lastValue);
}

void CharacterSkinMenuLogic::CheckForUnlockedCharacterSkins() {
    for (std::size_t i = 0; i < characterSkins.size() && i < _menuItems.size(); ++i) {
        // The skin's status is refreshed first because the item reads IsUnlocked() to choose its
        // colour and padlock.
        characterSkins[i]->UpdateLockStatus();
        _menuItems[i]->UpdateCharacterSkin();
        _menuItems[i]->SetWigglerActive(false);
        _menuItems[i]->transform().setLocalScale({1.0f, 1.0f, 1.0f});
    }
}

float CharacterSkinMenuLogic::normalizedPosition() const {
    // A list with nothing to scroll stands at 0, which also avoids dividing by zero.
    if (scrollRect == nullptr || scrollRect->maxOffset() <= 0.0f) return 0.0f;
    return scrollRect->offset() / scrollRect->maxOffset();
}

void CharacterSkinMenuLogic::setNormalizedPosition(float value) {
    if (scrollRect != nullptr) scrollRect->setOffset(std::clamp(value, 0.0f, 1.0f) * scrollRect->maxOffset());
}

void CharacterSkinMenuLogic::update() {
    // The highlight follows the position first, so that the snap heads for the skin now under the centre.
    const float value = normalizedPosition();
    if (value != _lastValue) UpdateSelectedCharacterSkin(value);
    snap();
    // Read after snap(), so that the snap's own movement is not taken for a scroll in the next
    // frame.
    _lastValue = normalizedPosition();
}

void CharacterSkinMenuLogic::snap() {
    // With fewer than two skins there is nothing to settle between, and the division by size - 1
    // below would fail.
    if (scrollRect == nullptr || scrollRect->dragging() || characterSkins.size() < 2) return;
    if (std::fabs(scrollRect->velocity()) > snapSpeed) return;  // let a flick glide on first
    scrollRect->stopMovement();
    const float target = scrollRect->maxOffset() * static_cast<float>(_currentCharacterSkinIndex) /
                         static_cast<float>(characterSkins.size() - 1);
    const float offset = scrollRect->offset();
    if (offset == target) return;
    // Eases in on real time (the chooser is an interface screen); the last reference unit jumps.
    const float k = 1.0f - std::pow(0.0005f, time().unscaledDeltaTime);
    // The share of the distance left after a frame is 0.0005 to the power of its seconds, so two
    // short frames cover as much as one long one. At 60 frames per second k is about 0.12.
    const float next = offset + (target - offset) * k;
    scrollRect->setOffset(std::fabs(target - next) < 1.0f ? target : next);
}

void CharacterSkinMenuLogic::UpdateSelectedCharacterSkin(float value) {
    const int count = static_cast<int>(characterSkins.size());
    // If a template object lacked its item component, the two vectors differ in length and an
    // index would no longer name the same skin in both.
    if (count == 0 || _menuItems.size() != characterSkins.size()) return;
    CharacterSkinMenuItem* old = _menuItems[static_cast<std::size_t>(_currentCharacterSkinIndex)];
    old->SetWigglerActive(false);
    // When the index turns out unchanged, old and item are the same object, and the second
    // ScaleSize() below takes over from this one.
    old->ScaleSize(1.0f, highlightScaleTime);

    // Rounds to the nearest skin: with 5 skins, 0.6 gives 2.4 and so index 2. The clamp keeps the
    // index valid if the list is pulled past an end.
    int index = static_cast<int>(roundHalfEven(static_cast<float>(count - 1) * value));
    index = std::clamp(index, 0, count - 1);
    _currentCharacterSkinIndex = index;
    CharacterSkinMenuItem* item = _menuItems[static_cast<std::size_t>(index)];
    item->SetWigglerActive(true);
    item->ScaleSize(highlightScale, highlightScaleTime);
    _currentCharacterSkin = characterSkins[static_cast<std::size_t>(index)];

    const std::string stem = "Character" + _currentCharacterSkin->SkinName();
    if (skinNameLocalizer != nullptr) skinNameLocalizer->key = stem + "_Name";
    if (unlockHintLocalizer != nullptr)
        unlockHintLocalizer->key = stem + (_currentCharacterSkin->IsUnlocked() ? "_FlavorText" : "_UnlockHint");
    // The keys are changed first, then refreshed, so that the labels show the texts of the new
    // skin.
    if (unlockHintLocalizer != nullptr) unlockHintLocalizer->refresh();
    if (skinNameLocalizer != nullptr) skinNameLocalizer->refresh();
}

void CharacterSkinMenuLogic::OnExitPressed() {
    if (_currentCharacterSkin == nullptr) return;
    if (_currentCharacterSkin->IsUnlocked()) {
        if (outfitter != nullptr) outfitter->ChangeOutfit(_currentCharacterSkin);
        // Only an unlocked skin gets this far, so a locked choice is never stored here.
        EncryptedPrefs::SetInt(LastCharacterSkinPrefString, _currentCharacterSkinIndex);
        engine().prefs().save();
        if (skinButtonImage != nullptr)
            skinButtonImage->sprite = engine().sprites().find(_currentCharacterSkin->GallerySprite());
        ExtensionMethods::DisableWithAnimation(&gameObject());
        return;
    }
    AudioManager* audio = audioManager != nullptr ? audioManager : AudioManager::instanceRef;
    if (audio != nullptr) audio->playSound(audio->smallBlast);
    // A second tap during a shake repeats the sound but does not start another routine on the same
    // transform.
    if (!_shaking) startCoroutine(ShakeRoutine());
}

void CharacterSkinMenuLogic::OnCharacterSelectButtonPressed() {
    ExtensionMethods::EnableWithAnimation(&gameObject(), true, 1.0f);
}

engine::Routine CharacterSkinMenuLogic::ShakeRoutine() {
    if (shaken == nullptr) co_return;
    _shaking = true;
    const float start = time().time;
    while (time().time <= start + shakeDuration) {
        const float dx = EffectRandom::range(-shakeRadius, shakeRadius);
        // Offset from the stored start, not from the current place, so the jolts do not add up.
        shaken->setLocalPosition({_startPosition.x + dx, _startPosition.y, _startPosition.z});
        co_await engine::nextFrame();
    }
    shaken->setLocalPosition(_startPosition);
    _shaking = false;
}

void CharacterSkinMenuLogic::OnCloudLoadComplete(bool success) {
    // A closed chooser can skip this, because onEnable() rereads the lock states at the next
    // opening.
    if (!success || !gameObject().activeInHierarchy()) return;
    CheckForUnlockedCharacterSkins();
    // Positions run from 0 to 1, so -1 makes the next update() see a change and restore the
    // highlight just reset.
    _lastValue = -1.0f;  // labels and highlight again, for the new lock states
}
