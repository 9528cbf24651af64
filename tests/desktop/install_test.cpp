// An installed app runs from any folder and finds its resources from where its binary is.
#include "control/app_process.h"
#include "support/headless_app.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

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

    wordvane::testing::AppProcess version;
    ASSERT_TRUE(version.Start(prefix + "/bin/wordvane", {"--version"}, root.File("version.err")));
    version.CloseInput();
    std::optional<std::string> printed = version.ReadLine(10s);
    EXPECT_EQ(version.Wait(10s), 0);
    ASSERT_TRUE(printed);
    EXPECT_EQ(printed->rfind("wordvane ", 0), 0u) << *printed;
    EXPECT_NE(printed->find('.'), std::string::npos) << "no version number: " << *printed;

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

namespace {

std::string Text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A JSON answer's integer field; -1 when it is not there.
int Field(const std::string& answer, const std::string& name)
{
    size_t at = answer.find("\"" + name + "\":");
    return at == std::string::npos ? -1 : std::atoi(answer.c_str() + at + name.size() + 3);
}

} // namespace

// The menu entry's launcher from an installed prefix: it builds the demo course into the user's data
// folder, starts the local service and opens the app against it, far enough for a lesson to ask.
TEST(Install, TheInstalledLauncherReachesALessonOfTheDemoCourse)
{
    wordvane::test::TempDir root;
    const std::string prefix = root.File("prefix");
    std::string install = "cmake --install '" + std::string(WORDVANE_BINARY_DIR) + "' --prefix '" + prefix + "' >'"
        + root.File("install.log") + "' 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0) << "see " << root.File("install.log");
    EXPECT_NE(Text(prefix + "/share/applications/wordvane.desktop").find("\nExec=wordvane-demo\n"),
        std::string::npos);

    unsetenv("WORDVANE_RESOURCES");
    unsetenv("WORDVANE_DEMO_DIR");
    unsetenv("WORDVANE_BIN_DIR");
    setenv("XDG_DATA_HOME", root.File("share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", root.File("config").c_str(), 1);
    // A small course keeps the test quick; the launcher builds the same way for the whole one.
    setenv("WORDVANE_DEMO_LEVELS", "1", 1);
    fs::create_directories(root.File("elsewhere"));
    fs::current_path(root.File("elsewhere"));
    wordvane::testing::AppProcess app;
    ASSERT_TRUE(app.Start(prefix + "/bin/wordvane-demo",
        {"--control", "--lang", "en", "--seed", "1", "--cache-dir", root.File("cache")}, root.File("launcher.err")));
    auto diagnostics = [&] { return "\nlauncher and app said:\n" + Text(root.File("launcher.err")); };
    auto ask = [&](const std::string& line) {
        std::optional<std::string> answer = app.Command(line, 120s);
        return answer ? *answer : std::string();
    };
    auto until = [&](int state) { return Field(ask("until-state " + std::to_string(state) + " 6000"), "state"); };

    ASSERT_EQ(until(35), 35) << diagnostics();

    // A second start of the launcher reuses the service that serves the demo folder.
    {
        wordvane::testing::AppProcess other;
        ASSERT_TRUE(other.Start(prefix + "/bin/wordvane-demo",
            {"--control", "--data-dir", root.File("other-data"), "--cache-dir", root.File("other-cache")},
            root.File("other.err")));
        ASSERT_TRUE(other.Command("frames 1", 60s)) << Text(root.File("other.err"));
        other.CloseInput();
        EXPECT_EQ(other.Wait(30s), 0);
        const std::string url = Text(root.File("share/wordvane-demo/service-url"));
        ASSERT_FALSE(url.empty());
        EXPECT_NE(Text(root.File("other.err")).find("Using the service already running at " + url), std::string::npos)
            << Text(root.File("other.err"));
    }
    ask("frames 60");
    // The first Enter shows the focus on the menu's way on, the second presses it.
    ask("key Enter");
    ask("key Enter");
    ASSERT_EQ(until(105), 105) << diagnostics();
    const std::string list = "Canvas/List/ButtonsArea/Viewport/Content/";
    for (const auto& [button, next] : {std::pair {"Button_part_0", 115}, std::pair {"Button_level_0", 125}}) {
        ask("frames 60");
        // A first-time hint may stand in the way.
        if (Field(ask("inspect"), "stateMessage") != 0) {
            ask("key Escape");
            ask("frames 40");
        }
        ask(std::string("click ") + list + button);
        ASSERT_EQ(until(next), next) << button << diagnostics();
    }
    ask("frames 60");
    if (Field(ask("inspect"), "stateMessage") != 0) {
        ask("key Escape");
        ask("frames 40");
    }
    ask("click " + list + "Button_mode_1");
    EXPECT_EQ(until(135), 135) << "no question was asked" << diagnostics();
    EXPECT_NE(Text(root.File("launcher.err")).find("Service running at http://127.0.0.1:"), std::string::npos)
        << diagnostics();
    EXPECT_TRUE(fs::exists(root.File("share/wordvane-demo/service/catalog.db")));
    EXPECT_TRUE(fs::exists(root.File("share/wordvane/data/settings.db"))) << "the app's data went elsewhere";
    ask("quit");
    app.CloseInput();
    EXPECT_EQ(app.Wait(30s), 0) << diagnostics();
    EXPECT_FALSE(fs::exists(root.File("share/wordvane-demo/service-url"))) << "the stopped service is still named";
    EXPECT_TRUE(fs::is_empty(root.File("elsewhere"))) << "the launcher wrote into the current folder";
}
