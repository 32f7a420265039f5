// The replay file format: what is written reads back the same; what is cut, damaged, foreign or too large is
// refused with the reason, before anything of it is trusted.
#include "game/replay/Replay.h"

#include <gtest/gtest.h>

namespace {

Replay sample(std::uint32_t ticks, std::uint32_t changeEvery, bool startsDown) {
    Replay r;
    r.buildId = replayBuildId();
    r.mode = Replay::Mode::Daily;
    // Negative, so that the round trip also covers the sign.
    r.seed = -17202612;
    r.farthestRecord = 41;
    r.extraLifeOffered = true;
    r.endDigest = 0x0123456789abcdefull;
    r.screenWidth = 720;
    r.screenHeight = 1280;
    std::vector<bool> finger(ticks);
    // The finger alternates in blocks of changeEvery ticks, which must not be zero. With 7 and
    // startsDown false, ticks 0 to 6 are up, 7 to 13 down, and so on.
    for (std::uint32_t t = 0; t < ticks; ++t) finger[t] = ((t / changeEvery) % 2 == 0) == startsDown;
    r.setFingerByTick(finger);
    // The fixed events reach tick 10 and the last one sits on the final tick, so more than 10
    // ticks are needed to keep them in order and inside the run.
    if (ticks > 10) {
        r.events = {{3, Replay::EventKind::Command, RunCommand::Pause},
                    {3, Replay::EventKind::FocusLost, RunCommand::Pause},
                    {9, Replay::EventKind::FocusGained, RunCommand::Pause},
                    {9, Replay::EventKind::Command, RunCommand::Resume},
                    {10, Replay::EventKind::ScreenResized, RunCommand::Pause, 1080, 1920},
                    {ticks - 1, Replay::EventKind::Command, RunCommand::DeclineExtraLife}};
    }
    return r;
}

TEST(ReplayFormat, WhatIsWrittenReadsBackTheSame) {
    // Covers an empty run, a single tick, both starting states of the finger, and a finger that
    // changes on every tick for 36000 ticks.
    const Replay cases[] = {sample(0, 1, false), sample(1, 1, true), sample(600, 7, false), sample(600, 7, true),
                            sample(36000, 1, false)};
    for (const Replay& r : cases) {
        ReplayError error;
        std::string reason;
        std::optional<Replay> back = decodeReplay(encodeReplay(r), error, reason);
        ASSERT_TRUE(back) << reason;
        EXPECT_EQ(*back, r);
        EXPECT_EQ(back->fingerByTick(), r.fingerByTick());
    }
}

TEST(ReplayFormat, PausedTicksAreNotPlayedTime) {
    Replay r = sample(600, 7, false);
    // The sample pauses at tick 3 and resumes at tick 9, which takes off 6 ticks. The focus events
    // on those same ticks take off nothing more.
    EXPECT_EQ(r.playedTicks(), 600u - 6u);
    r.events = {{100, Replay::EventKind::Command, RunCommand::Pause}};  // paused to the end
    EXPECT_EQ(r.playedTicks(), 100u);
}

TEST(ReplayFormat, ATenMinuteRunIsFarUnderSixteenKibibytes) {
    // The finger changes every 9 ticks on average (6.7 times a second) for 10 minutes.
    Replay r = sample(36000, 9, false);
    // 36000 ticks in blocks of 9 give about 4000 changes, so a limit of 8192 bytes leaves roughly
    // two bytes for each change.
    EXPECT_LT(encodeReplay(r).size(), 16u * 1024u / 2u);
}

TEST(ReplayFormat, CutDamagedForeignAndOversizedFilesAreRefusedWithTheirReason) {
    const std::string whole = encodeReplay(sample(600, 7, false));
    std::string flipped = whole;
    // One bit changes but the length stays right, so the damage can be found only from the
    // content.
    flipped[40] = static_cast<char>(flipped[40] ^ 0x10);
    std::string otherVersion = whole;
    // Byte 4 comes right after the four-letter mark. The expected answer is Foreign, not Damaged,
    // although the content has changed too, so the version has to be judged before the checksum.
    otherVersion[4] = 9;
    struct Case {
        const char* what;
        std::string bytes;
        ReplayError error;
    };
    // An empty file counts as Foreign, not Truncated, since it lacks the mark. The oversized one
    // does carry the mark and is four bytes over the limit, so its size alone must refuse it.
    const Case cases[] = {
        {"cut in the header", whole.substr(0, 20), ReplayError::Truncated},
        {"cut in the finger", whole.substr(0, whole.size() / 2), ReplayError::Truncated},
        {"cut before the checksum", whole.substr(0, whole.size() - 3), ReplayError::Truncated},
        {"a flipped bit", flipped, ReplayError::Damaged},
        {"bytes after the end", whole + "x", ReplayError::Damaged},
        {"another format version", otherVersion, ReplayError::Foreign},
        {"a picture", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(100, '\0'), ReplayError::Foreign},
        {"nothing", "", ReplayError::Foreign},
        {"too large", std::string("HLRP") + std::string(Replay::kMaxBytes, '\0'), ReplayError::TooLarge},
    };
    for (const Case& c : cases) {
        // Reset for each case, so that an error left by the previous one cannot satisfy the check.
        ReplayError error = ReplayError::None;
        std::string reason;
        EXPECT_FALSE(decodeReplay(c.bytes, error, reason)) << c.what;
        EXPECT_EQ(error, c.error) << c.what << ": " << reason;
        EXPECT_FALSE(reason.empty()) << c.what;
    }
}

}  // namespace
