// Character skins: the unlock rules over the records, the shipped skin files, the chooser as a player uses it
// (the menu button, dragging the gallery, leaving on an unlocked or a locked skin), the worn skin across a
// restart, and the skins' achievements after cloud loads and final deaths.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>
#include <set>
#include <string>

#include "engine/components/Rendering.h"
#include "engine/core/Engine.h"
#include "engine/render/RenderFrame.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "game/core/Player.h"
#include "game/scene/MyScene.h"
#include "game/services/CharacterSkin.h"
#include "game/services/CloudVariables.h"
#include "game/services/EncryptedPrefs.h"
#include "game/services/Outfitter.h"
#include "game/ui/CharacterSkinMenuItem.h"
#include "game/ui/CharacterSkinMenuLogic.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/StringTables.h"
#include "tests/support/FakeGameServices.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingAudio.h"
#include "tests/support/ScratchDir.h"

namespace {

using Check = CharacterSkin::UnlockCheckType;
using Keys = CharacterSkin::UnlockVarKeys;

// A game on a data folder, at the main menu, played through its screens with touches.
class SkinGame {
public:
    // Audio is attached before bootGame so that a recording output is already in place when the
    // game starts. A null pointer leaves the engine with the output it came with.
    explicit SkinGame(const std::filesystem::path& dataDir, engine::AudioSystem* audio = nullptr) {
        engine = std::make_unique<engine::Engine>();
        if (audio != nullptr) engine->setAudio(audio);
        GameOptions options;
        // Passing the same folder to a second SkinGame is how the tests restart the game: whatever
        // the first one stored there is what the next one finds.
        options.dataDir = dataDir;
        options.classicSeed = 1;
        options.tutorialDone = true;
        bootGame(*engine, options);
        // The same snapshot goes into every step, so a touch or key set in it stays down until a
        // test clears it.
        snapshot.screenSize = {540.0f, 960.0f};
        step();
    }
    void step(float dt = 1.0f / 60) { engine->step(dt, snapshot); }
    // Turns seconds into whole frames of 1/60 s. The added 0.5 rounds to the nearest frame, so a
    // product just under a whole number loses none: 0.3 s gives 18 frames and 1.2 s gives 72.
    void run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0f + 0.5f); ++i) step();
    }
    // An object that is not found fails the test without ending it, and the caller goes on with an
    // empty rectangle. The result is in window pixels, the unit touches are given in.
    engine::ui::Rect screenRect(const char* name) {
        engine::buildRenderFrame(*engine, frame);  // lays the interface out as it is now
        engine::GameObject* o = engine->find(name);
        EXPECT_NE(o, nullptr) << name << " is not on screen";
        return o != nullptr ? o->getComponent<engine::ui::RectTransform>()->screenRect() : engine::ui::Rect{};
    }
    // A tap takes two frames, one with the finger down and one with it gone. The fresh id keeps
    // the interface from reading it as an earlier touch that went on.
    void click(const char* name) {
        engine::ui::Rect r = screenRect(name);
        snapshot.touches = {{++touchId, r.center()}};
        step();
        snapshot.touches.clear();
        step();
    }
    // A finger pressed at the gallery's centre, moved sideways by dx pixels over some frames, and lifted.
    void dragGallery(float dx, int frames) {
        // The centre is read once, before the press, and each later position is measured from it,
        // so rounding does not add up from frame to frame.
        engine::Vec2 at = screenRect("Gallery").center();
        const long long id = ++touchId;
        snapshot.touches = {{id, at}};
        step();
        for (int i = 1; i <= frames; ++i) {
            // The id stays the same through the gesture, which makes it one drag and not many
            // taps. With dx = -300 over 60 frames the finger is 5 pixels to the left after the
            // first frame and 300 after the last.
            snapshot.touches = {{id, {at.x + dx * static_cast<float>(i) / static_cast<float>(frames), at.y}}};
            step();
        }
        snapshot.touches.clear();
        step();
    }
    // Finds the menu while it is closed too. The result is dereferenced unchecked, so the scene
    // must have been loaded, which the constructor sees to.
    CharacterSkinMenuLogic& chooser() {
        return *engine->findIncludingInactive("CharacterSkinMenu")->getComponent<CharacterSkinMenuLogic>();
    }
    bool chooserShown() { return engine->find("CharacterSkinMenu") != nullptr; }
    // An invalid id gives an empty name, so a missing sprite shows up as a failed comparison
    // instead of a lookup with a bad id.
    std::string sprite(engine::SpriteId id) { return engine->sprites().valid(id) ? engine->sprites().get(id).name : ""; }
    // What the player's ball wears now.
    std::string bodySprite() {
        return sprite(engine->findIncludingInactive("PlayerSprite")->getComponent<engine::SpriteRenderer>()->sprite);
    }
    // The skin is drawn by the button's child named Icon, so the sprite is read there and not from
    // the button itself.
    std::string buttonSprite() {
        return sprite(engine->findIncludingInactive("CharacterSkinButton")
                          ->transform()
                          .find("Icon")
                          ->gameObject()
                          .getComponent<engine::ui::Image>()
                          ->sprite);
    }
    // Reads the text whether or not the label is on screen, so a matching text alone does not
    // prove that the player can see it.
    std::string label(const char* name) {
        return engine->findIncludingInactive(name)->getComponent<engine::ui::Label>()->text;
    }

    // Declared first and therefore destroyed last, after the frame that was built from it.
    std::unique_ptr<engine::Engine> engine;
    engine::InputSnapshot snapshot;
    engine::RenderFrame frame;
    long long touchId = 0;
};

// The index is the skin's place in the gallery and also the number stored under lastCharacter, so
// the tests can use it for scrolling and for checking the stored choice. An unknown name gives -1.
int indexOf(const std::string& name) {
    const auto& skins = CharacterSkin::all();
    for (std::size_t i = 0; i < skins.size(); ++i)
        if (skins[i]->SkinName() == name) return static_cast<int>(i);
    return -1;
}

// Googletest builds a new fixture for each test, so each starts with its own folder, while the
// games inside one test share it.
class CharacterSkins : public ::testing::Test {
protected:
    // The cloud variables are static and outlive a test, so they are reset here. By now the games
    // local to the test body have been destroyed.
    void TearDown() override { CloudVariables::detachAndReset(); }
    LogCapture log;
    ScratchDir dir{"skins"};
};

TEST(CharacterSkinRule, ComparesTheRecordWithTheThresholdByItsCheck) {
    const struct {
        // Kept as a plain int so that the table can also hold 4 and -1, which match none of the
        // known checks.
        int check;
        int threshold, value;
        bool unlocked;
    } cases[] = {
        {3, 500, 499, false}, {3, 500, 500, true},  {3, 500, 501, true},   // GreaterThanOrEqual
        {2, 25, 25, false},   {2, 25, 26, true},                            // GreaterThan
        {0, 10, 9, true},     {0, 10, 10, false},                           // LessThan
        {1, 10, 10, true},    {1, 10, 11, false},                           // LessThanOrEqual
        {4, 0, 100, false},   {-1, 0, 100, false},                          // unknown checks stay locked
    };
    for (const auto& c : cases) {
        CharacterSkin skin;
        skin.unlockCheckType = static_cast<Check>(c.check);
        skin.unlockThresholdValue = c.threshold;
        EXPECT_EQ(skin.passes(c.value), c.unlocked) << "check " << c.check << " t " << c.threshold << " v " << c.value;
    }
}

// Each variable gets a different number, so a key wired to the wrong variable returns a value that
// cannot match.
TEST(CharacterSkinRule, EachKeyReadsItsCloudVariable) {
    // Records set by another test in the same process would otherwise still be here.
    CloudVariables::detachAndReset();
    CloudVariables::HighestPhase.set(11);
    CloudVariables::HighestMultiplier.set(12);
    CloudVariables::FarthestLeapDistance.set(13);
    CloudVariables::DailyModeMedalsTotal.set(14);
    CloudVariables::PlaytimeSecondsTotal.set(15);
    CloudVariables::HighestNormalModeScore.set(16);
    const std::pair<Keys, int> cases[] = {{Keys::HighestPhase, 11},     {Keys::HighestMultiplier, 12},
                                          {Keys::FarthestDistance, 13}, {Keys::DailyMedalsEarned, 14},
                                          {Keys::TotalPlaytimeSeconds, 15}, {Keys::HighestScore, 16}};
    for (auto [key, value] : cases) EXPECT_EQ(CharacterSkin::GetCloudVariablesValue(key), value) << static_cast<int>(key);

    CharacterSkin skin;
    skin.unlockVariablesKey = Keys::HighestMultiplier;
    skin.unlockThresholdValue = 12;
    EXPECT_FALSE(skin.IsUnlocked());  // until the first evaluation
    // IsUnlocked answers from the result stored by this call and does not look at the records
    // itself. A record of 12 meets the threshold of 12, so a skin with no check set compares
    // inclusively.
    skin.UpdateLockStatus();
    EXPECT_TRUE(skin.IsUnlocked());
    // An unlock is not kept for good: once the record is gone, the next evaluation locks the skin
    // again.
    CloudVariables::detachAndReset();
    skin.UpdateLockStatus();
    EXPECT_FALSE(skin.IsUnlocked());
}

TEST(CharacterSkinFile, RefusesMalformedFilesWithAReason) {
    // A shipped file serves as the base and is first shown to load unchanged, so a refusal below
    // can only come from the one value that was replaced.
    const nlohmann::json good = nlohmann::json::parse(CharacterSkin::builtInFiles().at(1).second);
    std::string why;
    ASSERT_TRUE(CharacterSkin::fromJson(good, &why)) << why;

    const struct {
        // The pointer says where the bad value goes, with slashes as JSON pointers have them. The
        // reason names the same place with dots, as in look.eyes.color, or by the bare key at the
        // top level.
        const char* pointer;
        nlohmann::json value;
        const char* mentions;
    } cases[] = {
        {"/skinName", "", "skinName"},
        {"/skinName", "../x", "skinName"},
        {"/unlockVariablesKey", "Coins", "unlockVariablesKey"},
        {"/unlockThresholdValue", 2.5, "unlockThresholdValue"},
        {"/unlockThresholdValue", 1e12, "unlockThresholdValue"},
        {"/unlockCheckType", true, "unlockCheckType"},
        {"/googlePlayAchievementId", 7, "googlePlayAchievementId"},
        {"/look/eyes/color", "red", "look.eyes.color"},
        {"/look/outline/opacity", 2, "look.outline.opacity"},
        {"/look/face", nullptr, "look.face"},
    };
    for (const auto& c : cases) {
        // Copied afresh for every case, so the bad values never pile up in one document.
        nlohmann::json doc = good;
        doc[nlohmann::json::json_pointer(c.pointer)] = c.value;
        // Emptied so that a reason left by the case before cannot satisfy the search below.
        why.clear();
        EXPECT_FALSE(CharacterSkin::fromJson(doc, &why)) << c.pointer;
        EXPECT_NE(why.find(c.mentions), std::string::npos) << c.pointer << ": " << why;
    }
    // A comparison this game does not know (a newer file) keeps the skin locked rather than refusing it.
    nlohmann::json newer = good;
    newer["unlockCheckType"] = "Between";
    auto skin = CharacterSkin::fromJson(newer);
    ASSERT_TRUE(skin);
    EXPECT_FALSE(skin->passes(1000000));
}

TEST_F(CharacterSkins, ShippedSkinsAreDistinctNamedInEveryLanguageAndTheFirstIsFree) {
    SkinGame game(dir.path);
    const auto& skins = CharacterSkin::all();
    // A file that is refused never reaches all(), so comparing the two sizes reveals it.
    ASSERT_EQ(skins.size(), CharacterSkin::builtInFiles().size()) << "a shipped skin file was left out";
    ASSERT_GE(skins.size(), 8u);
    // The data folder is new and no record has been set, so the first skin has to pass its rule on
    // the starting values.
    skins[0]->UpdateLockStatus();
    EXPECT_TRUE(skins[0]->IsUnlocked()) << "the first skin is worn before anything is earned";

    std::set<std::string> looks, rules;
    int withAchievement = 0;
    // The search for the language files starts at the working directory, so the result depends on
    // where the tests are run.
    DirectoryStringTables tables(findLanguageFolder(std::filesystem::current_path()));
    for (const auto& s : skins) {
        for (const std::string& name : {s->BodySprite(), s->LeftEyeSprite(), s->RightEyeSprite(), s->OutlineSprite(),
                                        s->FaceSprite(), s->GallerySprite()})
            EXPECT_NE(game.engine->sprites().find(name), engine::kNoSprite) << name;
        const engine::Sprite& g = game.engine->sprites().get(game.engine->sprites().find(s->GallerySprite()));
        // A fingerprint of the gallery picture: each layer's shape, red, green and blue, width and
        // vertical offset. Skins that differ only in something else, such as a layer's height or
        // sideways offset, count as alike.
        nlohmann::json shape = nlohmann::json::array();
        for (const auto& l : g.layers)
            shape.push_back({static_cast<int>(l.primitive), l.color.r, l.color.g, l.color.b, l.size.x, l.offset.y});
        // The insertion reports false when the same fingerprint is already in the set, which is
        // how two skins that look alike are caught.
        EXPECT_TRUE(looks.insert(shape.dump()).second) << s->SkinName() << " looks like another skin";
        // Only the kind of record is collected, not the threshold, so two skins with different
        // score limits add one entry between them.
        rules.insert(std::to_string(static_cast<int>(s->unlockVariablesKey)));
        if (!s->AchievementID().empty()) ++withAchievement;
    }
    EXPECT_EQ(rules.size(), 6u) << "every kind of record unlocks some skin";
    EXPECT_GE(withAchievement, 1);
    for (const char* culture : {"en-US", "de", "es", "fr", "it", "ja", "ko", "pt-BR", "ru-RU", "zh-CHS", "zh-CHT"}) {
        auto text = tables.read(culture);
        ASSERT_TRUE(text) << culture;
        const nlohmann::json strings = nlohmann::json::parse(*text)["strings"];
        for (const auto& s : skins)
            for (const char* suffix : {"_Name", "_FlavorText", "_UnlockHint"}) {
                // For the skin Panda this gives CharacterPanda_Name, CharacterPanda_FlavorText and
                // CharacterPanda_UnlockHint.
                const std::string key = "Character" + s->SkinName() + suffix;
                // The presence check must come first: strings is const, and reading a missing key
                // of a const JSON object is undefined.
                EXPECT_TRUE(strings.contains(key) && !strings[key].get<std::string>().empty()) << culture << " " << key;
            }
    }
}

TEST_F(CharacterSkins, FirstStartWearsAndHighlightsTheFirstSkin) {
    SkinGame game(dir.path);
    EXPECT_EQ(game.bodySprite(), CharacterSkin::all()[0]->BodySprite());
    EXPECT_EQ(game.buttonSprite(), CharacterSkin::all()[0]->GallerySprite());
    EXPECT_FALSE(game.chooserShown());
    game.click("CharacterSkinButton");
    game.run(0.5f);
    ASSERT_TRUE(game.chooserShown());
    EXPECT_EQ(game.chooser()._currentCharacterSkinIndex, 0);
    EXPECT_EQ(game.label("SkinName"), LocalizationManager::localize("CharacterClassic_Name"));
    // One label serves both states: an unlocked skin shows its flavor text here, a locked one the
    // hint on how to earn it.
    EXPECT_EQ(game.label("UnlockHint"), LocalizationManager::localize("CharacterClassic_FlavorText"));
}

// The chosen skin sits in the middle of the gallery, with its neighbours at either side, wherever the gallery
// has been scrolled to.
TEST_F(CharacterSkins, TheChosenSkinSitsInTheMiddleOfTheGallery) {
    SkinGame game(dir.path);
    game.click("CharacterSkinButton");
    game.run(0.5f);
    ASSERT_TRUE(game.chooserShown());
    const std::size_t last = CharacterSkin::all().size() - 1;
    // The first and last skins have a neighbour on one side only, so they show whether the gallery
    // can scroll far enough to centre its ends.
    for (std::size_t i : {std::size_t{0}, std::size_t{1}, last}) {
        SCOPED_TRACE(i);
        // Positions run from 0 at the first skin to 1 at the last. With eight skins, index 1 would
        // lie at 1/7, about 0.143.
        game.chooser().setNormalizedPosition(static_cast<float>(i) / static_cast<float>(last));
        game.run(0.3f);
        ASSERT_EQ(game.chooser()._currentCharacterSkinIndex, static_cast<int>(i));
        const engine::ui::Rect gallery = game.screenRect("Gallery");
        // The item's rectangle is current only because screenRect has just laid the interface out.
        // Read before that call, it could be from an earlier layout.
        const engine::ui::Rect item =
            game.chooser()._menuItems[i]->getComponent<engine::ui::RectTransform>()->screenRect();
        EXPECT_NEAR(item.center().x, gallery.center().x, 2.0f);
    }
}

// The menu's dialogs (here the question asked before quitting) cover the skin button as they cover the
// menu's other buttons: a tap on it while one is open opens nothing.
TEST_F(CharacterSkins, TheMenusDialogsCoverTheSkinButton) {
    SkinGame game(dir.path);
    game.run(1.2f);
    // Noted while the button is still uncovered, so that the tap later lands exactly where it was.
    const engine::ui::Rect button = game.screenRect("CharacterSkinButton");
    // The key is down for a single frame and must be released by hand, since the snapshot carries
    // over to the next step.
    game.snapshot.setKey(engine::Key::Escape, true);
    game.step();
    game.snapshot.setKey(engine::Key::Escape, false);
    game.run(0.6f);
    ASSERT_NE(game.engine->find("QuitGameDialog"), nullptr) << "the back key asks before quitting";
    game.snapshot.touches = {{99, button.center()}};
    game.step();
    game.snapshot.touches.clear();
    game.run(0.6f);
    EXPECT_FALSE(game.chooserShown());
    // The tap is swallowed: it neither reaches the button nor closes the dialog.
    EXPECT_NE(game.engine->find("QuitGameDialog"), nullptr);
}

// The whole path: records reached -> the skin shows unlocked -> chosen -> worn, and worn again after a restart.
TEST_F(CharacterSkins, ARecordUnlocksASkinThatStaysWornAfterARestart) {
    int panda = -1;
    {
        // This game lives in its own block so that it is gone before the restarted one opens the
        // same folder.
        SkinGame game(dir.path);
        panda = indexOf("Panda");
        ASSERT_GT(panda, 0);
        // One point short of the 500 that unlocks this skin.
        CloudVariables::HighestNormalModeScore.set(499);
        game.click("CharacterSkinButton");
        game.run(0.5f);
        game.chooser().setNormalizedPosition(static_cast<float>(panda) / (CharacterSkin::all().size() - 1));
        game.run(0.3f);
        EXPECT_EQ(game.label("UnlockHint"), LocalizationManager::localize("CharacterPanda_UnlockHint"));
        EXPECT_NE(game.engine->find("Lock"), nullptr) << "a locked skin shows its padlock";
        game.click("SkinsCloseButton");
        game.run(0.5f);
        EXPECT_TRUE(game.chooserShown()) << "a locked skin cannot be left on";

        // A best of 500 reaches the threshold; the chooser shows it the next time it opens.
        CloudVariables::HighestNormalModeScore.set(500);
        ASSERT_TRUE(CloudVariables::Save());
        // The record now suffices, but the open chooser still holds the lock state from when it
        // was opened, so closing is refused once more.
        game.click("SkinsCloseButton");
        game.run(0.5f);
        EXPECT_TRUE(game.chooserShown()) << "lock states are read when the chooser opens";
        // The close button will not let go of a skin it holds for locked, so the menu is switched
        // off directly. Opening it again evaluates the skins anew.
        game.engine->findIncludingInactive("CharacterSkinMenu")->setActive(false);
        game.click("CharacterSkinButton");
        game.run(0.5f);
        game.chooser().setNormalizedPosition(static_cast<float>(panda) / (CharacterSkin::all().size() - 1));
        game.run(0.3f);
        EXPECT_EQ(game.label("UnlockHint"), LocalizationManager::localize("CharacterPanda_FlavorText"));
        game.click("SkinsCloseButton");
        game.run(0.8f);
        EXPECT_FALSE(game.chooserShown());
        EXPECT_EQ(game.bodySprite(), "SkinPandaBody");
        EXPECT_EQ(game.buttonSprite(), "SkinPandaGallery");
        // The default of -1 is no skin's index, so a missing entry cannot pass for a stored
        // choice.
        EXPECT_EQ(EncryptedPrefs::GetInt(game.engine->prefs(), "lastCharacter", -1), panda);
    }
    SkinGame restarted(dir.path);
    EXPECT_EQ(restarted.bodySprite(), "SkinPandaBody");
    EXPECT_EQ(restarted.buttonSprite(), "SkinPandaGallery");
    auto* eye = restarted.engine->findIncludingInactive("LeftEye")->getComponent<engine::SpriteRenderer>();
    EXPECT_EQ(restarted.sprite(eye->sprite), "SkinPandaLeftEye");
    // A run starts in the same clothes: the scene reload keeps the worn skin.
    EXPECT_EQ(Outfitter::_currentSkin->SkinName(), "Panda");
}

TEST_F(CharacterSkins, LeavingOnALockedSkinShakesPlaysTheSoundAndKeepsTheWornSkin) {
    // Declared before the game so that it outlives the engine that holds a pointer to it.
    RecordingAudio audio;
    SkinGame game(dir.path, &audio);
    const int bee = indexOf("Bee");
    game.click("CharacterSkinButton");
    game.run(0.5f);
    CharacterSkinMenuLogic& chooser = game.chooser();
    chooser.setNormalizedPosition(static_cast<float>(bee) / (CharacterSkin::all().size() - 1));
    game.run(0.3f);
    ASSERT_EQ(chooser._currentCharacterSkinIndex, bee);
    // Taken before the shake begins; both the sideways movement and the return to place are
    // measured against it.
    const engine::Vec3 rest = chooser.shaken->localPosition();

    // Tapping the highlighted (locked) item, as tapping the close button, refuses.
    audio.shots.clear();
    // The highlighted skin sits in the middle of the gallery, so a tap on the centre hits it.
    const engine::Vec2 center = game.screenRect("Gallery").center();
    game.snapshot.touches = {{++game.touchId, center}};
    game.step();
    game.snapshot.touches.clear();
    game.step();
    EXPECT_EQ(audio.clipsShot(), std::vector<std::string>{"SmallBlast"});
    EXPECT_TRUE(chooser.shaking());
    float largest = 0.0f;
    // A single frame could catch the shake near its resting point, so the largest distance over
    // ten frames is used.
    for (int i = 0; i < 10; ++i) {
        largest = std::max(largest, std::fabs(chooser.shaken->localPosition().x - rest.x));
        EXPECT_EQ(chooser.shaken->localPosition().y, rest.y) << "the shake is sideways only";
        game.step();
    }
    EXPECT_GT(largest, 0.0f);
    EXPECT_LE(largest, chooser.shakeRadius);
    // The shake has already been running for the frames above, so a further full duration is
    // certain to outlast it.
    game.run(chooser.shakeDuration);
    EXPECT_FALSE(chooser.shaking());
    EXPECT_EQ(chooser.shaken->localPosition().x, rest.x) << "back in place after the shake";
    EXPECT_TRUE(game.chooserShown());
    EXPECT_EQ(game.bodySprite(), CharacterSkin::all()[0]->BodySprite());
    // Nothing was stored at all, so the next start will not find the refused skin either.
    EXPECT_FALSE(EncryptedPrefs::HasKey(game.engine->prefs(), "lastCharacter"));
}

TEST_F(CharacterSkins, ABadOrForeignLastCharacterEntryWearsTheFirstSkin) {
    {
        SkinGame game(dir.path);
        // Both 3 and the 4 written over it are indexes of real skins, so wearing the first skin
        // below shows that the entry was rejected for its digest and not for its range.
        EncryptedPrefs::SetInt(game.engine->prefs(), "lastCharacter", 3);
        game.engine->prefs().setInt("lastCharacter", 4);  // edited outside the game: the digest fails
        game.engine->prefs().save();
    }
    {
        SkinGame game(dir.path);
        EXPECT_EQ(game.bodySprite(), CharacterSkin::all()[0]->BodySprite());
        // Written through EncryptedPrefs, so the digest matches this time and only the index is
        // wrong.
        EncryptedPrefs::SetInt(game.engine->prefs(), "lastCharacter", 42);  // a skin this game does not have
        game.engine->prefs().save();
    }
    SkinGame game(dir.path);
    EXPECT_EQ(game.bodySprite(), CharacterSkin::all()[0]->BodySprite());
}

TEST_F(CharacterSkins, DraggingTheGalleryHighlightsAndSnapsToTheNearestSkin) {
    SkinGame game(dir.path);
    game.click("CharacterSkinButton");
    game.run(0.5f);
    CharacterSkinMenuLogic& chooser = game.chooser();
    engine::ui::ScrollView& gallery = *chooser.scrollRect;
    // Pixels per reference unit on this window: the gallery is 1000 units wide.
    const float scale = game.screenRect("Gallery").width / 1000.0f;
    // The distance is reckoned in the gallery's own units and turned into pixels for the touch: on
    // a gallery 500 pixels wide the scale is 0.5. A pull of 1.4 items lies nearer to item 1 than
    // to item 2.
    game.dragGallery(-chooser.itemSpacing * 1.4f * scale, 60);  // a slow pull of 1.4 items to the left
    // Leaves time for the gallery to come to rest after the finger lifts, before its offset is
    // compared exactly with an item's place.
    game.run(1.5f);
    EXPECT_EQ(chooser._currentCharacterSkinIndex, 1);
    EXPECT_NEAR(gallery.offset(), chooser.itemSpacing, 0.01f) << "settled on the item, not between two";
    CharacterSkinMenuItem* first = chooser._menuItems[0];
    CharacterSkinMenuItem* second = chooser._menuItems[1];
    EXPECT_TRUE(second->wiggling());
    EXPECT_FALSE(first->wiggling());
    EXPECT_FLOAT_EQ(second->transform().localScale().x, chooser.highlightScale);
    EXPECT_FLOAT_EQ(first->transform().localScale().x, 1.0f);
    EXPECT_EQ(game.label("SkinName"), LocalizationManager::localize("Character" + CharacterSkin::all()[1]->SkinName() + "_Name"));

    // Positions between two items round to the nearer one, halves to the even index.
    const int last = static_cast<int>(CharacterSkin::all().size()) - 1;
    const struct {
        float between;  // in items
        int index;
    } cases[] = {{4.5f, 4}, {3.5f, 4}, {2.49f, 2}, {0.0f, 0}, {static_cast<float>(last), last}};
    for (const auto& c : cases) {
        // Called directly, with no scrolling involved, so snapping cannot move the position before
        // it is rounded.
        chooser.UpdateSelectedCharacterSkin(c.between / static_cast<float>(last));
        EXPECT_EQ(chooser._currentCharacterSkinIndex, c.index) << c.between;
    }
}

TEST_F(CharacterSkins, TheChooserShowsNewLockStatesAfterACloudLoad) {
    FakeGameServices services;
    services.signInSucceeds = true;
    SkinGame game(dir.path);
    const int panda = indexOf("Panda");
    game.click("CharacterSkinButton");
    game.run(0.5f);
    game.chooser().setNormalizedPosition(static_cast<float>(panda) / (CharacterSkin::all().size() - 1));
    game.run(0.3f);
    CharacterSkinMenuItem* item = game.chooser()._menuItems[static_cast<std::size_t>(panda)];
    // Makes sure the padlock is there to begin with; otherwise its absence after the load would
    // prove nothing.
    ASSERT_TRUE(item->lockImage->activeSelf());

    // The remote document starts as a copy of the local one, so the score and its stamp are the
    // only differences the load brings.
    nlohmann::json remote = CloudVariables::toDocument();
    remote["variables"]["HighestNormalModeScore"] = 800;
    // Set well ahead of the next local stamp, so that the remote 800 counts as the newer value.
    remote["stamps"]["HighestNormalModeScore"] = CloudVariables::nextStamp() + 1000;
    services.remote = remote;
    services.loadCloud();
    game.run(0.2f);
    // The chooser has stayed open throughout: unlike a record set locally, a cloud load refreshes
    // the lock states without reopening it.
    EXPECT_FALSE(item->lockImage->activeSelf());
    EXPECT_EQ(game.label("UnlockHint"), LocalizationManager::localize("CharacterPanda_FlavorText"));
}

TEST_F(CharacterSkins, ASkinAchievementIsReportedAfterTheFirstCloudLoadOrAtTheFinalDeathItComesToHold) {
    const struct {
        const char* name;
        // The Panda skin needs 500, so 650 meets the rule when the load arrives and 100 does not.
        int scoreAtLoad;
        bool reportedAtLoad;
    } cases[] = {{"at the load", 650, true}, {"at a later death", 100, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the game, so the services are there when it boots and are destroyed
        // after it.
        FakeGameServices services;
        SkinGame game(dir.path);
        // Both cases use the same folder, so this drops any records the booting game took over
        // from the case before.
        CloudVariables::detachAndReset();
        CloudVariables::HighestNormalModeScore.set(c.scoreAtLoad);

        services.loadCloud();  // a failed load: nothing reported, and the skins keep waiting
        EXPECT_FALSE(services.isAchievementUnlocked("skin_panda"));
        // The number of listeners before a load has succeeded, and so before any skin watches for
        // deaths. The count at the end is measured against it.
        const std::size_t others = Player::Died.size();
        // With a remote document in place the next load succeeds. It mirrors the local records, so
        // the score stays as the case set it.
        services.remote = CloudVariables::toDocument();
        services.loadCloud();
        services.loadCloud();  // later loads of the same app run do not start the follow-up again
        EXPECT_EQ(services.isAchievementUnlocked("skin_panda"), c.reportedAtLoad);
        EXPECT_FALSE(services.isAchievementUnlocked("skin_comet")) << "a skin whose rule fails reports nothing";

        // In the first case the achievement is already reported and stays so; in the second, 100
        // is still under 500 and the death changes nothing.
        Player::Died.invoke();  // a final death below the threshold
        EXPECT_EQ(services.isAchievementUnlocked("skin_panda"), c.reportedAtLoad);
        // Raising the record reports nothing by itself; the rule is looked at again when the next
        // final death is announced.
        CloudVariables::HighestNormalModeScore.set(700);
        Player::Died.invoke();
        EXPECT_TRUE(services.isAchievementUnlocked("skin_panda"));
        // Once reported, the skin stops watching deaths; skins without an identifier never watch them: only
        // the other two achievement skins (a leap and daily stars, not reached) still do.
        EXPECT_EQ(Player::Died.size(), others + 2);
    }
}

}  // namespace
