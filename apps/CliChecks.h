// Number checks for the programs' command lines. CLI11's own range checks let NaN through (a NaN frame time
// or deadline never comes due, so the program never stops) and word their refusals with the largest double.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include <CLI/CLI.hpp>

namespace cli_checks {

// Whether `text` is one finite number in full, into `value`.
inline bool parseFinite(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(value);
}

// A finite number above zero.
inline CLI::Validator positiveNumber() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            double v = 0.0;
            if (!parseFinite(text, v) || !(v > 0.0)) return "must be a number above 0, not \"" + text + "\"";
            return {};
        },
        "POSITIVE");
}

// A finite number from `low` to `high`, both included.
inline CLI::Validator numberIn(double low, double high) {
    std::ostringstream range;
    range << low << " to " << high;
    const std::string words = range.str();
    return CLI::Validator(
        [low, high, words](std::string& text) -> std::string {
            double v = 0.0;
            if (!parseFinite(text, v) || v < low || v > high) return "must be a number from " + words + ", not \"" + text + "\"";
            return {};
        },
        "NUMBER in [" + words + "]");
}

// A server address: http://HOST[:PORT][/PREFIX], or HOST[:PORT][/PREFIX] for short. The HTTP client takes no
// other scheme (it throws for one, which would end the program at its first call).
inline CLI::Validator serverAddress() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            const auto scheme = text.find("://");
            if (text.empty() || (scheme != std::string::npos && text.compare(0, scheme, "http") != 0))
                return "must be an http:// address such as http://127.0.0.1:8077, not \"" + text + "\"";
            return {};
        },
        "URL");
}

// Parses the command line. Returns the exit code when the program ends here: 0 after the help, 2 for a bad
// command line, said in one line that begins with the program's name (`onError` may add to it, e.g. a report
// on stdout for a caller that reads one); nullopt when the program goes on.
inline std::optional<int> parse(CLI::App& app, int argc, char** argv, const char* program,
                                const std::function<void(const CLI::ParseError&)>& onError = {}) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
        if (onError) onError(e);
        return 2;
    }
    return std::nullopt;
}

}  // namespace cli_checks
