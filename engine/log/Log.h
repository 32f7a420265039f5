#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <iterator>

#include <spdlog/fmt/fmt.h>

namespace engine::log {

enum class Level { Debug, Info, Warning, Error };

// Every line carries a bracketed tag naming its component: "[PLAYFAB] logged in".
void write(Level level, std::string_view tag, std::string_view message);

// Whether a line of this level goes anywhere (a capture or the console): if not, it is not even formatted.
bool wanted(Level level);

namespace detail {
// Formats into a buffer on the stack (longer lines spill to the heap) and writes the line.
template <typename... Args>
void formatAndWrite(Level level, std::string_view tag, fmt::format_string<Args...> f, Args&&... args) {
    if (!wanted(level)) return;
    fmt::basic_memory_buffer<char, 512> buffer;
    fmt::format_to(std::back_inserter(buffer), f, std::forward<Args>(args)...);
    write(level, tag, std::string_view(buffer.data(), buffer.size()));
}
}  // namespace detail

template <typename... Args>
void info(std::string_view tag, fmt::format_string<Args...> f, Args&&... args) {
    detail::formatAndWrite(Level::Info, tag, f, std::forward<Args>(args)...);
}
template <typename... Args>
void warn(std::string_view tag, fmt::format_string<Args...> f, Args&&... args) {
    detail::formatAndWrite(Level::Warning, tag, f, std::forward<Args>(args)...);
}
template <typename... Args>
void error(std::string_view tag, fmt::format_string<Args...> f, Args&&... args) {
    detail::formatAndWrite(Level::Error, tag, f, std::forward<Args>(args)...);
}
template <typename... Args>
void debug(std::string_view tag, fmt::format_string<Args...> f, Args&&... args) {
    detail::formatAndWrite(Level::Debug, tag, f, std::forward<Args>(args)...);
}

// Text from outside (a server's reply, a file) made fit for one log line: control characters, the line and
// paragraph separators, bidirectional overrides and bytes that are not UTF-8 become escapes ("\n", "\x1b",
// "\u{202e}"), and text longer than `maxBytes` is cut at a character boundary with a note of how many bytes
// were left out. A forged line, a terminal escape or a megabyte of text never reaches the log as such.
std::string outsideText(std::string_view text, std::size_t maxBytes = 256);

// Lines below this level are dropped (Info by default).
void setLevel(Level level);
// Sends lines to stderr (default) or not at all; tests capture them with a LogCapture instead.
void setConsoleEnabled(bool enabled);

// While alive, every line (with its tag) is also handed to the callback. Captures nest; used by tests
// and by tools that want the lines.
class Capture {
public:
    using Sink = std::function<void(Level, std::string_view tag, std::string_view message)>;
    explicit Capture(Sink sink);
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

private:
    Sink sink_;
    Capture* previous_;
    friend void write(Level, std::string_view, std::string_view);
};

}  // namespace engine::log
