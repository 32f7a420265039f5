#include "platform/desktop/DeviceRating.h"

#include <algorithm>
#include <chrono>
#include <vector>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/io/AtomicFile.h"
#include "engine/log/Log.h"

namespace platform::desktop {

float MeasuredDeviceRating::measure() {
    // A mix of float maths and memory traffic like a frame of the game's logic.
    auto start = std::chrono::steady_clock::now();
    // Storing the sum in a volatile keeps the optimiser from discarding the loop being timed.
    volatile float sink = 0.0f;
    float acc = 0.0f;
    std::vector<float> data(1 << 16, 1.0f);
    for (int round = 0; round < 40; ++round)
        for (std::size_t i = 0; i < data.size(); ++i) {
            data[i] = data[i] * 0.999f + std::sin(static_cast<float>(i) * 0.001f);
            acc += data[i];
        }
    sink = acc;
    (void)sink;
    // The limits are reached at 8 ms, which gives 10, and at 160 ms, which gives 0.5.
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // About 20 ms on a current desktop core gives 4; slower machines score proportionally less.
    return static_cast<float>(std::clamp(80.0 / std::max(ms, 1.0), 0.5, 10.0));
}

float MeasuredDeviceRating::averageScore() {
    if (score_ >= 0.0f) return score_;
    // One small JSON object; anything much larger is not ours and the device is measured again.
    engine::io::ReadResult r = engine::io::readFile(cacheFile_, 4096);
    if (r.ok) {
        try {
            auto doc = nlohmann::json::parse(r.contents);
            if (doc.is_object() && doc.contains("averageScore") && doc["averageScore"].is_number()) {
                score_ = doc["averageScore"].get<float>();
                if (std::isfinite(score_) && score_ > 0.0f) return score_;
            }
        } catch (const std::exception&) {
        }
    }
    score_ = measure();
    engine::log::info("DeviceRating", "Measured this device at {:.2f}", score_);
    if (!cacheFile_.empty()) engine::io::writeFileAtomic(cacheFile_, nlohmann::json{{"averageScore", score_}}.dump());
    return score_;
}

}  // namespace platform::desktop
