// One app per data folder: a second start on the folder of a running app opens no window, touches
// none of its files and asks the running app to come forward; a crashed app leaves no lock behind.
#include "control/app_process.h"
#include "support/headless_app.h"
#include "xvfb_display.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// How many windows on the display carry the app's title.
int AppWindows()
{
    std::FILE* out = popen("xwininfo -root -tree 2>/dev/null", "r");
    if (!out) {
        return -1;
    }
    int count = 0;
    char line[1024];
    while (std::fgets(line, sizeof line, out)) {
        if (std::strstr(line, "\"Wordvane Multi\"")) {
            ++count;
        }
    }
    pclose(out);
    return count;
}

bool WaitForAppWindows(int wanted, std::chrono::seconds timeout, const std::string& file = {})
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (AppWindows() == wanted && (file.empty() || fs::exists(file))) {
            return true;
        }
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(SingleInstance, ASecondStartOnTheSameDataFolderIsRefusedAndRaisesTheFirst)
{
    if (!wordvane::desktop_test::ProgramExists("Xvfb")
        || !wordvane::desktop_test::ProgramExists("xwininfo")) {
        GTEST_SKIP() << "Xvfb or xwininfo is not installed (scripts/install-deps.sh installs them)";
    }
    wordvane::desktop_test::XvfbDisplay display(1024, 768);
    ASSERT_TRUE(display.ok()) << display.error();
    wordvane::test::TempDir root;
    setenv("XDG_CONFIG_HOME", root.File("config").c_str(), 1);
    const std::string program = std::string(WORDVANE_BINARY_DIR) + "/bin/wordvane";
    const std::vector<std::string> folders
        = {"--data-dir", root.File("data"), "--cache-dir", root.File("cache")};

    wordvane::testing::AppProcess first;
    ASSERT_TRUE(first.Start(program, folders, root.File("first.err")));
    const std::string store = root.File("data/settings.db");
    ASSERT_TRUE(WaitForAppWindows(1, 20s, store)) << "the first window did not open with its store";
    const std::string windowFile = root.File("config/wordvane/window");

    wordvane::testing::AppProcess second;
    ASSERT_TRUE(second.Start(program, folders, root.File("second.err")));
    second.CloseInput();
    EXPECT_EQ(second.Wait(30s), 0);
    const std::string said = Read(root.File("second.err"));
    EXPECT_NE(said.find("already running"), std::string::npos) << said;
    EXPECT_NE(said.find("brought forward"), std::string::npos) << "the first app took no message: " << said;

    EXPECT_TRUE(first.Signal(0)) << "the first app ended";
    EXPECT_EQ(AppWindows(), 1) << "a second window was opened";
    // An app that ran would have kept its window's place on the way out.
    EXPECT_FALSE(fs::exists(windowFile)) << "the second start wrote the window settings";

    // A crash leaves nothing that stops the next start.
    ASSERT_TRUE(first.Signal(SIGKILL));
    EXPECT_TRUE(first.WaitForEnd(10s));
    ASSERT_TRUE(WaitForAppWindows(0, 10s));
    wordvane::testing::AppProcess after;
    ASSERT_TRUE(after.Start(program,
        {"--frames", "5", "--data-dir", root.File("data"), "--cache-dir", root.File("cache")},
        root.File("after.err")));
    after.CloseInput();
    EXPECT_EQ(after.Wait(30s), 0);
    const std::string afterSaid = Read(root.File("after.err"));
    EXPECT_EQ(afterSaid.find("already running"), std::string::npos) << afterSaid;
}
