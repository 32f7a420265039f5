/*
 * Turns a run's replay into bytes and back, and converts its finger between one entry per tick and
 * run lengths. The encoder writes a fixed header, the finger runs, the events and then a checksum
 * over all of it; the decoder reads the same fields in the same order, so a change to one needs
 * the same change in the other. While decoding, the reader remembers running out of bytes and
 * separate flags remember impossible values, and the error is chosen from these at the end,
 * together with the checksum.
 */
#include "game/replay/Replay.h"

#include <array>
#include <cstring>

#include <openssl/sha.h>

const char* runCommandName(RunCommand c) {
    switch (c) {
    case RunCommand::Pause: return "pause";
    case RunCommand::Resume: return "resume";
    case RunCommand::Quit: return "quit";
    case RunCommand::TakeExtraLife: return "take extra life";
    case RunCommand::DeclineExtraLife: return "decline extra life";
    }
    return "unknown";
}

// Adds up the spans from a Pause to the next Resume; a Pause while paused or a Resume while
// running changes nothing. With 100 ticks, a pause at 20 and a resume at 50, 30 are paused and 70
// played.
std::uint32_t Replay::playedTicks() const {
    std::uint32_t paused = 0;
    bool isPaused = false;
    std::uint32_t since = 0;
    for (const Event& e : events) {
        if (e.kind != EventKind::Command) continue;
        if (e.command == RunCommand::Pause && !isPaused) {
            isPaused = true;
            since = e.tick;
        } else if (e.command == RunCommand::Resume && isPaused) {
            isPaused = false;
            paused += e.tick - since;
        }
    }
    // A pause still open when the run ends, as when quitting from the dialog, counts up to the
    // last tick.
    if (isPaused && ticks > since) paused += ticks - since;
    return ticks > paused ? ticks - paused : 0;
}

// Runs alternate starting with the finger up, so {3, 2} gives up, up, up, down, down.
std::vector<bool> Replay::fingerByTick() const {
    std::vector<bool> out;
    out.reserve(ticks);
    bool down = false;
    for (std::uint32_t run : fingerRuns) {
        out.insert(out.end(), run, down);
        down = !down;
    }
    // Makes the result exactly `ticks` long even if the runs do not add up to it, since callers
    // index it by tick.
    out.resize(ticks, false);
    return out;
}

// Replaces both the runs and `ticks`. Because the first run means finger up, down, down, up
// becomes {0, 2, 1}.
void Replay::setFingerByTick(const std::vector<bool>& finger) {
    fingerRuns.clear();
    ticks = static_cast<std::uint32_t>(finger.size());
    bool down = false;
    std::uint32_t run = 0;
    for (bool f : finger) {
        if (f != down) {
            fingerRuns.push_back(run);
            run = 0;
            down = f;
        }
        ++run;
    }
    // Closes the last run; with no ticks at all it stores a single 0, a form the decoder accepts.
    if (run > 0 || fingerRuns.empty()) fingerRuns.push_back(run);
}

namespace {

constexpr char kMagic[4] = {'H', 'L', 'R', 'P'};
constexpr std::size_t kChecksumBytes = 8;

// Keeps the first 8 bytes of the SHA-256 digest.
std::array<unsigned char, kChecksumBytes> checksum(std::string_view bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    std::array<unsigned char, kChecksumBytes> out{};
    std::memcpy(out.data(), digest, kChecksumBytes);
    return out;
}

class Writer {
public:
    void u8(std::uint8_t v) { out.push_back(static_cast<char>(v)); }
    // Low byte first, whatever the machine's own byte order: 0x0102 in 2 bytes is written as 02
    // 01.
    void fixed(std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    // Seven bits per byte, lowest first, with the top bit set while more follow: 300 becomes AC
    // 02, and values under 128 take one byte.
    void varint(std::uint64_t v) {
        while (v >= 0x80) {
            u8(static_cast<std::uint8_t>(v | 0x80));
            v >>= 7;
        }
        u8(static_cast<std::uint8_t>(v));
    }
    std::string out;
};

// Reads fields; every read is checked against the end, and the first failure sticks.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    bool ok() const { return ok_; }
    std::size_t left() const { return bytes_.size() - at_; }
    std::uint8_t u8() {
        // Past the end a read yields 0 and clears ok_, so callers may read several fields in a row
        // and check ok() afterwards.
        if (at_ >= bytes_.size()) {
            ok_ = false;
            return 0;
        }
        return static_cast<std::uint8_t>(bytes_[at_++]);
    }
    std::uint64_t fixed(int bytes) {
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(u8()) << (8 * i);
        return v;
    }
    // At most 5 bytes (a 32-bit value); longer is damage.
    std::uint32_t varint(bool& damaged) {
        // Held in 64 bits because five groups of seven make 35 bits; a fifth byte can push the
        // value over 32 bits, which is flagged as damage and not silently cut.
        std::uint64_t v = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            std::uint8_t b = u8();
            if (!ok_) return 0;
            v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            if ((b & 0x80) == 0) {
                if (v > 0xffffffffu) damaged = true;
                return static_cast<std::uint32_t>(v);
            }
        }
        damaged = true;
        return 0;
    }
    std::string_view take(std::size_t n) {
        if (left() < n) {
            ok_ = false;
            return {};
        }
        std::string_view v = bytes_.substr(at_, n);
        at_ += n;
        return v;
    }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

std::optional<Replay> fail(ReplayError& error, std::string& reason, ReplayError kind, std::string why) {
    error = kind;
    reason = std::move(why);
    return std::nullopt;
}

}  // namespace

// Expects events in tick order, each at a tick below `ticks`, and finger runs that add up to
// `ticks`; the decoder refuses anything else.
std::string encodeReplay(const Replay& r) {
    Writer w;
    for (char c : kMagic) w.u8(static_cast<std::uint8_t>(c));
    w.fixed(r.formatVersion, 2);
    w.u8(static_cast<std::uint8_t>(r.mode));
    w.u8(r.extraLifeOffered ? 1 : 0);
    w.fixed(static_cast<std::uint64_t>(r.seed), 8);
    w.fixed(static_cast<std::uint32_t>(r.farthestRecord), 4);
    w.fixed(r.ticks, 4);
    w.fixed(r.endDigest, 8);
    w.fixed(r.screenWidth, 2);
    w.fixed(r.screenHeight, 2);
    // Cutting the id to 64 characters keeps its length within one byte and within the decoder's
    // limit.
    const std::string id = r.buildId.substr(0, Replay::kMaxBuildIdLength);
    w.u8(static_cast<std::uint8_t>(id.size()));
    w.out += id;
    w.varint(r.fingerRuns.size());
    for (std::uint32_t run : r.fingerRuns) w.varint(run);
    w.varint(r.events.size());
    std::uint32_t last = 0;
    for (const Replay::Event& e : r.events) {
        // Events store the distance from the one before: ticks 100, 100 and 160 are written as
        // 100, 0 and 60. An event out of order would make this unsigned subtraction wrap.
        w.varint(e.tick - last);
        last = e.tick;
        // One byte tells both kind and command: commands are 1 to 5, the other kinds have the top
        // bit set, so ScreenResized is 0x83.
        w.u8(e.kind == Replay::EventKind::Command ? static_cast<std::uint8_t>(e.command)
                                                  : static_cast<std::uint8_t>(0x80 | static_cast<std::uint8_t>(e.kind)));
        if (e.kind == Replay::EventKind::ScreenResized) {
            w.fixed(e.width, 2);
            w.fixed(e.height, 2);
        }
    }
    auto sum = checksum(w.out);
    for (unsigned char c : sum) w.u8(c);
    return w.out;
}

std::optional<Replay> decodeReplay(std::string_view bytes, ReplayError& error, std::string& reason) {
    error = ReplayError::None;
    reason.clear();
    if (bytes.size() > Replay::kMaxBytes)
        return fail(error, reason, ReplayError::TooLarge,
                    "the file is " + std::to_string(bytes.size()) + " bytes, over the " +
                        std::to_string(Replay::kMaxBytes) + " a replay may have");
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return fail(error, reason, ReplayError::Foreign, "not a Hoplark replay (it does not begin with HLRP)");
    // The reader's view includes the checksum at the end, so an intact file has exactly 8 bytes
    // left after its last event.
    Reader in(bytes.substr(sizeof kMagic));
    Replay r;
    r.formatVersion = static_cast<std::uint16_t>(in.fixed(2));
    // Checked before the checksum and the header's length, since another version may lay out
    // everything after this field differently.
    if (in.ok() && r.formatVersion != Replay::kFormatVersion)
        return fail(error, reason, ReplayError::Foreign,
                    "replay format version " + std::to_string(r.formatVersion) + " is not known to this build (it reads version " +
                        std::to_string(Replay::kFormatVersion) + ")");
    // These are the fixed fields up to and including the build id's length, 37 bytes; with the
    // checksum, anything under 45 bytes is refused here.
    constexpr std::size_t kHeader = sizeof kMagic + 2 + 1 + 1 + 8 + 4 + 4 + 8 + 2 + 2 + 1;
    if (bytes.size() < kHeader + kChecksumBytes)
        return fail(error, reason, ReplayError::Truncated, "the replay is truncated: its header is incomplete");
    // The checksum covers everything before it: a cut file fails here too, but is told apart below.
    const std::string_view body = bytes.substr(0, bytes.size() - kChecksumBytes);
    const auto expected = checksum(body);
    // Only noted for now: the fields are still read after a mismatch, to tell a cut file from an
    // altered one.
    const bool sumMatches = std::memcmp(expected.data(), bytes.data() + body.size(), kChecksumBytes) == 0;

    bool damaged = false;
    const std::uint8_t mode = in.u8();
    const std::uint8_t flags = in.u8();
    r.seed = static_cast<std::int64_t>(in.fixed(8));
    r.farthestRecord = static_cast<std::int32_t>(static_cast<std::uint32_t>(in.fixed(4)));
    r.ticks = static_cast<std::uint32_t>(in.fixed(4));
    r.endDigest = in.fixed(8);
    r.screenWidth = static_cast<std::uint16_t>(in.fixed(2));
    r.screenHeight = static_cast<std::uint16_t>(in.fixed(2));
    const std::size_t idLength = in.u8();
    r.buildId = std::string(in.take(idLength));
    if (r.screenWidth == 0 || r.screenHeight == 0) damaged = true;
    // Unknown flag bits are refused too, so a new flag needs a new format version.
    if (mode > 1 || (flags & ~1u) != 0 || idLength > Replay::kMaxBuildIdLength || r.ticks > Replay::kMaxTicks) damaged = true;
    r.mode = static_cast<Replay::Mode>(mode);
    r.extraLifeOffered = (flags & 1u) != 0;

    // Counts that need more bytes than are left mean a cut file (or one whose counts were damaged).
    bool ranOut = false;
    const std::uint32_t runs = damaged ? 0 : in.varint(damaged);
    // Only the first run may be empty, so there is at most one more run than ticks: 3 ticks
    // starting with the finger down can give {0, 1, 1, 1}. Each run also takes at least one byte,
    // which bounds the count by what is left.
    if (!damaged && in.ok() && (runs > static_cast<std::uint64_t>(r.ticks) + 1 || runs > in.left())) {
        if (runs > in.left()) ranOut = true;
        damaged = true;
    }
    // Summed in 64 bits so that large runs cannot wrap round to a total that happens to equal
    // `ticks`.
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < runs && in.ok() && !damaged; ++i) {
        std::uint32_t run = in.varint(damaged);
        // An empty run in the middle would only split one stretch of the finger in two, which
        // setFingerByTick does not do.
        if (run == 0 && i > 0) damaged = true;
        total += run;
        r.fingerRuns.push_back(run);
    }
    if (in.ok() && !damaged && total != r.ticks) damaged = true;
    const std::uint32_t events = damaged ? 0 : in.varint(damaged);
    if (!damaged && in.ok() && (events > Replay::kMaxEvents || events > in.left())) {
        if (events > in.left()) ranOut = true;
        damaged = true;
    }
    // Also 64 bits wide: the event keeps a 32-bit copy, but the range check below uses the full
    // sum, so a wrapped tick cannot pass.
    std::uint64_t tick = 0;
    for (std::uint32_t i = 0; i < events && in.ok() && !damaged; ++i) {
        tick += in.varint(damaged);
        const std::uint8_t kind = in.u8();
        Replay::Event e;
        e.tick = static_cast<std::uint32_t>(tick);
        if ((kind & 0x80) != 0) {
            const std::uint8_t k = kind & 0x7f;
            if (k < 1 || k > 3) damaged = true;
            e.kind = static_cast<Replay::EventKind>(k);
            if (e.kind == Replay::EventKind::ScreenResized) {
                e.width = static_cast<std::uint16_t>(in.fixed(2));
                e.height = static_cast<std::uint16_t>(in.fixed(2));
                // Zeros that come from reading past the end are left to the running-out check, so
                // that they do not count as a bad size.
                if (in.ok() && (e.width == 0 || e.height == 0)) damaged = true;
            }
        } else {
            if (kind < 1 || kind > 5) damaged = true;
            e.command = static_cast<RunCommand>(kind);
        }
        // Ticks count from 0, so a run of 10 ticks has events at 0 to 9.
        if (tick >= r.ticks) damaged = true;
        r.events.push_back(e);
    }
    if (!in.ok() || (!damaged && in.left() < kChecksumBytes)) ranOut = true;
    if (!damaged && in.ok() && in.left() > kChecksumBytes) damaged = true;  // bytes after the end
    // A cut file usually fails the checksum as well, so this case must come before the plain
    // mismatch, or it would be reported as damaged.
    if (!sumMatches && ranOut)
        return fail(error, reason, ReplayError::Truncated, "the replay is truncated: it ends before its last tick");
    if (!sumMatches) return fail(error, reason, ReplayError::Damaged, "the replay is damaged: its checksum does not match");
    if (damaged) return fail(error, reason, ReplayError::Damaged, "the replay is damaged: a field holds a value no recorder writes");
    return r;
}
