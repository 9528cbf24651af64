// One table of account database cases, run against the SQLite file always and against a
// throwaway PostgreSQL cluster; then two service nodes on one database over HTTP.

#include "account_database.h"
#include "postgres_cluster.h"
#include "service_fixture.h"

#include <atomic>
#include <functional>
#include <map>
#include <random>
#include <thread>

using namespace wordvane;
using namespace wordvane::service;
using namespace wordvane::service::testing;

namespace {

using Database = AccountDatabase;
// Opens the case's database once more: another node on the same data.
using Opener = std::function<std::unique_ptr<AccountDatabase>()>;
// 2^40 bytes, far more than any payload saved here, so cases that are not about the quota can
// never get OverQuota from it.
constexpr int64_t kNoQuota = int64_t {1} << 40;

// Adds an account and reads it back for the id the other calls need. The stored hash is "$hash$"
// plus the login, and later cases rely on that form: SaveItemAs is given "$hash$kim" for the
// account kim. The checks are EXPECT and not ASSERT because a fatal check cannot be used in a
// function that returns a value.
int64_t NewAccount(Database& db, const std::string& login)
{
    EXPECT_EQ(db.InsertAccount(login, "$hash$" + login), Database::Change::Done);
    Database::Account account;
    EXPECT_EQ(db.FindAccount(login, {}, account), Database::Lookup::Found);
    return account.id;
}

// Folds the load's outcome and its payload into one string, so that a case needs one comparison.
// An item stored with no bytes gives "", which stays distinct from "<missing>" and "<failed>".
std::string Loaded(Database& db, int64_t account, int64_t item)
{
    std::string payload;
    switch (db.LoadItem(account, item, payload)) {
    case Database::Load::Found:
        return payload;
    case Database::Load::Missing:
        return "<missing>";
    case Database::Load::Failed:
        break;
    }
    return "<failed>";
}

// One case of the shared table. It receives an opener and not an open database, so that it can
// open the same data a second time and act as two nodes.
struct StoreCase {
    const char* name;
    std::function<void(const Opener&)> run;
};

// The cases are lambdas returning void, so a failed ASSERT leaves that one case and RunTable goes
// on with the next. They may reuse logins such as "kim" or "ivy" because each case runs on its own
// database.
const StoreCase kStoreCases[] = {
    {"accounts are unique, found, changed and removed",
        [](const Opener& open) {
            auto db = open();
            ASSERT_TRUE(db);
            EXPECT_TRUE(db->Ping());
            Database::Account account;
            EXPECT_EQ(db->FindAccount("carol", {}, account), Database::Lookup::Missing);
            int64_t id = NewAccount(*db, "carol");
            EXPECT_EQ(db->InsertAccount("carol", "$other$"), Database::Change::Exists);
            EXPECT_EQ(db->UpdateTokenHash("carol", "$changed$"), Database::Change::Done);
            EXPECT_EQ(db->UpdateTokenHash("nobody", "$changed$"), Database::Change::Missing);
            ASSERT_EQ(db->FindAccount("carol", {}, account), Database::Lookup::Found);
            // Changing the hash must keep the id, since items and apps are reached by id and not
            // by login.
            EXPECT_EQ(account.id, id);
            EXPECT_EQ(account.tokenHash, "$changed$");
            // Logins are compared exactly, quotes and all.
            EXPECT_EQ(db->FindAccount("Carol", {}, account), Database::Lookup::Missing);
            // Spliced into SQL text, this login would end the string early and run a second
            // statement. It has to arrive as a plain value both when NewAccount inserts it and
            // when it is looked up.
            NewAccount(*db, "o'brien\"; DROP TABLE accounts; --");
            EXPECT_EQ(db->FindAccount("o'brien\"; DROP TABLE accounts; --", {}, account), Database::Lookup::Found);
            EXPECT_EQ(db->DeleteAccount("carol"), Database::Change::Done);
            EXPECT_EQ(db->DeleteAccount("carol"), Database::Change::Missing);
            EXPECT_EQ(db->FindAccount("carol", {}, account), Database::Lookup::Missing);
        }},
    {"an app is added once",
        [](const Opener& open) {
            auto db = open();
            int64_t id = NewAccount(*db, "dana");
            // The optional keeps "not added" apart from a read that gave no answer: an empty
            // optional equals neither true nor false, so it fails both kinds of check here.
            EXPECT_EQ(db->HasApp(id, "com.example.App"), std::optional<bool>(false));
            Database::Account account;
            ASSERT_EQ(db->FindAccount("dana", "com.example.App", account), Database::Lookup::Found);
            EXPECT_FALSE(account.hasApp);
            EXPECT_TRUE(db->AddApp(id, "com.example.App"));
            // Adding the app again is a success and not an error, so a client may repeat the
            // request.
            EXPECT_TRUE(db->AddApp(id, "com.example.App"));
            EXPECT_EQ(db->HasApp(id, "com.example.App"), std::optional<bool>(true));
            EXPECT_EQ(db->HasApp(id, "com.example.Other"), std::optional<bool>(false));
            ASSERT_EQ(db->FindAccount("dana", "com.example.App", account), Database::Lookup::Found);
            EXPECT_TRUE(account.hasApp);
            ASSERT_EQ(db->FindAccount("dana", "com.example.Other", account), Database::Lookup::Found);
            EXPECT_FALSE(account.hasApp);
        }},
    {"a save must raise the counter and keeps the bytes exactly",
        [](const Opener& open) {
            auto db = open();
            int64_t id = NewAccount(*db, "erin");
            // The length is given because the text holds zero bytes: built from the literal alone,
            // the string would end after the first 4 of its 13 bytes.
            const std::string binary("PK\x03\x04\x00\xff\x00 level", 13);
            struct Step {
                int64_t counter;
                std::string payload;
                Database::Save answer;
            };
            // Run in order on item 200. Counter 5 is stored; 5 again, 4 and 0 do not exceed it and
            // are refused; 6 replaces it; then 2147483647, the largest signed 32-bit value, is
            // stored with an empty payload.
            const Step steps[] = {
                {5, binary, Database::Save::Saved},
                {5, "again five", Database::Save::NotNewer},
                {4, "four", Database::Save::NotNewer},
                {0, "zero", Database::Save::NotNewer},
                {6, "six", Database::Save::Saved},
                {2147483647, "", Database::Save::Saved},
            };
            for (const Step& step : steps) {
                EXPECT_EQ(db->SaveItem(id, 200, step.counter, step.payload, kNoQuota), step.answer)
                    << step.counter;
                // Holds for the first two steps. After the second it shows that a refused save
                // with an equal counter left the stored bytes alone.
                if (step.counter == 5) {
                    EXPECT_EQ(Loaded(*db, id, 200), binary);
                }
            }
            EXPECT_EQ(Loaded(*db, id, 200), "");
            EXPECT_EQ(db->SaveItem(id, 0, 1, binary, kNoQuota), Database::Save::Saved);
            EXPECT_EQ(Loaded(*db, id, 0), binary);
            EXPECT_EQ(Loaded(*db, id, 7), "<missing>");
            using Counters = std::vector<std::pair<int64_t, int64_t>>;
            // The list is in item order, not in the order of saving: item 0 was saved after item
            // 200 and still comes first. Item 7, which was asked for but never saved, has no
            // entry.
            EXPECT_EQ(db->ItemCounters(id), std::optional<Counters>(Counters {{0, 1}, {200, 2147483647}}));
        }},
    {"accounts never share items and removal takes them along",
        [](const Opener& open) {
            auto db = open();
            int64_t alice = NewAccount(*db, "alice");
            int64_t bob = NewAccount(*db, "bob");
            EXPECT_EQ(db->SaveItem(alice, 200, 5, "alice's", kNoQuota), Database::Save::Saved);
            EXPECT_EQ(db->SaveItem(bob, 200, 1, "bob's", kNoQuota), Database::Save::Saved);
            EXPECT_EQ(Loaded(*db, alice, 200), "alice's");
            EXPECT_EQ(Loaded(*db, bob, 200), "bob's");
            EXPECT_EQ(db->DeleteAccount("alice"), Database::Change::Done);
            // Read by the id the account had before removal: its items are gone, and its counters
            // come back as an empty list and not as a failed read.
            EXPECT_EQ(Loaded(*db, alice, 200), "<missing>");
            EXPECT_EQ(db->ItemCounters(alice)->size(), 0u);
            EXPECT_EQ(Loaded(*db, bob, 200), "bob's");
        }},
    {"the quota counts every item once, the replaced one not at all",
        [](const Opener& open) {
            auto db = open();
            int64_t id = NewAccount(*db, "frank");
            struct Step {
                int64_t item;
                int64_t counter;
                size_t bytes;
                Database::Save answer;
            };
            // The limit is 100 bytes for the account. With item 1 at 60, another 50 would make 110
            // and is refused. Replacing item 1 by 90 counts 90, not 150; 10 more reach exactly
            // 100, which is allowed, and 1 more is not. Shrinking item 1 to 10 leaves 20 in use,
            // so 80 fits again.
            const Step steps[] = {
                {1, 1, 60, Database::Save::Saved},
                {2, 1, 50, Database::Save::OverQuota},
                {1, 2, 90, Database::Save::Saved},
                {2, 1, 10, Database::Save::Saved},
                {3, 1, 1, Database::Save::OverQuota},
                {1, 2, 10, Database::Save::NotNewer},
                {1, 3, 10, Database::Save::Saved},
                {3, 1, 80, Database::Save::Saved},
            };
            for (const Step& step : steps) {
                EXPECT_EQ(db->SaveItem(id, step.item, step.counter, std::string(step.bytes, 'q'), 100),
                    step.answer)
                    << step.item << " " << step.counter << " " << step.bytes;
            }
            // The 10 bytes of the accepted save: the refused 50 neither stayed behind nor used up
            // counter 1 of this item.
            EXPECT_EQ(Loaded(*db, id, 2), std::string(10, 'q'));
        }},
    {"a verified device's save needs the hash it verified and the app, in the same statement",
        [](const Opener& open) {
            auto db = open();
            int64_t kim = NewAccount(*db, "kim");
            int64_t lee = NewAccount(*db, "lee");
            ASSERT_TRUE(db->AddApp(kim, "com.example.App"));
            ASSERT_TRUE(db->AddApp(lee, "com.example.App"));
            using Credentials = Database::VerifiedSave::Credentials;
            struct Step {
                const char* what;
                int64_t account;
                std::string hash;
                const char* app;
                int64_t counter;
                size_t bytes;
                Credentials credentials;
                bool hasApp;
                Database::Save answer;
            };
            // The steps build on one another, with a limit of 100 bytes. The refused steps with
            // counters 4 to 7 are all above the stored 3, so the counter cannot be what stops
            // them. A save stopped by its hash or app reports NotNewer, so a caller must look at
            // credentials and hasApp before the save's answer. With a wrong hash hasApp is false
            // as well, although kim has the app.
            const Step steps[] = {
                {"first save", kim, "$hash$kim", "com.example.App", 3, 40, Credentials::Matched, true,
                    Database::Save::Saved},
                {"same counter", kim, "$hash$kim", "com.example.App", 3, 40, Credentials::Matched, true,
                    Database::Save::NotNewer},
                {"over the quota", kim, "$hash$kim", "com.example.App", 4, 101, Credentials::Matched, true,
                    Database::Save::OverQuota},
                {"app not added", kim, "$hash$kim", "com.example.Other", 5, 10, Credentials::Matched, false,
                    Database::Save::NotNewer},
                {"another account's hash", kim, "$hash$lee", "com.example.App", 6, 10, Credentials::Changed,
                    false, Database::Save::NotNewer},
                {"no such account", kim + lee + 100, "$hash$kim", "com.example.App", 7, 10, Credentials::Changed,
                    false, Database::Save::NotNewer},
                {"newer", kim, "$hash$kim", "com.example.App", 8, 50, Credentials::Matched, true,
                    Database::Save::Saved},
            };
            for (const Step& step : steps) {
                Database::VerifiedSave saved = db->SaveItemAs(
                    step.account, step.hash, step.app, 200, step.counter, std::string(step.bytes, 'v'), 100);
                EXPECT_EQ(saved.credentials, step.credentials) << step.what;
                EXPECT_EQ(saved.hasApp, step.hasApp) << step.what;
                EXPECT_EQ(saved.save, step.answer) << step.what;
            }
            EXPECT_EQ(Loaded(*db, kim, 200), std::string(50, 'v'));
            // A password changed since the device was verified stops its saves at once.
            ASSERT_EQ(db->UpdateTokenHash("kim", "$changed$"), Database::Change::Done);
            // Counter 9 is above the stored 8 and the 4 bytes fit the limit, so the outdated hash
            // is the one thing that can refuse this save.
            Database::VerifiedSave stale = db->SaveItemAs(kim, "$hash$kim", "com.example.App", 200, 9, "late", 100);
            EXPECT_EQ(stale.credentials, Credentials::Changed);
            EXPECT_EQ(Loaded(*db, kim, 200), std::string(50, 'v'));
            // The step that sent lee's hash with kim's id must not have written to lee's account
            // either.
            EXPECT_EQ(Loaded(*db, lee, 200), "<missing>");
        }},
    {"the account comes with its counters or one item in the same read",
        [](const Opener& open) {
            auto db = open();
            int64_t ivy = NewAccount(*db, "ivy");
            int64_t jack = NewAccount(*db, "jack");
            EXPECT_TRUE(db->AddApp(ivy, "com.example.App"));
            // Starts with a zero byte, so code that took the payload for a C string would return
            // it empty.
            const std::string binary("\x00\xff\x00PK\x01", 6);
            ASSERT_EQ(db->SaveItem(ivy, 200, 7, binary, kNoQuota), Database::Save::Saved);
            ASSERT_EQ(db->SaveItem(ivy, 0, 2147483647, "", kNoQuota), Database::Save::Saved);
            ASSERT_EQ(db->SaveItem(ivy, 100, 3, "hundred", kNoQuota), Database::Save::Saved);
            ASSERT_EQ(db->SaveItem(jack, 50, 9, "jack's", kNoQuota), Database::Save::Saved);
            using Kind = Database::Also::Kind;
            // One combined read and what it must fill in. The part not asked for has to stay
            // empty: a read of the counters reports no item, and a read of an item gives no
            // counter list.
            struct Read {
                const char* login;
                Database::Also also;
                std::string counterList;
                // Null: not stored.
                const std::string* payload;
            };
            const std::string empty;
            const std::string hundred = "hundred";
            // The counter list is text, item=counter pairs joined by "&" in item order. Ivy's
            // items were saved as 200, 0, 100 and are listed as 0, 100, 200. Her item 0 is stored
            // with an empty payload, so itemFound and not the payload's size tells it from an item
            // that is missing.
            const Read reads[] = {
                {"ivy", {Kind::Counters}, "0=2147483647&100=3&200=7", nullptr},
                {"jack", {Kind::Counters}, "50=9", nullptr},
                {"ivy", {Kind::Item, 200}, {}, &binary},
                {"ivy", {Kind::Item, 0}, {}, &empty},
                {"ivy", {Kind::Item, 100}, {}, &hundred},
                // Another account's item is not this one's.
                {"ivy", {Kind::Item, 50}, {}, nullptr},
                {"jack", {Kind::Item, 200}, {}, nullptr},
            };
            for (const Read& read : reads) {
                SCOPED_TRACE(std::string(read.login) + " " + std::to_string(read.also.item));
                // A new Account for each read, so that nothing left over from the one before can
                // satisfy a check.
                Database::Account account;
                ASSERT_EQ(db->FindAccount(read.login, "com.example.App", account, read.also), Database::Lookup::Found);
                EXPECT_EQ(account.id, std::string(read.login) == "ivy" ? ivy : jack);
                EXPECT_EQ(account.tokenHash, "$hash$" + std::string(read.login));
                // Jack never added the app. The lookup must still find his account along with his
                // items and report the app as absent.
                EXPECT_EQ(account.hasApp, std::string(read.login) == "ivy");
                EXPECT_EQ(account.counterList, read.counterList);
                EXPECT_EQ(account.itemFound, read.payload != nullptr);
                EXPECT_EQ(account.payload, read.payload ? *read.payload : std::string());
            }
            // An account without items has an empty list; an unknown login is missing either way.
            NewAccount(*db, "kim");
            Database::Account account;
            ASSERT_EQ(db->FindAccount("kim", {}, account, {Kind::Counters}), Database::Lookup::Found);
            EXPECT_TRUE(account.counterList.empty());
            EXPECT_EQ(db->FindAccount("nobody", {}, account, {Kind::Counters}), Database::Lookup::Missing);
            EXPECT_EQ(db->FindAccount("nobody", {}, account, {Kind::Item, 200}), Database::Lookup::Missing);
        }},
    {"another node sees the same data and opening migrates nothing twice",
        [](const Opener& open) {
            auto first = open();
            int64_t id = NewAccount(*first, "gina");
            ASSERT_EQ(first->SaveItem(id, 3, 1, "one", kNoQuota), Database::Save::Saved);
            // The first handle stays open, so this open meets a database that is already set up,
            // holds data and is in use.
            auto second = open();
            ASSERT_TRUE(second);
            EXPECT_EQ(Loaded(*second, id, 3), "one");
            EXPECT_EQ(second->SaveItem(id, 3, 1, "stale", kNoQuota), Database::Save::NotNewer);
            EXPECT_EQ(second->SaveItem(id, 3, 2, "two", kNoQuota), Database::Save::Saved);
            // Read through the first handle after the second one wrote, so a handle may not go on
            // answering from what it saw earlier.
            EXPECT_EQ(Loaded(*first, id, 3), "two");
        }},
    {"simultaneous savers on two nodes leave every item at its highest counter",
        [](const Opener& open) {
            auto first = open();
            auto second = open();
            int64_t id = NewAccount(*first, "hank");
            constexpr int kItems = 4;
            constexpr int kCounters = 60;
            std::atomic<int> failures {0};
            std::vector<std::thread> savers;
            // Saver s takes the counters 1+s, 9+s, 17+s and so on up to 60, so the eight together
            // send each counter from 1 to 60 once for each item. Even savers use the first handle
            // and odd ones the second. Counter 60 falls to saver 3, and whenever it arrives its
            // payload must be the one that stays.
            for (int saver = 0; saver < 8; ++saver) {
                savers.emplace_back([&, saver] {
                    Database& db = saver % 2 == 0 ? *first : *second;
                    // Each saver sends its share of the counters in its own shuffled order.
                    std::vector<int> counters;
                    for (int counter = 1 + saver; counter <= kCounters; counter += 8)
                        counters.push_back(counter);
                    // Seeded with the saver's number: the orders repeat from run to run, and what
                    // varies is how the threads interleave.
                    std::mt19937 random(static_cast<unsigned>(saver));
                    std::shuffle(counters.begin(), counters.end(), random);
                    for (int counter : counters) {
                        for (int item = 0; item < kItems; ++item) {
                            // NotNewer is an expected answer here, given whenever a higher counter
                            // came first. Failed counts as an error, for instance if a save were
                            // given up because the other handle was writing.
                            if (db.SaveItem(id, item, counter, "payload " + std::to_string(counter), kNoQuota)
                                == Database::Save::Failed)
                                ++failures;
                        }
                    }
                });
            }
            for (std::thread& saver : savers)
                saver.join();
            EXPECT_EQ(failures.load(), 0);
            for (int item = 0; item < kItems; ++item)
                EXPECT_EQ(Loaded(*second, id, item), "payload " + std::to_string(kCounters)) << item;
        }},
};

// Calls databaseFor once for each case with the case's position in the table, and hands the case
// the opener it returns. The opener may then be called several times and must reach the same
// database each time. The trace puts the case's name into the failure messages.
void RunTable(const std::function<Opener(int)>& databaseFor)
{
    int index = 0;
    for (const StoreCase& storeCase : kStoreCases) {
        SCOPED_TRACE(storeCase.name);
        storeCase.run(databaseFor(index++));
    }
}

} // namespace

TEST(SqliteStore, PassesTheSharedTable)
{
    fs::path folder = MakeTempFolder();
    // The opener keeps its own copy of the path, since it is called after this outer lambda has
    // returned. The folder may go once RunTable is done, as the cases have closed their databases
    // by then.
    RunTable([&folder](int index) {
        std::string path = (folder / ("case" + std::to_string(index) + ".db")).string();
        return [path]() {
            std::string error;
            auto db = OpenAccountDatabase(path, &error);
            EXPECT_TRUE(db) << error;
            return db;
        };
    });
    fs::remove_all(folder);
}

// The state answer is the text the database keeps: a pair changed by something else into what no
// counter list holds fails the read instead of reshaping the answer.
TEST(SqliteStore, AStoredPairThatIsNotACounterFailsTheStateRead)
{
    fs::path folder = MakeTempFolder();
    std::string path = (folder / "accounts.db").string();
    std::string error;
    auto db = OpenAccountDatabase(path, &error);
    ASSERT_TRUE(db) << error;
    int64_t id = NewAccount(*db, "mia");
    ASSERT_EQ(db->SaveItem(id, 0, 4, "x", kNoQuota), Database::Save::Saved);
    ASSERT_EQ(db->SaveItem(id, 100, 5, "y", kNoQuota), Database::Save::Saved);
    Database::Account account;
    ASSERT_EQ(db->FindAccount("mia", {}, account, {Database::Also::Kind::Counters}), Database::Lookup::Found);
    EXPECT_EQ(account.counterList, "0=4&100=5");
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    // Written through a separate SQLite connection, past the store's own checks, while db stays
    // open. The row keeps its valid start "100=5" and gains a tail, so a check that stopped after
    // the number would miss it.
    ExecSql(raw, "UPDATE items SET pair = '100=5|x' WHERE item = 100");
    sqlite3_close(raw);
    // The pair of item 0 is still good, but the whole read fails: a shortened list would look to
    // the client like an item never saved.
    EXPECT_EQ(db->FindAccount("mia", {}, account, {Database::Also::Kind::Counters}), Database::Lookup::Failed);
    fs::remove_all(folder);
}

TEST(SqliteStore, TheDatabaseIsItsOwnersAlone)
{
    fs::path folder = MakeTempFolder();
    // Neither "new" nor "data" exists yet. The service has to create both, and the modes of both
    // are checked below.
    fs::path data = folder / "new" / "data";
    // A file that exists readable by others is narrowed too.
    fs::path loose = folder / "loose.db";
    WriteBytes(loose, {});
    // Set explicitly, because the mode of a newly written file depends on the umask of the process
    // running the test.
    fs::permissions(loose, fs::perms::all);
    {
        ServiceOptions options;
        options.dataFolder = data.string();
        Service running(options);
        std::string error;
        ASSERT_TRUE(running.Start(&error)) << error;
        std::string ignored;
        ASSERT_TRUE(OpenAccountDatabase(loose.string(), &ignored));
    }
    // Masked to the nine read, write and execute bits, so a set-group-id bit inherited from the
    // parent folder does not disturb the comparison.
    auto mode = [](const fs::path& path) { return fs::status(path).permissions() & fs::perms::all; };
    EXPECT_EQ(mode(data / "accounts.db"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(mode(loose), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(mode(data), fs::perms::owner_all);
    EXPECT_EQ(mode(folder / "new"), fs::perms::owner_all);
    // SQLite may remove these side files when the last connection closes, and the service has gone
    // by now, so they are checked if they are still there.
    for (const char* side : {"accounts.db-wal", "accounts.db-shm"}) {
        if (fs::exists(data / side)) {
            EXPECT_EQ(mode(data / side) & (fs::perms::group_all | fs::perms::others_all), fs::perms::none)
                << side;
        }
    }
    fs::remove_all(folder);
}

namespace {

const std::string kApp(platform::kDefaultApplicationId);

// No port is chosen here; callers ask the node for its Port(), which lets two nodes run side by
// side in one process.
std::unique_ptr<Service> StartNode(const fs::path& folder, const std::string& database)
{
    ServiceOptions options;
    options.dataFolder = folder.string();
    options.database = database;
    auto node = std::make_unique<Service>(options);
    std::string error;
    EXPECT_TRUE(node->Start(&error)) << error;
    return node;
}

// Uses a new client, and so a new connection, for each call. The 20 s read timeout leaves a busy
// node time to answer before the result counts as no answer.
httplib::Result PostTo(const Service& node, const std::string& path, const httplib::Params& fields)
{
    httplib::Client client("127.0.0.1", node.Port());
    client.set_read_timeout(20);
    return client.Post(path.c_str(), fields);
}

// Gives one string for all outcomes: the body on 200, the status in angle brackets otherwise, such
// as "<503>", or "<no answer>" when no response came.
std::string Answer(const httplib::Result& result)
{
    if (!result)
        return "<no answer>";
    return result->status == 200 ? result->body : "<" + std::to_string(result->status) + ">";
}

// Two nodes on one account database, as behind a front door: a password changed elsewhere is
// refused by both at the next request, and many clients saving the same items with interleaved
// counters through both nodes leave each item at its highest counter and that counter's payload.
void TwoNodesShareOneDatabase(const fs::path& folder, const std::string& database)
{
    std::string error;
    // Opens the database directly and not through a node, so the password change below reaches
    // neither node by a call.
    auto admin = AccountStore::Open(database, &error);
    ASSERT_TRUE(admin) << error;
    ASSERT_EQ(admin->AddAccount("ivy", Token("first")), AccountStore::Change::Done);
    WriteCatalog(folder, 1, 1, {{0, 1, "a\n"}, {100, 1, "b\n"}, {200, 1, "c\n"}});
    std::unique_ptr<Service> nodes[] = {StartNode(folder, database), StartNode(folder, database)};
    httplib::Params first {{"login", "ivy"}, {"token", Token("first")}};
    httplib::Params second {{"login", "ivy"}, {"token", Token("second")}};
    // Both nodes accept the first password before it is changed, so one that went on relying on
    // that earlier check would be caught below. The second node adds an app that is already there
    // and must answer "0" too. "ok|" is the state of an account with the app and no items.
    for (auto& node : nodes) {
        ASSERT_EQ(Answer(PostTo(*node, "/wordvanemulti/user/add/" + kApp, first)), "0");
        ASSERT_EQ(Answer(PostTo(*node, "/wordvanemulti/user/state", first)), "ok|");
    }
    ASSERT_EQ(admin->SetToken("ivy", Token("second")), AccountStore::Change::Done);
    for (auto& node : nodes) {
        EXPECT_EQ(Answer(PostTo(*node, "/wordvanemulti/user/state", first)), "denied");
        EXPECT_EQ(Answer(PostTo(*node, "/wordvanemulti/user/state", second)), "ok|");
    }

    constexpr int kItems = 3;
    constexpr int kCounters = 48;
    constexpr int kClients = 12;
    std::atomic<int> failed {0};
    std::vector<std::thread> clients;
    // Client c saves the counters 1+c, 13+c, 25+c and 37+c for each of the three items, 144 saves
    // in all, with six clients on each node. Counter 48 comes from client 11, on the second node.
    for (int client = 0; client < kClients; ++client) {
        clients.emplace_back([&, client] {
            httplib::Client http("127.0.0.1", nodes[client % 2]->Port());
            http.set_keep_alive(true);
            http.set_read_timeout(20);
            for (int counter = 1 + client; counter <= kCounters; counter += kClients) {
                for (int item = 0; item < kItems; ++item) {
                    // The levels 0, 100 and 200 match the catalog written above. The payload is
                    // made from the counter and the item, so the load at the end shows which save
                    // won and that no item received another's bytes.
                    httplib::MultipartFormDataItems form = {{"login", "ivy", "", ""},
                        {"token", Token("second"), "", ""}, {"level", std::to_string(item * 100), "", ""},
                        {"iter", std::to_string(counter), "", ""},
                        {"data", LevelItem(counter, item), "level.dat", "application/octet-stream"}};
                    std::string answer = Answer(http.Post("/wordvanemulti/user/save", form));
                    // "1" is a save overtaken by a higher counter; anything else is a failure.
                    if (answer != "0" && answer != "1")
                        ++failed;
                }
            }
        });
    }
    for (std::thread& client : clients)
        client.join();
    EXPECT_EQ(failed.load(), 0);
    for (auto& node : nodes) {
        // Both nodes must give the same text, "ok|0=48&100=48&200=48", whichever of them took the
        // last save.
        EXPECT_EQ(Answer(PostTo(*node, "/wordvanemulti/user/state", second)),
            "ok|0=" + std::to_string(kCounters) + "&100=" + std::to_string(kCounters)
                + "&200=" + std::to_string(kCounters));
        for (int item = 0; item < kItems; ++item) {
            httplib::Params load = second;
            load.emplace("level", std::to_string(item * 100));
            EXPECT_EQ(Answer(PostTo(*node, "/wordvanemulti/user/load", load)), LevelItem(kCounters, item))
                << "item " << item;
        }
    }
    // A front door's health check passes while the database answers.
    httplib::Client health("127.0.0.1", nodes[0]->Port());
    auto healthy = health.Get("/health");
    ASSERT_TRUE(healthy);
    EXPECT_EQ(healthy->status, 200);
}

} // namespace

TEST(SqliteStore, TwoNodesShareOneFile)
{
    fs::path folder = MakeTempFolder();
    TwoNodesShareOneDatabase(folder, (folder / "shared.db").string());
    fs::remove_all(folder);
}

// One cluster for every PostgreSQL case: starting one takes a second or two.
TEST(PostgresStore, PassesTheSharedTableAndServesTwoNodes)
{
    std::string error;
    auto cluster = PostgresCluster::Start(&error);
    ASSERT_TRUE(cluster) << error << " (needs the postgresql-15 package)";
    RunTable([&cluster](int index) {
        std::string name = "case" + std::to_string(index);
        // Created here, once for each case, and not in the opener: a case that opens its database
        // twice would fail on the second CREATE DATABASE.
        EXPECT_TRUE(cluster->CreateDatabase(name));
        return [url = cluster->Url(name)]() {
            std::string error;
            auto db = OpenAccountDatabase(url, &error);
            EXPECT_TRUE(db) << error;
            return db;
        };
    });

    // Nodes starting at the same moment migrate the schema once, in turn.
    ASSERT_TRUE(cluster->CreateDatabase("racing"));
    std::vector<std::thread> starters;
    std::atomic<int> opened {0};
    for (int node = 0; node < 4; ++node) {
        starters.emplace_back([&] {
            std::string ignored;
            // The handle is dropped at once. What counts is that all four opens of the empty
            // database succeed, and that none fails because another thread was creating the
            // tables.
            if (OpenAccountDatabase(cluster->Url("racing"), &ignored))
                ++opened;
        });
    }
    for (std::thread& starter : starters)
        starter.join();
    EXPECT_EQ(opened.load(), 4);

    ASSERT_TRUE(cluster->CreateDatabase("nodes"));
    fs::path folder = MakeTempFolder();
    TwoNodesShareOneDatabase(folder, cluster->Url("nodes"));
    fs::remove_all(folder);
}

TEST(PostgresStore, HealthFailsWhileTheDatabaseIsGone)
{
    std::string error;
    // A cluster of its own, because this test takes the server away halfway through.
    auto cluster = PostgresCluster::Start(&error);
    ASSERT_TRUE(cluster) << error;
    ASSERT_TRUE(cluster->CreateDatabase("health"));
    fs::path folder = MakeTempFolder();
    auto node = StartNode(folder, cluster->Url("health"));
    httplib::Client client("127.0.0.1", node->Port());
    client.set_read_timeout(20);
    auto up = client.Get("/health");
    ASSERT_TRUE(up);
    EXPECT_EQ(up->status, 200);
    // Stops the server and deletes its folder, socket included, while the node keeps running. Its
    // open connections break and it cannot make new ones.
    cluster.reset();
    auto down = client.Get("/health");
    ASSERT_TRUE(down);
    EXPECT_EQ(down->status, 503);
    // Sync answers "unavailable", never a wrong-password or an empty state.
    auto state = client.Post("/wordvanemulti/user/state", httplib::Params {{"login", "x"}, {"token", Token("y")}});
    ASSERT_TRUE(state);
    EXPECT_EQ(state->status, 503);
    // Stopped before its data folder is removed beneath it.
    node->Stop();
    fs::remove_all(folder);
}
