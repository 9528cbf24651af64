/*
 * Drives the app's host without a window, one fixed frame at a time, and checks its clock, input,
 * layout, scrolling, screenshots and start-up. Most tests build a HeadlessDriver, put a canvas
 * with boxes, buttons or a list into its scene, and call Step so that a frame runs before they
 * look. Positions are in canvas units with the origin in the middle and y upwards, so a 400 by 400
 * screen reaches from -200 to 200. The frame limiter is tested apart from the host, with made-up
 * times.
 */
#include "platform/headless_driver.h"
#include "support/headless_app.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <gtest/gtest.h>

using namespace wordvane::platform;
using namespace wordvane::test;

namespace {

// Keeps what it saw of the host each frame.
class Probe : public Behaviour {
public:
    using Behaviour::Behaviour;
    // Runs once per stepped frame. Key states are counted by frame rather than by press, so a key
    // that stayed down for three frames would count 3.
    void Update() override
    {
        Runtime& host = *object().scene().runtime();
        elapsed += host.clock().deltaTime();
        backFrames += host.input().backPressed() ? 1 : 0;
        screenshotFrames += host.input().screenshotKeyPressed() ? 1 : 0;
        ++frames;
    }
    double elapsed = 0;
    int frames = 0;
    int backFrames = 0;
    int screenshotFrames = 0;
};

} // namespace

TEST(Driver, StepsAManualClockWithTheFixedFrameTime)
{
    HeadlessDriver driver(200, 100, 0.05);
    ASSERT_TRUE(driver.ok()) << driver.error();
    Probe& probe = driver.scene().CreateRoot("Main").AddComponent<Probe>();
    auto utcBefore = driver.runtime().clock().utcNow();
    driver.Step(10);
    EXPECT_EQ(probe.frames, 10);
    EXPECT_NEAR(probe.elapsed, 0.5, 1e-6);
    EXPECT_NEAR(driver.runtime().clock().realtimeSinceStartup(), 0.5, 1e-9);
    // UTC time must move with the manual clock: ten frames of 0.05 s advance it by 0.5 s, however
    // long the test really takes.
    auto advanced = driver.runtime().clock().utcNow() - utcBefore;
    EXPECT_NEAR(std::chrono::duration<double>(advanced).count(), 0.5, 1e-3);
}

TEST(Driver, BackAndScreenshotKeysLastOneFrame)
{
    HeadlessDriver driver(200, 100);
    Probe& probe = driver.scene().CreateRoot("Main").AddComponent<Probe>();
    driver.PressBack();
    driver.PressKey(Key::Screenshot);
    // Three frames for one press of each key: a count of 1 shows that the press reached a frame
    // and was gone in the next.
    driver.Step(3);
    EXPECT_EQ(probe.backFrames, 1);
    EXPECT_EQ(probe.screenshotFrames, 1);
}

TEST(Driver, ResizingTheScreenLaysTheRootsOutAgain)
{
    HeadlessDriver driver(540, 960);
    Object& canvas = AddCanvas(driver.scene());
    Object& corner = AddBox(canvas, "Corner", {0, 0}, {10, 10});
    // Tied to the canvas's top right corner, the box sits at half the screen size from the middle:
    // x = 270 at a width of 540, then (480, 270) at 960 by 540. The second position is checked
    // without a Step after Resize.
    corner.rectTransform().SetAnchors({1, 1}, {1, 1});
    int clicks = 0;
    AddButton(canvas, "Wide", {0, 0}, {10, 10}, &clicks).rectTransform().SetAnchorMin({0, 0});
    driver.Step();
    EXPECT_NEAR(corner.rectTransform().position().x, 270, 1e-3);

    driver.Resize(960, 540);
    EXPECT_EQ(driver.runtime().screenWidth(), 960);
    EXPECT_EQ(driver.scene().screenSize(), (Vec2 {960, 540}));
    EXPECT_NEAR(corner.rectTransform().position().x, 480, 1e-3);
    EXPECT_NEAR(corner.rectTransform().position().y, 270, 1e-3);
    EXPECT_TRUE(driver.Click("Canvas/Wide").accepted());
}

TEST(Driver, ListsScrollByDragAndWheelAndADragIsNoClick)
{
    HeadlessDriver driver(400, 400);
    Object& canvas = AddCanvas(driver.scene());
    Object& list = AddBox(canvas, "List", {0, 0}, {200, 200});
    ScrollView& view = ScrollView::Build(list);
    // 600 of content in a 200 high view leaves 400 to scroll, the range behind the positions
    // expected below.
    view.content->rectTransform().SetHeight(600);
    int clicks = 0;
    Object& row = AddButton(*view.content, "Row", {0, -50}, {200, 100}, &clicks);
    row.rectTransform().SetAnchors({0.5f, 1}, {0.5f, 1});
    driver.Step();
    EXPECT_FLOAT_EQ(view.verticalNormalizedPosition(), 1);

    // The drag starts on the row, which covers y from 0 to 100 while the list is at its top.
    // Moving up by 100 scrolls 100 of 400, so the normalized position goes from 1 to 0.75.
    driver.Drag({0, 50}, {0, 150}, 4);
    EXPECT_EQ(clicks, 0) << "the press on the row became a drag";
    EXPECT_NEAR(view.content->rectTransform().anchoredPosition().y, 100, 1e-3);
    EXPECT_NEAR(view.verticalNormalizedPosition(), 0.75, 1e-4);
    float handleTop = view.handle->rectTransform().anchorMax().y;
    // The handle covers 200/600, a third of the bar, and travels the other two thirds. A quarter
    // of that travel puts its top at about 0.833.
    EXPECT_NEAR(handleTop, 1 - 0.25f * (1 - 1.0f / 3), 1e-4) << "the handle follows the content";

    driver.Wheel({0, 0}, -20); // far past the end
    EXPECT_FLOAT_EQ(view.verticalNormalizedPosition(), 0);
    EXPECT_NEAR(view.content->rectTransform().anchoredPosition().y, 400, 1e-3);
    driver.Wheel({0, 0}, 1);
    EXPECT_NEAR(view.content->rectTransform().anchoredPosition().y, 400 - view.scrollSensitivity, 1e-3);
    driver.Wheel({0, 300}, 1); // outside the list
    EXPECT_NEAR(view.content->rectTransform().anchoredPosition().y, 400 - view.scrollSensitivity, 1e-3);

    view.ScrollToTop();
    EXPECT_FLOAT_EQ(view.verticalNormalizedPosition(), 1);
    EXPECT_TRUE(driver.Click("Canvas/List/Viewport/Content/Row").accepted());
    // One click in all: the earlier drag left the count at 0, and the row can be clicked again
    // once it is back in view.
    EXPECT_EQ(clicks, 1);
}

TEST(Driver, ScreenshotsAreWrittenAsPng)
{
    TempDir dir;
    HeadlessDriver driver(64, 32);
    // The box fills the whole 64 by 32 screen, so even the last pixel, (63, 31), has to be blue.
    AddBox(AddCanvas(driver.scene()), "Box", {0, 0}, {64, 32}).AddComponent<Image>().SetColor({0, 0, 1, 1});
    driver.Step();
    ASSERT_TRUE(driver.SaveScreenshot(dir.File("a.png")));
    Rgba pixel = ReadPngPixel(dir.File("a.png"), 63, 31);
    EXPECT_TRUE(Near(pixel, {0, 0, 255, 255})) << Describe(pixel);
    EXPECT_FALSE(driver.SaveScreenshot(dir.File("missing/folder/b.png")));
}

TEST(Driver, TheFrameLimiterSpacesFramesByTheRateAndALateFrameStartsAfresh)
{
    using std::chrono::milliseconds;
    // Schedule is given the time of asking and returns the time to start, so a made-up base time
    // will do and nothing sleeps.
    const auto t0 = std::chrono::steady_clock::time_point {} + std::chrono::hours(1);
    struct Ask {
        int at; // ms after t0
        int starts;
    };
    struct Case {
        int rate;
        std::vector<Ask> asks;
    };
    // At rate 100 a period is 10 ms, at 25 it is 40 ms. The frame asking at 55 missed its slot at
    // 10 and starts at 55; the next slot is then 65, counted from that late start, so lost frames
    // are not made up in a burst.
    const Case cases[] = {
        // Early asks wait for their slot, one period after the previous frame's start.
        {100, {{0, 0}, {1, 10}, {12, 20}, {20, 30}}},
        // A frame asking after its slot begins at once, and the next one a period later.
        {100, {{0, 0}, {55, 55}, {56, 65}}},
        {25, {{0, 0}, {0, 40}, {10, 80}}},
        // No rate: every frame begins when it asks.
        {0, {{0, 0}, {0, 0}, {3, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        // A new limiter for each case, because it remembers the previous frame's start.
        FrameLimiter limiter;
        limiter.SetTargetFrameRate(c.rate);
        for (const Ask& ask : c.asks) {
            const auto start = limiter.Schedule(t0 + milliseconds(ask.at));
            EXPECT_EQ(std::chrono::duration_cast<milliseconds>(start - t0).count(), ask.starts) << ask.at;
        }
    }
}

TEST(Driver, BuildsAHostWithTheAppsSetupAndReportsWhyAHostCannotOpen)
{
    RuntimeOptions options;
    options.width = 320;
    options.height = 240;
    HeadlessDriver driver(options, [](Runtime& host) {
        Object& canvas = AddCanvas(host.scene());
        AddBox(canvas, "Title", {0, 0}, {10, 10});
    });
    ASSERT_TRUE(driver.ok()) << driver.error();
    EXPECT_TRUE(driver.runtime().headless()) << "a driver never opens a window";
    // No Step has run yet, so the setup callback must have built the canvas while the driver was
    // being constructed.
    EXPECT_NE(driver.Find("Canvas/Title"), nullptr);
    EXPECT_EQ(driver.runtime().screenWidth(), 320);
    driver.runtime().MoveToBackground();
    EXPECT_EQ(driver.runtime().backgroundRequests(), 1);

    RuntimeOptions noFonts;
    noFonts.headless = true;
    noFonts.fontDirectory = "/nonexistent-font-folder";
    std::string error;
    // Create reports failure by returning null and filling `error`, which has to name the font
    // that could not be found.
    EXPECT_EQ(Runtime::Create(noFonts, &error), nullptr);
    EXPECT_NE(error.find("DejaVu Sans"), std::string::npos) << error;
}

TEST(Driver, DraggingTheScrollbarHandleMovesTheContentAgainstIt)
{
    HeadlessDriver driver(400, 400);
    Object& list = AddBox(AddCanvas(driver.scene()), "List", {0, 0}, {200, 200});
    ScrollView& view = ScrollView::Build(list);
    view.SetScrollbarWidth(10); // from x = 90 to 100
    view.content->rectTransform().SetHeight(600);
    driver.Step();
    // The handle shows a third of the content and can travel two thirds of the bar, 133 px, for 400 px.
    driver.Drag({95, 80}, {95, 30}, 5);
    EXPECT_NEAR(view.content->rectTransform().anchoredPosition().y, 150, 0.01);
    driver.Drag({95, 30}, {95, -300}, 5);
    EXPECT_FLOAT_EQ(view.verticalNormalizedPosition(), 0) << "held at the end";
}

TEST(Driver, TheScrollbarHandleShowsOnlyWhileTheContentOverflows)
{
    HeadlessDriver driver(400, 400);
    Object& list = AddBox(AddCanvas(driver.scene()), "List", {0, 0}, {200, 200});
    ScrollView& view = ScrollView::Build(list);
    view.SetScrollbarWidth(10); // from x = 90 to 100
    view.handle->GetComponent<Image>()->SetColor({1, 0, 0, 1});
    // 200 is the height of the view itself: content that just fits does not overflow and must show
    // no handle.
    for (float height : {0.0f, 150.0f, 200.0f, 600.0f}) {
        view.content->rectTransform().SetHeight(height);
        driver.Step();
        const bool scrolls = height > 200;
        EXPECT_EQ(view.handle->rectTransform().rect().height > 0, scrolls) << height;
        // Just below the bar's top, where a handle at the top of its travel is drawn.
        const Rgba pixel = ReadCanvasPixel(driver.runtime(), {95, 95});
        // Checked on the drawn pixel as well as on the rectangle. With 600 of content the red
        // handle spans y from about 33 to 100, so (95, 95) lies on it.
        EXPECT_EQ(Near(pixel, {255, 0, 0, 255}), scrolls) << height << ": " << Describe(pixel);
    }
}
