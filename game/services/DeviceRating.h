#pragma once

// How fast this device is: one average score, higher is faster (about 1 for a slow phone, 3 and more for a
// desktop). The game compares it with fixed limits before switching on costly effects.
class DeviceRating {
public:
    virtual ~DeviceRating() = default;
    virtual float averageScore() = 0;

    // The rating in use; a fast default when the platform has none.
    static float average();
    static void install(DeviceRating* rating) { current_ = rating; }

private:
    static inline DeviceRating* current_ = nullptr;
};

// A fixed rating (the simulator and tests).
class FixedDeviceRating : public DeviceRating {
public:
    explicit FixedDeviceRating(float score) : score_(score) {}
    float averageScore() override { return score_; }

private:
    float score_;
};
