// Without a display the windowed app says so and ends with status 1 instead of running unseen.
#include "control/app_process.h"
#include "support/headless_app.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace std::chrono_literals;

// Runs the app without --headless under four environments that offer no usable display, each with
// fresh folders. Every run must end with status 1 and mention "no display" in its error output.
TEST(NoDisplay, TheWindowedAppSaysSoAndEndsWithStatusOne)
{
    struct Case {
        const char* name;
        const char* display; // null: not set
        const char* videoDriver; // null: not set
    };
    const Case cases[] = {
        {"no DISPLAY or WAYLAND_DISPLAY", nullptr, nullptr},
        {"a DISPLAY nobody serves", ":65000", nullptr},
        {"SDL left with its offscreen driver", nullptr, "offscreen"},
        {"SDL left with its dummy driver", nullptr, "dummy"},
    };
    // Cleared once, since no case sets it; a Wayland session on the host could otherwise supply a
    // display.
    unsetenv("WAYLAND_DISPLAY");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.display) {
            setenv("DISPLAY", c.display, 1);
        } else {
            // Variables outlive a loop pass: without this, ":65000" from the second case would
            // still be set in the third.
            unsetenv("DISPLAY");
        }
        if (c.videoDriver) {
            setenv("SDL_VIDEODRIVER", c.videoDriver, 1);
        } else {
            unsetenv("SDL_VIDEODRIVER");
        }
        wordvane::test::TempDir root;
        wordvane::testing::AppProcess app;
        // Should a window open after all, --frames 5 bounds the run.
        ASSERT_TRUE(app.Start(std::string(WORDVANE_BINARY_DIR) + "/bin/wordvane",
            {"--data-dir", root.File("data"), "--cache-dir", root.File("cache"), "--frames", "5"}, root.File("err")));
        app.CloseInput();
        EXPECT_EQ(app.Wait(10s), 1);
        std::ifstream in(root.File("err"));
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find("no display"), std::string::npos) << text.str();
    }
    // The last case leaves "dummy" set in this process, where later tests would inherit it.
    unsetenv("SDL_VIDEODRIVER");
}
