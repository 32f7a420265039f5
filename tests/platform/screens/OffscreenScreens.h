#pragma once

// Screens drawn off screen with the software renderer: the window, the text measurer the labels use, and
// the folder HOPLARK_SCREENSHOTS names for keeping the pictures (empty when it is not set).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/ui/TextMeasurer.h"
#include "platform/sdl/SdlTextMeasurer.h"
#include "platform/sdl/Window.h"

class OffscreenScreens : public ::testing::Test {
protected:
    // Takes the pictures folder from the environment (and makes it).
    void findKeepDir() {
        if (const char* dir = std::getenv("HOPLARK_SCREENSHOTS"); dir != nullptr && *dir != '\0') {
            keepDir = dir;
            std::filesystem::create_directories(keepDir);
        }
    }
    // Opens the window and installs its text measurer; a fatal failure when there is no window.
    void openWindow() {
        platform::sdl::WindowOptions wo;
        wo.offscreen = true;
        std::string error;
        window = platform::sdl::Window::open(wo, &error);
        ASSERT_NE(window, nullptr) << error;
        measurer = std::make_unique<platform::sdl::SdlTextMeasurer>(window->renderer().fonts());
        engine::ui::installTextMeasurer(measurer.get());
    }
    void closeWindow() {
        engine::ui::installTextMeasurer(nullptr);
        measurer.reset();
        window.reset();
    }

    std::filesystem::path keepDir;
    std::unique_ptr<platform::sdl::Window> window;
    std::unique_ptr<platform::sdl::SdlTextMeasurer> measurer;
};
