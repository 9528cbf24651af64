/*
 * Keeps the failure records behind two brakes on login attempts, each a map guarded by its own
 * mutex. Callers ask before checking a password and report the outcome with Failed or Succeeded,
 * which shapes the next answer. FailureLimiter only says whether a key is blocked, while
 * LoginThrottle hands out time slots and may tell the caller to wait for one. Nothing here sleeps.
 */
#include "failure_limiter.h"

#include <algorithm>
#include <vector>

namespace wordvane::service {

FailureLimiter::FailureLimiter(FailureLimits limits)
    : limits_(limits)
{
}

// A key still within its free failures has the default blockedUntil, the clock's epoch, and so is
// not blocked.
bool FailureLimiter::Blocked(std::string_view key, Clock::time_point now)
{
    std::lock_guard lock(mutex_);
    auto found = entries_.find(std::string(key));
    return found != entries_.end() && found->second.blockedUntil > now;
}

bool FailureLimiter::HasFailures(std::string_view key, Clock::time_point now)
{
    std::lock_guard lock(mutex_);
    auto found = entries_.find(std::string(key));
    return found != entries_.end() && found->second.failures > 0 && now - found->second.lastFailure <= limits_.maxDelay;
}

void FailureLimiter::Failed(std::string_view key, Clock::time_point now)
{
    std::lock_guard lock(mutex_);
    // Must run before the entry is looked up, since pruning may erase it and leave the reference
    // dangling.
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
    // With the defaults the sixth failure blocks for 1 second, the seventh for 2 and the eighth
    // for 4; the sixteenth would reach 1024 and is cut to 900. Stopping at maxDelay also keeps the
    // doubling from overflowing.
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
        // Such keys lose nothing, as Failed would restart their count anyway.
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
        // Entries at the cut go too, so at least one is always removed: of times 1, 2, 3 and 4 the
        // cut is 3 and only 4 stays.
        Clock::time_point cut = *middle;
        for (auto it = entries_.begin(); it != entries_.end();)
            it = it->second.lastFailure <= cut ? entries_.erase(it) : std::next(it);
    }
}

LoginThrottle::LoginThrottle(LoginThrottleLimits limits)
    : limits_(limits)
{
}

LoginThrottle::Turn LoginThrottle::Ask(std::string_view login, std::string_view address, bool cleanAddress,
    bool failingAddress, Clock::time_point now)
{
    std::lock_guard lock(mutex_);
    auto found = entries_.find(std::string(login));
    const int freeFailures = failingAddress ? 1 : limits_.freeFailures;
    if (found == entries_.end() || found->second.failures < freeFailures
        || now - found->second.lastFailure > limits_.forget) {
        // Free checks move the time as well, so spacing is measured from the latest check once
        // throttling begins.
        if (found != entries_.end())
            found->second.lastCheck = now;
        return {Decision::Check, now};
    }
    Entry& entry = found->second;
    const Clock::time_point next = entry.lastCheck + limits_.spacing;
    // Counted before any refusal, so refused attempts use up an address's two tries too. When the
    // table is full, an address not in it is treated as not clean.
    if (entry.tries.size() >= kMaxTries && entry.tries.count(std::string(address)) == 0)
        cleanAddress = false;
    else if (++entry.tries[std::string(address)] > 2)
        cleanAddress = false;
    if (entry.reserved)
        return {Decision::Refuse, next};
    if (now >= next) {
        entry.lastCheck = now;
        return {Decision::Check, now};
    }
    if (!cleanAddress || waiting_ >= limits_.maxWaiting)
        return {Decision::Refuse, next};
    // Moving lastCheck ahead claims the slot. With 6 second spacing and a check at 0, an attempt
    // at 2 waits until 6, and others are refused with 12 as the next time.
    entry.reserved = true;
    entry.lastCheck = next;
    ++waiting_;
    return {Decision::Wait, next};
}

// Call exactly once for each Wait: waiting_ is unsigned and would wrap below zero, and without the
// call the login stays reserved.
void LoginThrottle::Waited(std::string_view login)
{
    std::lock_guard lock(mutex_);
    --waiting_;
    auto found = entries_.find(std::string(login));
    if (found != entries_.end())
        found->second.reserved = false;
}

void LoginThrottle::Failed(std::string_view login, Clock::time_point now)
{
    std::lock_guard lock(mutex_);
    if (entries_.size() >= limits_.maxKeys) {
        // Under a flood of distinct logins, forget the quiet ones rather than grow.
        for (auto it = entries_.begin(); it != entries_.end();)
            it = !it->second.reserved && now - it->second.lastFailure > limits_.spacing ? entries_.erase(it)
                                                                                         : std::next(it);
        if (entries_.size() >= limits_.maxKeys)
            return;
    }
    Entry& entry = entries_[std::string(login)];
    if (entry.failures > 0 && now - entry.lastFailure > limits_.forget) {
        entry.failures = 0;
        entry.tries.clear();
    }
    entry.failures = std::min(entry.failures + 1, 1000);
    entry.lastFailure = now;
    // A new entry has no check on record; without this its first throttled attempt would find the
    // spacing long past.
    if (entry.lastCheck == Clock::time_point {})
        entry.lastCheck = now;
}

void LoginThrottle::Succeeded(std::string_view login)
{
    std::lock_guard lock(mutex_);
    auto found = entries_.find(std::string(login));
    // A reserved entry is reset but kept, because the waiting caller's claim on the next slot
    // lives in it.
    if (found != entries_.end() && !found->second.reserved)
        entries_.erase(found);
    else if (found != entries_.end()) {
        found->second.failures = 0;
        found->second.tries.clear();
    }
}

} // namespace wordvane::service
