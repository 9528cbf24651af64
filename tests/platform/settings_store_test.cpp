/*
 * Checks a store of integers and strings under text keys, kept in an SQLite file or in memory.
 * Most tests write, close the store and open it again, because only a second opening shows what
 * reached the file. Others damage the file, lock it from a second connection or make it refuse
 * writes, then compare what the store answers with what the file holds. A batch groups writes
 * between its construction and its commit, and must be destroyed while its store is still open.
 */
#include "platform/settings_store.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <sqlite3.h>
#include <string>

namespace fs = std::filesystem;
using wordvane::platform::SettingsStore;

namespace {

// Gives each test a folder of its own, with a path in it where no store exists yet.
class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "wordvane-store-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the writable buffer, and the
        // string holds the real folder name afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        path_ = folder_ + "/settings.db";
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::vector<std::string> FilesInFolder() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        // The directory iterator promises no order.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Reads bytes without translation, so that copies can be compared exactly. A file that cannot
    // be opened gives an empty string.
    static std::string ReadAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string folder_;
    std::string path_;
};

TEST_F(SettingsStoreTest, ValuesSurviveClosingAndReopening)
{
    // Far longer than a database page, so the value has to be spread over many of them.
    std::string big(300000, 'x');
    {
        auto store = SettingsStore::Open(path_);
        ASSERT_NE(store, nullptr);
        store->SetInt("user", 2);
        // The smallest 32-bit integer, written as a subtraction because 2147483648 does not fit an
        // int before the minus sign is applied.
        store->SetInt("2_iter", -2147483647 - 1);
        store->SetString("uids", "0,1,2");
        store->SetString("2_0_level_17", big);
        store->SetString("2_0_fav", "");
        store->SetInt("gone", 5);
        store->DeleteKey("gone");
    }
    // The first store was closed at the end of the block above, so the values below come from the
    // file.
    auto store = SettingsStore::Open(path_);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetInt("user", 0), 2);
    EXPECT_EQ(store->GetInt("2_iter", 0), -2147483647 - 1);
    EXPECT_EQ(store->GetString("uids"), "0,1,2");
    EXPECT_EQ(store->GetString("2_0_level_17"), big);
    // An empty string is a value of its own, unlike an absent key.
    EXPECT_TRUE(store->HasKey("2_0_fav"));
    EXPECT_EQ(store->GetString("2_0_fav", "default"), "");
    EXPECT_FALSE(store->HasKey("gone"));
    EXPECT_EQ(store->GetInt("gone", 7), 7);
}

TEST_F(SettingsStoreTest, AKeyHoldsOneKindOfValueAndOtherReadsGiveTheDefault)
{
    auto store = SettingsStore::OpenInMemory();
    ASSERT_NE(store, nullptr);
    store->SetInt("scale", 3);
    EXPECT_EQ(store->GetString("scale", "none"), "none");
    // Replaces the integer. The string "4" is not converted when read as an integer, so the next
    // read gives its default.
    store->SetString("scale", "4");
    EXPECT_EQ(store->GetInt("scale", -1), -1);
    EXPECT_EQ(store->GetString("scale"), "4");
    store->SetInt("scale", 5);
    EXPECT_EQ(store->GetInt("scale", -1), 5);
    EXPECT_EQ(store->GetInt("absent", 42), 42);
    EXPECT_EQ(store->GetString("absent", "fallback"), "fallback");
}

TEST_F(SettingsStoreTest, KeysWithQuotesOrSqlAreJustKeys)
{
    // The empty string is a key like the others, and the quotes and SQL fragments must be stored
    // as they are.
    const std::string keys[] = {
        "'",
        "\"",
        "a' OR '1'='1",
        "x'); DROP TABLE settings; --",
        "%",
        "_",
        "key\nwith newline",
        "",
    };
    auto store = SettingsStore::Open(path_);
    ASSERT_NE(store, nullptr);
    store->SetInt("plain", 1);
    for (size_t i = 0; i < std::size(keys); ++i)
        store->SetString(keys[i], "value " + std::to_string(i));

    for (size_t i = 0; i < std::size(keys); ++i) {
        EXPECT_TRUE(store->HasKey(keys[i])) << keys[i];
        EXPECT_EQ(store->GetString(keys[i]), "value " + std::to_string(i)) << keys[i];
    }
    // Pattern characters match only themselves, and the table is still there.
    EXPECT_FALSE(store->HasKey("plai_"));
    EXPECT_EQ(store->GetInt("plain", 0), 1);
    // Taken as a pattern, this would match every key and empty the table.
    store->DeleteKey("%");
    EXPECT_TRUE(store->HasKey("plain"));
    EXPECT_FALSE(store->HasKey("%"));
    // Eight special keys and "plain" make nine; one was deleted, which leaves the size of the
    // array.
    EXPECT_EQ(store->All().size(), std::size(keys));
}

TEST_F(SettingsStoreTest, AllListsEveryKeySortedWithItsValue)
{
    auto store = SettingsStore::OpenInMemory();
    store->SetString("uids", "0,1");
    store->SetInt("1_src", 2);
    store->SetInt("user", 1);
    store->SetInt("0_src", 3);
    // Sorted by key and not by order of writing: digits come before letters, and "uids" before
    // "user" because i comes before s.
    auto all = store->All();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].first, "0_src");
    EXPECT_EQ(std::get<int32_t>(all[0].second), 3);
    EXPECT_EQ(all[1].first, "1_src");
    EXPECT_EQ(all[2].first, "uids");
    EXPECT_EQ(std::get<std::string>(all[2].second), "0,1");
    EXPECT_EQ(all[3].first, "user");
    EXPECT_EQ(std::get<int32_t>(all[3].second), 1);
}

// A file that is not a store, and a store whose pages were overwritten, are both moved aside whole.
TEST_F(SettingsStoreTest, ADamagedFileIsMovedAsideAndAFreshStoreWorks)
{
    struct Case {
        const char* name;
        bool startFromRealStore;
    };
    for (Case c : {Case {"text file", false}, Case {"overwritten pages", true}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder_);
        // Starts each case from an empty folder, so the search for the moved file cannot find the
        // one from the case before.
        fs::create_directories(folder_);
        if (c.startFromRealStore) {
            {
                auto store = SettingsStore::Open(path_);
                for (int i = 0; i < 2000; ++i)
                    store->SetString("key_" + std::to_string(i), std::string(100, 'a' + i % 26));
            }
            // Opened for reading as well as writing, so the existing content is not cut off. The
            // store was closed before this, so its data is in the main file.
            std::fstream file(path_, std::ios::in | std::ios::out | std::ios::binary);
            // Skips the first page and 100 bytes of the second. The header stays intact, so the
            // file still looks like a database, and the 8192 bytes of garbage run through the
            // third page into the fourth.
            file.seekp(4096 + 100);
            std::string garbage(8192, '\x5a');
            file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
        } else {
            std::ofstream(path_) << "user=2\nthis is not a database at all, just some text\n";
        }
        // Read before the store is opened, since opening it moves the file away.
        std::string original = ReadAll(path_);

        testing::internal::CaptureStderr();
        auto store = SettingsStore::Open(path_);
        std::string messages = testing::internal::GetCapturedStderr();
        ASSERT_NE(store, nullptr);
        EXPECT_NE(messages.find("moved to"), std::string::npos) << messages;

        std::vector<std::string> names = FilesInFolder();
        // The end of the name varies, so only its beginning is compared; rfind with position 0
        // looks nowhere else.
        auto aside = std::find_if(names.begin(), names.end(),
            [](const std::string& n) { return n.rfind("settings.db.damaged-", 0) == 0; });
        ASSERT_NE(aside, names.end());
        EXPECT_EQ(ReadAll(folder_ + "/" + *aside), original);

        EXPECT_FALSE(store->HasKey("key_1"));
        store->SetInt("user", 3);
        // Closes the store first, so the next line reads the value from the new file.
        store.reset();
        EXPECT_EQ(SettingsStore::Open(path_)->GetInt("user", 0), 3);
    }
}

// A store of many keys over many pages, closed so that everything is in the main file.
std::map<std::string, std::string> FillManyKeys(const std::string& path)
{
    std::map<std::string, std::string> written;
    auto store = SettingsStore::Open(path);
    // One transaction for the 600 keys instead of one for each.
    wordvane::platform::SettingsBatch batch(store.get());
    for (int i = 0; i < 600; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "key_%04d", i);
        // Some values are longer than a page holds, as a level's records are.
        const size_t length = i % 50 == 7 ? 9000 : 100;
        // The number at the end makes each value unique, so a value salvaged under the wrong key
        // is noticed. The returned map is the record the damaged store is compared with.
        written[key] = std::string(length, static_cast<char>('a' + i % 26)) + std::to_string(i);
        store->SetString(key, written[key]);
    }
    EXPECT_TRUE(batch.Commit());
    return written;
}

TEST_F(SettingsStoreTest, EveryKeyOfADamagedFileThatStillReadsIsKeptInTheFreshStore)
{
    // The keys that must come back, and keys deleted before the damage that must not.
    struct Expect {
        // These must return at the least. Other keys may return too, as long as their values are
        // right, so a case need not know exactly which pages survive.
        std::vector<std::string> back;
        std::vector<std::string> gone = {};
        // Values written again before the damage.
        std::map<std::string, std::string> rewritten = {};
    };
    struct Case {
        const char* name;
        // Damages the store file at the path.
        std::function<Expect(const std::string&)> damage;
        // Values the damaged file holds besides the ones written by FillManyKeys.
        std::map<std::string, SettingsStore::Value> extra = {};
    };
    // Replaces the whole file, unlike the cases that overwrite a part of it in place.
    auto writeBytes = [](const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    };
    const Case cases[] = {
        {"truncated",
            [](const std::string& path) {
                // Keeps the first half, where the early keys lie. The value of key_0007 is 9000
                // characters long, so it returns only if its further pages were read as well.
                fs::resize_file(path, fs::file_size(path) / 2);
                return Expect {{"key_0000", "key_0007", "key_0100"}};
            }},
        {"random bytes",
            [&](const std::string& path) {
                std::string bytes(64 * 1024, '\0');
                uint32_t x = 12345;
                for (char& c : bytes) {
                    // A fixed starting value gives the same bytes on each run. The unsigned
                    // product wraps around by definition, and the top byte is used because the low
                    // bits of such a sequence repeat quickly.
                    x = x * 1103515245u + 12345u;
                    c = static_cast<char>(x >> 24);
                }
                writeBytes(path, bytes);
                return Expect {};
            }},
        {"header only",
            [&](const std::string& path) {
                // An SQLite file begins with a header of 100 bytes. What is left is recognisable
                // as a database but holds no keys.
                writeBytes(path, ReadAll(path).substr(0, 100));
                return Expect {};
            }},
        {"a page in the middle overwritten",
            [](const std::string& path) {
                const auto pages = fs::file_size(path) / 4096;
                std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
                // The integer division comes first, so the offset is the start of a page and
                // exactly one page is lost. Keys from both ends must still be found.
                file.seekp(static_cast<std::streamoff>(pages / 2 * 4096));
                const std::string garbage(4096, '\x5a');
                file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
                return Expect {{"key_0000", "key_0599"}};
            }},
        {"the root page overwritten after half the keys were deleted and the rest written again",
            [](const std::string& path) {
                Expect expect;
                {
                    // Without secure deletion, as SQLite is often built, a freed page keeps the
                    // cells it held: copies of deleted keys and of values written since.
                    sqlite3* db = nullptr;
                    sqlite3_open(path.c_str(), &db);
                    sqlite3_exec(db, "PRAGMA secure_delete=OFF", nullptr, nullptr, nullptr);
                    // The first pass rewrites the even keys with short values and the second
                    // deletes the odd ones, so the file may hold old copies of both kinds.
                    for (int pass = 0; pass < 2; ++pass) {
                        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
                        for (int i = pass; i < 600; i += 2) {
                            char key[16];
                            std::snprintf(key, sizeof key, "key_%04d", i);
                            std::string sql;
                            if (pass == 1) {
                                sql = std::string("DELETE FROM settings WHERE key = '") + key + "'";
                                expect.gone.push_back(key);
                            } else {
                                expect.rewritten[key] = "again " + std::to_string(i);
                                sql = "UPDATE settings SET value = '" + expect.rewritten[key]
                                    + "' WHERE key = '" + key + "'";
                            }
                            EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
                        }
                        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
                    }
                    sqlite3_close(db);
                }
                std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
                // The second page is the root of the settings table. Without it nothing leads from
                // the table to its pages, so live pages and freed ones must be told apart in some
                // other way.
                file.seekp(4096);
                const std::string garbage(4096, '\x5a');
                file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
                // Both are even, so both were rewritten and not deleted.
                expect.back = {"key_0000", "key_0598"};
                return expect;
            }},
        {"a settings table of another shape",
            [&](const std::string& path) {
                fs::remove(path);
                sqlite3* db = nullptr;
                sqlite3_open(path.c_str(), &db);
                // The columns have no declared types, so a key can be a number. The row with key 5
                // must be left out; if it returned as text it would count as a key nobody wrote.
                sqlite3_exec(db,
                    "CREATE TABLE settings(key, value);"
                    "INSERT INTO settings VALUES('other_a', 'kept'), ('other_b', 7), (5, 'no text key');",
                    nullptr, nullptr, nullptr);
                sqlite3_close(db);
                return Expect {{"other_a", "other_b"}};
            },
            {{"other_a", std::string("kept")}, {"other_b", 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        const std::map<std::string, std::string> written = FillManyKeys(path_);
        // The order matters: fill, damage, then read the bytes to compare with, and only then open
        // the store.
        const Expect expect = c.damage(path_);
        const std::vector<std::string>& mustReturn = expect.back;
        const std::string original = ReadAll(path_);

        testing::internal::CaptureStderr();
        auto store = SettingsStore::Open(path_);
        // The message about the damage is expected here and is dropped to keep the test's output
        // readable.
        testing::internal::GetCapturedStderr();
        ASSERT_NE(store, nullptr);
        ASSERT_TRUE(store->Lasting());
        ASSERT_FALSE(store->DamagedCopy().empty());
        EXPECT_EQ(fs::path(store->DamagedCopy()).parent_path(), fs::path(folder_));
        // Compared inside EXPECT_TRUE so that a failure does not print the binary content of both
        // files.
        EXPECT_TRUE(ReadAll(store->DamagedCopy()) == original) << "the damaged file is kept as it was";

        const auto all = store->All();
        // Each key in the fresh store was salvaged, so the reported number must match the list.
        EXPECT_EQ(all.size(), store->SalvagedKeys());
        for (const std::string& key : mustReturn) {
            EXPECT_TRUE(store->HasKey(key)) << key;
        }
        for (const std::string& key : expect.gone) {
            EXPECT_FALSE(store->HasKey(key)) << "a deleted key came back: " << key;
        }
        for (const auto& [key, value] : all) {
            // The order of these lookups matters. A rewritten key is also in the first record,
            // where its value is out of date, so the newer values are consulted first.
            if (auto found = c.extra.find(key); found != c.extra.end()) {
                EXPECT_EQ(value, found->second) << key;
            } else if (auto again = expect.rewritten.find(key); again != expect.rewritten.end()) {
                EXPECT_EQ(value, SettingsStore::Value(again->second)) << key;
            } else if (written.count(key) != 0) {
                EXPECT_EQ(value, SettingsStore::Value(written.at(key))) << key;
            } else {
                // A key made up from garbage fails the test even if the expected keys returned.
                ADD_FAILURE() << "a key nobody wrote: " << key;
            }
        }
        // Guards against a case that leaves the file whole and would pass without testing
        // anything.
        EXPECT_LT(all.size(), written.size()) << "the case damaged nothing";

        // The fresh store is an ordinary one: it keeps writes, and the next start finds no damage.
        EXPECT_TRUE(store->SetInt("user", 3));
        store.reset();
        auto again = SettingsStore::Open(path_);
        // The first opening must leave a sound file behind, or each start would move another copy
        // aside.
        EXPECT_TRUE(again->DamagedCopy().empty());
        EXPECT_EQ(again->GetInt("user", 0), 3);
        for (const std::string& key : mustReturn) {
            EXPECT_TRUE(again->HasKey(key)) << key;
        }
    }
}

// A second connection, as another program would hold it, with the file's write lock taken.
struct LockHolder {
    explicit LockHolder(const std::string& path)
    {
        sqlite3_open(path.c_str(), &db);
        // Takes the write lock without writing anything. Readers are not blocked by it, so InFile
        // can look at the file while the lock is held.
        EXPECT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    // Closing the connection rolls back an open transaction, so the lock goes away even when
    // Release was not called.
    ~LockHolder() { sqlite3_close(db); }
    void Release() { EXPECT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK); }
    sqlite3* db = nullptr;
};

// What the file itself holds under a key, read through a connection of its own; "-" when absent.
std::string InFile(const std::string& path, const std::string& key)
{
    // Goes round the store, whose own answers include writes that have not reached the file yet.
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    // The cast lets one function read both kinds of value: the integer 40 comes back as "40".
    sqlite3_prepare_v2(
        db, "SELECT CAST(value AS TEXT) FROM settings WHERE key = ?1", -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    std::string value = "-";
    if (sqlite3_step(statement) == SQLITE_ROW)
        value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

TEST_F(SettingsStoreTest, WritesThatMeetAnotherProgramsLockWaitAndLandOnceItIsGone)
{
    auto store = SettingsStore::Open(path_);
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(store->SetInt("user", 1));
    ASSERT_TRUE(store->SetString("name", "Ana"));
    LockHolder other(path_);

    testing::internal::CaptureStderr();
    // True means accepted, not written: the lock keeps the value out of the file, and Pending
    // reports that it waits.
    EXPECT_TRUE(store->SetInt("user", 2));
    EXPECT_TRUE(store->Pending());
    EXPECT_TRUE(store->DeleteKey("name"));
    {
        wordvane::platform::SettingsBatch batch(store.get());
        EXPECT_TRUE(store->SetInt("0_0_level_3_iter", 40));
        EXPECT_TRUE(store->SetString("0_0_level_3", "records"));
        // The two writes wait as one group, so the file later gets both.
        EXPECT_TRUE(batch.Commit());
    }
    {
        // Left without a commit: none of it waits.
        wordvane::platform::SettingsBatch batch(store.get());
        EXPECT_TRUE(store->SetInt("0_iter", 9));
    }
    testing::internal::GetCapturedStderr();

    // The app reads what it wrote; the file has none of it yet.
    EXPECT_EQ(store->GetInt("user", 0), 2);
    EXPECT_FALSE(store->HasKey("name"));
    EXPECT_EQ(store->GetString("0_0_level_3"), "records");
    EXPECT_FALSE(store->HasKey("0_iter"));
    const auto all = store->All();
    // The list joins the file with the waiting writes: the deleted name is missing, both batched
    // keys are present, and the result is sorted as a whole.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].first, "0_0_level_3");
    EXPECT_EQ(all[2], (std::pair<std::string, SettingsStore::Value>("user", 2)));
    // The file still holds the old value and the deleted key, so the answers above came from the
    // waiting writes.
    EXPECT_EQ(InFile(path_, "user"), "1");
    EXPECT_EQ(InFile(path_, "name"), "Ana");

    // Tried again while the lock stays: still waiting, still not in the file.
    EXPECT_EQ(store->Flush(), SettingsStore::FlushResult::Waiting);
    EXPECT_TRUE(store->Pending());
    EXPECT_EQ(InFile(path_, "0_0_level_3"), "-");

    other.Release();
    // Nothing is written when the lock goes; the waiting writes land when Flush is called again.
    EXPECT_EQ(store->Flush(), SettingsStore::FlushResult::Done);
    EXPECT_FALSE(store->Pending());
    EXPECT_EQ(InFile(path_, "user"), "2");
    EXPECT_EQ(InFile(path_, "name"), "-");
    EXPECT_EQ(InFile(path_, "0_0_level_3_iter"), "40");
    EXPECT_EQ(InFile(path_, "0_0_level_3"), "records");
    // The batch left without a commit must not surface later from the queue.
    EXPECT_EQ(InFile(path_, "0_iter"), "-");
}

TEST_F(SettingsStoreTest, WaitingWritesTheFileThenRefusesAreDroppedAndSaidSo)
{
    auto store = SettingsStore::Open(path_);
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(store->SetInt("user", 1));
    {
        LockHolder other(path_);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(store->SetInt("user", 2));
        testing::internal::GetCapturedStderr();
        // Set while the write is still waiting, so the later Flush meets a file that is free but
        // refuses it.
        store->RefuseWrites();
        other.Release();
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(store->Flush(), SettingsStore::FlushResult::Failed);
    testing::internal::GetCapturedStderr();
    // Dropped and not kept for another try, unlike a write held up by a lock.
    EXPECT_FALSE(store->Pending());
    // Nothing claims the write that never landed.
    EXPECT_EQ(store->GetInt("user", 0), 1);
    EXPECT_EQ(InFile(path_, "user"), "1");
}

TEST_F(SettingsStoreTest, AStoreThatCannotBeCreatedStillWorksInMemory)
{
    std::ofstream(folder_ + "/plain-file") << "x";
    testing::internal::CaptureStderr();
    // A path that runs through a plain file cannot be created by anyone, whatever their rights.
    auto store = SettingsStore::Open(folder_ + "/plain-file/settings.db");
    std::string messages = testing::internal::GetCapturedStderr();
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(messages.empty());
    store->SetInt("user", 1);
    EXPECT_EQ(store->GetInt("user", 0), 1);
    // Nothing was moved aside: the file in the way is not a damaged store.
    EXPECT_EQ(ReadAll(folder_ + "/plain-file"), "x");
    // It tells its caller that nothing will be kept, and which file could not be used.
    EXPECT_FALSE(store->Lasting());
    // The path is kept although the store works in memory, so a message can name the file. A store
    // meant for memory has none.
    EXPECT_EQ(store->Path(), folder_ + "/plain-file/settings.db");
    EXPECT_TRUE(SettingsStore::OpenInMemory()->Path().empty());
}

TEST_F(SettingsStoreTest, AFileStoreIsLastingAndNamesItsFile)
{
    auto store = SettingsStore::Open(path_);
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->Lasting());
    EXPECT_EQ(store->Path(), path_);
    // A store in memory works the same way but never claims that its values will last.
    EXPECT_FALSE(SettingsStore::OpenInMemory()->Lasting());
}

TEST_F(SettingsStoreTest, AFailedWriteIsReportedAndChangesNothing)
{
    auto store = SettingsStore::Open(path_);
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->SetInt("user", 1));
    EXPECT_TRUE(store->SetString("name", "Ana"));
    store->RefuseWrites();
    testing::internal::CaptureStderr();
    // A refusal is reported at once with false, whereas a write that meets a lock is accepted and
    // waits. The previous values must remain readable.
    EXPECT_FALSE(store->SetInt("user", 2));
    EXPECT_FALSE(store->SetString("name", "Eva"));
    EXPECT_FALSE(store->DeleteKey("name"));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(store->GetInt("user", 0), 1);
    EXPECT_EQ(store->GetString("name"), "Ana");
}

TEST_F(SettingsStoreTest, ABatchKeepsAllOfItsWritesOrNone)
{
    {
        auto store = SettingsStore::Open(path_);
        ASSERT_NE(store, nullptr);
        // Declared after the store and so destroyed before it, which lets an uncommitted batch
        // undo its writes while the store is still open.
        wordvane::platform::SettingsBatch batch(store.get());
        store->SetInt("0_0_level_3_iter", 40);
        store->SetString("0_0_level_3", "records");
        EXPECT_TRUE(batch.Commit());
    }
    {
        // Left without a commit (a crash between the writes): the counter never stands alone.
        auto store = SettingsStore::Open(path_);
        wordvane::platform::SettingsBatch batch(store.get());
        EXPECT_TRUE(store->SetInt("0_0_level_3_iter", 90));
    }
    {
        // The second write fails: the first is undone with it, and so is anything written after.
        auto store = SettingsStore::Open(path_);
        wordvane::platform::SettingsBatch batch(store.get());
        EXPECT_TRUE(store->SetInt("0_0_level_3_iter", 90));
        // Opens a part inside the batch. Closing it must not make anything permanent, because the
        // outer batch can still fail.
        EXPECT_TRUE(store->Begin());
        EXPECT_TRUE(store->SetString("0_0_level_3", "newer records"));
        EXPECT_TRUE(store->Commit()) << "an inner commit only closes its own part";
        // Undoes the outer writes along with the inner ones, although the inner part was already
        // committed.
        store->Rollback();
        store->RefuseWrites();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(store->SetInt("0_iter", 90));
        testing::internal::GetCapturedStderr();
        // After a rollback there is nothing left to keep, so the batch must not report success.
        EXPECT_FALSE(batch.Commit());
    }
    // Opened once more to read the file itself: the counter is still 40 from the first batch, not
    // 90 from either of the abandoned ones.
    auto store = SettingsStore::Open(path_);
    EXPECT_EQ(store->GetInt("0_0_level_3_iter", 0), 40);
    EXPECT_EQ(store->GetString("0_0_level_3"), "records");
    EXPECT_FALSE(store->HasKey("0_iter"));
}

TEST_F(SettingsStoreTest, TheFileAndTheFoldersItMakesAreTheOwnersOnly)
{
    // Neither folder exists yet, so the store has to make both, and their rights are its own
    // doing.
    const std::string nested = folder_ + "/made/data/settings.db";
    {
        auto store = SettingsStore::Open(nested);
        ASSERT_NE(store, nullptr);
        ASSERT_TRUE(store->SetString("0_pass", "0123456789abcdef0123456789abcdef"));
    }
    auto mode = [](const std::string& path) {
        // Keeps the permission bits alone, so the result compares directly with an octal number
        // such as 0600.
        return static_cast<int>(fs::status(path).permissions() & fs::perms::all);
    };
    EXPECT_EQ(mode(nested), 0600);
    EXPECT_EQ(mode(folder_ + "/made"), 0700);
    EXPECT_EQ(mode(folder_ + "/made/data"), 0700);
    for (const char* suffix : {"-wal", "-shm"}) {
        // SQLite usually removes these two files when the last connection closes, so they are
        // checked only if present. They can hold the same values as the main file and need the
        // same protection.
        if (fs::exists(nested + suffix)) {
            EXPECT_EQ(mode(nested + suffix), 0600) << suffix;
        }
    }

    // A store an older version left readable to everyone is made the owner's only.
    fs::permissions(nested, fs::perms(0644));
    auto again = SettingsStore::Open(nested);
    ASSERT_NE(again, nullptr);
    // Opening the store tightens the rights without touching the content, as the next check shows.
    EXPECT_EQ(mode(nested), 0600);
    EXPECT_EQ(again->GetString("0_pass"), "0123456789abcdef0123456789abcdef");
}

TEST_F(SettingsStoreTest, AFileThatCannotBeWrittenStillShowsWhatItHolds)
{
    {
        auto store = SettingsStore::Open(path_);
        ASSERT_NE(store, nullptr);
        store->SetInt("0_src", 2);
        store->SetString("0_0_level_0", "records");
    }
    // The journal cannot be made beside the file (a folder stands in its place), so the file
    // cannot be written, even by root.
    fs::create_directory(path_ + "-wal");
    // The store above is closed by now, so its values are in the main file and can be read without
    // a journal.
    testing::internal::CaptureStderr();
    auto store = SettingsStore::Open(path_);
    std::string messages = testing::internal::GetCapturedStderr();
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(store->Lasting()) << messages;
    // Not lasting, yet still tied to the file: unlike a store that could not be created at all,
    // this one answers with the values the file holds.
    EXPECT_EQ(store->Path(), path_);
    EXPECT_EQ(store->GetInt("0_src", 0), 2);
    EXPECT_EQ(store->GetString("0_0_level_0"), "records");
    // The folder in the way is left where it is, since it is not the store's to remove.
    EXPECT_TRUE(fs::is_directory(path_ + "-wal"));
}

} // namespace
