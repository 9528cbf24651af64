#pragma once
// The app's one uniform random generator.

#include <cstdint>
#include <random>

namespace wordvane::platform {

class Random {
public:
    // Seeded from the system's random source.
    Random();
    explicit Random(uint64_t seed);

    void Seed(uint64_t seed);
    // An integer in [lower, upper); lower when the range is empty (upper <= lower).
    int RangeInt(int lower, int upper);
    // A float in [lower, upper], both bounds included; lower when upper < lower.
    float RangeFloat(float lower, float upper);

    std::mt19937& Engine() { return engine_; }

    // The instance the whole app draws from.
    static Random& Shared();

private:
    std::mt19937 engine_;
};

} // namespace wordvane::platform
