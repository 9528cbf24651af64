// Frame costs beside an empty frame: a lesson frame while the answer buttons slide in, and an idle
// part list frame. The app runs as RunApp assembles it against a small course on loopback.

#include <benchmark/benchmark.h>

#include "journeys/journey_app.h"

#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

using namespace wordvane;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One frame of a host whose scene is only the empty canvas, in seconds (mean of `frames`).
double EmptyFrameSeconds(int width, int height, int frames = 300)
{
    platform::HeadlessDriver driver(width, height, journeys::kFrameStep);
    BuildCanvas(driver.scene());
    driver.Step(10);
    auto start = Clock::now();
    driver.Step(frames);
    return Since(start) / frames;
}

// The same empty canvas cleared and presented every frame, as a host without kept frames would:
// what "doing nothing" costs when the picture is put on screen anew.
double ClearedFrameSeconds(int width, int height, int frames = 300)
{
    platform::HeadlessDriver driver(width, height, journeys::kFrameStep);
    BuildCanvas(driver.scene());
    driver.Step(10);
    auto start = Clock::now();
    for (int i = 0; i < frames; ++i) {
        driver.runtime().renderer().Invalidate();
        driver.Step(1);
    }
    return Since(start) / frames;
}

struct Session {
    std::unique_ptr<journeys::LoopbackCourse> course;
    std::unique_ptr<journeys::JourneyApp> app;
    std::string error;
};

// The app on the part list after its first start.
Session PartList()
{
    setenv("WORDVANE_RESOURCES", WORDVANE_SOURCE_DIR "/app/resources", 0);
    Session session;
    session.course = std::make_unique<journeys::LoopbackCourse>();
    if (!session.course->ok()) {
        session.error = session.course->error;
        return session;
    }
    session.app = std::make_unique<journeys::JourneyApp>(session.course->DataFolder("data"),
        session.course->DataFolder("cache"), session.course->BaseUrl(), "fr");
    if (!session.app->ok()) {
        session.error = session.app->error();
        return session;
    }
    session.app->app().gameLevelsMax.at(journeys::kLearned) = journeys::kCourseLevels;
    session.error = session.app->FirstStart(journeys::kLanguageMenuRows);
    return session;
}

void BM_IdleListFrame(benchmark::State& state)
{
    Session session = PartList();
    if (!session.error.empty()) {
        state.SkipWithError(session.error.c_str());
        return;
    }
    journeys::JourneyApp& a = *session.app;
    // Past every animation and the scroll boost: the list only waits.
    a.Step(400);
    const double empty = EmptyFrameSeconds(540, 960);
    const double cleared = ClearedFrameSeconds(540, 960);
    double total = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        a.Step(1);
        const double seconds = Since(start);
        state.SetIterationTime(seconds);
        total += seconds;
    }
    const double idle = total / static_cast<double>(state.iterations());
    state.counters["empty_frame_ms"] = empty * 1000;
    state.counters["ratio_to_empty"] = idle / empty;
    state.counters["cleared_frame_ms"] = cleared * 1000;
    state.counters["ratio_to_cleared"] = idle / cleared;
}
BENCHMARK(BM_IdleListFrame)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(600);

// Only the frames in which a new question's answer buttons are still sliding in are timed.
void BM_LessonFrameButtonsSliding(benchmark::State& state)
{
    Session session = PartList();
    if (session.error.empty()) {
        session.error = session.app->OpenLesson(journeys::kListContent, 0, 0, 1);
    }
    if (!session.error.empty()) {
        state.SkipWithError(session.error.c_str());
        return;
    }
    journeys::JourneyApp& a = *session.app;
    main& app = a.app();
    const double empty = EmptyFrameSeconds(540, 960);
    const double cleared = ClearedFrameSeconds(540, 960);
    constexpr int kSlidingFrames = 12;
    int framesOfThisQuestion = kSlidingFrames;
    double total = 0;
    for (auto _ : state) {
        if (framesOfThisQuestion >= kSlidingFrames) {
            state.PauseTiming();
            // Next question: answer, then wait until its buttons are made and start to move.
            a.DismissHints();
            a.WaitAsked();
            const int progress = app.gameProgress;
            if (app.state == 135) {
                a.driver().Click(a.RightAnswerPath());
                a.StepUntil([&app, progress] { return app.gameProgress > progress || app.state != 135; }, 600);
            }
            if (app.state != 135) {
                // The lesson ended: play it again from the mode list.
                a.Press("Canvas/Result/Continue");
                a.StepUntil([&app] { return app.state == 125; }, 600);
                a.Press(journeys::kListContent + "Button_mode_1");
                a.StepUntil([&app] { return app.state == 135; }, 6000);
            }
            a.StepUntil([&app] { return app.questionState < 2 || app.state != 135; }, 600);
            a.DismissHints();
            framesOfThisQuestion = 0;
            state.ResumeTiming();
        }
        auto start = Clock::now();
        a.Step(1);
        const double seconds = Since(start);
        state.SetIterationTime(seconds);
        total += seconds;
        ++framesOfThisQuestion;
    }
    const double frame = total / static_cast<double>(state.iterations());
    state.counters["empty_frame_ms"] = empty * 1000;
    state.counters["ratio_to_empty"] = frame / empty;
    state.counters["cleared_frame_ms"] = cleared * 1000;
    state.counters["ratio_to_cleared"] = frame / cleared;
}
BENCHMARK(BM_LessonFrameButtonsSliding)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(240);

} // namespace

BENCHMARK_MAIN();
