/*
 * Grows a file line by line under a size limit and streams the lines back in chunks. No handle or
 * size is kept between calls: an append looks at the file on disk afresh, rotates it if due, mends
 * a torn end, then writes. Reading carries an unfinished line from one chunk to the next, so
 * memory use follows the line limit, not the file size.
 */
#include "engine/io/JsonLines.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

namespace engine::io {

JsonLinesFile::JsonLinesFile(std::filesystem::path path, std::int64_t rotateBytes)
    : path_(std::move(path)), rotateBytes_(rotateBytes) {}

std::filesystem::path JsonLinesFile::rotatedPath() const {
    // "a.jsonl" gives "a.1.jsonl" in the same folder.
    std::filesystem::path p = path_;
    p.replace_filename(path_.stem().string() + ".1" + path_.extension().string());
    return p;
}

std::string JsonLinesFile::append(const std::string& line) {
    std::error_code ec;
    // On failure `size` holds a meaningless huge value, so `exists` is tested before it below.
    const auto size = std::filesystem::file_size(path_, ec);
    const bool exists = !ec;
    // Tested before writing, so the last line may overshoot: with a limit of 100, a 99-byte file
    // still takes a 50-byte line, and the next append rotates.
    if (exists && static_cast<std::int64_t>(size) >= rotateBytes_) {
        std::filesystem::rename(path_, rotatedPath(), ec);
        if (ec) return "cannot rotate " + path_.filename().string() + ": " + ec.message();
    }
    // A line torn by a kill is left behind as it is; the next one starts on a line of its own.
    bool needsNewline = false;
    // `size` still describes the old file after a rotation; the repeated limit test skips the new
    // one.
    if (exists && size > 0 && static_cast<std::int64_t>(size) < rotateBytes_) {
        if (std::FILE* in = std::fopen(path_.c_str(), "rb")) {
            if (std::fseek(in, -1, SEEK_END) == 0) needsNewline = std::fgetc(in) != '\n';
            std::fclose(in);
        }
    }
    std::FILE* out = std::fopen(path_.c_str(), "ab");
    if (out == nullptr) return "cannot open " + path_.filename().string() + " for writing";
    std::string text = (needsNewline ? "\n" : "") + line + "\n";
    const bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
    // Closed even when the write failed, so the handle is not leaked.
    const bool closed = std::fclose(out) == 0;
    if (!ok || !closed) return "cannot write " + path_.filename().string();
    return {};
}

void JsonLinesFile::forEachLine(const std::function<void(const std::string&)>& line,
                                std::size_t maxLineBytes) const {
    for (const auto& p : {rotatedPath(), path_}) {
        std::ifstream in(p, std::ios::binary);
        if (!in) continue;
        std::string text;
        bool tooLong = false;
        char buffer[16384];
        // A last piece with no newline after it was torn by a kill and is dropped.
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
            const std::size_t got = static_cast<std::size_t>(in.gcount());
            std::size_t start = 0;
            while (start < got) {
                const char* end = static_cast<const char*>(std::memchr(buffer + start, '\n', got - start));
                const std::size_t stop = end == nullptr ? got : static_cast<std::size_t>(end - buffer);
                if (!tooLong) {
                    if (text.size() + (stop - start) > maxLineBytes) {
                        tooLong = true;
                        text.clear();
                    } else {
                        text.append(buffer + start, stop - start);
                    }
                }
                // The piece stays in `text`, or `tooLong` stays set, until a later chunk brings
                // the newline.
                if (end == nullptr) break;
                if (!tooLong && !text.empty()) line(text);
                text.clear();
                tooLong = false;
                start = stop + 1;
            }
        }
    }
}

}  // namespace engine::io
