#include "game/ui/StringTables.h"

#include "engine/io/AtomicFile.h"
#include "engine/log/Log.h"

#include <system_error>

std::optional<std::string> DirectoryStringTables::read(const std::string& culture) {
    // Culture codes come from our own table of them, but a code with a path in it must not read elsewhere.
    if (culture.empty() || culture.find_first_of("/\\.") != std::string::npos) return std::nullopt;
    // Tables are some kilobytes of text; a far larger file is not a table and is not read into memory.
    constexpr std::size_t kMaxTableBytes = 1 << 20;
    const engine::io::ReadResult r = engine::io::readFile(folder_ / (culture + ".json"), kMaxTableBytes);
    if (r.tooLarge)
        engine::log::warn("Localization", "the {} string table is unreadable: {}", culture, r.error);
    if (!r.ok) return std::nullopt;
    return r.contents;
}

std::optional<std::string> MemoryStringTables::read(const std::string& culture) {
    auto it = documents.find(culture);
    if (it == documents.end()) return std::nullopt;
    return it->second;
}

std::filesystem::path findLanguageFolder(const std::filesystem::path& start) {
    std::error_code ec;
    // The error code overload makes a missing or unreadable candidate count as not found instead
    // of throwing.
    auto holdsTables = [&](const std::filesystem::path& dir) {
        return std::filesystem::is_regular_file(dir / "en-US.json", ec);
    };
    std::filesystem::path dir = std::filesystem::absolute(start, ec);
    if (ec) dir = start;
    // Looks in the start folder and at most seven of its parents.
    for (int depth = 0; depth < 8 && !dir.empty(); ++depth) {
        if (holdsTables(dir / "data" / "lang")) return dir / "data" / "lang";
        if (holdsTables(dir / "share" / "hoplark" / "data" / "lang"))
            return dir / "share" / "hoplark" / "data" / "lang";
        std::filesystem::path up = dir.parent_path();
        // The root is its own parent, so the climb ends there.
        if (up == dir) break;
        dir = up;
    }
    return {};
}
