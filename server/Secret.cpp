/*
 * Supplies the server secret from the environment value or, if that is blank, from a file that is
 * created with random content on first start. Either source is trimmed and must reach the minimum
 * length. Failures throw, while loose file permissions only produce a warning.
 */
#include "server/Secret.h"

#include "server/Crypto.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace hoplark::server {
namespace {

// Text of nothing but whitespace becomes empty, so a blank environment value counts as not set.
std::string trim(std::string text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Read with a cap: the file holds one line, and a wrong path (a log, a device) must not be read whole.
std::string readSecretFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the server secret file " + file.string());
    // One byte more than allowed is requested, so a file exactly at the cap can be told from a
    // larger one.
    std::string content(kMaxSecretFileBytes + 1, '\0');
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    // A file shorter than the buffer sets the end and fail flags, which is normal here; only bad()
    // means a real read error.
    if (in.bad()) throw std::runtime_error("cannot read the server secret file " + file.string());
    content.resize(static_cast<std::size_t>(in.gcount()));
    if (content.size() > kMaxSecretFileBytes) {
        throw std::runtime_error("the server secret file " + file.string() + " is larger than " +
                                 std::to_string(kMaxSecretFileBytes) +
                                 " bytes; it must hold the secret alone, on one line");
    }
    return trim(content);
}

void writeAll(int fd, const std::string& text, const std::filesystem::path& file) {
    std::size_t done = 0;
    while (done < text.size()) {
        // write() may take just part of the text, so the loop continues from what was accepted.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("cannot write " + file.string() + ": " + std::strerror(errno));
        done += static_cast<std::size_t>(n);
    }
}

// Writes the new secret to a private temporary file and links it into place, so that two instances
// starting at once on one data directory end up with the same secret and nobody reads a half-written file.
void createSecretFile(const std::filesystem::path& file) {
    // A bare file name has no parent path and means the current directory.
    const auto directory = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    std::error_code made;
    std::filesystem::create_directories(directory, made);
    if (made) {
        throw std::runtime_error("cannot create the directory of the server secret " + file.string() + ": " +
                                 made.message());
    }
    // The temporary file sits beside the target because a hard link cannot cross file systems.
    // mkstemp() replaces the X characters in place, so `temp` then holds the real name.
    std::string temp = file.string() + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) throw std::runtime_error("cannot create " + file.string() + ": " + std::strerror(errno));
    try {
        ::fchmod(fd, 0600);
        // 32 random bytes give 64 hex characters.
        writeAll(fd, toHex(randomBytes(32)) + "\n", file);
        // Flushed before linking, so the final name never refers to content that is not yet on
        // disk.
        if (::fsync(fd) != 0) throw std::runtime_error("cannot flush " + file.string());
    } catch (...) {
        ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    ::close(fd);
    const int linked = ::link(temp.c_str(), file.c_str());
    // The unlink() below may overwrite errno, so it is saved first.
    const int linkErrno = errno;
    ::unlink(temp.c_str());
    // EEXIST means another instance linked its file first. That secret stands, and this one is
    // dropped with the temporary file.
    if (linked != 0 && linkErrno != EEXIST) {
        throw std::runtime_error("cannot create " + file.string() + ": " + std::strerror(linkErrno));
    }
}

} // namespace

std::string loadOrCreateServerSecret(const std::string& fromEnvironment, const std::filesystem::path& file,
                                     std::string& warning) {
    std::string secret = trim(fromEnvironment);
    if (secret.empty()) {
        if (!std::filesystem::exists(file)) createSecretFile(file);
        struct stat info {};
        // The mask covers all group and other permissions: mode 0640 leaves 040 and warns, 0600
        // leaves 0.
        if (::stat(file.c_str(), &info) == 0 && (info.st_mode & 077) != 0) {
            warning = "the server secret file " + file.string() +
                      " is readable by other users; restrict it with chmod 600";
        }
        // Read back even right after creation, since the file may hold the secret of an instance
        // that won the race.
        secret = readSecretFile(file);
    }
    if (secret.size() < kMinSecretLength) {
        throw std::runtime_error("the server secret must be at least " + std::to_string(kMinSecretLength) +
                                 " characters long");
    }
    return secret;
}

} // namespace hoplark::server
