// Reading a journal of JSON lines: every complete line in order, a torn last line dropped, and a line far
// longer than any the journal writes skipped without being held in memory.
#include "engine/io/JsonLines.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "tests/support/ScratchDir.h"

namespace {

TEST(JsonLines, LinesPastTheCapAreSkippedAndTheirNeighboursRead) {
    ScratchDir dir("json-lines");
    const std::string acrossBuffers(40 * 1024, 'b'); // longer than one read, shorter than the cap
    const std::string atCap(engine::io::JsonLinesFile::kMaxLineBytes, 'c');
    const std::string pastCap(engine::io::JsonLinesFile::kMaxLineBytes + 1, 'd');
    const std::string huge(8 << 20, 'e');
    {
        std::ofstream out(dir.path / "events.jsonl", std::ios::binary);
        out << "{\"id\":1}\n" << acrossBuffers << "\n" << huge << "\n\n" << atCap << "\n" << pastCap << "\n"
            << "{\"id\":2}\n" << "{\"id\":3,\"torn";
    }
    engine::io::JsonLinesFile file(dir.path / "events.jsonl", 1 << 30);
    std::vector<std::string> lines;
    file.forEachLine([&](const std::string& line) { lines.push_back(line); });
    const std::vector<std::string> expected = {"{\"id\":1}", acrossBuffers, atCap, "{\"id\":2}"};
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(lines[i] == expected[i]) << "line " << i << " of " << lines[i].size() << " bytes";
}

} // namespace
