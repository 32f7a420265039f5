#pragma once

#include <filesystem>

#include "game/services/DeviceRating.h"

namespace platform::desktop {

// The desktop's stand-in for a device-performance rating: a short CPU workload timed once, turned into a
// score (a typical desktop core lands well above 3), and cached in the data folder so later starts skip it.
class MeasuredDeviceRating : public DeviceRating {
public:
    explicit MeasuredDeviceRating(std::filesystem::path cacheFile) : cacheFile_(std::move(cacheFile)) {}
    float averageScore() override;

    // Runs the workload and returns the score (no caching).
    static float measure();

private:
    std::filesystem::path cacheFile_;
    float score_ = -1.0f;
};

}  // namespace platform::desktop
