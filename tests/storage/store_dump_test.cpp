#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/settings_store.h"
#include "storage/store_dump.h"

namespace wordvane::storage {
namespace {

TEST(StoreDump, ListsEveryKeyButHidesCredentials)
{
    // In the temporary folder the user chose (TMPDIR), not always /tmp.
    std::string patternPath = (std::filesystem::temp_directory_path() / "wordvane-dump-XXXXXX").string();
    ASSERT_NE(mkdtemp(patternPath.data()), nullptr);
    const char* pattern = patternPath.c_str();
    const std::filesystem::path folder = pattern;
    {
        auto store = platform::SettingsStore::Open((folder / "settings.db").string());
        ASSERT_TRUE(store);
        store->SetInt("user", 1);
        store->SetString("1_login", "bob");
        store->SetString("1_pass", "5ebe2294ecd0e0f08eab7690d2a6ee69");
        store->SetString("1_0_level_0", "");
        EXPECT_EQ(DumpStore(*store),
            "1_0_level_0\tstring\t\n"
            "1_login\tstring\tbob\n"
            "1_pass\tstring\t(credential, not shown)\n"
            "user\tint\t1\n");
        std::string value;
        EXPECT_TRUE(DumpValue(*store, "1_login", value));
        EXPECT_EQ(value, "bob");
        EXPECT_TRUE(DumpValue(*store, "1_pass", value));
        EXPECT_EQ(value.find("5ebe"), std::string::npos);
        EXPECT_FALSE(DumpValue(*store, "2_login", value));
    }
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace wordvane::storage
