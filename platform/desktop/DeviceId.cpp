#include "platform/desktop/DeviceId.h"

#include "engine/io/AtomicFile.h"
#include "engine/log/Log.h"

#include <openssl/rand.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <system_error>

namespace platform::desktop {

bool isDeviceId(const std::string& text) {
    if (text.size() != 32) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

namespace {

std::string freshId() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        std::random_device device; // the system's entropy source too, should the library's fail
        for (unsigned char& b : bytes) b = static_cast<unsigned char>(device());
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    for (unsigned char b : bytes) {
        id += kHex[b >> 4];
        id += kHex[b & 15];
    }
    return id;
}

} // namespace

std::string loadOrCreateDeviceId(const std::filesystem::path& file, std::string* error) {
    // An id file holds one line of 33 bytes; one much larger is damaged and is not read into memory.
    constexpr std::size_t kMaxIdFileBytes = 1024;
    engine::io::ReadResult read = engine::io::readFile(file, kMaxIdFileBytes);
    if (read.tooLarge) read.ok = true; // read as damaged below
    if (read.exists && !read.ok) {
        // Kept as it is: an id that is there but unreadable now may be readable next time.
        engine::log::warn("Device", "cannot read the device id ({}); this run uses a new one", read.error);
        if (error != nullptr) *error = read.error;
        return freshId();
    }
    if (read.ok) {
        std::string text = read.contents;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
        if (isDeviceId(text)) return text;
        const auto aside = engine::io::moveAside(file);
        engine::log::warn("Device", "the device id file {} is damaged; moved it to {} and made a new id",
                          file.filename().string(), aside.empty() ? std::string("(could not move it)") : aside.filename().string());
    }
    const std::string id = freshId();
    const std::string failed = engine::io::writeFileAtomic(file, id + "\n");
    if (!failed.empty()) {
        engine::log::warn("Device", "cannot keep the device id ({}); this run uses a new one", failed);
        if (error != nullptr) *error = failed;
    }
    return id;
}

} // namespace platform::desktop
