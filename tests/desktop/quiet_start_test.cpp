// A normal windowed start says nothing but its own one-line notes (no library noise, e.g. ALSA's
// probing of a sound card that is not there).
#include "control/app_process.h"
#include "support/headless_app.h"
#include "xvfb_display.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(QuietStart, AWindowedStartPrintsOnlyItsOwnLines)
{
    if (!wordvane::desktop_test::ProgramExists("Xvfb")) {
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    }
    wordvane::desktop_test::XvfbDisplay display(1024, 768, false);
    ASSERT_TRUE(display.ok()) << display.error();
    wordvane::test::TempDir root;
    setenv("XDG_CONFIG_HOME", root.File("config").c_str(), 1);
    wordvane::testing::AppProcess app;
    ASSERT_TRUE(app.Start(std::string(WORDVANE_BINARY_DIR) + "/bin/wordvane",
        {"--frames", "20", "--data-dir", root.File("data"), "--cache-dir", root.File("cache")}, root.File("err")));
    app.CloseInput();
    ASSERT_EQ(app.Wait(30s), 0);
    std::ifstream err(root.File("err"));
    std::string line;
    while (std::getline(err, line)) {
        EXPECT_EQ(line.rfind("wordvane: ", 0), 0u) << "noise on stderr: " << line;
    }
    // Its window settings went to the config folder it was given.
    EXPECT_TRUE(std::ifstream(root.File("config/wordvane/window")).good());
}
