/*
 * Both draw functions look first at one file-wide pointer and turn to the given or shared
 * generator only when it is null. Each scope remembers the pointer it replaced, so scopes must end
 * in reverse order.
 */
#include "learning/draws.h"

#include "platform/random.h"

namespace wordvane::learning {

namespace {
DrawSource* override = nullptr;
}

ScopedDrawSource::ScopedDrawSource(DrawSource& source)
    : previous_(override)
{
    override = &source;
}

ScopedDrawSource::~ScopedDrawSource()
{
    override = previous_;
}

int DrawInt(platform::Random* random, int lower, int upper)
{
    if (override) {
        return override->RangeInt(lower, upper);
    }
    return (random ? *random : platform::Random::Shared()).RangeInt(lower, upper);
}

float DrawFloat(platform::Random* random, float lower, float upper)
{
    if (override) {
        return override->RangeFloat(lower, upper);
    }
    return (random ? *random : platform::Random::Shared()).RangeFloat(lower, upper);
}

} // namespace wordvane::learning
