// Where the window opens: fitted to the screen the first time, then as it was left; kept in a small
// file of its own, read back with every damaged or off-screen value ignored.
#include "platform/runtime.h"
#include "platform/window_placement.h"
#include "support/headless_app.h"
#include "xvfb_display.h"

#include <SDL2/SDL.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

using namespace wordvane::platform;
using wordvane::desktop_test::ProgramExists;
using wordvane::desktop_test::XvfbDisplay;

TEST(WindowPlacement, TheFirstWindowFitsTheUsableAreaInPortraitAndCentred)
{
    struct Case {
        ScreenRect usable;
        int w, h; // expected size
    };
    const Case cases[] = {
        {{0, 0, 1920, 1080}, 540, 960}, // room enough: the phone layout's own size
        {{0, 0, 1280, 800}, 414, 736}, // a laptop: the height decides
        {{0, 27, 1280, 773}, 398, 709}, // a panel on top
        {{1920, 0, 1280, 800}, 414, 736}, // a second display to the right
        {{0, 0, 420, 2000}, 404, 718}, // a tall narrow screen: the width decides
        {{0, 0, 300, 400}, 320, 480}, // smaller than readable: the minimum
    };
    for (const Case& c : cases) {
        ScreenRect got = FirstWindowRect(c.usable);
        SCOPED_TRACE(std::to_string(c.usable.w) + "x" + std::to_string(c.usable.h));
        EXPECT_EQ(got.w, c.w);
        EXPECT_EQ(got.h, c.h);
        EXPECT_EQ(got.x, c.usable.x + (c.usable.w - got.w) / 2);
        EXPECT_EQ(got.y, c.usable.y + (c.usable.h - got.h) / 2);
        if (c.usable.w >= kMinWindowWidth && c.usable.h >= kMinWindowHeight) {
            EXPECT_LE(got.y + got.h, c.usable.y + c.usable.h) << "the bottom is off the screen";
        }
    }
}

TEST(WindowPlacement, APositionOffEveryDisplayDoesNotCount)
{
    const std::vector<ScreenRect> displays = {{0, 0, 1280, 800}, {1280, 0, 1920, 1080}};
    struct Case {
        ScreenRect window;
        bool on;
    };
    const Case cases[] = {
        {{100, 100, 540, 700}, true},
        {{1500, 200, 540, 700}, true}, // on the second display
        {{1250, 100, 540, 700}, true}, // across both
        {{-450, 100, 540, 700}, true}, // mostly off to the left, its right part still there
        {{-500, 100, 540, 700}, false}, // only a sliver left
        {{4000, 100, 540, 700}, false}, // a display that is gone
        {{100, 1070, 540, 700}, false}, // below the first display, the second ends at 1080
        {{100, -690, 540, 700}, false}, // above everything but a sliver
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OnSomeDisplay(c.window, displays), c.on) << c.window.x << "," << c.window.y;
    }
}

TEST(WindowPlacement, AKeptWindowIsFittedIntoTheUsableAreaItIsOn)
{
    const std::vector<ScreenRect> areas = {{0, 27, 1280, 773}, {1280, 0, 1920, 1080}};
    struct Case {
        ScreenRect kept;
        ScreenRect fitted;
    };
    const Case cases[] = {
        {{300, 150, 600, 500}, {300, 150, 600, 500}}, // inside: as it was
        {{100, 60, 900, 1000}, {100, 83, 900, 709}}, // taller than the screen: fitted, title bar below the panel
        {{900, 500, 540, 700}, {732, 92, 540, 700}}, // hanging off the bottom right: moved in
        {{1100, 100, 540, 700}, {1288, 100, 540, 700}}, // mostly on the second display: wholly onto it
        {{2900, 300, 2000, 1400}, {1288, 56, 1904, 1016}}, // on the second, larger than it
        {{-200, 200, 500, 600}, {8, 192, 500, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kept.x) + "," + std::to_string(c.kept.y));
        ScreenRect got = FitWindowRect(c.kept, areas);
        EXPECT_EQ(got.x, c.fitted.x);
        EXPECT_EQ(got.y, c.fitted.y);
        EXPECT_EQ(got.w, c.fitted.w);
        EXPECT_EQ(got.h, c.fitted.h);
    }
}

TEST(WindowPlacement, WrittenAndReadBackAndDamagedFilesIgnored)
{
    wordvane::test::TempDir dir;
    const std::string path = dir.File("config/wordvane/window");
    WindowPlacement placement {{-40, 25, 610, 900}, true};
    ASSERT_TRUE(WriteWindowPlacement(path, placement));
    std::optional<WindowPlacement> back = ReadWindowPlacement(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->frame.x, -40);
    EXPECT_EQ(back->frame.y, 25);
    EXPECT_EQ(back->frame.w, 610);
    EXPECT_EQ(back->frame.h, 900);
    EXPECT_TRUE(back->maximised);

    const char* damaged[] = {
        "x 1\ny 2\nwidth 600\nheight 800\n", // a value missing
        "x 1\ny 2\nwidth 100\nheight 800\nmaximised 0\n", // below the minimum
        "x 1\ny 2\nwidth 600\nheight 99999\nmaximised 0\n", // beyond any screen
        "x 1\ny 2\nwidth 600\nheight 800\nmaximised 2\n",
        "x 1\ny 2\nwidth 600 7\nheight 800\nmaximised 0\n",
        "x 999999999\ny 2\nwidth 600\nheight 800\nmaximised 0\n",
        "x one\ny 2\nwidth 600\nheight 800\nmaximised 0\n",
        "colour 3\n",
    };
    for (const char* text : damaged) {
        std::ofstream(path, std::ios::trunc) << text;
        std::string problem;
        EXPECT_FALSE(ReadWindowPlacement(path, &problem)) << text;
        EXPECT_FALSE(problem.empty()) << text;
    }
    EXPECT_FALSE(ReadWindowPlacement(dir.File("missing")));
}

TEST(WindowPlacement, TheSettingsFileLivesInTheConfigFolder)
{
    setenv("XDG_CONFIG_HOME", "/tmp/somewhere", 1);
    EXPECT_EQ(WindowSettingsPath(), "/tmp/somewhere/wordvane/window");
    setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    setenv("HOME", "/home/learner", 1);
    EXPECT_EQ(WindowSettingsPath(), "/home/learner/.config/wordvane/window");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(WindowSettingsPath(), "/home/learner/.config/wordvane/window");
}

namespace {

std::unique_ptr<Runtime> OpenWindow(const std::string& settings)
{
    RuntimeOptions options;
    options.manualClock = true;
    options.fitToDisplay = true;
    options.windowSettingsPath = settings;
    std::string error;
    std::unique_ptr<Runtime> runtime = Runtime::Create(options, &error);
    EXPECT_NE(runtime, nullptr) << error;
    if (runtime) {
        runtime->Run(5);
    }
    return runtime;
}

// The size hints the window manager reads from the app's window.
std::string WindowHints()
{
    std::FILE* out = popen("xprop -name 'Wordvane Multi' WM_NORMAL_HINTS 2>&1", "r");
    std::string text;
    if (out) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, out)) {
            text += buffer;
        }
        pclose(out);
    }
    return text;
}

// Frames until the window manager has done what was asked.
bool StepUntil(Runtime& runtime, const std::function<bool()>& done)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        runtime.Step();
    }
    return done();
}

} // namespace

TEST(WindowPlacement, ARealWindowOpensFittedThenAsItWasLeft)
{
    if (!ProgramExists("Xvfb")) {
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    }
    XvfbDisplay display(1280, 800);
    ASSERT_TRUE(display.ok()) << display.error();
    ASSERT_TRUE(display.managed());
    wordvane::test::TempDir dir;
    const std::string settings = dir.File("wordvane/window");
    {
        std::unique_ptr<Runtime> first = OpenWindow(settings);
        ASSERT_TRUE(first);
        SDL_Window* window = first->window();
        int w = 0, h = 0, x = 0, y = 0;
        SDL_GetWindowSize(window, &w, &h);
        SDL_GetWindowPosition(window, &x, &y);
        SDL_Rect usable;
        ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
        EXPECT_LE(y + h, usable.y + usable.h) << "the bottom of the first window is off the screen";
        EXPECT_GE(h, kMinWindowHeight);
        EXPECT_NEAR(static_cast<double>(w) / h, 540.0 / 960.0, 0.01);
        EXPECT_NEAR(x + w / 2, usable.x + usable.w / 2, 2);
        int minW = 0, minH = 0;
        SDL_GetWindowMinimumSize(window, &minW, &minH);
        EXPECT_EQ(minW, kMinWindowWidth);
        EXPECT_EQ(minH, kMinWindowHeight);
        // The window manager is told, or a drag shrinks the window below it.
        EXPECT_NE(WindowHints().find("minimum size: 320 by 480"), std::string::npos) << WindowHints();

        SDL_SetWindowSize(window, 600, 500);
        SDL_SetWindowPosition(window, 300, 150);
        ASSERT_TRUE(StepUntil(*first, [&] {
            WindowPlacement now = first->windowPlacement();
            return now.frame.w == 600 && now.frame.h == 500 && now.frame.x == 300 && now.frame.y == 150;
        }));
        SDL_MaximizeWindow(window);
        ASSERT_TRUE(StepUntil(*first, [&] { return first->windowPlacement().maximised; }));
    }
    std::optional<WindowPlacement> kept = ReadWindowPlacement(settings);
    ASSERT_TRUE(kept) << "nothing kept in " << settings;
    EXPECT_EQ(kept->frame.w, 600) << "the size before maximising is kept";
    EXPECT_EQ(kept->frame.h, 500);
    EXPECT_EQ(kept->frame.x, 300);
    EXPECT_EQ(kept->frame.y, 150);
    EXPECT_TRUE(kept->maximised);

    {
        std::unique_ptr<Runtime> second = OpenWindow(settings);
        ASSERT_TRUE(second);
        EXPECT_TRUE(StepUntil(*second, [&] { return (SDL_GetWindowFlags(second->window()) & SDL_WINDOW_MAXIMIZED) != 0; }));
        SDL_RestoreWindow(second->window());
        ASSERT_TRUE(StepUntil(*second, [&] {
            int w = 0, h = 0;
            SDL_GetWindowSize(second->window(), &w, &h);
            return w == 600 && h == 500;
        }));
        // Where the restored window goes is the window manager's to decide.
    }
    // Not maximised, it opens where it was.
    ASSERT_TRUE(WriteWindowPlacement(settings, {{300, 150, 600, 500}, false}));
    {
        std::unique_ptr<Runtime> again = OpenWindow(settings);
        ASSERT_TRUE(again);
        int x = 0, y = 0, w = 0, h = 0;
        // The window manager moves it there in its own time.
        StepUntil(*again, [&] {
            SDL_GetWindowPosition(again->window(), &x, &y);
            return x == 300 && y == 150;
        });
        SDL_GetWindowSize(again->window(), &w, &h);
        EXPECT_EQ(x, 300);
        EXPECT_EQ(y, 150);
        EXPECT_EQ(w, 600);
        EXPECT_EQ(h, 500);
    }

    // Kept over any number of starts that do not move it.
    ASSERT_TRUE(WriteWindowPlacement(settings, {{280, 120, 560, 520}, false}));
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        {
            std::unique_ptr<Runtime> again = OpenWindow(settings);
            ASSERT_TRUE(again);
            int x = 0, y = 0;
            EXPECT_TRUE(StepUntil(*again, [&] {
                SDL_GetWindowPosition(again->window(), &x, &y);
                return x == 280 && y == 120;
            })) << x << "," << y;
        }
        std::optional<WindowPlacement> left = ReadWindowPlacement(settings);
        ASSERT_TRUE(left);
        EXPECT_EQ(left->frame.x, 280);
        EXPECT_EQ(left->frame.y, 120);
        EXPECT_EQ(left->frame.w, 560);
        EXPECT_EQ(left->frame.h, 520);
    }
    // Closed before the window manager placed it: still kept where it was.
    {
        RuntimeOptions options;
        options.manualClock = true;
        options.fitToDisplay = true;
        options.windowSettingsPath = settings;
        std::unique_ptr<Runtime> quick = Runtime::Create(options);
        ASSERT_TRUE(quick);
    }
    std::optional<WindowPlacement> quick = ReadWindowPlacement(settings);
    ASSERT_TRUE(quick);
    EXPECT_EQ(quick->frame.x, 280);
    EXPECT_EQ(quick->frame.y, 120);

    // Kept from a larger screen: the whole window, title bar and bottom, on this one.
    ASSERT_TRUE(WriteWindowPlacement(settings, {{200, 40, 700, 1000}, false}));
    {
        std::unique_ptr<Runtime> large = OpenWindow(settings);
        ASSERT_TRUE(large);
        SDL_Rect usable;
        ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
        int x = 0, y = 0, w = 0, h = 0, top = 0;
        StepUntil(*large, [&] {
            SDL_GetWindowPosition(large->window(), &x, &y);
            return y > 40;
        });
        SDL_GetWindowSize(large->window(), &w, &h);
        SDL_GetWindowBordersSize(large->window(), &top, nullptr, nullptr, nullptr);
        EXPECT_LE(y + h, usable.y + usable.h) << "the bottom is off the screen";
        EXPECT_GE(y - top, usable.y) << "the title bar is off the screen";
    }

    // A position left on a display that is gone: the kept size, centred on this one.
    ASSERT_TRUE(WriteWindowPlacement(settings, {{5000, 3000, 500, 640}, false}));
    {
        std::unique_ptr<Runtime> third = OpenWindow(settings);
        ASSERT_TRUE(third);
        int w = 0, h = 0, x = 0, y = 0;
        SDL_GetWindowSize(third->window(), &w, &h);
        SDL_GetWindowPosition(third->window(), &x, &y);
        EXPECT_EQ(w, 500);
        EXPECT_EQ(h, 640);
        EXPECT_LT(x, 1280);
        EXPECT_LT(y, 800);
        EXPECT_NEAR(x + w / 2, 640, 2);
    }
}
