// Frame costs of the app as RunApp assembles it against a small course on loopback: a lesson frame
// in which the answer buttons move, and an idle part list frame (kept: its real cost is the
// window's, measured under a real window elsewhere). Baselines, on the same 540 x 960 software
// output: an empty canvas frame of the app, a bare SDL clear and present, and, for the lesson, a
// bare program issuing only the SDL calls the same frame drew (its textures made already), timed
// right after each app frame. The lesson frame's drawing alone is also timed with the opaque
// background folded into the clear and painted over it.

#include "journeys/journey_app.h"
#include "platform/draw_log.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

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

// A bare SDL frame on the output of renderer: cleared and presented, nothing else. Seconds, mean of
// `frames`.
double BareClearSeconds(SDL_Renderer* renderer, int frames = 300)
{
    auto start = Clock::now();
    for (int i = 0; i < frames; ++i) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
    }
    return Since(start) / frames;
}

// The same as a fresh bare program's: a 540 x 960 software renderer of its own.
double BareClearSeconds(int width, int height)
{
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    const double seconds = renderer ? BareClearSeconds(renderer) : -1;
    if (renderer) {
        SDL_DestroyRenderer(renderer);
    }
    SDL_FreeSurface(surface);
    return seconds;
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

// Walks a buffer larger than the last-level cache, a line at a time: whatever a frame reads next comes
// from memory and its pages from cold page tables, as after the 30 ms a window's idle frame waits.
void EvictCaches()
{
    static std::vector<unsigned char> buffer(96u << 20, 1);
    volatile unsigned char sink = 0;
    for (size_t i = 0; i < buffer.size(); i += 64) {
        buffer[i] = static_cast<unsigned char>(buffer[i] + 1);
        sink = buffer[i];
    }
    (void)sink;
}

// The part list past every animation and the scroll boost, where it only waits; null (the
// benchmark skipped) when it could not be reached.
journeys::JourneyApp* IdlePartList(benchmark::State& state, Session& session)
{
    session = PartList();
    if (!session.error.empty()) {
        state.SkipWithError(session.error.c_str());
        return nullptr;
    }
    session.app->Step(400);
    return session.app.get();
}

// One idle frame per iteration; the mean frame in seconds.
double TimeIdleFrames(benchmark::State& state, journeys::JourneyApp& a, bool coldCaches)
{
    double total = 0;
    for (auto _ : state) {
        if (coldCaches) {
            EvictCaches();
        }
        auto start = Clock::now();
        a.Step(1);
        const double seconds = Since(start);
        state.SetIterationTime(seconds);
        total += seconds;
    }
    return total / static_cast<double>(state.iterations());
}

void BM_IdleListFrame(benchmark::State& state)
{
    Session session;
    journeys::JourneyApp* a = IdlePartList(state, session);
    if (!a) {
        return;
    }
    const double empty = EmptyFrameSeconds(540, 960);
    const double bare = BareClearSeconds(540, 960);
    const double idle = TimeIdleFrames(state, *a, false);
    state.counters["empty_frame_ms"] = empty * 1000;
    state.counters["ratio_to_empty"] = idle / empty;
    state.counters["bare_clear_ms"] = bare * 1000;
    state.counters["ratio_to_bare_clear"] = idle / bare;
}
BENCHMARK(BM_IdleListFrame)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(600);

// The same idle frame with every cache and TLB emptied before it: what the part list's window pays
// per frame beyond a bare program. Each timed frame must have been kept, not drawn.
void BM_IdleListFrameCold(benchmark::State& state)
{
    Session session;
    journeys::JourneyApp* a = IdlePartList(state, session);
    if (!a) {
        return;
    }
    platform::Renderer& renderer = a->driver().runtime().renderer();
    const double bare = BareClearSeconds(540, 960);
    const std::uint64_t drawn = renderer.frame();
    const double idle = TimeIdleFrames(state, *a, true);
    if (renderer.frame() != drawn) {
        state.SkipWithError("an idle frame drew");
        return;
    }
    state.counters["bare_clear_ms"] = bare * 1000;
    state.counters["ratio_to_bare_clear"] = idle / bare;
}
BENCHMARK(BM_IdleListFrameCold)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(300);

// Centres of the answer buttons on screen, in tree order.
std::vector<platform::Vec2> AnswerPlaces(journeys::JourneyApp& a)
{
    std::vector<platform::Vec2> places;
    platform::Object* buttons = a.Find("Canvas/Game/Buttons");
    if (!buttons) {
        return places;
    }
    for (const auto& child : buttons->children()) {
        if (child->name().rfind("Button_answer_", 0) == 0 && child->activeInHierarchy()) {
            places.push_back(child->rectTransform().CanvasBounds().center());
        }
    }
    return places;
}

bool SamePlaces(const std::vector<platform::Vec2>& a, const std::vector<platform::Vec2>& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].x != b[i].x || a[i].y != b[i].y) {
            return false;
        }
    }
    return true;
}

// Only frames in which the answer buttons of a new question really move are timed, question after
// question; each of them must have drawn (not kept the frame before).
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
    platform::Renderer& renderer = a.driver().runtime().renderer();
    SDL_Renderer* output = renderer.sdl();
    const double empty = EmptyFrameSeconds(540, 960);
    constexpr int kMovingFrames = 240;
    int timed = 0;
    int undrawn = 0;
    int questions = 0;
    int replayedDiffering = 0;
    double total = 0;
    double bareClear = 0;
    double bareSame = 0;
    double drawFolded = 0;
    double drawUnfolded = 0;
    platform::DrawLog log;
    std::vector<std::uint32_t> drawnPixels(540 * 960);
    std::vector<std::uint32_t> replayedPixels(540 * 960);
    auto timeDraw = [&](bool fold) {
        renderer.SetFoldCoveringFill(fold);
        renderer.Invalidate();
        const auto start = Clock::now();
        renderer.Draw(a.driver().scene());
        renderer.Present();
        return Since(start);
    };
    for (auto _ : state) {
        for (int guard = 0; timed < kMovingFrames && guard < 40000; ++guard) {
            if (app.state == 135 && app.questionState < 2 && app.stateMessage == 0) {
                const std::vector<platform::Vec2> before = AnswerPlaces(a);
                const std::uint64_t drawnBefore = renderer.frame();
                const auto start = Clock::now();
                a.driver().Step();
                const double seconds = Since(start);
                const std::vector<platform::Vec2> after = AnswerPlaces(a);
                if (!after.empty() && !SamePlaces(before, after)) {
                    total += seconds;
                    ++timed;
                    undrawn += renderer.frame() == drawnBefore ? 1 : 0;
                    // The same frame once more: its drawing alone, with and without the fold (in
                    // turns), then its SDL calls from a bare program, then a bare clear.
                    if (timed % 2 == 0) {
                        drawFolded += timeDraw(true);
                        drawUnfolded += timeDraw(false);
                    } else {
                        drawUnfolded += timeDraw(false);
                        drawFolded += timeDraw(true);
                    }
                    log.clear();
                    renderer.SetDrawLog(&log);
                    renderer.Invalidate();
                    renderer.Draw(a.driver().scene());
                    renderer.SetDrawLog(nullptr);
                    SDL_RenderReadPixels(output, nullptr, SDL_PIXELFORMAT_ARGB8888, drawnPixels.data(), 540 * 4);
                    SDL_SetRenderDrawColor(output, 255, 0, 255, 255);
                    SDL_RenderClear(output);
                    const auto bareStart = Clock::now();
                    platform::ReplayDrawLog(output, log);
                    SDL_RenderPresent(output);
                    bareSame += Since(bareStart);
                    SDL_RenderReadPixels(output, nullptr, SDL_PIXELFORMAT_ARGB8888, replayedPixels.data(), 540 * 4);
                    replayedDiffering += drawnPixels != replayedPixels ? 1 : 0;
                    bareClear += BareClearSeconds(output, 1);
                    // The output no longer holds the app's frame.
                    renderer.Invalidate();
                }
            } else if (app.state == 135 && app.questionState == 2 && app.stateMessage == 0) {
                // The question waits: answer it, so the next one slides in.
                a.driver().Click(a.RightAnswerPath());
                ++questions;
            } else if (app.state == 140 || app.state == 145) {
                // The lesson ended: play it again from the mode list.
                a.WaitState(145, 600);
                a.Press("Canvas/Result/Continue");
                a.StepUntil([&app] { return app.state == 125; }, 600);
                a.Press(journeys::kListContent + "Button_mode_1");
            } else if (app.stateMessage != 0) {
                a.DismissHints(1);
            } else {
                a.Step();
            }
        }
        state.SetIterationTime(timed > 0 ? total / timed : 0);
    }
    if (timed < kMovingFrames) {
        state.SkipWithError(("only " + std::to_string(timed) + " frames with moving answers").c_str());
        return;
    }
    if (undrawn != 0) {
        state.SkipWithError((std::to_string(undrawn) + " timed frames kept the frame before").c_str());
        return;
    }
    if (replayedDiffering != 0) {
        state.SkipWithError((std::to_string(replayedDiffering) + " replayed frames differ from the app's").c_str());
        return;
    }
    const double frame = total / timed;
    state.counters["moving_frames"] = timed;
    state.counters["questions"] = questions;
    state.counters["empty_frame_ms"] = empty * 1000;
    state.counters["ratio_to_empty"] = frame / empty;
    state.counters["bare_clear_ms"] = bareClear / timed * 1000;
    state.counters["ratio_to_bare_clear"] = frame / (bareClear / timed);
    state.counters["bare_same_content_ms"] = bareSame / timed * 1000;
    state.counters["ratio_to_bare_same_content"] = frame / (bareSame / timed);
    state.counters["draw_folded_ms"] = drawFolded / timed * 1000;
    state.counters["draw_unfolded_ms"] = drawUnfolded / timed * 1000;
}
BENCHMARK(BM_LessonFrameButtonsSliding)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
