#pragma once
// Failed logins per key (a login, a client address): after a few free failures each further one
// makes the key wait twice as long before its next attempt is even checked, up to a maximum.
// A success clears the key. Memory is bounded: the oldest keys are dropped when it is full.

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace wordvane::service {

struct FailureLimits {
    int freeFailures = 5;
    std::chrono::milliseconds firstDelay {1000};
    std::chrono::milliseconds maxDelay {std::chrono::minutes(15)};
    size_t maxKeys = 100000;
};

class FailureLimiter {
public:
    using Clock = std::chrono::steady_clock;
    explicit FailureLimiter(FailureLimits limits);

    // Whether an attempt for the key must be refused unchecked now.
    bool Blocked(std::string_view key, Clock::time_point now = Clock::now());
    void Failed(std::string_view key, Clock::time_point now = Clock::now());
    void Succeeded(std::string_view key);

private:
    struct Entry {
        int failures = 0;
        Clock::time_point blockedUntil;
        Clock::time_point lastFailure;
    };
    void Prune(Clock::time_point now);

    FailureLimits limits_;
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

} // namespace wordvane::service
