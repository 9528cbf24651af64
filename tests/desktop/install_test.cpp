// An installed app runs from any folder and finds its resources from where its binary is.
#include "control/app_process.h"
#include "support/headless_app.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(Install, TheInstalledAppRunsFromAnotherFolderWithoutSettings)
{
    wordvane::test::TempDir root;
    const std::string prefix = root.File("prefix");
    std::string install = "cmake --install '" + std::string(WORDVANE_BINARY_DIR) + "' --prefix '" + prefix + "' >'"
        + root.File("install.log") + "' 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0) << "see " << root.File("install.log");
    for (const char* file : {"bin/wordvane", "bin/wordvane-service", "bin/wordvane-course",
             "share/wordvane/resources/Languages/0/interface", "share/applications/wordvane.desktop",
             "share/icons/hicolor/scalable/apps/wordvane.svg"}) {
        EXPECT_TRUE(fs::exists(prefix + "/" + file)) << file;
    }

    // Nothing points it at the source tree: no variable, and another current folder.
    unsetenv("WORDVANE_RESOURCES");
    fs::create_directories(root.File("elsewhere"));
    fs::current_path(root.File("elsewhere"));
    wordvane::testing::AppProcess app;
    ASSERT_TRUE(app.Start(prefix + "/bin/wordvane",
        {"--headless", "--frames", "60", "--screenshot-dir", root.File("shots"), "--data-dir", root.File("data"),
            "--cache-dir", root.File("cache")},
        root.File("app.err")));
    app.CloseInput();
    EXPECT_EQ(app.Wait(30s), 0);
    EXPECT_TRUE(fs::exists(root.File("shots/frame_60.png")));
    EXPECT_TRUE(fs::is_empty(root.File("elsewhere"))) << "the app wrote into the current folder";

    // It did find them there: without them it says so and stops.
    fs::rename(prefix + "/share/wordvane", prefix + "/share/moved");
    wordvane::testing::AppProcess lost;
    ASSERT_TRUE(lost.Start(prefix + "/bin/wordvane", {"--headless", "--frames", "5", "--data-dir", root.File("data")},
        root.File("lost.err")));
    lost.CloseInput();
    EXPECT_EQ(lost.Wait(30s), 1);
}
