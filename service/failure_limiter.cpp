/*
 * Counts failures per key in one mutex-guarded map and turns them into a time before which the key
 * stays blocked. A caller asks Blocked before checking an attempt, then reports the outcome
 * through Failed or Succeeded. Failed also makes room when the map is full, so Prune runs with the
 * lock already held.
 */
#include "failure_limiter.h"

#include <algorithm>
#include <vector>

namespace wordvane::service {

FailureLimiter::FailureLimiter(FailureLimits limits)
    : limits_(limits)
{
}

bool FailureLimiter::Blocked(std::string_view key, Clock::time_point now)
{
    std::lock_guard lock(mutex_);
    auto found = entries_.find(std::string(key));
    return found != entries_.end() && found->second.blockedUntil > now;
}

void FailureLimiter::Failed(std::string_view key, Clock::time_point now)
{
    std::lock_guard lock(mutex_);
    if (entries_.size() >= limits_.maxKeys)
        Prune(now);
    Entry& entry = entries_[std::string(key)];
    // A key quiet for longer than the longest wait starts afresh.
    if (entry.failures > 0 && now - entry.lastFailure > limits_.maxDelay)
        entry.failures = 0;
    entry.failures = std::min(entry.failures + 1, 1000);
    entry.lastFailure = now;
    int over = entry.failures - limits_.freeFailures;
    if (over <= 0)
        return;
    // With the defaults the sixth failure waits 1 s and the eighth 4 s; the fifteenth waits 512 s,
    // and the sixteenth would reach 1024 s but is cut to 900 s.
    auto delay = limits_.firstDelay;
    for (int i = 1; i < over && delay < limits_.maxDelay; ++i)
        delay *= 2;
    entry.blockedUntil = now + std::min(delay, limits_.maxDelay);
}

void FailureLimiter::Succeeded(std::string_view key)
{
    std::lock_guard lock(mutex_);
    entries_.erase(std::string(key));
}

void FailureLimiter::Prune(Clock::time_point now)
{
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (now - it->second.lastFailure > limits_.maxDelay && it->second.blockedUntil <= now)
            it = entries_.erase(it);
        else
            ++it;
    }
    // Still full: under a flood of distinct keys, forget the oldest half rather than grow.
    if (entries_.size() >= limits_.maxKeys) {
        std::vector<Clock::time_point> times;
        times.reserve(entries_.size());
        for (const auto& [key, entry] : entries_)
            times.push_back(entry.lastFailure);
        auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
        std::nth_element(times.begin(), middle, times.end());
        Clock::time_point cut = *middle;
        // Entries tied with the median go too, so at least one key is erased even when all times
        // are equal.
        for (auto it = entries_.begin(); it != entries_.end();)
            it = it->second.lastFailure <= cut ? entries_.erase(it) : std::next(it);
    }
}

} // namespace wordvane::service
