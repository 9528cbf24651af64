#pragma once
// Failed logins per key (a client address): after a few free failures each further one makes the
// key wait twice as long before its next attempt is even checked, up to a maximum. A success
// clears the key. Memory is bounded: the oldest keys are dropped when it is full.
//
// And the throttle of one login's password checks: after a few free failures, at most one check
// per spacing. An attempt from an address with no failures on record is not refused for the
// login's failures but waits for the next check (one such attempt at a time per login), so a user
// trying from their own address gets through within a spacing while guesses from addresses that
// have failed before keep the login at one check a spacing.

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
    // Whether the key has failures on record that are not yet forgotten.
    bool HasFailures(std::string_view key, Clock::time_point now = Clock::now());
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

struct LoginThrottleLimits {
    int freeFailures = 5;
    // About ten checks a minute for a login under attack.
    std::chrono::milliseconds spacing {6000};
    // Failures older than this are forgotten.
    std::chrono::milliseconds forget {std::chrono::minutes(15)};
    // Attempts waiting for their login's next check, over all logins (each holds a worker).
    size_t maxWaiting = 16;
    size_t maxKeys = 100000;
};

class LoginThrottle {
public:
    using Clock = std::chrono::steady_clock;
    explicit LoginThrottle(LoginThrottleLimits limits);

    enum class Decision { Check, Wait, Refuse };
    struct Turn {
        Decision decision = Decision::Refuse;
        // Wait: when the check may run; the caller waits until then and calls Waited.
        Clock::time_point at;
    };
    // address: where the attempt comes from; cleanAddress: that address has no failures on
    // record; failingAddress: its own limit delays it, so a login's first failure already counts.
    // While the login is throttled, an address stays clean for it for its first two attempts
    // only, so guesses from a pool of addresses soon lose the right to wait for a check.
    Turn Ask(std::string_view login, std::string_view address, bool cleanAddress, bool failingAddress,
        Clock::time_point now);
    void Waited(std::string_view login);
    void Failed(std::string_view login, Clock::time_point now);
    void Succeeded(std::string_view login);

private:
    struct Entry {
        int failures = 0;
        Clock::time_point lastFailure;
        Clock::time_point lastCheck;
        bool reserved = false;
        // Attempts per address while throttled, up to kMaxTries addresses.
        std::unordered_map<std::string, int> tries;
    };
    static constexpr size_t kMaxTries = 4096;

    LoginThrottleLimits limits_;
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
    size_t waiting_ = 0;
};

} // namespace wordvane::service
