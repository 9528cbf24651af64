/*
 * Exercises the platform layer's folder and file helpers against real directories on disk. Each
 * test works inside its own temporary folder, made before the body runs and removed with its
 * contents afterwards, so a test may leave files behind. Tests that depend on HOME or the XDG
 * variables change them through a scoped helper whose destructor restores the earlier state, which
 * keeps tests independent of their order. Most checks read a file back or list its folder after an
 * operation, since a listing also shows stray temporary files.
 */
#include "platform/files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace wordvane::platform;

namespace {

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // string that outlives the call.
        std::string pattern = (fs::temp_directory_path() / "wordvane-files-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern + "/";
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Ends in a slash, so tests build paths by appending a name directly.
    std::string folder_;
};

// Environment variables changed for one test and restored after it.
class ScopedEnvironment {
public:
    void Set(const char* name, const char* value)
    {
        // The pointer from getenv can be invalidated by the setenv below, so the old value is
        // copied into saved_ before anything changes.
        const char* old = std::getenv(name);
        // An empty optional records that the variable was unset, which is different from being set
        // to an empty string and is restored with unsetenv.
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        // Newest first matters when one variable is set twice, as XDG_DATA_HOME is below: the
        // later entry holds the test's own first value, and the earlier entry, restored last,
        // holds the value from before the test.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(FilesTest, FoldersFollowXdgThenHomeAndOverridesWin)
{
    ScopedEnvironment environment;
    environment.Set("HOME", (folder_ + "home").c_str());
    environment.Set("XDG_DATA_HOME", (folder_ + "xdg-data").c_str());
    // Passing null unsets the variable, so the data folder takes the XDG branch while the cache
    // folder falls back to HOME in the same test.
    environment.Set("XDG_CACHE_HOME", nullptr);
    EXPECT_EQ(DefaultDataFolder(), folder_ + "xdg-data/wordvane/data");
    EXPECT_EQ(DefaultCacheFolder(), folder_ + "home/.cache/wordvane");

    // Unlike the two default functions, resolving returns paths with a trailing slash and creates
    // the folders.
    AppFolders folders = ResolveAppFolders();
    EXPECT_EQ(folders.dataPath, folder_ + "xdg-data/wordvane/data/");
    EXPECT_EQ(folders.cachePath, folder_ + "home/.cache/wordvane/");
    EXPECT_TRUE(files::IsFolder(folders.dataPath));
    EXPECT_TRUE(files::IsFolder(folders.cachePath));

    // A relative XDG value is not a base directory; the home fallback applies.
    environment.Set("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(DefaultDataFolder(), folder_ + "home/.local/share/wordvane/data");

    // One override lacks the trailing slash and the other has it; both must come out with exactly
    // one.
    AppFolders overridden = ResolveAppFolders(folder_ + "mine/data", folder_ + "mine/cache/");
    EXPECT_EQ(overridden.dataPath, folder_ + "mine/data/");
    EXPECT_EQ(overridden.cachePath, folder_ + "mine/cache/");
    EXPECT_TRUE(files::IsFolder(overridden.cachePath));
}

TEST_F(FilesTest, DataKeptBesideTheResourcesMovesIntoItsOwnFolderOnce)
{
    ScopedEnvironment environment;
    environment.Set("XDG_DATA_HOME", (folder_ + "share").c_str());
    const std::string app = folder_ + "share/wordvane/";
    ASSERT_TRUE(files::CreateFolders(app + "resources/Languages"));
    ASSERT_TRUE(files::CreateFolders(app + "screenshots"));
    ASSERT_TRUE(files::Write(app + "settings.db", std::string_view("store")));
    ASSERT_TRUE(files::Write(app + "settings.db-wal", std::string_view("log")));
    ASSERT_TRUE(files::Write(app + "pack_1.dat", std::string_view("pack")));
    ASSERT_TRUE(files::Write(app + "screenshots/a.png", std::string_view("png")));
    ASSERT_TRUE(files::Write(app + "resources/Languages/name", std::string_view("en")));

    // No data folder exists yet at this point, which is what lets the move happen.
    AppFolders folders = ResolveAppFolders();
    ASSERT_EQ(folders.dataPath, app + "data/");
    // List names files only and in sorted order, so the moved screenshots folder does not appear
    // here and is checked through its content below.
    EXPECT_EQ(files::List(folders.dataPath),
        (std::vector<std::string> {"pack_1.dat", "settings.db", "settings.db-wal"}));
    EXPECT_EQ(files::ReadText(folders.dataPath + "settings.db"), "store");
    EXPECT_EQ(files::ReadText(folders.dataPath + "screenshots/a.png"), "png");
    // The resources and data folders are still in here, but List passes over folders, so empty
    // means that no loose file stayed.
    EXPECT_TRUE(files::List(app).empty()) << "files left beside the resources";
    EXPECT_EQ(files::ReadText(app + "resources/Languages/name"), "en") << "the resources stay";

    // Once the data folder exists, nothing beside it is taken in again.
    ASSERT_TRUE(files::Write(app + "other.txt", std::string_view("x")));
    ResolveAppFolders();
    EXPECT_TRUE(files::Exists(app + "other.txt"));
    EXPECT_FALSE(files::Exists(folders.dataPath + "other.txt"));
}

TEST_F(FilesTest, WriteReadListAndDelete)
{
    // Zeros, 255 and a newline byte would expose any handling as a C string or in text mode.
    std::vector<uint8_t> bytes = {0, 1, 2, 255, 0, 10};
    ASSERT_TRUE(files::Write(folder_ + "b.dat", std::span<const uint8_t>(bytes)));
    ASSERT_TRUE(files::Write(folder_ + "a.txt", std::string_view("hello\r\nworld")));
    ASSERT_TRUE(files::CreateFolders(folder_ + "sub/deeper"));

    EXPECT_EQ(files::ReadBytes(folder_ + "b.dat"), bytes);
    EXPECT_EQ(files::ReadText(folder_ + "a.txt"), "hello\r\nworld");
    EXPECT_FALSE(files::ReadText(folder_ + "absent").has_value());
    // b.dat was written first, so this order shows the sorting, and sub is missing because it is a
    // folder.
    EXPECT_EQ(files::List(folder_), (std::vector<std::string> {"a.txt", "b.dat"}));
    EXPECT_TRUE(files::List(folder_ + "absent").empty());

    EXPECT_TRUE(files::Delete(folder_ + "a.txt"));
    EXPECT_FALSE(files::Delete(folder_ + "a.txt"));
    EXPECT_FALSE(files::Delete(folder_ + "sub"));
    EXPECT_EQ(files::List(folder_), (std::vector<std::string> {"b.dat"}));
}

TEST_F(FilesTest, WriteReplacesTheWholeFileAndLeavesNoTemporary)
{
    // 10000 old bytes against 3 new ones: overwriting without truncating would leave a tail of the
    // old content. The unnamed stream closes at the end of the statement, so the file is complete
    // before Write runs.
    std::ofstream(folder_ + "pack.dat") << std::string(10000, 'o');
    ASSERT_TRUE(files::Write(folder_ + "pack.dat", std::string_view("new")));
    EXPECT_EQ(files::ReadText(folder_ + "pack.dat"), "new");
    EXPECT_EQ(files::List(folder_), (std::vector<std::string> {"pack.dat"}));

    struct stat info { };
    ASSERT_EQ(stat((folder_ + "pack.dat").c_str(), &info), 0);
    // A temporary created by mkstemp has mode 0600, without the group's read bit; the replaced
    // file must not end up with such a mode.
    EXPECT_NE(info.st_mode & S_IRGRP, 0u) << "a replaced file keeps the usual permissions";

    // A folder that does not exist cannot take the file, and nothing is left behind.
    EXPECT_FALSE(files::Write(folder_ + "missing/pack.dat", std::string_view("x")));
}

TEST_F(FilesTest, TempFileBecomesTheTargetOnlyOnCommit)
{
    std::ofstream(folder_ + "target") << "old";
    {
        files::TempFile temp(folder_ + "target");
        ASSERT_TRUE(temp.Valid());
        ASSERT_TRUE(temp.Append("par", 3));
        // The target and the unfinished temporary, which sits in the same folder. Leaving this
        // scope without Commit has to remove the temporary.
        EXPECT_EQ(files::List(folder_).size(), 2u);
    }
    EXPECT_EQ(files::ReadText(folder_ + "target"), "old");
    EXPECT_EQ(files::List(folder_), (std::vector<std::string> {"target"}));

    files::TempFile temp(folder_ + "target");
    ASSERT_TRUE(temp.Append("new", 3));
    ASSERT_TRUE(temp.Commit());
    EXPECT_EQ(files::ReadText(folder_ + "target"), "new");
    // Checked while temp is still alive, so the temporary name is gone by the time Commit returns
    // and not just after the destructor.
    EXPECT_EQ(files::List(folder_), (std::vector<std::string> {"target"}));
}

TEST_F(FilesTest, CreateNewRefusesAnExistingFileAndDeleteAllInKeepsFolders)
{
    std::vector<uint8_t> bytes = {'z'};
    ASSERT_TRUE(files::CreateNew(folder_ + "zip", bytes));
    EXPECT_FALSE(files::CreateNew(folder_ + "zip", std::vector<uint8_t> {'y'}));
    EXPECT_EQ(files::ReadText(folder_ + "zip"), "z");

    std::ofstream(folder_ + "1.ogg") << "a";
    files::CreateFolders(folder_ + "keep");
    std::ofstream(folder_ + "keep/inner") << "b";
    // zip and 1.ogg are the two counted; the folder keep and the file inside it are neither
    // counted nor removed.
    EXPECT_EQ(files::DeleteAllIn(folder_), 2);
    EXPECT_TRUE(files::List(folder_).empty());
    EXPECT_TRUE(files::Exists(folder_ + "keep/inner"));
}

TEST_F(FilesTest, AWriteProbeTellsAWritableFolderFromOneThatIsNot)
{
    EXPECT_TRUE(files::CanWriteIn(folder_));
    EXPECT_EQ(files::List(folder_).size(), 0u) << "the probe is removed again";
    // A file standing where the folder should be refuses every file below it, even for root.
    ASSERT_TRUE(files::Write(folder_ + "plain", std::string_view("x")));
    EXPECT_FALSE(files::CanWriteIn(folder_ + "plain"));
    EXPECT_FALSE(files::CanWriteIn(folder_ + "absent"));
}

TEST_F(FilesTest, FoldersThatAreMadeAreTheOwnersOnly)
{
    ASSERT_TRUE(files::CreateFolders(folder_ + "a/b/c"));
    for (const char* made : {"a", "a/b", "a/b/c"}) {
        // Checked at every level, because the parents created along the way need the restricted
        // mode as much as the last folder does.
        EXPECT_EQ(static_cast<int>(fs::status(folder_ + made).permissions() & fs::perms::all), 0700) << made;
    }
    // A folder that exists already keeps its mode.
    fs::permissions(folder_ + "a", fs::perms(0755));
    // Creating a/d passes through a, whose 0755 must survive.
    ASSERT_TRUE(files::CreateFolders(folder_ + "a/d"));
    EXPECT_EQ(static_cast<int>(fs::status(folder_ + "a").permissions() & fs::perms::all), 0755);
}

} // namespace
