#pragma once

// A run's replay: what its outcome depends on and nothing else. A run is a sequence of game ticks of 1/60 s
// from the tick its GameStartedEvent is raised in; given the same build, the same starting state (mode,
// seed, the farthest-leap record a classic run tries to beat, whether the second chance is offered) and,
// per tick, the same finger on the game, focus and player commands, it plays the same, bit for bit.
// The byte layout is described in docs/replay-format.md; it is versioned and checksummed, and reading a
// file never trusts it: sizes and counts are bounded before anything is allocated.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the player does to a run besides the finger, taking effect at the start of a tick.
enum class RunCommand : std::uint8_t {
    Pause = 1,             // the pause button, the pause key or the back key
    Resume = 2,            // the pause dialog's continue (or the back key again)
    Quit = 3,              // the pause dialog's quit: the run ends without a death
    TakeExtraLife = 4,     // the second-chance offer taken
    DeclineExtraLife = 5,  // the offer declined (or the back key on it): the run ends
};
const char* runCommandName(RunCommand c);

struct Replay {
    static constexpr std::uint16_t kFormatVersion = 1;
    static constexpr std::size_t kMaxBytes = 256 * 1024;
    static constexpr std::uint32_t kMaxTicks = 60u * 60u * 60u * 24u;  // a day of play
    static constexpr std::size_t kMaxBuildIdLength = 64;
    static constexpr std::size_t kMaxEvents = 100000;

    enum class Mode : std::uint8_t { Classic = 0, Daily = 1 };
    // Changes other than the finger, at the tick they happen in.
    enum class EventKind : std::uint8_t {
        Command = 0,      // a RunCommand (in `command`)
        FocusLost = 1,    // the window or app lost focus from this tick on
        FocusGained = 2,  // and regained it
        ScreenResized = 3,  // the screen took the size in `width` and `height` from this tick on
    };
    struct Event {
        std::uint32_t tick = 0;
        EventKind kind = EventKind::Command;
        RunCommand command = RunCommand::Pause;
        std::uint16_t width = 0, height = 0;  // ScreenResized only
        bool operator==(const Event&) const = default;
    };

    std::uint16_t formatVersion = kFormatVersion;
    std::string buildId;
    Mode mode = Mode::Classic;
    std::int64_t seed = 0;            // classic: the run's spawner seed; daily: the day's seed
    std::int32_t farthestRecord = 0;  // classic: the farthest leap on record when the run began
    bool extraLifeOffered = false;    // the second chance was offered at the run's first death
    std::uint32_t ticks = 0;          // ticks the run lasted, the one it ended in included
    // A digest of the run's state as it ended (score, counts, the ball's exact angle, height and play
    // time; 0 while unfinished): a re-run that ends elsewhere, even with the same score, played otherwise.
    std::uint64_t endDigest = 0;
    // The screen in pixels when the run began (what the camera shows decides what is off screen).
    std::uint16_t screenWidth = 540, screenHeight = 960;
    // The finger on the game, tick by tick, as lengths of alternating runs: ticks up, ticks down, ...
    // (the first run may be empty when the finger starts down). The lengths add up to `ticks`.
    std::vector<std::uint32_t> fingerRuns;
    std::vector<Event> events;  // by tick, in the order they happened

    bool operator==(const Replay&) const = default;

    // Ticks the run really played: all of them less those spent paused (the pause dialog open).
    std::uint32_t playedTicks() const;
    // The finger at each tick, unpacked (ticks entries).
    std::vector<bool> fingerByTick() const;
    void setFingerByTick(const std::vector<bool>& finger);
};

// This build's id: replays play the same only in builds of the same game code.
const std::string& replayBuildId();

enum class ReplayError {
    None,
    Truncated,  // shorter than its own layout says
    Damaged,    // the checksum does not match, or a field holds what no writer writes
    Foreign,    // not a replay at all (no magic), or of an unknown format version
    TooLarge,   // over Replay::kMaxBytes
};

std::string encodeReplay(const Replay& replay);
// The replay in `bytes`, or nullopt with `error` and a sentence for people in `reason`.
std::optional<Replay> decodeReplay(std::string_view bytes, ReplayError& error, std::string& reason);
