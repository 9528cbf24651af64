/*
 * Tests the command line at two levels. ParseAppOptions is called directly with argument lists
 * whose values must land in the options, with lists it must refuse with an error text, and with a
 * request for help. RunApp is then run whole for five headless frames, with its data and cache in
 * a temporary folder that the test creates first and removes at the end.
 */
#include "core/application.h"
#include "support/closed_port.h"

#include <gtest/gtest.h>

namespace wordvane {
namespace {

TEST(AppOptions, ParsesTheKnownOptions)
{
    std::string error;
    auto options = ParseAppOptions({"--site-url", "http://127.0.0.1:8080", "--size", "800x600", "--headless",
                                       "--frames", "12", "--data-dir", "/tmp/d", "--lang", "ru"},
        &error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->siteUrl, "http://127.0.0.1:8080");
    EXPECT_EQ(options->width, 800);
    EXPECT_EQ(options->height, 600);
    EXPECT_TRUE(options->headless);
    EXPECT_EQ(options->frames, 12);
    EXPECT_EQ(options->dataDir, "/tmp/d");
    EXPECT_EQ(options->language, "ru");
    EXPECT_FALSE(options->help);
}

TEST(AppOptions, RefusesWhatItDoesNotKnow)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--size", "800"},
        {"--size", "0x600"},
        {"--size", "800x600x2"},
        {"--frames", "-1"},
        {"--frames", "ten"},
        {"--site-url"},
    };
    for (const auto& arguments : cases) {
        // A new string for each case, so a message left by an earlier refusal cannot satisfy the
        // check.
        std::string error;
        EXPECT_FALSE(ParseAppOptions(arguments, &error)) << arguments[0];
        EXPECT_FALSE(error.empty()) << arguments[0];
    }
}

TEST(AppOptions, HelpWins)
{
    auto options = ParseAppOptions({"--help"}, nullptr);
    ASSERT_TRUE(options);
    EXPECT_TRUE(options->help);
    EXPECT_NE(AppUsage().find("--site-url"), std::string::npos);
}

} // namespace
} // namespace wordvane

#include <cstdlib>
#include <filesystem>

namespace wordvane {
namespace {

TEST(RunApp, RunsHeadlessWithItsStoreInTheGivenDataFolder)
{
    // In the temporary folder the user chose (TMPDIR), not always /tmp.
    std::string patternPath = (std::filesystem::temp_directory_path() / "wordvane-app-XXXXXX").string();
    // mkdtemp creates the folder and writes its name over the six X in place, so it needs the
    // string's own writable buffer.
    ASSERT_NE(mkdtemp(patternPath.data()), nullptr);
    const char* pattern = patternPath.c_str();
    std::string folder = pattern;
    std::string data = folder + "/data";
    std::string cache = folder + "/cache";
    std::vector<std::string> arguments = {"wordvane", "--headless", "--frames", "5", "--data-dir", data,
        "--cache-dir", cache, "--site-url", test::ClosedLoopbackUrl()};
    // argv only points into the strings of arguments, so that vector must stay unchanged until
    // RunApp returns.
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    EXPECT_EQ(RunApp(static_cast<int>(argv.size()), argv.data()), 0);
    EXPECT_TRUE(std::filesystem::exists(data + "/settings.db"));
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace wordvane
