#pragma once

#include <filesystem>
#include <string>

namespace platform::desktop {

// This installation's device identifier for the tournament backend: 128 random bits as 32 lower-case hex
// digits, made once and kept in `file` (the data folder's "device-id"). A missing or damaged file gets a
// fresh id (a damaged one is moved aside and reported). When the id cannot be stored it is still returned,
// for this run only, and `error` says why.
std::string loadOrCreateDeviceId(const std::filesystem::path& file, std::string* error = nullptr);

// Whether text is such an identifier.
bool isDeviceId(const std::string& text);

} // namespace platform::desktop
