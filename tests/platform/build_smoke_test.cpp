#include <gtest/gtest.h>
#include <cstdio>
#include <string>

// The test binaries find the app's resources beside the build, as the app does.
TEST(Build, ResourcesFolderIsCopiedBesideTheBinary)
{
    std::string path = std::string(WORDVANE_BINARY_DIR) + "/bin/resources";
    FILE* probe = std::fopen(path.c_str(), "r");
    ASSERT_NE(probe, nullptr) << path;
    std::fclose(probe);
}
