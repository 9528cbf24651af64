#pragma once
// Where the learning model's random draws come from: the app's uniform generator, unless a test
// has put a scripted source in its place for the current scope.

namespace wordvane::platform {
class Random;
}

namespace wordvane::learning {

class DrawSource {
public:
    virtual ~DrawSource() = default;
    // [lower, upper); lower when the range is empty.
    virtual int RangeInt(int lower, int upper) = 0;
    // [lower, upper], both included.
    virtual float RangeFloat(float lower, float upper) = 0;
};

// Replaces the draws while it lives; scopes nest.
class ScopedDrawSource {
public:
    explicit ScopedDrawSource(DrawSource& source);
    ~ScopedDrawSource();
    ScopedDrawSource(const ScopedDrawSource&) = delete;
    ScopedDrawSource& operator=(const ScopedDrawSource&) = delete;

private:
    DrawSource* previous_;
};

// random may be null: the app's shared generator is used then.
int DrawInt(platform::Random* random, int lower, int upper);
float DrawFloat(platform::Random* random, float lower, float upper);

} // namespace wordvane::learning
