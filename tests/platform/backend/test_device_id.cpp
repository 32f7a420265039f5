/*
 * Checks that a device id is created when its file is missing, returned unchanged on later calls,
 * and replaced when the file holds something else. One test takes a single file through these
 * states in order, so each step relies on what the step before left on disk. Each replacement is
 * read back to show that it was saved.
 */
#include "platform/desktop/DeviceId.h"

#include "engine/io/AtomicFile.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

TEST(DeviceId, MadeOnceKeptAcrossRunsAndRemadeWhenDamaged) {
    LogCapture log;
    ScratchDir dir;
    const auto file = dir.path / "device-id";
    const std::string first = platform::desktop::loadOrCreateDeviceId(file);
    EXPECT_TRUE(platform::desktop::isDeviceId(first)) << first;
    EXPECT_EQ(platform::desktop::loadOrCreateDeviceId(file), first) << "the same installation, the same id";
    EXPECT_NE(platform::desktop::loadOrCreateDeviceId(dir.path / "other-device-id"), first) << "random";

    // An empty result from writeFileAtomic means success; any text would be the error.
    ASSERT_TRUE(engine::io::writeFileAtomic(file, "not an id").empty());
    const std::string fresh = platform::desktop::loadOrCreateDeviceId(file);
    EXPECT_TRUE(platform::desktop::isDeviceId(fresh));
    EXPECT_NE(fresh, first);
    EXPECT_TRUE(log.contains("damaged"));
    EXPECT_EQ(platform::desktop::loadOrCreateDeviceId(file), fresh);

    // A file far larger than an id is damaged too, even where it starts with one.
    ASSERT_TRUE(engine::io::writeFileAtomic(file, fresh + std::string(64 * 1024, ' ')).empty());
    const std::string remade = platform::desktop::loadOrCreateDeviceId(file);
    EXPECT_TRUE(platform::desktop::isDeviceId(remade));
    EXPECT_NE(remade, fresh);
    EXPECT_EQ(platform::desktop::loadOrCreateDeviceId(file), remade);
}
