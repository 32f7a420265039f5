/*
 * Saves preferences to a real file and loads them through a second Prefs on the same path, so the
 * values checked come from disk rather than memory. Damaged input is written as raw bytes before
 * the Prefs is constructed, because the log, the values and the folder are inspected straight
 * after construction. The file functions are then driven directly, without a Prefs. Tests keep
 * their files in a TempDir that deletes itself.
 */
#include "engine/prefs/Prefs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/io/AtomicFile.h"
#include "tests/support/LogCapture.h"

namespace fs = std::filesystem;

namespace {

// The process id and the object's own address make up the name, so parallel runs and instances
// alive together get separate folders. Declare it before whatever uses its files, so that it is
// destroyed last.
struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() / ("hoplark-prefs-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
};

// The stream closes on return, so the bytes are written out before a Prefs opens the file; binary
// mode keeps them unaltered.
void writeRaw(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

TEST(Prefs, ValuesRoundTripThroughTheFile) {
    TempDir dir;
    fs::path file = dir.path / "prefs.json";
    {
        engine::Prefs prefs(std::make_unique<engine::FilePrefsStorage>(file));
        prefs.setInt("tutorial", 1);
        prefs.setFloat("time_stamp", 12.5f);
        prefs.setString("name", "Zoë");
        prefs.setInt("gone", 3);
        prefs.deleteKey("gone");
        ASSERT_TRUE(prefs.save());
    }
    engine::Prefs again(std::make_unique<engine::FilePrefsStorage>(file));
    EXPECT_EQ(again.getInt("tutorial"), 1);
    EXPECT_EQ(again.getFloat("time_stamp"), 12.5f);
    EXPECT_EQ(again.getString("name"), "Zoë");
    EXPECT_FALSE(again.hasKey("gone"));
    EXPECT_EQ(again.getInt("missing", 7), 7);
    EXPECT_EQ(again.getInt("name", 4), 4);  // wrong type reads as the default
}

TEST(Prefs, DamagedFilesAreMovedAsideAndTheGameStartsWithDefaults) {
    // The last case is well-formed JSON holding a tutorial value, so its size, just over 1 MiB, is
    // what must get it refused.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"truncated", "{\"ints\": {\"tutorial\": 1"},
        {"not UTF-8", std::string("{\"strings\": {\"a\": \"\xff\xfe\"}}")},
        {"wrong types", "{\"ints\": {\"tutorial\": \"yes\"}}"},
        {"not an object", "[1, 2, 3]"},
        {"far larger than preferences", "{\"ints\": {\"tutorial\": 1}, \"strings\": {\"pad\": \"" +
                                           std::string(1 << 20, 'x') + "\"}}"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        TempDir dir;
        fs::path file = dir.path / "prefs.json";
        writeRaw(file, bytes);
        LogCapture log;
        engine::Prefs prefs(std::make_unique<engine::FilePrefsStorage>(file));
        EXPECT_FALSE(prefs.hasKey("tutorial"));
        ASSERT_EQ(log.count(engine::log::Level::Error), 1);
        EXPECT_TRUE(log.contains("starting with defaults"));
        EXPECT_FALSE(fs::exists(file));
        int aside = 0;
        for (const auto& entry : fs::directory_iterator(dir.path))
            if (entry.path().filename().string().rfind("prefs.json.corrupt-", 0) == 0) ++aside;
        EXPECT_EQ(aside, 1);
        // The game goes on and saves a good file again.
        prefs.setInt("tutorial", 1);
        EXPECT_TRUE(prefs.save());
        engine::Prefs again(std::make_unique<engine::FilePrefsStorage>(file));
        EXPECT_EQ(again.getInt("tutorial"), 1);
    }
}

TEST(AtomicFile, AWriteReplacesTheWholeFileAndLeavesNoTemporaries) {
    TempDir dir;
    fs::path file = dir.path / "f";
    ASSERT_EQ(engine::io::writeFileAtomic(file, "old"), "");
    ASSERT_EQ(engine::io::writeFileAtomic(file, "new contents"), "");
    EXPECT_EQ(engine::io::readFile(file, 100).contents, "new contents");
    // Just f itself: a temporary left behind by either write would raise the count to 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator{}), 1);
    EXPECT_NE(engine::io::writeFileAtomic(dir.path / "missing-dir-is-made" / "x", "y"), "x");
}

}  // namespace
