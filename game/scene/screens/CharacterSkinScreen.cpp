/*
 * Sets up character skins: registers their pictures, gives the player an Outfitter with the first
 * skin as its default, then builds a menu button and a dialog with a sideways gallery. Sprites are
 * registered before the widgets that name them. The player is handled before the check for two
 * skins, so a lone skin still gets its Outfitter while the chooser is left out. The dialog's logic
 * component receives the widgets, the Outfitter and a factory for gallery items, and the menu
 * button reaches it through a weak reference.
 */
#include "game/scene/InterfaceScene.h"
#include "game/scene/screens/ScreenKit.h"

#include "engine/components/Rendering.h"
#include "engine/log/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ScrollView.h"
#include "game/scene/ShapeLayers.h"
#include "game/scene/SkinSprites.h"
#include "game/services/AudioManager.h"
#include "game/services/CharacterSkin.h"
#include "game/services/Outfitter.h"
#include "game/ui/AnimatedButtons.h"
#include "game/ui/CharacterSkinMenuItem.h"
#include "game/ui/CharacterSkinMenuLogic.h"
#include "game/ui/DialogAnimation.h"
#include "game/ui/LocalizedText.h"

using namespace screenkit;

namespace {

constexpr float kGalleryWidth = 1000.0f;
constexpr float kGalleryHeight = 520.0f;
constexpr float kItemSpacing = 330.0f;
constexpr float kItemSize = 290.0f;

void registerPadlock(engine::SpriteCatalogue& cat) {
    // A repeated call leaves the existing sprite alone.
    if (cat.find("Padlock") != engine::kNoSprite) return;
    using engine::Primitive;
    using shapes::layer;
    const Color body = Palette::gold, ink = Palette::ink;
    // Angles from -90 to 90 pass through the top, giving the upper half of the loop. The gold arc
    // is 0.12 smaller each way, which leaves a dark edge of 0.06 outside it.
    engine::ShapeLayer shackle = layer(Primitive::Arc, ink, {0.62f, 0.7f}, {0.0f, 0.12f}, 0.55f);
    shackle.angleStart = -90.0f;
    shackle.angleEnd = 90.0f;
    engine::ShapeLayer inner = layer(Primitive::Arc, body, {0.5f, 0.58f}, {0.0f, 0.12f}, 0.56f);
    inner.angleStart = -90.0f;
    inner.angleEnd = 90.0f;
    cat.add({"Padlock",
             {shackle, inner, layer(Primitive::RoundRect, ink, {0.78f, 0.56f}, {0.0f, -0.17f}, 0.1f),
              layer(Primitive::RoundRect, body, {0.68f, 0.46f}, {0.0f, -0.17f}, 0.07f),
              layer(Primitive::Circle, ink, {0.12f, 0.12f}, {0.0f, -0.13f}),
              layer(Primitive::RoundRect, ink, {0.05f, 0.14f}, {0.0f, -0.22f}, 0.02f)}});
}

// The player's five skin parts, as the scene builds them, dressed by an Outfitter.
Outfitter* dressPlayer(Engine& e, const std::shared_ptr<CharacterSkin>& defaultSkin) {
    // The search includes inactive objects, so a player that is switched off during the build is
    // still found. Without a player the result is null and the chooser is still built, with a null
    // outfitter in its logic.
    GameObject* player = e.findIncludingInactive("Player");
    if (player == nullptr) return nullptr;
    auto& outfitter = player->addComponent<Outfitter>();
    outfitter.defaultSkin = defaultSkin;
    outfitter.bodySpriteRenderer = part<engine::SpriteRenderer>(*player, "PlayerSprite");
    outfitter.leftEyeSpriteRenderer = part<engine::SpriteRenderer>(*player, "LeftEye");
    outfitter.rightEyeSpriteRenderer = part<engine::SpriteRenderer>(*player, "RightEye");
    outfitter.outlineSpriteRenderer = part<engine::SpriteRenderer>(*player, "PlayerOutline");
    outfitter.faceSpriteRenderer = part<engine::SpriteRenderer>(*player, "Mouth");
    return &outfitter;
}

// Makes one gallery entry; the logic receives this as galleryCharacterTemplate and supplies the
// parent. The button itself is clear and has no caption: the picture and the padlock over it are
// what shows.
GameObject& galleryItem(Engine& e, Transform& parent) {
    ui::Button& b = ui::createButton(e, "CharacterSkinItem", parent, "", 0.0f, Color::clear(), 0.0f);
    // Centred on its place, half the gallery's width in: the chosen skin sits in the middle and grows there.
    place(rt(b), ui::Anchor::Left, kGalleryWidth / 2.0f, 0.0f, kItemSize, kItemSize).withPivot(ui::Anchor::Center);
    b.pressedScale = 0.95f;
    ui::Image& picture = image(e, "SkinImage", b.transform(), "");
    rt(picture).stretch();
    // Picture and padlock ignore touches so that these reach the button around them.
    picture.raycastTarget = false;
    auto& wiggle = picture.gameObject().addComponent<AnimatedWiggle>();
    wiggle.radius = {7.0f, 9.0f};
    wiggle.speed = 3.2f;
    // Off until something enables it, so a new item stands still.
    wiggle.setEnabled(false);
    ui::Image& lock = image(e, "Lock", b.transform(), "Padlock");
    place(rt(lock), ui::Anchor::Center, 0.0f, 0.0f, kItemSize * 0.42f, kItemSize * 0.42f);
    lock.raycastTarget = false;
    auto& item = b.gameObject().addComponent<CharacterSkinMenuItem>();
    item.skinImage = &picture;
    item.lockImage = &lock.gameObject();
    item.lockColor = Color::hex(0x34344e);
    item.awake();  // the wiggle was added after the item woke
    onClick<CharacterSkinMenuItem>(b, b.gameObject(), [](CharacterSkinMenuItem& i) { i.OnTapped(); });
    return b.gameObject();
}

}  // namespace

void buildCharacterSkinChooser(Engine& e, ui::Canvas& canvas) {
    const auto& skins = CharacterSkin::all();
    // The calls to front() below need at least one skin.
    if (skins.empty()) {
        engine::log::error("[CharacterSkin]", "no skins: the character keeps its built-in look");
        return;
    }
    registerSkinSprites(e.sprites(), skins);
    registerPadlock(e.sprites());
    Outfitter* outfitter = dressPlayer(e, skins.front());
    // The chooser divides its scroll position by the number of skins less one.
    if (skins.size() < 2) return;

    // The main menu's button, showing the worn skin.
    GameObject* menu = e.findIncludingInactive("MainMenu");
    // Both stay null when there is no main menu; the chooser is then built without this button to
    // open it.
    ui::Image* buttonImage = nullptr;
    ui::Button* button = nullptr;
    if (menu != nullptr) {
        button = &iconButton(e, "CharacterSkinButton", menu->transform(), skins.front()->GallerySprite().c_str(), 200.0f);
        place(rt(*button), ui::Anchor::BottomLeft, 60.0f, 60.0f, 200.0f, 200.0f);
        buttonImage = part<ui::Image>(button->gameObject(), "Icon");
        if (buttonImage != nullptr) rt(*buttonImage).stretch(14.0f, 14.0f, 14.0f, 14.0f);
        // The menu's dialogs were built before this button: drawn after it again, they cover it as they
        // cover the menu's other buttons.
        const std::vector<Transform*> children = menu->transform().children();
        // Walks a copy of the child list, since re-parenting changes the real one. Detaching and
        // attaching again moves a dialog to the end, and going in order keeps the dialogs' own
        // sequence: [a, D1, b, D2, button] becomes [a, b, button, D1, D2].
        for (Transform* child : children)
            if (child->gameObject().getComponent<DialogAnimation>() != nullptr) {
                child->setParent(nullptr, false);
                child->setParent(&menu->transform(), false);
            }
    }

    ui::Image& card = dialog(e, "CharacterSkinMenu", canvas.transform(), 1040.0f, 1360.0f);
    card.color = kSolidCard;  // the menu's statistics would show through the gallery
    GameObject& chooser = card.transform().parent()->gameObject();
    Transform& c = card.transform();
    ui::Label& title = localized(e, "Title", c, "Characters", 84.0f, Palette::white, true);
    place(rt(title), ui::Anchor::Top, 0.0f, -50.0f, 900.0f, 110.0f);

    ui::ScrollView& gallery = ui::createScrollView(e, "Gallery", c, kGalleryHeight);
    gallery.horizontal = true;
    place(rt(gallery), ui::Anchor::Top, 0.0f, -190.0f, kGalleryWidth, kGalleryHeight);
    // The content is one window wide plus one step per further skin. Three skins give 1000 + 2 *
    // 330 = 1660, so it scrolls by 660, two steps; with the first item centred at 500, each step
    // brings the next one to the middle.
    rt(*gallery.content)
        .anchors(ui::Anchor::Left, ui::Anchor::Left)
        .withPivot(ui::Anchor::Left)
        .size(kGalleryWidth + kItemSpacing * static_cast<float>(skins.size() - 1), kGalleryHeight)
        .at(0.0f, 0.0f);

    ui::Label& name = localized(e, "SkinName", c, "", 80.0f, Palette::gold, true);
    place(rt(name), ui::Anchor::Top, 0.0f, -750.0f, 900.0f, 110.0f);
    ui::Label& hint = paragraph(e, "UnlockHint", c, "", 54.0f);
    hint.color = kSoft;
    place(rt(hint), ui::Anchor::Top, 0.0f, -870.0f, 880.0f, 220.0f);
    ui::Button& close = textButton(e, "SkinsCloseButton", c, "OK", 70.0f, true);
    place(rt(close), ui::Anchor::Bottom, 0.0f, 60.0f, 460.0f, 160.0f);

    auto& logic = chooser.addComponent<CharacterSkinMenuLogic>();
    logic.characterSkins = skins;
    // Holds the engine by reference, so the engine has to outlive this component.
    logic.galleryCharacterTemplate = [&e](Transform& parent) -> GameObject& { return galleryItem(e, parent); };
    logic.galleryParent = &gallery.content->transform();
    logic.scrollRect = &gallery;
    logic.itemSpacing = kItemSpacing;
    logic.outfitter = outfitter;
    logic.skinButtonImage = buttonImage;
    logic.skinNameText = &name;
    logic.skinNameLocalizer = name.getComponent<LocalizedText>();
    logic.unlockHintText = &hint;
    logic.unlockHintLocalizer = hint.getComponent<LocalizedText>();
    logic.shaken = &c;
    onClick<CharacterSkinMenuLogic>(close, chooser, [](CharacterSkinMenuLogic& l) { l.OnExitPressed(); });
    if (button != nullptr) {
        // The button belongs to the main menu and the logic to the chooser, so one can go before
        // the other. The weak reference is checked on each press, and a press after the chooser is
        // gone does nothing.
        engine::WeakRef<GameObject> ref = chooser.weak();
        button->addListener([ref] {
            if (GameObject* o = ref.get())
                if (auto* l = o->getComponent<CharacterSkinMenuLogic>()) l->OnCharacterSelectButtonPressed();
        });
    }
}
