// Files written off the caller's thread: bursts coalesce to the latest contents, order holds between writes and
// tasks, failures are logged and remembered until a write succeeds, and nothing queued is lost at the end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

#include <unistd.h>

#include "engine/io/BackgroundWriter.h"
#include "engine/log/Log.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchDir.h"

namespace fs = std::filesystem;
using engine::io::BackgroundWriter;

namespace {

// Holds the writer's thread inside a task until released, so that what is queued meanwhile waits.
struct Gate {
    std::promise<void> open;
    std::shared_future<void> opened = open.get_future().share();
    void holdOn(BackgroundWriter& writer) {
        writer.run([f = opened] { f.wait(); });
    }
};

TEST(BackgroundWriter, ABurstOfWritesOfOneFileIsOneWriteOfTheLatestContents) {
    ScratchDir dir("writer-burst");
    BackgroundWriter writer;
    Gate gate;
    gate.holdOn(writer);
    for (int i = 0; i < 50; ++i) writer.write(dir.path / "a.json", std::to_string(i), "Test", "a");
    writer.write(dir.path / "b.json", "b", "Test", "b");
    EXPECT_FALSE(fs::exists(dir.path / "a.json")) << "written on the caller's thread";
    gate.open.set_value();
    writer.flush();
    EXPECT_EQ(writer.writesDone(), 2u);
    EXPECT_EQ(ScratchDir::read(dir.path / "a.json"), "49");
    EXPECT_EQ(ScratchDir::read(dir.path / "b.json"), "b");
    // Nothing but the two files: no temporary left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 2);
}

TEST(BackgroundWriter, TasksSeeEveryWriteQueuedBeforeThemAndNoneAfter) {
    ScratchDir dir("writer-order");
    const fs::path file = dir.path / "records.json";
    BackgroundWriter writer;
    Gate gate;
    gate.holdOn(writer);
    std::string seenFirst, seenSecond;
    writer.write(file, "one", "Test", "records");
    writer.run([&] { seenFirst = ScratchDir::read(file); });
    writer.write(file, "two", "Test", "records");  // may not join "one": the task would see "two"
    writer.write(file, "three", "Test", "records");  // joins "two"
    writer.run([&] { seenSecond = ScratchDir::read(file); });
    writer.write(file, "four", "Test", "records");  // may not join "three": the task would see "four"
    gate.open.set_value();
    EXPECT_EQ(writer.flush(file), "");
    EXPECT_EQ(seenFirst, "one");
    EXPECT_EQ(seenSecond, "three");
    EXPECT_EQ(ScratchDir::read(file), "four");
    EXPECT_EQ(writer.writesDone(), 3u);
}

TEST(BackgroundWriter, AFailedWriteIsLoggedAndRememberedUntilAWriteOfThatFileSucceeds) {
    LogCapture log;
    ScratchDir dir("writer-fail");
    ScratchDir::write(dir.path / "blocked", "a file where a folder should be");
    const fs::path file = dir.path / "blocked" / "records.json";
    BackgroundWriter writer;
    writer.write(file, "x", "Test", "records");
    const std::string error = writer.flush(file);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(writer.lastError(file), error);
    EXPECT_TRUE(log.contains("Could not save records to " + file.string())) << "the failure reached the log";
    EXPECT_EQ(writer.lastError(dir.path / "other.json"), "") << "a failure belongs to its file";

    fs::remove(dir.path / "blocked");
    writer.write(file, "y", "Test", "records");
    EXPECT_EQ(writer.flush(file), "");
    EXPECT_EQ(writer.lastError(file), "");
    EXPECT_EQ(ScratchDir::read(file), "y");
}

TEST(BackgroundWriter, EverythingQueuedIsWrittenBeforeTheWriterEnds) {
    ScratchDir dir("writer-end");
    {
        BackgroundWriter writer;
        Gate gate;
        gate.holdOn(writer);
        for (int i = 0; i < 20; ++i) writer.write(dir.path / (std::to_string(i) + ".json"), "kept", "Test", "file");
        gate.open.set_value();
    }
    for (int i = 0; i < 20; ++i) EXPECT_EQ(ScratchDir::read(dir.path / (std::to_string(i) + ".json")), "kept") << i;
}

// A program that ends with writes still queued has them done as it exits, after main's objects and
// perhaps the log's own are gone: the failures among them still reach the log, and the process ends cleanly.
TEST(BackgroundWriterDeathTest, WritesLeftQueuedAtExitAreDoneAndTheirFailuresLogged) {
    // One folder for this test and the fresh process the death test starts, which runs this body again.
    const fs::path folder = fs::temp_directory_path() / ("hoplark-writer-exit-" + std::to_string(::getuid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    ScratchDir::write(folder / "blocked", "a file where a folder should be");
    const fs::path kept = folder / "kept.json";
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: the log starts after the writer
    EXPECT_EXIT(
        {
            engine::log::setConsoleEnabled(true);
            BackgroundWriter& writer = BackgroundWriter::shared();
            const fs::path first = folder / "blocked" / "first.json";
            writer.write(first, "x", "Test", "records");
            writer.flush(first);  // its failure is in the log, whose pieces were made just now
            for (int i = 0; i < 20; ++i)
                writer.write(folder / "blocked" / (std::to_string(i) + ".json"), "x", "Test", "records");
            writer.write(kept, "kept", "Test", "records");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "Could not save records to .*19\\.json");
    EXPECT_EQ(ScratchDir::read(kept), "kept") << "the last write, queued behind the failures, is done";
    fs::remove_all(folder);
}

}  // namespace
