// The demo login the run command prints works in the app: the account is made the way the run
// command makes it, and the password is typed into the app's own profile form.
#include "control/app_process.h"
#include "course_builder.h"
#include "service.h"
#include "support/headless_app.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;

namespace {

std::string RunScript(const std::string& serviceDir)
{
    std::string command = std::string("bash '") + WORDVANE_SOURCE_DIR + "/scripts/demo-account.sh' '" + serviceDir
        + "' '" + WORDVANE_BINARY_DIR + "/bin/wordvane-service' 2>&1";
    std::string output;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) {
            output += buffer;
        }
        pclose(pipe);
    }
    return output;
}

} // namespace

TEST(DemoLogin, ThePrintedPasswordSignsInThroughTheProfileForm)
{
    wordvane::test::TempDir root;
    const std::string serviceDir = root.File("service");
    wordvane::course::CourseBuildOptions course;
    course.dataDir = serviceDir;
    course.levels = 2;
    course.jobs = 2;
    wordvane::course::CourseBuildResult built = wordvane::course::BuildCourse(course);
    ASSERT_TRUE(built.ok) << built.error;

    const std::string first = RunScript(serviceDir);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(first, match, std::regex("login \"demo\", password \"([^\"]*)\""))) << first;
    const std::string password = match[1];
    EXPECT_LE(password.size(), 15u) << "longer than the app's password field";
    EXPECT_TRUE(std::regex_match(password, std::regex("[a-z0-9]{12}"))) << password;
    // Later runs never show it again; they say how to set a new one, on one line.
    const std::string again = RunScript(serviceDir);
    EXPECT_EQ(again.find(password), std::string::npos);
    EXPECT_NE(again.find("account passwd demo"), std::string::npos) << again;
    EXPECT_EQ(std::count(again.begin(), again.end(), '\n'), 1) << again;

    wordvane::service::ServiceOptions options;
    options.dataFolder = serviceDir;
    wordvane::service::Service service(options);
    std::string error;
    ASSERT_TRUE(service.Start(&error)) << error;

    wordvane::testing::AppProcess app;
    ASSERT_TRUE(app.Start(std::string(WORDVANE_BINARY_DIR) + "/bin/wordvane",
        {"--headless", "--control", "--data-dir", root.File("data"), "--cache-dir", root.File("cache"), "--site-url",
            service.BaseUrl(), "--lang", "en", "--seed", "1"},
        root.File("app.err")));
    const std::string menu = "Canvas/Menu/";
    const std::string form = menu + "Menu_112/Area/ItemsArea/Viewport/Content/";
    struct Step {
        std::string command;
        std::string expected; // a part of the answer
    };
    const Step steps[] = {
        {"until-state 35", "\"state\":35"},
        {"frames 60", "\"stateMenu\":120"},
        {"click " + menu + "Menu_120/Area/ItemsArea/Viewport/Content/Item_5", "Item_5\""},
        {"until-state 105", "\"state\":105"},
        {"frames 60", "\"state\":105"},
        {"click Canvas/List/Head/ButtonTitleIcon", "ButtonTitleIcon\""},
        {"frames 60", "\"stateMenu\":100"},
        {"click " + menu + "Menu_100/Area/ItemsArea/Viewport/Content/Item_0", "Item_0\""},
        {"frames 60", "\"stateMenu\":110"},
        {"click " + menu + "Menu_110/Area/ItemsArea/Viewport/Content/Item_1", "Item_1\""},
        {"frames 60", "\"stateMenu\":112"},
        {"click " + form + "Item_1", "{"},
        {"type demo", "Item_1\""},
        {"click " + form + "Item_2", "{"},
        {"type " + password, "Item_2\""},
        {"click " + form + "Item_3", "Item_3\""},
        {"frames 60", "\"stateMenu\":110"},
        {"back", "{"},
    };
    auto log = [&root] {
        std::ifstream in(root.File("app.err"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    for (const Step& step : steps) {
        std::optional<std::string> answer = app.Command(step.command, 30s);
        if (!answer || answer->find(step.expected) == std::string::npos) {
            ADD_FAILURE() << "the app said:\n" << log();
        }
        ASSERT_TRUE(answer) << step.command << ": no answer";
        ASSERT_EQ(answer->find("\"error\""), std::string::npos) << step.command << ": " << *answer;
        ASSERT_NE(answer->find(step.expected), std::string::npos) << step.command << ": " << *answer;
    }
    // Frames do not wait for the network, and the service takes its time to check a password: the
    // frames go on in real time until the sync screen has its answer.
    auto until = [&app](const std::string& expected) {
        std::string answer;
        auto deadline = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < deadline) {
            answer = app.Command("frames 10", 10s).value_or("(no answer)");
            if (answer.find(expected) != std::string::npos || answer.find("\"state\":105") != std::string::npos) {
                break;
            }
            std::this_thread::sleep_for(10ms);
        }
        return answer;
    };
    // Signed in, the first sync finds the account without this app's data and offers to add it;
    // a refused sign-in would end on the sync error instead (69 too, but without that offer).
    std::string offer = until("\"state\":69");
    ASSERT_NE(offer.find("\"state\":69"), std::string::npos) << offer << "\n" << log();
    std::optional<std::string> tree = app.Command("tree Canvas/Message", 10s);
    ASSERT_TRUE(tree);
    // The offer's button ("add"), in whichever language the app speaks; an error has another.
    bool offered = false;
    for (int language : {0, 1, 2, 3, 6}) {
        std::ifstream lines(std::string(WORDVANE_SOURCE_DIR) + "/app/resources/Languages/" + std::to_string(language)
            + "/interface");
        std::string line;
        for (int n = 1; n <= 162 && std::getline(lines, line); ++n) {
        }
        offered = offered || (!line.empty() && tree->find("\"text\":\"" + line + "\"") != std::string::npos);
    }
    ASSERT_TRUE(offered) << "no offer to add the app to the account: " << *tree;
    std::optional<std::string> add = app.Command("click Canvas/Message/Area/Items/Item_1", 10s);
    ASSERT_TRUE(add);
    EXPECT_NE(add->find("Item_1\""), std::string::npos) << *add << "\n" << *tree;
    std::string done = until("\"state\":105");
    EXPECT_NE(done.find("\"state\":105"), std::string::npos) << done << "\n" << log();
    EXPECT_EQ(app.Command("quit", 10s).value_or(""), "{\"bye\":true}");
    EXPECT_EQ(app.Wait(10s), 0);
    service.Stop();
}
