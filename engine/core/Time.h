#pragma once

namespace engine {

// The frame's clocks. Game code reads them through Engine::time(); only the engine writes them.
struct Time {
    float deltaTime = 0.0f;          // scaled frame time (the fixed step inside fixedUpdate)
    float unscaledDeltaTime = 0.0f;  // real frame time, after the max clamp
    float time = 0.0f;               // scaled seconds since start
    float unscaledTime = 0.0f;       // real seconds since start, as stepped
    float realtimeSinceStartup = 0.0f;
    float timeScale = 1.0f;          // 0 pauses game time; real-time routines and animations still run
    float fixedDeltaTime = 0.02f;    // seconds of game time per physics step
    float fixedTime = 0.0f;
    float maximumDeltaTime = 1.0f / 3.0f;  // longer frames (stalls, debugger) count as this long
    long long frameCount = 0;
    bool inFixedStep = false;
};

}  // namespace engine
