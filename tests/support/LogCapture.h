/*
 * Registers a callback with the engine's log for the object's lifetime and stores what arrives, so
 * a test can count lines by level or search their messages afterwards.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/log/Log.h"

// Collects log lines while alive, and keeps them off the console.
class LogCapture {
public:
    struct Line {
        engine::log::Level level;
        std::string tag;
        std::string message;
    };

    LogCapture()
        : capture_([this](engine::log::Level l, std::string_view t, std::string_view m) {
              lines.push_back({l, std::string(t), std::string(m)});
          }) {
        engine::log::setConsoleEnabled(false);
    }
    ~LogCapture() { engine::log::setConsoleEnabled(true); }

    int count(engine::log::Level level) const {
        int n = 0;
        for (const auto& l : lines) n += l.level == level;
        return n;
    }
    // Matches part of a message; tags are not searched.
    bool contains(const std::string& text) const {
        for (const auto& l : lines)
            if (l.message.find(text) != std::string::npos) return true;
        return false;
    }

    std::vector<Line> lines;

private:
    // Declared after lines, so lines exists before the callback can run and is destroyed after it.
    engine::log::Capture capture_;
};
