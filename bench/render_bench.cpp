// Draw time of a 300-object screen headless at 540 x 960, beside an empty frame's clear and present
// (ratio_to_cleared).

#include "platform/headless_driver.h"
#include "platform/render.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <string>

using namespace wordvane::platform;

namespace {

// Sixty list rows of five objects each: a row picture, a title, a description, an icon and a
// radial progress ring, inside a scrolling list, as the part list draws them.
void BuildRows(Scene& scene)
{
    Object& canvas = scene.CreateRoot("Canvas");
    canvas.rectTransform().StretchToParent();
    Object& list = canvas.CreateChild("List");
    list.rectTransform().StretchToParent();
    ScrollView& view = ScrollView::Build(list);
    std::shared_ptr<Picture> icon = Picture::Solid(64, 64, {1, 1, 1, 1});
    const int rows = 60;
    const float rowHeight = 120;
    view.content->rectTransform().SetHeight(rows * rowHeight);
    for (int i = 0; i < rows; ++i) {
        Object& row = view.content->CreateChild("Item_" + std::to_string(i));
        RectTransform& rt = row.rectTransform();
        rt.SetAnchorMin({0, 1});
        rt.SetAnchorMax({1, 1});
        rt.SetPivot({0.5f, 1});
        rt.SetAnchoredPosition({0, -i * rowHeight});
        rt.SetSizeDelta({-20, rowHeight - 10});
        row.AddComponent<Image>().SetColor({0.2f, 0.3f, 0.4f, 1});
        row.AddComponent<Button>();

        Object& title = row.CreateChild("Title");
        title.rectTransform().SetAnchorMin({0, 0.5f});
        title.rectTransform().SetAnchorMax({1, 1});
        title.rectTransform().SetSizeDelta({-140, 0});
        Text& titleText = title.AddComponent<Text>();
        titleText.SetText("Часть " + std::to_string(i + 1) + ": Première leçon");
        titleText.SetFontSize(28);
        titleText.SetFontStyle(FontStyle::Bold);
        titleText.SetColor({1, 1, 1, 1});

        Object& description = row.CreateChild("Description");
        description.rectTransform().SetAnchorMin({0, 0});
        description.rectTransform().SetAnchorMax({1, 0.5f});
        description.rectTransform().SetSizeDelta({-140, 0});
        Text& descriptionText = description.AddComponent<Text>();
        descriptionText.SetText("Levels " + std::to_string(i * 5 + 1) + " to " + std::to_string(i * 5 + 5)
            + ", greetings and everyday phrases");
        descriptionText.SetFontSize(18);
        descriptionText.SetColor({0.8f, 0.8f, 0.8f, 1});

        Object& state = row.CreateChild("State");
        state.rectTransform().SetAnchors({1, 0.5f}, {1, 0.5f});
        state.rectTransform().SetAnchoredPosition({-100, 0});
        state.rectTransform().SetSizeDelta({48, 48});
        Image& stateImage = state.AddComponent<Image>();
        stateImage.SetPicture(icon);
        stateImage.SetColor({1, 0.8f, 0.2f, 1});

        Object& progress = row.CreateChild("Progress");
        progress.rectTransform().SetAnchors({1, 0.5f}, {1, 0.5f});
        progress.rectTransform().SetAnchoredPosition({-40, 0});
        progress.rectTransform().SetSizeDelta({56, 56});
        Image& ring = progress.AddComponent<Image>();
        ring.SetColor({0.3f, 0.9f, 0.4f, 1});
        ring.SetFillMethod(FillMethod::Radial360);
        ring.SetFillAmount(static_cast<float>(i % 10) / 10);
    }
}

// An empty frame cleared and presented, in seconds (mean of `frames`): the baseline.
double ClearedFrameSeconds(int frames = 500)
{
    // A driver of its own keeps these frames out of the measured renderer's frame counter. It is
    // set up before the clock starts, so only clearing and presenting are timed.
    HeadlessDriver driver(540, 960);
    Renderer& renderer = driver.runtime().renderer();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        renderer.Clear();
        renderer.Present();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / frames;
}

// Times full draws of the row scene with its own clock, because the ratio to the cleared frame has
// to be worked out here, from a mean per iteration.
void DrawScene300(benchmark::State& state)
{
    HeadlessDriver driver(540, 960);
    if (!driver.ok()) {
        state.SkipWithError(driver.error().c_str());
        return;
    }
    BuildRows(driver.scene());
    driver.Step(); // text textures are made once, as in a running app
    Renderer& renderer = driver.runtime().renderer();
    const double cleared = ClearedFrameSeconds();
    // Taken after the warm-up step, so that the check below counts timed frames only.
    const std::uint64_t drawnBefore = renderer.frame();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // Every frame drawn in full, as when something moves; an unchanged frame would be kept.
        renderer.Invalidate();
        renderer.Draw(driver.scene());
        renderer.Present();
    }
    const double frame = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
        / static_cast<double>(state.iterations());
    // The counter must have moved once per iteration. A kept frame costs almost nothing and would
    // pull the mean down, so the run is rejected instead of reported.
    if (renderer.frame() - drawnBefore != static_cast<std::uint64_t>(state.iterations())) {
        state.SkipWithError("a timed frame was kept instead of drawn");
        return;
    }
    // Counted by walking the draw order, so the report shows what the scene really holds and not
    // just the nominal 60 x 5 = 300.
    int objects = 0;
    driver.scene().VisitDrawOrder([&](Object&, const Rect*) { ++objects; });
    state.counters["objects"] = objects;
    state.counters["cleared_frame_ms"] = cleared * 1000;
    // With a mean draw of 3 ms and a cleared frame of 0.5 ms this is 6.
    state.counters["ratio_to_cleared"] = frame / cleared;
}

// The same empty frame under the library's own timing, as a row of its own in the report; the
// driver is created outside the timed loop.
void ClearAndPresentEmptyFrame(benchmark::State& state)
{
    HeadlessDriver driver(540, 960);
    if (!driver.ok()) {
        state.SkipWithError(driver.error().c_str());
        return;
    }
    Renderer& renderer = driver.runtime().renderer();
    for (auto _ : state) {
        renderer.Clear();
        renderer.Present();
    }
}

} // namespace

// Registered first, so it is listed above the scene. The ratio does not use its time but that of
// ClearedFrameSeconds, so DrawScene300 can also be run alone.
BENCHMARK(ClearAndPresentEmptyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(DrawScene300)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
