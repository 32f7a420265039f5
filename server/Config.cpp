/*
 * Turns settings text into checked values and works out defaults from the machine. The parsers for
 * addresses, booleans and single rules return nothing on malformed text and leave the error to the
 * caller, while the ranges file reader throws at its first bad line. Both ways of giving a consent
 * rule go through parseBool and AddressRange::parse, so they accept the same words and ranges.
 */
#include "server/Config.h"

#include "server/AddressRanges.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace hoplark::server {

std::optional<std::pair<std::string, int>> parseListenAddress(const std::string& text) {
    std::string host = "127.0.0.1";
    std::string port = text;
    if (!text.empty() && text.front() == '[') {
        // The search is for "]:" because a V6 address holds colons itself; a bracketed host
        // without a port is refused.
        const auto close = text.find("]:");
        if (close == std::string::npos) return std::nullopt;
        host = text.substr(1, close - 1);
        port = text.substr(close + 2);
    } else if (const auto colon = text.rfind(':'); colon != std::string::npos) {
        if (text.find(':') != colon) return std::nullopt; // bare IPv6 needs brackets
        // ":8077" has its colon at 0, so the loopback default stays; a bare "8077" skips this
        // branch and keeps it too.
        if (colon > 0) host = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    int number = -1;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
    // from_chars must consume the whole text, so "80x", "+80" and an empty port all fail; 0
    // passes.
    if (error != std::errc{} || end != port.data() + port.size() || number < 0 || number > 65535)
        return std::nullopt;
    if (host.empty()) return std::nullopt;
    if (host != "localhost" && !IpAddress::parse(host)) return std::nullopt;
    return std::make_pair(host, number);
}

std::optional<bool> parseBool(const std::string& text) {
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (lower == "true" || lower == "yes" || lower == "1") return true;
    if (lower == "false" || lower == "no" || lower == "0") return false;
    return std::nullopt;
}

std::optional<std::pair<std::string, bool>> parseGdprRule(const std::string& text) {
    const auto equals = text.rfind('=');
    if (equals == std::string::npos) return std::nullopt;
    const std::string range = text.substr(0, equals);
    const auto value = parseBool(text.substr(equals + 1));
    if (!value || !AddressRange::parse(range)) return std::nullopt;
    return std::make_pair(range, *value);
}

std::vector<std::pair<std::string, bool>> readGdprRangesFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read the consent ranges file " + file.string());
    std::vector<std::pair<std::string, bool>> rules;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // "RANGE,\tyes # note" is cut and blanked to "RANGE  yes " and then split into "RANGE" and
        // "yes".
        if (const auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        for (char& c : line) {
            if (c == '\t' || c == ',' || c == '\r') c = ' ';
        }
        const auto first = line.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        const auto space = line.find(' ', first);
        const std::string range =
            line.substr(first, space == std::string::npos ? std::string::npos : space - first);
        std::string value = space == std::string::npos ? std::string() : line.substr(space);
        // An empty value survives both trims: find_last_not_of gives npos, and npos + 1 wraps to
        // 0. parseBool then refuses it, so a range without a value throws.
        value.erase(0, value.find_first_not_of(' '));
        value.erase(value.find_last_not_of(' ') + 1);
        const auto applies = parseBool(value);
        if (!AddressRange::parse(range) || !applies) {
            throw std::runtime_error(file.string() + ":" + std::to_string(number) +
                                     ": expected \"ADDRESS/PREFIX true|false\"");
        }
        rules.emplace_back(range, *applies);
    }
    return rules;
}

std::filesystem::path defaultDataDir() {
    // A relative XDG_DATA_HOME is ignored; an unset or empty HOME falls back to the working
    // directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
        return std::filesystem::path(xdg) / "hoplark";
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".local" / "share" / "hoplark";
}

int defaultThreadCount() {
    // One thread serves one keep-alive connection at a time, so there are more threads than cores.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // One core gives 16 threads, 8 give 32, 64 or more give 256; an unknown count arrives as 0 and
    // was raised to 1.
    return static_cast<int>(std::clamp(cores * 4u, 16u, 256u));
}

} // namespace hoplark::server

namespace hoplark::server {

int defaultSignInThreadCount() {
    // Each hash holds its memory (64 MiB by default) and a core for its whole run: a quarter of the cores
    // at most, so that a storm of sign-ins leaves the rest to every other call.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // 4 cores give 1, raised to 2; 16 give 4; 32 or more give 8.
    return static_cast<int>(std::clamp(cores / 4, 2u, 8u));
}

} // namespace hoplark::server
