#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace engine::io {

// Whole-file reads and crash-safe writes. A write goes to a temporary file in the same folder, is flushed to
// disk, and then renamed over the target, so a reader (or a crash at any moment) sees the old contents or the
// new ones, whole, never a mix.
struct ReadResult {
    bool exists = false;
    bool ok = false;  // exists and was read
    bool tooLarge = false;  // exists but holds more than the caller takes; nothing of it was kept
    std::string contents;
    std::string error;  // why it could not be read
};

// Reads a whole file of at most `maxBytes` bytes. A larger one is not read into memory: it comes back as
// not ok, `tooLarge`, with an error that says so (a file that grows while it is read counts too).
ReadResult readFile(const std::filesystem::path& path, std::size_t maxBytes);
// Returns an empty string on success, else a description of what failed (the target is left untouched).
std::string writeFileAtomic(const std::filesystem::path& path, const std::string& contents);
// Atomic writes this thread has begun: lets a check see that a thread (the game's) stays off the disk.
std::uint64_t atomicWritesOnThisThread();
// Renames a damaged file to "<name>.corrupt-<UTC stamp>" beside it and returns the new path (empty on failure).
std::filesystem::path moveAside(const std::filesystem::path& path);
// Checks UTF-8 well-formedness (no overlongs, no surrogates, nothing above U+10FFFF).
bool isValidUtf8(const std::string& text);

}  // namespace engine::io
