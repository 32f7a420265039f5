#include "engine/log/Log.h"

#include <atomic>
#include <memory>
#include <mutex>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace engine::log {
namespace {

std::mutex g_mutex;
Capture* g_capture = nullptr;
std::atomic<Level> g_level{Level::Info};
std::atomic<bool> g_console{true};

spdlog::logger& console() {
    // Never destroyed: threads that outlive main (the file writer finishing its queue as the program exits)
    // may still log after the statics made after this one are gone.
    static spdlog::logger* const logger = [] {
        auto* l = new spdlog::logger("hoplark", std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
        l->set_pattern("%H:%M:%S.%e %^%l%$ %v");
        l->set_level(spdlog::level::trace);
        return l;
    }();
    return *logger;
}

spdlog::level::level_enum toSpd(Level level) {
    switch (level) {
    case Level::Debug: return spdlog::level::debug;
    case Level::Info: return spdlog::level::info;
    case Level::Warning: return spdlog::level::warn;
    case Level::Error: return spdlog::level::err;
    }
    return spdlog::level::info;
}

}  // namespace

bool wanted(Level level) {
    if (level < g_level.load()) return false;
    if (g_console.load()) return true;
    std::lock_guard lock(g_mutex);
    return g_capture != nullptr;
}

void write(Level level, std::string_view tag, std::string_view message) {
    if (level < g_level.load()) return;
    std::lock_guard lock(g_mutex);
    // Sinks run with g_mutex held, and it is not recursive, so a sink must not log or create or
    // destroy a Capture.
    for (Capture* c = g_capture; c != nullptr; c = c->previous_) c->sink_(level, tag, message);
    if (g_console.load()) console().log(toSpd(level), "[{}] {}", tag, message);
}

void setLevel(Level level) { g_level.store(level); }
void setConsoleEnabled(bool enabled) { g_console.store(enabled); }

Capture::Capture(Sink sink) : sink_(std::move(sink)) {
    std::lock_guard lock(g_mutex);
    previous_ = g_capture;
    g_capture = this;
}

Capture::~Capture() {
    std::lock_guard lock(g_mutex);
    // Captures end in reverse order of creation; unlink wherever this one sits to stay safe otherwise.
    Capture** link = &g_capture;
    while (*link != nullptr && *link != this) link = &(*link)->previous_;
    if (*link == this) *link = previous_;
}

}  // namespace engine::log
