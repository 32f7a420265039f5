// Whole-file reads are bounded by the caller's cap: a larger file is refused without being read into memory.
#include "engine/io/AtomicFile.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/ScratchDir.h"

namespace {

// With a cap of 100, the rows at 100 and 101 bytes pin the limit as inclusive. A refused file
// still reports exists, which tells it from a missing one.
TEST(ReadFile, AFileOverTheCallersCapIsRefusedWithItsSize) {
    ScratchDir dir("read-file");
    const struct {
        const char* what;
        std::size_t bytes;
        bool ok;
    } cases[] = {
        {"empty", 0, true},
        {"at the cap", 100, true},
        {"one byte past the cap", 101, false},
        {"far past the cap", 1 << 20, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = dir.path / "data.bin";
        // The temporary stream is destroyed at the end of this statement, so the file is complete
        // before it is read; trunc stops a row from inheriting bytes of the one before.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(c.bytes, 'x');
        const engine::io::ReadResult r = engine::io::readFile(file, 100);
        EXPECT_TRUE(r.exists);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.tooLarge, !c.ok);
        if (c.ok) {
            EXPECT_EQ(r.contents, std::string(c.bytes, 'x'));
        } else {
            // A refusal hands back nothing, not the first 100 bytes. For the 101-byte row the
            // error ends in "(101 bytes)".
            EXPECT_TRUE(r.contents.empty());
            EXPECT_EQ(r.error, "the file is larger than 100 bytes (" + std::to_string(c.bytes) + " bytes)");
        }
    }
    const engine::io::ReadResult missing = engine::io::readFile(dir.path / "missing", 100);
    EXPECT_FALSE(missing.exists);
    EXPECT_FALSE(missing.ok);
}

TEST(ReadFile, AMissingFileAndAFolderAreRefusedSayingWhich) {
    ScratchDir dir("read-file-what");
    const engine::io::ReadResult missing = engine::io::readFile(dir.path / "missing", 100);
    EXPECT_FALSE(missing.exists);
    EXPECT_EQ(missing.error, "no such file");
    const engine::io::ReadResult folder = engine::io::readFile(dir.path, 100);
    // A folder counts as existing, so exists alone does not mean there is something to read.
    EXPECT_TRUE(folder.exists);
    EXPECT_FALSE(folder.ok);
    EXPECT_FALSE(folder.tooLarge);
    EXPECT_EQ(folder.error, "it is a folder, not a file");
}

TEST(ReadFile, AFileWhoseSizeSaysNothingIsReadNoFurtherThanTheCap) {
    // A character device reports no size and never ends: only the cap stops the read.
    const engine::io::ReadResult r = engine::io::readFile("/dev/zero", 4096);
    EXPECT_TRUE(r.exists);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.tooLarge);
    // No total follows the cap here, unlike for a regular file, since the read stops without
    // reaching an end.
    EXPECT_EQ(r.error, "the file is larger than 4096 bytes");
}

} // namespace
