#pragma once
// Frame time, real time since start-up and the current UTC time.

#include <chrono>
#include <cstdint>

namespace wordvane::platform {

class Clock {
public:
    enum class Mode { Real, Manual };
    // A manual clock advances by fixedStep seconds per frame and never reads the wall clock for
    // frame times; its UTC time is the start-up time plus the time it has advanced.
    explicit Clock(Mode mode = Mode::Real, double fixedStep = 1.0 / 60);

    Mode mode() const { return mode_; }
    // Called once at the start of every frame.
    void Tick();
    // Seconds the last frame took.
    float deltaTime() const { return static_cast<float>(delta_); }
    double realtimeSinceStartup() const;
    std::chrono::system_clock::time_point utcNow() const;
    std::int64_t frameCount() const { return frames_; }

    double fixedStep() const { return fixedStep_; }
    void SetFixedStep(double seconds) { fixedStep_ = seconds; }
    // Manual mode only: moves real time on without a frame.
    void Advance(double seconds);
    void SetUtcStart(std::chrono::system_clock::time_point start) { utcStart_ = start; }

private:
    Mode mode_;
    double fixedStep_;
    double delta_ = 0;
    double manualTime_ = 0;
    double lastTick_ = 0;
    std::int64_t frames_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::chrono::system_clock::time_point utcStart_;
};

// Sleeps out the rest of a frame so that frames start at most targetFrameRate times a second.
class FrameLimiter {
public:
    void SetTargetFrameRate(int framesPerSecond) { target_ = framesPerSecond; }
    int targetFrameRate() const { return target_; }
    // Blocks (sleeping, not spinning) until the next frame may begin.
    void Wait();
    // When a frame that asks at `now` may begin (never before `now`), and the schedule moved on.
    std::chrono::steady_clock::time_point Schedule(std::chrono::steady_clock::time_point now);

private:
    int target_ = 61;
    std::chrono::steady_clock::time_point next_ {};
};

} // namespace wordvane::platform
