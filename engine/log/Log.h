#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <spdlog/fmt/fmt.h>

namespace engine::log {

enum class Level { Debug, Info, Warning, Error };

// Every line carries a bracketed tag naming its component: "[PLAYFAB] logged in".
void write(Level level, std::string_view tag, std::string_view message);

template <typename... Args>
void info(std::string_view tag, fmt::format_string<Args...> f, Args&&... args) {
    write(Level::Info, tag, fmt::format(f, std::forward<Args>(args)...));
}
template <typename... Args>
void warn(std::string_view tag, fmt::format_string<Args...> f, Args&&... args) {
    write(Level::Warning, tag, fmt::format(f, std::forward<Args>(args)...));
}
template <typename... Args>
void error(std::string_view tag, fmt::format_string<Args...> f, Args&&... args) {
    write(Level::Error, tag, fmt::format(f, std::forward<Args>(args)...));
}
template <typename... Args>
void debug(std::string_view tag, fmt::format_string<Args...> f, Args&&... args) {
    write(Level::Debug, tag, fmt::format(f, std::forward<Args>(args)...));
}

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
