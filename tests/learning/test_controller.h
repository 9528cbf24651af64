/*
 * Lets tests run a `main` component without the rest of the app. The component sits in a scene
 * owned by the struct and works on a raw pointer to the struct's store. Code that takes a
 * DrawSource gets its numbers from the front of a list, and each requested range is logged before
 * the number is served, so a test can compare the ranges and then use Done() to see that nothing
 * scripted was left over.
 */
#pragma once
// A controller on a real in-memory settings store, with a fixed app time and no other services,
// and a draw source that plays back a script and records what was asked of it.

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/controller.h"
#include "learning/draws.h"
#include "platform/scene.h"
#include "platform/settings_store.h"

namespace wordvane::testing {

inline constexpr int kNow = 300000000;

struct TestController {
    // Declared before the scene and so destroyed after it, because the component is handed this
    // store as a raw pointer.
    std::unique_ptr<platform::SettingsStore> store = platform::SettingsStore::OpenInMemory();
    platform::Scene scene;
    Services services;
    main* controller = nullptr;

    TestController()
    {
        services.store = store.get();
        controller = &scene.CreateRoot("Main").AddComponent<main>(services);
        controller->globalTime = kNow;
        controller->gameActiveLevels = 186;
        controller->dictTimeIntervals.resize(128);
        for (int i = 0; i < 128; ++i) {
            // Triangular numbers times 3600: index 1 gives 3600, 2 gives 10800, 3 gives 21600. The
            // last, 8128 * 3600 = 29260800, fits an int and stays below kNow.
            controller->dictTimeIntervals[static_cast<size_t>(i)] = i * (i + 1) / 2 * 3600;
        }
    }
    main& operator*() { return *controller; }
    main* operator->() { return controller; }
};

struct Draw {
    bool isFloat = false;
    float lower = 0;
    float upper = 0;
    friend bool operator==(const Draw&, const Draw&) = default;
};

inline Draw IntDraw(int lower, int upper)
{
    return {false, static_cast<float>(lower), static_cast<float>(upper)};
}
inline Draw FloatDraw(float lower, float upper)
{
    return {true, lower, upper};
}

inline std::ostream& operator<<(std::ostream& out, const Draw& draw)
{
    return out << (draw.isFloat ? "float[" : "int[") << draw.lower << ", " << draw.upper
               << (draw.isFloat ? "]" : ")");
}

class ScriptedDraws : public learning::DrawSource {
public:
    explicit ScriptedDraws(std::vector<double> script)
        : script_(script.begin(), script.end())
    {
    }

    int RangeInt(int lower, int upper) override
    {
        asked.push_back(IntDraw(lower, upper));
        const double value = Next(lower);
        // An empty range such as (3, 3) accepts just its lower bound; otherwise the upper bound is
        // excluded, unlike in RangeFloat.
        EXPECT_TRUE(upper <= lower ? value == lower : (value >= lower && value < upper))
            << "scripted " << value << " outside " << asked.back();
        return static_cast<int>(value);
    }
    float RangeFloat(float lower, float upper) override
    {
        asked.push_back(FloatDraw(lower, upper));
        const double value = Next(lower);
        EXPECT_TRUE(value >= lower && value <= upper) << "scripted " << value << " outside " << asked.back();
        return static_cast<float>(value);
    }
    bool Done() const { return script_.empty(); }

    std::vector<Draw> asked;

private:
    double Next(double fallback)
    {
        if (script_.empty()) {
            // Records a failure but still returns a number within the range, so the code under
            // test can run to its end.
            ADD_FAILURE() << "more draws than scripted";
            return fallback;
        }
        const double value = script_.front();
        script_.pop_front();
        return value;
    }
    std::deque<double> script_;
};

} // namespace wordvane::testing
