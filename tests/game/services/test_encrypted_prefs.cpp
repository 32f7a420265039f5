/*
 * Checks that a preference written through EncryptedPrefs reads back only while it still matches
 * its digest. A write leaves the value readable under its own key and adds two raw entries: the
 * index of the key used and an MD5 digest. A read that finds a mismatch gives the caller's
 * default. The tests write through EncryptedPrefs, then inspect or alter the raw entries through
 * the plain store. The secrets are static state shared between tests.
 */
#include "game/services/EncryptedPrefs.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "engine/core/Engine.h"
#include "engine/prefs/Prefs.h"
#include "tests/support/LogCapture.h"

namespace {

class EncryptedPrefsTest : public ::testing::Test {
protected:
    // The configured secrets outlive the fixture object; without this reset a later test would
    // write and read with those of the test before it.
    void TearDown() override { EncryptedPrefs::useBuiltInSecrets(); }
    engine::Prefs prefs;
    LogCapture log;
};

// MD5 works on 64-byte blocks and needs at least 9 more bytes for padding and length. The
// 62-character text (62 + 9 = 71) therefore spills its padding into a second block, and the
// 80-digit text has more than one block of data.
TEST(Md5, MatchesTheReferenceVectors) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : vectors) EXPECT_EQ(EncryptedPrefs::Md5(text), digest) << text;
}

TEST_F(EncryptedPrefsTest, TheCheckIsTheDigestOfKeyTypeSecretsAndValue) {
    EncryptedPrefs::Keys keys = {"k0-aaaaaaaa", "k1-bbbbbbbb", "k2-cccccccc", "k3-dddddddd", "k4-eeeeeeee",
                                 "k5-ffffffff"};
    ASSERT_TRUE(EncryptedPrefs::configure("P-123456789012345678901234567890123", keys));
    EncryptedPrefs::SetInt(prefs, "score", 300);
    EncryptedPrefs::SetString(prefs, "player-name", "Zoë");
    // SetInt picks the index itself, so the test reads it back instead of expecting a fixed one.
    // The two asserts keep keys[i] within its six entries.
    int i = prefs.getInt("score_used_key", -1);
    ASSERT_GE(i, 0);
    ASSERT_LE(i, 5);
    EXPECT_EQ(prefs.getInt("score"), 300);
    // With index 2 the hashed text is
    // score_int_P-123456789012345678901234567890123_k2-cccccccc_300.
    EXPECT_EQ(prefs.getString("score_encryption_check"),
              EncryptedPrefs::Md5("score_int_P-123456789012345678901234567890123_" + keys[i] + "_300"));
    int j = prefs.getInt("player-name_used_key", -1);
    ASSERT_GE(j, 0);
    ASSERT_LE(j, 5);
    EXPECT_EQ(prefs.getString("player-name_encryption_check"),
              EncryptedPrefs::Md5("player-name_string_P-123456789012345678901234567890123_" + keys[j] + "_Zoë"));
}

TEST_F(EncryptedPrefsTest, EveryKeyIndexGetsUsed) {
    std::set<int> seen;
    // If the pick is random and even, 300 writes leave one of the six indexes unused about once in
    // 10^23 runs. A missing index entry would read as -1 and spoil the set.
    for (int n = 0; n < 300; ++n) {
        EncryptedPrefs::SetInt(prefs, "k", n);
        seen.insert(prefs.getInt("k_used_key", -1));
    }
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(EncryptedPrefsTest, AValueEditedOutsideReadsAsTheDefault) {
    const struct {
        const char* name;
        std::function<void(engine::Prefs&)> edit;
        bool holds;
    } cases[] = {
        {"untouched", [](engine::Prefs&) {}, true},
        {"value changed", [](engine::Prefs& p) { p.setInt("k", 4); }, false},
        {"digest changed",
         [](engine::Prefs& p) {
             std::string d = p.getString("k_encryption_check");
             // The replacement always differs from the old digit: '0' becomes '1' and anything
             // else becomes '0'.
             d[0] = d[0] == '0' ? '1' : '0';
             p.setString("k_encryption_check", d);
         },
         false},
        {"digest in upper case",
         [](engine::Prefs& p) {
             std::string d = p.getString("k_encryption_check");
             for (char& c : d) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             // A digest of digits only has no case to change: spoil it another way.
             p.setString("k_encryption_check", d + (d.find_first_of("ABCDEF") == std::string::npos ? "0" : ""));
         },
         false},
        {"digest missing", [](engine::Prefs& p) { p.deleteKey("k_encryption_check"); }, false},
        {"index too large", [](engine::Prefs& p) { p.setInt("k_used_key", 6); }, false},
        {"index negative", [](engine::Prefs& p) { p.setInt("k_used_key", -1); }, false},
        {"value now a string", [](engine::Prefs& p) { p.setString("k", "3"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prefs.deleteAll();
        EncryptedPrefs::SetInt(prefs, "k", 3);
        c.edit(prefs);
        // The default 9 is neither the stored 3 nor the edited 4, so the result shows which path
        // was taken. In the last case the string "3" has the same text as the integer 3, so the
        // stored type must matter too.
        EXPECT_EQ(EncryptedPrefs::GetInt(prefs, "k", 9), c.holds ? 3 : 9);
    }

    prefs.deleteAll();
    EXPECT_EQ(EncryptedPrefs::GetInt(prefs, "never", 9), 9);
    EXPECT_EQ(EncryptedPrefs::GetInt(prefs, "never"), 0);
    EXPECT_EQ(EncryptedPrefs::GetString(prefs, "never", "--"), "--");

    EncryptedPrefs::SetString(prefs, "player-name", "Lark");
    EXPECT_EQ(EncryptedPrefs::GetString(prefs, "player-name", "--"), "Lark");
    EXPECT_EQ(EncryptedPrefs::GetInt(prefs, "player-name", 9), 9);  // the digest names the type
    prefs.setString("player-name", "Hawk");
    EXPECT_EQ(EncryptedPrefs::GetString(prefs, "player-name", "--"), "--");
}

TEST_F(EncryptedPrefsTest, DeleteKeyRemovesTheValueAndItsChecks) {
    EncryptedPrefs::SetInt(prefs, "lastCharacter", 2);
    // A neighbour that shares the prefix shows that DeleteKey matches whole names.
    prefs.setInt("lastCharacterX", 1);
    EXPECT_TRUE(EncryptedPrefs::HasKey(prefs, "lastCharacter"));
    EncryptedPrefs::DeleteKey(prefs, "lastCharacter");
    EXPECT_FALSE(EncryptedPrefs::HasKey(prefs, "lastCharacter"));
    EXPECT_FALSE(prefs.hasKey("lastCharacter_encryption_check"));
    EXPECT_FALSE(prefs.hasKey("lastCharacter_used_key"));
    EXPECT_TRUE(prefs.hasKey("lastCharacterX"));
}

TEST_F(EncryptedPrefsTest, OtherSecretsDoNotAcceptTheValues) {
    EncryptedPrefs::SetInt(prefs, "score", 300);
    ASSERT_TRUE(EncryptedPrefs::configureFromText("another-private-key;a0;a1;a2;a3;a4;a5"));
    EXPECT_EQ(EncryptedPrefs::GetInt(prefs, "score", -1), -1);
    EncryptedPrefs::useBuiltInSecrets();
    // A failed read must not erase the entry: with the old secrets back, 300 is readable again.
    EXPECT_EQ(EncryptedPrefs::GetInt(prefs, "score", -1), 300);
}

TEST_F(EncryptedPrefsTest, AMalformedSecretsSettingIsRefusedWithoutShowingIt) {
    EncryptedPrefs::SetInt(prefs, "score", 300);
    // A valid setting has seven non-empty fields, the private key and six keys. These have none,
    // one, six, eight, and seven with an empty one.
    for (const char* text :
         {"", "only-one-field", "pk;a0;a1;a2;a3;a4", "pk;a0;a1;a2;a3;a4;a5;a6", "pk;a0;;a2;a3;a4;a5"}) {
        SCOPED_TRACE(text);
        log.lines.clear();
        EXPECT_FALSE(EncryptedPrefs::configureFromText(text));
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].message.find("a0"), std::string::npos);
        EXPECT_EQ(log.lines[0].message.find("pk"), std::string::npos);
    }
    EXPECT_EQ(EncryptedPrefs::GetInt(prefs, "score", -1), 300);  // the secrets in use did not change
}

TEST_F(EncryptedPrefsTest, TheShortFormsUseTheCurrentEngine) {
    engine::Engine engine;
    // These overloads take no Prefs, so an Engine must exist before they are called.
    EncryptedPrefs::SetInt("tutorialDone", 1);
    EncryptedPrefs::SetString("player-name", "Lark");
    EXPECT_EQ(engine.prefs().getInt("tutorialDone"), 1);
    EXPECT_EQ(EncryptedPrefs::GetInt("tutorialDone", 5), 1);
    EXPECT_EQ(EncryptedPrefs::GetString("player-name"), "Lark");
    EncryptedPrefs::DeleteKey("tutorialDone");
    EXPECT_FALSE(EncryptedPrefs::HasKey("tutorialDone"));
}

}  // namespace
