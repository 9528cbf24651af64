// A real window on a private X server: after every size change the next frame is drawn at the new
// size and laid out for it, the same as a headless screen of that size, and clicks land where drawn.
#include "desktop_app.h"
#include "xvfb_display.h"

#include "platform/headless_driver.h"
#include "support/headless_app.h"

#include <SDL2/SDL.h>
#include <chrono>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <vector>
// Last: the X11 headers it pulls in define macros (None, Bool) that clash with the ones above.
#include <SDL2/SDL_syswm.h>

using namespace wordvane;
using namespace wordvane::desktop_test;
using wordvane::test::PushMouseButton;
using platform::Rect;

namespace {

// One row per size change, taken from the windowed run after its layout has settled. It holds
// plain values, so it outlives that app and can be compared with a headless run later.
struct Seen {
    std::string change;
    int w = 0, h = 0;
    float baseUnit = 0;
    Rect item;
};

// Skipping from SetUp keeps the test body from running at all, so the tests can create their
// display without checking for Xvfb themselves.
class RealWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ProgramExists("Xvfb")) {
            GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
        }
    }
};

} // namespace

TEST_F(RealWindow, EverySizeChangeIsDrawnAndLaidOutForTheNewSize)
{
    // Maximise, restore and full screen are requests to a window manager, so this display needs
    // one; managed() confirms that it came up before any step depends on it.
    XvfbDisplay display(1280, 1024);
    ASSERT_TRUE(display.ok()) << display.error();
    ASSERT_TRUE(display.managed()) << "openbox did not start on " << display.name();
    std::vector<Seen> seen;
    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    // Declared outside the block because the count is compared after the app is gone. The stored
    // lambdas refer to the block's window, so they may be called only inside it.
    std::vector<Change> changes;
    {
        platform::RuntimeOptions options;
        options.width = 540;
        options.height = 960;
        options.manualClock = true;
        DesktopApp app(options);
        ASSERT_TRUE(app.ok()) << app.error();
        SDL_Window* window = app.runtime().window();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(app.ReachLanguageMenu());

        int lastW = 0, lastH = 0;
        SDL_GetWindowSizeInPixels(window, &lastW, &lastH);
        // Order matters: restore undoes the maximise, and the last entry undoes the full screen.
        // Each step has to end at a size other than the one before it, or the wait below runs out
        // and the test fails.
        changes = {
            {"resize to 700x520", [&] { SDL_SetWindowSize(window, 700, 520); }},
            {"maximise", [&] { SDL_MaximizeWindow(window); }},
            {"restore", [&] { SDL_RestoreWindow(window); }},
            {"full screen", [&] { SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP); }},
            {"leave full screen", [&] { SDL_SetWindowFullscreen(window, 0); }},
        };
        for (const Change& change : changes) {
            SCOPED_TRACE(change.name);
            change.apply();
            // Frames until the window reports its new size; that very frame must already fit it.
            int w = lastW, h = lastH;
            // The X server and window manager answer in their own time, so the wait is bounded by
            // real time, not by a number of frames.
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (w == lastW && h == lastH && std::chrono::steady_clock::now() < deadline) {
                app.runtime().Step();
                SDL_GetWindowSizeInPixels(window, &w, &h);
            }
            ASSERT_FALSE(w == lastW && h == lastH) << "the window kept its size " << w << "x" << h;
            // No further Step comes between the size report and these checks. A renderer, scene or
            // controller that caught up one frame late would therefore fail here.
            EXPECT_EQ(app.runtime().renderer().width(), w);
            EXPECT_EQ(app.runtime().renderer().height(), h);
            EXPECT_EQ(app.runtime().scene().screenSize().x, static_cast<float>(w));
            EXPECT_EQ(app.runtime().scene().screenSize().y, static_cast<float>(h));
            EXPECT_EQ(app.controller().screenSize.x, static_cast<float>(w));
            EXPECT_EQ(app.controller().screenSize.y, static_cast<float>(h));
            lastW = w;
            lastH = h;

            // Sixty fixed steps of 1/61 s let the layout settle for nearly a second. The headless
            // run below takes the same number, so both are measured at the same point.
            app.runtime().Run(60);
            platform::Object* item = app.runtime().scene().Find(kLanguageItem);
            ASSERT_NE(item, nullptr);
            Rect rect = item->rectTransform().CanvasBounds();
            seen.push_back({change.name, w, h, app.controller().baseUnit, rect});

        }
        // After all of that, a click at the item's centre in window points reaches the item.
        Rect rect = seen.back().item;
        // Two units are in play: w and h are pixels, as the layout uses, while mouse events take
        // window points. The two differ on a scaled display.
        int w = lastW, h = lastH;
        int pointsW = 0, pointsH = 0;
        SDL_GetWindowSize(window, &pointsW, &pointsH);
        float cx = rect.x + rect.width / 2, cy = rect.y + rect.height / 2;
        // Canvas coordinates start at the screen's centre with y upwards, window points at the top
        // left with y downwards. At 700x520 with points equal to pixels, a centre of (100, 60)
        // becomes x = 100 + 350 = 450 and y = 260 - 60 = 200.
        int x = static_cast<int>((cx + w / 2.0f) * pointsW / w);
        int y = static_cast<int>((h / 2.0f - cy) * pointsH / h);
        ASSERT_TRUE(PushMouseButton(true, x, y));
        // Press and release each get a frame of their own, so the app sees the button held before
        // it is let go.
        app.runtime().Step();
        ASSERT_TRUE(PushMouseButton(false, x, y));
        app.runtime().Step();
        std::string hit = app.runtime().input().lastClickPath();
        // Only the start of the path is compared, so a hit on a child of the item counts too.
        EXPECT_EQ(hit.compare(0, std::string(kLanguageItem).size(), kLanguageItem), 0) << hit;
    }
    ASSERT_EQ(seen.size(), changes.size());

    // The same sizes on a headless screen, reached the same way, give the same layout.
    for (const Seen& s : seen) {
        SCOPED_TRACE(s.change);
        platform::RuntimeOptions options;
        options.headless = true;
        DesktopApp app(options);
        ASSERT_TRUE(app.ok()) << app.error();
        ASSERT_TRUE(app.ReachLanguageMenu());
        // The resize comes after the menu is open, as in the window; starting at the final size
        // would not exercise the same relayout.
        app.runtime().Resize(s.w, s.h);
        app.runtime().Run(60);
        EXPECT_FLOAT_EQ(app.controller().baseUnit, s.baseUnit);
        platform::Object* item = app.runtime().scene().Find(kLanguageItem);
        ASSERT_NE(item, nullptr);
        Rect rect = item->rectTransform().CanvasBounds();
        // Positions and sizes may differ by up to half a unit, while the base unit above must
        // agree to within float rounding.
        EXPECT_NEAR(rect.x, s.item.x, 0.5f);
        EXPECT_NEAR(rect.y, s.item.y, 0.5f);
        EXPECT_NEAR(rect.width, s.item.width, 0.5f);
        EXPECT_NEAR(rect.height, s.item.height, 0.5f);
    }
}

TEST_F(RealWindow, AnUnchangedFrameIsPresentedOnlyWhenTheWindowLostIt)
{
    XvfbDisplay display(1280, 1024, false);
    ASSERT_TRUE(display.ok()) << display.error();
    platform::RuntimeOptions options;
    options.manualClock = true;
    DesktopApp app(options);
    ASSERT_TRUE(app.ok()) << app.error();
    ASSERT_TRUE(app.ReachLanguageMenu());
    // Whatever still moves after the menu opens must come to rest first, since any redraw would
    // add to the count taken next.
    app.runtime().Run(120);

    const std::uint64_t before = app.runtime().presentedFrames();
    app.runtime().Run(30);
    EXPECT_EQ(app.runtime().presentedFrames(), before) << "an idle window presented its unchanged frame";

    // Covered and shown again: the kept frame goes back on the window once, not drawn anew.
    const std::uint64_t drawn = app.runtime().renderer().frame();
    // The event is made by hand, so no real covering window is needed. It carries the window's ID
    // to say which window was exposed.
    SDL_Event exposed {};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    exposed.window.windowID = SDL_GetWindowID(app.runtime().window());
    ASSERT_EQ(SDL_PushEvent(&exposed), 1);
    app.runtime().Run(10);
    // Exactly one more over ten frames: the exposure is answered once and not repeated. The
    // renderer's own frame count stays put, which shows that nothing was redrawn.
    EXPECT_EQ(app.runtime().presentedFrames(), before + 1);
    EXPECT_EQ(app.runtime().renderer().frame(), drawn);

    // A change is presented in the frame that draws it.
    app.controller().MenuClose();
    app.runtime().Run(5);
    EXPECT_GT(app.runtime().presentedFrames(), before + 1);
}

TEST_F(RealWindow, TheWindowShowsTheAppsIcon)
{
    XvfbDisplay display(800, 600, false);
    ASSERT_TRUE(display.ok()) << display.error();
    platform::RuntimeOptions options;
    options.manualClock = true;
    options.iconPath = std::string(WORDVANE_SOURCE_DIR) + "/app/resources/Pictures/appIcon.svg";
    std::string error;
    std::unique_ptr<platform::Runtime> runtime = platform::Runtime::Create(options, &error);
    ASSERT_NE(runtime, nullptr) << error;
    runtime->Run(3);
    SDL_SysWMinfo info;
    // SDL reads the version from the struct to learn its layout, so it must be filled in before
    // the call, which otherwise fails.
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(runtime->window(), &info)) << SDL_GetError();
    // The info is a union, so its x11 member may be read only once the subsystem is known to be
    // X11.
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    std::string command = "xprop -id " + std::to_string(info.info.x11.window) + " _NET_WM_ICON 2>&1";
    std::string output;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        // The first lines are enough: xprop names the icon and its size.
        while (output.size() < 4096 && std::fgets(buffer, sizeof buffer, pipe)) {
            output += buffer;
        }
        pclose(pipe);
    }
    EXPECT_NE(output.find("Icon (128 x 128)"), std::string::npos) << output.substr(0, 200);
}

// F11 fills the screen and gives the window back; Ctrl+Q closes it as its close button does.
TEST_F(RealWindow, FullScreenByF11AndQuitByControlQ)
{
    XvfbDisplay display(1024, 768);
    ASSERT_TRUE(display.ok()) << display.error();
    ASSERT_TRUE(display.managed()) << "openbox did not start on " << display.name();
    platform::RuntimeOptions options;
    options.manualClock = true;
    DesktopApp app(options);
    ASSERT_TRUE(app.ok()) << app.error();
    ASSERT_TRUE(app.ReachLanguageMenu());
    SDL_Window* window = app.runtime().window();
    // This only queues the key; the app handles it in a later Step. A failed assertion in here
    // leaves the lambda, not the test.
    auto press = [&](SDL_Keycode key, Uint16 mod) {
        SDL_Event event {};
        event.type = SDL_KEYDOWN;
        event.key.windowID = SDL_GetWindowID(window);
        event.key.keysym.sym = key;
        event.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    };
    auto stepUntil = [&](const std::function<bool()>& done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            app.runtime().Step();
        }
        // Asked once more after the loop, so a condition met by the very last frame still counts.
        return done();
    };
    // The desktop full-screen flag contains the plain full-screen bit, so a non-zero result is not
    // enough; the whole mask has to match.
    auto full = [&] { return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP; };
    press(SDLK_F11, KMOD_NONE);
    // The flag and the new size need not arrive in the same frame, so both are awaited before the
    // height is checked.
    ASSERT_TRUE(stepUntil([&] { return full() && app.runtime().screenWidth() == 1024; }))
        << app.runtime().screenWidth() << "x" << app.runtime().screenHeight();
    EXPECT_EQ(app.runtime().screenHeight(), 768);
    press(SDLK_F11, KMOD_NONE);
    ASSERT_TRUE(stepUntil([&] { return !full() && app.runtime().screenWidth() < 1024; }));

    // Q alone is a letter; with Ctrl it closes.
    press(SDLK_q, KMOD_NONE);
    app.runtime().Step();
    EXPECT_FALSE(app.runtime().quitRequested());
    press(SDLK_q, KMOD_LCTRL);
    EXPECT_FALSE(app.runtime().Step()) << "Ctrl+Q did not end the frame loop";
}
