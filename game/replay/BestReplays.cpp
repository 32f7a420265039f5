/*
 * Uses a folder of replay files as its own index: mode, score and time are read from the file
 * names, not from the contents. Offering a run lists its mode's files, refuses a run that does not
 * beat the last place, writes the new file, then lists again and deletes what fell past the limit.
 * No list is held between calls, so the folder as it stands decides each time.
 */
#include "game/replay/BestReplays.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>

#include "engine/io/AtomicFile.h"
#include "engine/log/Log.h"

namespace {

constexpr const char* kTag = "Replays";
// A folder holding far more than ours is not read to its end.
constexpr std::size_t kMaxEntries = 1000;

const char* prefixOf(Replay::Mode mode) { return mode == Replay::Mode::Daily ? "daily-" : "classic-"; }

}  // namespace

std::string utcStampNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &utc);
    return buf;
}

std::vector<BestReplays::Kept> BestReplays::list(Replay::Mode mode) const {
    std::vector<Kept> out;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder_, ec), end;
    const std::string prefix = prefixOf(mode);
    for (std::size_t seen = 0; !ec && it != end && seen < kMaxEntries; it.increment(ec), ++seen) {
        const std::string name = it->path().filename().string();
        // The 10 stands for nine score digits and a dash. With the extension it also ensures a
        // non-digit before the end of the name, so from_chars stops inside it and *at can be read.
        if (name.rfind(prefix, 0) != 0 || name.size() < prefix.size() + 10 || it->path().extension() != ".hlrp") continue;
        long long score = 0;
        const char* from = name.data() + prefix.size();
        auto [at, err] = std::from_chars(from, name.data() + name.size(), score);
        if (err != std::errc{} || at == from || *at != '-') continue;
        out.push_back({it->path(), mode, score});
    }
    // Best first; of equal scores the earlier run (smaller stamp) first.
    std::sort(out.begin(), out.end(), [](const Kept& a, const Kept& b) {
        return a.score != b.score ? a.score > b.score : a.file.filename() < b.file.filename();
    });
    return out;
}

std::filesystem::path BestReplays::offer(const Replay& replay, int score, const std::string& utcStamp) {
    std::vector<Kept> kept = list(replay.mode);
    // A tie with the last place is refused: with 50, 40, 30, 20 and 10 kept of five, a 10 is
    // turned away and an 11 is written.
    if (kept.size() >= keep_ && score <= kept[keep_ - 1].score) return {};
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    char name[96];
    std::snprintf(name, sizeof name, "%s%09d-%s.hlrp", prefixOf(replay.mode), std::max(score, 0), utcStamp.c_str());
    std::filesystem::path file = folder_ / name;
    if (std::string error = engine::io::writeFileAtomic(file, encodeReplay(replay)); !error.empty()) {
        engine::log::warn(kTag, "could not keep the replay of a run of {}: {}", score, error);
        return {};
    }
    kept = list(replay.mode);
    // After that 11 is written, the 10 sits at index 5 and goes. The new file is passed over, so
    // the path returned is not one deleted here.
    for (std::size_t i = keep_; i < kept.size(); ++i) {
        if (kept[i].file == file) continue;
        std::filesystem::remove(kept[i].file, ec);
    }
    return file;
}
