// The screenshot key saves into the data folder's screenshots/, never the current folder, and
// says where on standard error.
#include "control/app_process.h"
#include "support/headless_app.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Drives a headless app through its control channel, presses F9 once and quits, then checks the
// folders and error output it left behind. The current folder starts out empty, so a picture saved
// there by mistake shows up.
TEST(ScreenshotKey, PicturesGoToTheDataFolderAndTheirPathIsTold)
{
    wordvane::test::TempDir root;
    fs::create_directories(root.File("elsewhere"));
    fs::current_path(root.File("elsewhere"));
    wordvane::testing::AppProcess app;
    ASSERT_TRUE(app.Start(std::string(WORDVANE_BINARY_DIR) + "/bin/wordvane",
        {"--headless", "--control", "--data-dir", root.File("data"), "--cache-dir", root.File("cache")},
        root.File("err")));
    // Order matters: the two frames after the key let the app handle it before quitting.
    for (const char* command : {"frames 10", "key F9", "frames 2", "quit"}) {
        ASSERT_TRUE(app.Command(command, 20s)) << command;
    }
    EXPECT_EQ(app.Wait(10s), 0);

    std::vector<fs::path> pictures;
    // Iterating a missing folder would throw; skipped, it leaves the list empty and the count
    // below fails instead.
    if (fs::is_directory(root.File("data/screenshots"))) {
        for (const auto& entry : fs::directory_iterator(root.File("data/screenshots"))) {
            pictures.push_back(entry.path());
        }
    }
    // One key press, one picture; stopping here also protects the pictures[0] accesses.
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].extension(), ".png");
    EXPECT_GT(fs::file_size(pictures[0]), 100u);
    EXPECT_TRUE(fs::is_empty(root.File("elsewhere")));
    std::ifstream err(root.File("err"));
    std::stringstream text;
    text << err.rdbuf();
    EXPECT_NE(text.str().find(pictures[0].string()), std::string::npos) << text.str();
}
