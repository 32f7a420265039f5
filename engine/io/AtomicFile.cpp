/*
 * Reads whole files under a size cap, replaces files through a temporary copy and a rename, moves
 * a file aside under a time-stamped name, and checks text for valid UTF-8. The functions do not
 * call one another; a caller combines them. Reading reports failure in its result, writing returns
 * an error text that is empty on success, and moving aside returns an empty path when its rename
 * fails. The state kept between calls, a write counter and a random generator, is per thread.
 */
#include "engine/io/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>

namespace engine::io {

ReadResult readFile(const std::filesystem::path& path, std::size_t maxBytes) {
    ReadResult r;
    std::error_code ec;
    // False covers both an absent file and a failed lookup; only the latter sets ec, hence the two
    // messages.
    if (!std::filesystem::exists(path, ec)) {
        r.error = ec ? ec.message() : "no such file";
        return r;
    }
    r.exists = true;
    if (std::filesystem::is_directory(path, ec)) {
        r.error = "it is a folder, not a file";
        return r;
    }
    auto refuse = [&](const std::string& size) {
        r.tooLarge = true;
        r.error = "the file is larger than " + std::to_string(maxBytes) + " bytes" + size;
        return r;
    };
    // Told by its size first when it has one; a file whose size says nothing (a pipe, a growing file) is
    // still read no further than one byte past the limit.
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size > maxBytes) return refuse(" (" + std::to_string(size) + " bytes)");
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        r.error = std::string("cannot open: ") + std::strerror(errno);
        return r;
    }
    std::string contents;
    char buffer[16384];
    // The last read usually comes up short and ends the loop, but gcount() still reports its
    // bytes: 20000 bytes arrive as 16384, then 3616.
    while (in) {
        in.read(buffer, sizeof buffer);
        const auto got = static_cast<std::size_t>(in.gcount());
        if (contents.size() + got > maxBytes) return refuse("");
        contents.append(buffer, got);
    }
    // Reaching the end also sets the fail bit, so only bad() tells a real read error.
    if (in.bad()) {
        r.error = "read error";
        return r;
    }
    r.contents = std::move(contents);
    r.ok = true;
    return r;
}

namespace {

std::string errnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// write() may take only part of the data, so this loops until nothing is left. On false, errno
// still holds the cause for errnoText().
bool writeAll(int fd, const std::string& data) {
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

namespace {
thread_local std::uint64_t t_atomicWrites = 0;
}

std::uint64_t atomicWritesOnThisThread() { return t_atomicWrites; }

std::string writeFileAtomic(const std::filesystem::path& path, const std::string& contents) {
    // Counted before any work, so failed attempts count too.
    ++t_atomicWrites;
    std::error_code ec;
    std::filesystem::path dir = path.parent_path();
    if (!dir.empty()) std::filesystem::create_directories(dir, ec);

    static thread_local std::mt19937_64 rng{std::random_device{}()};
    // The temporary file sits beside the target because rename() cannot cross file systems.
    std::filesystem::path tmp = path;
    tmp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(rng() & 0xffffff);

    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return errnoText("cannot create temporary file");
    if (!writeAll(fd, contents)) {
        // The text is built first because close() and unlink() may overwrite errno.
        std::string e = errnoText("write failed");
        ::close(fd);
        ::unlink(tmp.c_str());
        return e;
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on
    // incomplete contents.
    if (::fsync(fd) != 0) {
        std::string e = errnoText("fsync failed");
        ::close(fd);
        ::unlink(tmp.c_str());
        return e;
    }
    ::close(fd);
    // Until this succeeds the old file is untouched.
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        std::string e = errnoText("rename failed");
        ::unlink(tmp.c_str());
        return e;
    }
    // Make the rename itself durable.
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

std::filesystem::path moveAside(const std::filesystem::path& path) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
    std::filesystem::path target = path;
    target += std::string(".corrupt-") + stamp;
    // The stamp counts whole seconds, so a second move within one second gets "-1".
    for (int i = 1; std::filesystem::exists(target); ++i) {
        target = path;
        target += std::string(".corrupt-") + stamp + "-" + std::to_string(i);
    }
    std::error_code ec;
    std::filesystem::rename(path, target, ec);
    return ec ? std::filesystem::path{} : target;
}

bool isValidUtf8(const std::string& text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t n = text.size(), i = 0;
    while (i < n) {
        unsigned c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len;
        unsigned cp;
        // The lead byte gives the length and top bits: C3 A9 starts with cp = 3, then (3 << 6) |
        // 0x29 = 0xE9.
        if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07;
        else return false;
        if (i + static_cast<std::size_t>(len) > n) return false;
        for (int k = 1; k < len; ++k) {
            unsigned cc = s[i + static_cast<std::size_t>(k)];
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Rejects overlong forms: C0 AF decodes to 0x2F, which fits in one byte.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return false;
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += static_cast<std::size_t>(len);
    }
    return true;
}

}  // namespace engine::io
