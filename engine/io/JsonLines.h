#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace engine::io {

// An append-only file of one JSON object per line, rotated by size: once the file holds `rotateBytes` or
// more, it becomes "<stem>.1<ext>" (replacing the one before) and a new file starts, so the two together
// never hold much more than twice the limit. Each line is flushed to the operating system as it is written,
// so a killed process loses at most the line it was writing; a torn last line is skipped by readers and the
// next append starts on a fresh line. Not thread-safe: callers lock.
class JsonLinesFile {
public:
    JsonLinesFile(std::filesystem::path path, std::int64_t rotateBytes);

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path rotatedPath() const;

    // Appends one line (a newline is added). Returns an empty string, or why it could not be written.
    std::string append(const std::string& line);

    // Calls `line` for every complete line, the rotated file's first, oldest first. A line longer than
    // `maxLineBytes` is no line this file wrote (damage, or another program's file): it is skipped without
    // being held in memory.
    void forEachLine(const std::function<void(const std::string&)>& line,
                     std::size_t maxLineBytes = kMaxLineBytes) const;

    static constexpr std::size_t kMaxLineBytes = 64 * 1024;

private:
    std::filesystem::path path_;
    std::int64_t rotateBytes_;
};

}  // namespace engine::io
