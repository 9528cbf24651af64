/*
 * Runs Resources against a small directory tree made for each test: reading by relative path,
 * refusing paths that lead outside the root, and choosing the root itself. The fixture builds the
 * tree in SetUp and deletes it in TearDown. WORDVANE_RESOURCES belongs to the whole process, so
 * its earlier value is saved first and put back last, which keeps one test from steering the next.
 */
#include "platform/resources.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using wordvane::platform::Resources;

namespace {

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer, and pattern holds
        // the real name only after the call.
        std::string pattern = (fs::temp_directory_path() / "wordvane-resources-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directories(root_ + "/Languages/0");
        fs::create_directories(root_ + "/Sounds");
        std::ofstream(root_ + "/Languages/0/interface", std::ios::binary) << "Level\r\n\r\nLesson\n";
        // The explicit length keeps the two zero bytes; built from the literal alone, the string
        // would end after "RIFF" with 4 bytes, not 6.
        std::ofstream(root_ + "/Sounds/levelok.wav", std::ios::binary) << std::string("RIFF\0\0", 6);
        // This file stands beside the root and really exists, so PathsMayNotLeaveTheRoot cannot
        // pass merely because there was nothing to read.
        std::ofstream(root_ + "/../outside-" + fs::path(root_).filename().string()) << "secret";
        const char* old = std::getenv("WORDVANE_RESOURCES");
        // The optional tells an unset variable from one set to an empty string, so that TearDown
        // can restore either state.
        saved_ = old ? std::optional<std::string>(old) : std::nullopt;
    }
    void TearDown() override
    {
        if (saved_)
            setenv("WORDVANE_RESOURCES", saved_->c_str(), 1);
        else
            unsetenv("WORDVANE_RESOURCES");
        fs::remove(root_ + "/../outside-" + fs::path(root_).filename().string());
        fs::remove_all(root_);
    }

    std::string root_;
    std::optional<std::string> saved_;
};

TEST_F(ResourcesTest, ReadsTextAndBytesByRelativePath)
{
    // The root is given with a trailing slash here and without one in the next test; both forms
    // must work.
    Resources resources(root_ + "/");
    EXPECT_EQ(resources.ReadText("Languages/0/interface"), "Level\r\n\r\nLesson\n");
    auto sound = resources.ReadBytes("Sounds/levelok.wav");
    ASSERT_TRUE(sound.has_value());
    EXPECT_EQ(sound->size(), 6u);
    EXPECT_TRUE(resources.Exists("Sounds/levelok.wav"));
    EXPECT_FALSE(resources.Exists("Sounds"));
    EXPECT_FALSE(resources.ReadText("Languages/9/interface").has_value());
    EXPECT_FALSE(resources.ReadText("Languages/0").has_value());
}

TEST_F(ResourcesTest, PathsMayNotLeaveTheRoot)
{
    Resources resources(root_);
    std::string outside = "outside-" + fs::path(root_).filename().string();
    for (std::string path :
        {"../" + outside, "Sounds/../../" + outside, root_ + "/Sounds/levelok.wav", std::string()}) {
        EXPECT_FALSE(resources.ReadText(path).has_value()) << path;
    }
    // A name that merely contains dots is an ordinary name.
    std::ofstream(root_ + "/Sounds/..wav") << "x";
    EXPECT_EQ(resources.ReadText("Sounds/..wav"), "x");
}

TEST_F(ResourcesTest, RootComesFromTheEnvironmentFirst)
{
    setenv("WORDVANE_RESOURCES", root_.c_str(), 1);
    EXPECT_EQ(Resources::FindRoot("/configured"), root_);
    EXPECT_EQ(Resources::Find().ReadText("Languages/0/interface"), "Level\r\n\r\nLesson\n");

    // Without it, the resources beside this test program are found (the build copies them there).
    unsetenv("WORDVANE_RESOURCES");
    std::string found = Resources::FindRoot("/configured");
    EXPECT_EQ(fs::weakly_canonical(found),
        fs::weakly_canonical(std::string(WORDVANE_BINARY_DIR) + "/bin/resources"));
}

} // namespace
