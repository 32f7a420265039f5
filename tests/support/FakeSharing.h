#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "game/services/Sharing.h"

// Answers a screenshot request at the start of the next frame (of the engine that asked) with a 2 x 2
// picture, after `onCapture` (if set) has looked at the scene as it was drawn.
class FakeScreenCapture : public ScreenCapture {
public:
    void captureNextFrame(std::function<void(std::shared_ptr<const Screenshot>)> done) override {
        ++requests;
        engine::Engine::current()->dispatcher().post([this, done = std::move(done)] {
            if (onCapture) onCapture();
            auto shot = std::make_shared<Screenshot>();
            if (!fail) {
                shot->width = shot->height = 2;
                shot->rgba.assign(16, 200);
            }
            done(shot);
        });
    }
    int requests = 0;
    bool fail = false;
    std::function<void()> onCapture;
};

class FakeShareSheet : public ShareSheet {
public:
    ShareOutcome share(const Screenshot& picture, const std::string& text) override {
        texts.push_back(text);
        lastWidth = picture.width;
        return {true, message};
    }
    std::string message = "Saved to /pictures/shot.png.";
    std::vector<std::string> texts;
    int lastWidth = 0;
};

class FakeUrlOpener : public UrlOpener {
public:
    bool openUrl(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
    std::vector<std::string> opened;
};
