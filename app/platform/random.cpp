#include "platform/random.h"

#include <algorithm>
#include <limits>

namespace wordvane::platform {
namespace {

uint64_t SystemSeed()
{
    std::random_device device;
    return (static_cast<uint64_t>(device()) << 32) ^ device();
}

} // namespace

Random::Random()
{
    Seed(SystemSeed());
}

Random::Random(uint64_t seed)
{
    Seed(seed);
}

void Random::Seed(uint64_t seed)
{
    std::seed_seq sequence {static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32)};
    engine_.seed(sequence);
}

int Random::RangeInt(int lower, int upper)
{
    if (upper <= lower)
        return lower;
    // The span is taken in 64 bits so that the full int range does not overflow.
    std::uniform_int_distribution<int64_t> distribution(0, static_cast<int64_t>(upper) - lower - 1);
    return static_cast<int>(lower + distribution(engine_));
}

float Random::RangeFloat(float lower, float upper)
{
    if (!(upper > lower))
        return lower;
    // A draw over the closed unit interval, so that the upper bound itself can come out.
    constexpr double kMaxDraw = static_cast<double>(std::numeric_limits<uint32_t>::max());
    double unit = static_cast<double>(engine_()) / kMaxDraw;
    double value = static_cast<double>(lower) + (static_cast<double>(upper) - lower) * unit;
    return std::clamp(static_cast<float>(value), lower, upper);
}

Random& Random::Shared()
{
    static Random shared;
    return shared;
}

} // namespace wordvane::platform
