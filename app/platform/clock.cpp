/*
 * Measures time between frames and paces when they start. In real mode each Tick compares the
 * steady clock with the previous Tick; in manual mode time moves on only through Tick and Advance,
 * and both time queries derive from that sum. The frame limiter shares no state with the clock:
 * Wait asks Schedule for a start time and sleeps until then.
 */
#include "platform/clock.h"

#include <algorithm>
#include <thread>

namespace wordvane::platform {

namespace {
// A stalled frame (a debugger, a slow disk) must not throw every animation to its end.
constexpr double kMaximumFrameTime = 1.0 / 3;
} // namespace

Clock::Clock(Mode mode, double fixedStep)
    : mode_(mode)
    , fixedStep_(fixedStep)
    , start_(std::chrono::steady_clock::now())
    , utcStart_(std::chrono::system_clock::now())
{
}

void Clock::Tick()
{
    ++frames_;
    if (mode_ == Mode::Manual) {
        manualTime_ += fixedStep_;
        delta_ = fixedStep_;
        return;
    }
    double now = realtimeSinceStartup();
    // The first frame has no predecessor and gets 0. After a 2 s stall the delta is 1/3 s, but
    // lastTick_ still takes the full time, so the excess is dropped, not carried over.
    delta_ = frames_ > 1 ? std::min(now - lastTick_, kMaximumFrameTime) : 0;
    lastTick_ = now;
}

double Clock::realtimeSinceStartup() const
{
    if (mode_ == Mode::Manual) {
        return manualTime_;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

std::chrono::system_clock::time_point Clock::utcNow() const
{
    if (mode_ == Mode::Manual) {
        return utcStart_
            + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::duration<double>(manualTime_));
    }
    return std::chrono::system_clock::now();
}

void Clock::Advance(double seconds)
{
    if (mode_ == Mode::Manual) {
        manualTime_ += seconds;
    }
}

void FrameLimiter::Wait()
{
    if (target_ <= 0) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    const auto start = Schedule(now);
    if (start > now) {
        std::this_thread::sleep_until(start);
    }
}

std::chrono::steady_clock::time_point FrameLimiter::Schedule(std::chrono::steady_clock::time_point now)
{
    if (target_ <= 0) {
        return now;
    }
    auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / target_));
    // At 50 frames a second with next_ at 100 ms, asking at 90 gives 100 and then 120; asking at
    // 130 gives 130 and then 150.
    const auto start = std::max(now, next_);
    // A late frame starts the schedule afresh rather than racing to catch up.
    next_ = start + period;
    return start;
}

} // namespace wordvane::platform
