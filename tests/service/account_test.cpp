// Account sync over real HTTP: credentials, the state/add/load/save answers and the isolation of
// accounts.

#include "service_fixture.h"

using namespace wordvane;
using namespace wordvane::service;
using namespace wordvane::service::testing;

namespace {

// The application id that an account has to add before it can save or load here; adding another id
// is answered with "1".
const std::string kApp(platform::kDefaultApplicationId);

// Prepares a course and two accounts on disk, then leaves starting the service to each test, so
// that a test can choose its own limits or seed the database first. Item ids combine level and
// language: 200 is level 2 of the first language (2 x 100 + 0), and 1 is level 0 of the second.
class AccountTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        // The course served: levels 0 to 5 of the first language and the first level of the second.
        WriteCatalog(folder_, 1, 1,
            {{0, 1, "a\n"}, {100, 1, "b\n"}, {200, 1, "c\n"}, {300, 1, "d\n"}, {400, 1, "e\n"}, {500, 1, "f\n"},
                {1, 1, "g\n"}});
        AddAccount("alice@example.org", "alice password");
        AddAccount("bob", "bob password");
        // Requests carry a token derived from the password; the password itself is refused as a
        // token.
        alice_ = Token("alice password");
        bob_ = Token("bob password");
    }

    // Sends a form and folds the outcome into one string: the body on status 200, otherwise the
    // status in angle brackets. One comparison thus checks both, and a refusal such as <403>
    // cannot be mistaken for a body.
    std::string Post(const std::string& path, const std::string& login, const std::string& token,
        httplib::Params more = {}) const
    {
        httplib::Params fields = {{"login", login}, {"token", token}};
        // Params is a multimap, so extra fields are added beside login and token and would not
        // replace them.
        fields.insert(more.begin(), more.end());
        auto result = PostForm("/wordvanemulti/user/" + path, fields);
        if (!result)
            return "<no answer>";
        if (result->status != 200)
            return "<" + std::to_string(result->status) + ">";
        return result->body;
    }

    // Does the same for an upload, which goes out through Save with the payload as a file. "0"
    // means stored and "1" refused.
    std::string SaveAnswer(const std::string& login, const std::string& token, int item, int counter,
        const std::string& payload) const
    {
        auto result = Save(login, token, item, counter, payload);
        if (!result)
            return "<no answer>";
        return result->status == 200 ? result->body : "<" + std::to_string(result->status) + ">";
    }

    std::string alice_;
    std::string bob_;
};

} // namespace

// Each command refuses in its own form: state says "denied", add and save answer "1", and load,
// whose body would be an item, uses status 403.
TEST_F(AccountTest, WrongCredentialsAreDenied)
{
    StartService();
    EXPECT_EQ(Post("state", "alice@example.org", Token("wrong")), "denied");
    EXPECT_EQ(Post("state", "alice@example.org", "alice password"), "denied");
    // A valid token under an unknown login gets the same answer as a wrong token, so the reply
    // does not reveal which logins exist.
    EXPECT_EQ(Post("state", "nobody", alice_), "denied");
    EXPECT_EQ(Post("state", "bob", alice_), "denied");
    EXPECT_EQ(Post("state", "", ""), "denied");
    EXPECT_EQ(Post("add/" + kApp, "alice@example.org", Token("wrong")), "1");
    EXPECT_EQ(SaveAnswer("alice@example.org", Token("wrong"), 200, 5, LevelItem(5)), "1");
    EXPECT_EQ(Post("load", "alice@example.org", Token("wrong"), {{"level", "200"}}), "<403>");
}

TEST_F(AccountTest, AFullRoundOfStateAddSaveAndLoad)
{
    StartService();
    // Known account, no data of this app yet.
    EXPECT_EQ(Post("state", "alice@example.org", alice_), "none");
    // The login is right but the app has not been added, so the save is refused. The same save
    // succeeds further down.
    EXPECT_EQ(SaveAnswer("alice@example.org", alice_, 200, 5, LevelItem(5)), "1");
    EXPECT_EQ(Post("add/com.example.Other", "alice@example.org", alice_), "1");
    EXPECT_EQ(Post("add/" + kApp, "alice@example.org", alice_), "0");
    // Adding the app twice is answered like the first time, so a client may repeat the request.
    EXPECT_EQ(Post("add/" + kApp, "alice@example.org", alice_), "0");
    // An empty list after "ok|" says that the app is known but holds nothing, unlike the "none"
    // from before the add.
    EXPECT_EQ(Post("state", "alice@example.org", alice_), "ok|");

    const std::string levelPayload = LevelItem(5);
    EXPECT_EQ(SaveAnswer("alice@example.org", alice_, 200, 5, levelPayload), "0");
    EXPECT_EQ(SaveAnswer("alice@example.org", alice_, 99100, 3, FavouritesItem(3)), "0");
    EXPECT_EQ(SaveAnswer("alice@example.org", alice_, 0, 1, LevelItem(1)), "0");
    // Entries read item=counter and come sorted by item number, not in the order of saving, which
    // was 200, 99100, 0.
    EXPECT_EQ(Post("state", "alice@example.org", alice_), "ok|0=1&200=5&99100=3");
    EXPECT_EQ(Post("load", "alice@example.org", alice_, {{"level", "200"}}), levelPayload);
    EXPECT_EQ(Post("load", "alice@example.org", alice_, {{"level", "0"}}), LevelItem(1));
    // Level 300 is in the course but was not saved, so the answer is 404, not an empty body.
    EXPECT_EQ(Post("load", "alice@example.org", alice_, {{"level", "300"}}), "<404>");
}

// Items belong to the account, not to an app: an account that has not added this app must not
// reach the items another app of the same account store keeps, nor store any, whether or not the
// node has verified the device yet.
TEST_F(AccountTest, AnAccountWithoutThisAppNeitherSavesNorLoadsOnEitherPath)
{
    // Carol has added another app and holds an item under it; Dave has added none.
    const std::string carol = Token("carol password");
    const std::string dave = Token("dave password");
    {
        // The accounts are seeded straight through the store, and the block closes it again before
        // the service starts.
        std::string error;
        auto store = AccountStore::Open((folder_ / "accounts.db").string(), &error);
        ASSERT_NE(store, nullptr) << error;
        ASSERT_EQ(store->AddAccount("carol", carol), AccountStore::Change::Done);
        ASSERT_EQ(store->AddAccount("dave", dave), AccountStore::Change::Done);
        const std::optional<int64_t> account = store->Verify("carol", carol);
        ASSERT_TRUE(account.has_value());
        ASSERT_TRUE(store->AddApp(*account, "com.example.Other"));
        // Stored with counter 5, so that the later save with 6 could only be refused for the
        // missing app and not for its counter.
        ASSERT_EQ(store->SaveItem(*account, 200, 5, LevelItem(5)), AccountDatabase::Save::Saved);
    }
    StartService();
    // Each login's first request: this node has not verified the device yet.
    EXPECT_EQ(Post("load", "carol", carol, {{"level", "200"}}), "<404>");
    // Dave's save is well formed and raises the counter from nothing, which leaves the missing app
    // as the ground for refusing it.
    EXPECT_EQ(SaveAnswer("dave", dave, 300, 1, LevelItem(1)), "1");
    // Verified now.
    EXPECT_EQ(Post("load", "carol", carol, {{"level", "200"}}), "<404>");
    EXPECT_EQ(SaveAnswer("carol", carol, 200, 6, LevelItem(6)), "1");
    EXPECT_EQ(SaveAnswer("dave", dave, 300, 1, LevelItem(1)), "1");

    // Nothing was stored meanwhile.
    ASSERT_EQ(Post("add/" + kApp, "dave", dave), "0");
    EXPECT_EQ(Post("state", "dave", dave), "ok|");
    ASSERT_EQ(Post("add/" + kApp, "carol", carol), "0");
    // The seeded item comes back with counter 5, so the refused 6 did not replace it. It also
    // shows that items are shared between the apps of one account.
    EXPECT_EQ(Post("load", "carol", carol, {{"level", "200"}}), LevelItem(5));
}

// A save replaces an item only with a higher counter. Starting from 5, the saves with 5, 4 and 0
// are refused, 6 is taken, and a second 6 with other content is refused again.
TEST_F(AccountTest, ASaveMustRaiseTheCounter)
{
    StartService();
    ASSERT_EQ(Post("add/" + kApp, "alice@example.org", alice_), "0");
    ASSERT_EQ(SaveAnswer("alice@example.org", alice_, 200, 5, LevelItem(5)), "0");
    struct Case {
        int counter;
        // Varies the content under the same counter, so a wrongly accepted repeat would show in
        // the final load.
        int tag;
        const char* answer;
    };
    const Case cases[] = {{5, 1, "1"}, {4, 0, "1"}, {0, 0, "1"}, {6, 0, "0"}, {6, 1, "1"}};
    // The order of the cases matters, since each one meets the item that the ones before it left.
    for (const Case& c : cases)
        EXPECT_EQ(
            SaveAnswer("alice@example.org", alice_, 200, c.counter, LevelItem(c.counter, c.tag)), c.answer)
            << c.counter;
    EXPECT_EQ(Post("state", "alice@example.org", alice_), "ok|200=6");
    EXPECT_EQ(Post("load", "alice@example.org", alice_, {{"level", "200"}}), LevelItem(6));
}

TEST_F(AccountTest, OneAccountNeverSeesOrChangesAnothersItems)
{
    StartService();
    ASSERT_EQ(Post("add/" + kApp, "alice@example.org", alice_), "0");
    ASSERT_EQ(Post("add/" + kApp, "bob", bob_), "0");
    ASSERT_EQ(SaveAnswer("alice@example.org", alice_, 200, 5, LevelItem(5)), "0");

    EXPECT_EQ(Post("state", "bob", bob_), "ok|");
    // Bob gets the 404 of an item that does not exist, so he cannot tell that Alice has one under
    // this id.
    EXPECT_EQ(Post("load", "bob", bob_, {{"level", "200"}}), "<404>");
    // Bob's own item of the same id is his alone, whatever its counter.
    EXPECT_EQ(SaveAnswer("bob", bob_, 200, 1, LevelItem(1, 7)), "0");
    // Loaded after both saved under id 200: each account gets its own bytes back, and Alice's
    // counter is still 5.
    EXPECT_EQ(Post("load", "bob", bob_, {{"level", "200"}}), LevelItem(1, 7));
    EXPECT_EQ(Post("load", "alice@example.org", alice_, {{"level", "200"}}), LevelItem(5));
    EXPECT_EQ(Post("state", "alice@example.org", alice_), "ok|200=5");
    // Bob's token does not open Alice's account.
    EXPECT_EQ(Post("load", "alice@example.org", bob_, {{"level", "200"}}), "<403>");
    // The counter 9 would be high enough, so the refusal rests on the token; the load below
    // confirms that nothing changed.
    EXPECT_EQ(SaveAnswer("alice@example.org", bob_, 200, 9, LevelItem(9)), "1");
    EXPECT_EQ(Post("load", "alice@example.org", alice_, {{"level", "200"}}), LevelItem(5));
}

TEST_F(AccountTest, AnItemNoAppCouldHaveWrittenIsRefusedAndNeverStored)
{
    StartService();
    ASSERT_EQ(Post("add/" + kApp, "alice@example.org", alice_), "0");
    // Zips arbitrary bytes as a single entry, so that a case can have a sound archive around
    // unsuitable content.
    auto packed = [](const std::vector<uint8_t>& content) {
        const std::vector<uint8_t> bytes = *platform::ZipSingleEntry("packed.dat", content);
        return std::string(bytes.begin(), bytes.end());
    };
    // Builds a level payload whose records all carry the given counter. The counter sent with the
    // form can then be made to disagree with the one inside.
    auto level = [&packed](int32_t counter, size_t records) {
        platform::NrbfPhraseList list;
        for (size_t i = 0; i < records; ++i) {
            platform::NrbfPhraseRecord record;
            record.questionIter = counter;
            list.Add(record);
        }
        return packed(*platform::WriteLevelPayload(1, list));
    };
    // Apart from the trait named in what, a case is kept as plausible as it can be, so that the
    // trait is what gets it refused.
    struct Case {
        const char* what;
        int item;
        int counter;
        std::string payload;
    };
    // The counter has to match from both sides: content of 5 is refused when listed as 9 and also
    // when listed as 4.
    const Case cases[] = {
        {"not an archive", 200, 5, "PK\x03\x04 level bytes"},
        {"a counter at the 32-bit limit", 200, 2147483647, level(2147483647, 1)},
        {"more records than a level holds", 300, 5, level(5, platform::kSyncMaxLevelRecords + 1)},
        {"no record", 400, 5, level(5, 0)},
        {"a listed counter above the content's", 500, 9, level(5, 3)},
        {"favourites that are not ASCII", 99100, 3, packed({'3', '=', 0xc3, 0xa9})},
        {"a level payload as favourites", 99101, 5, level(5, 1)},
        {"a listed counter below the content's", 200, 4, level(5, 3)},
        {"a level past the course's last", 600, 5, level(5, 1)},
        {"a level of a language the course has not", 2, 5, level(5, 1)},
        {"favourites of a language the course has not", 99102, 3, packed({'3', '=', 'A'})},
        {"favourites under another id of the same form", 1099100, 3, packed({'3', '=', 'A'})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SaveAnswer("alice@example.org", alice_, c.item, c.counter, c.payload), "1") << c.what;
    // The list is still empty, so no case left even an entry without content.
    EXPECT_EQ(Post("state", "alice@example.org", alice_), "ok|");
    EXPECT_EQ(Post("load", "alice@example.org", alice_, {{"level", "300"}}), "<404>");
    // The largest item an app writes is taken.
    EXPECT_EQ(SaveAnswer("alice@example.org", alice_, 300, 5, level(5, platform::kSyncMaxLevelRecords)), "0");
    // Ids 300 and 99101 were refused above and are accepted now, so it was the payload and not the
    // id that failed there.
    EXPECT_EQ(SaveAnswer("alice@example.org", alice_, 99101, 3, packed({'3', '=', 'A'})), "0");
    EXPECT_EQ(Post("state", "alice@example.org", alice_), "ok|300=5&99101=3");
}

// Forms that lack a field, repeat one or hold a non-number are answered with 400, unlike wrong
// credentials, which get an answer of their own.
TEST_F(AccountTest, MalformedFormsAreRefused)
{
    StartService();
    ASSERT_EQ(Post("add/" + kApp, "alice@example.org", alice_), "0");
    auto status = [this](const std::string& path, const httplib::Params& fields) {
        auto result = PostForm("/wordvanemulti/user/" + path, fields);
        // A failed connection becomes -1, which cannot be confused with an HTTP status.
        return result ? result->status : -1;
    };
    EXPECT_EQ(status("state", {}), 400);
    EXPECT_EQ(status("state", {{"login", "alice@example.org"}}), 400);
    // The multimap sends both logins; a repeated field is refused instead of one of the two being
    // picked.
    EXPECT_EQ(status("state", {{"login", "alice@example.org"}, {"login", "bob"}, {"token", alice_}}), 400);
    EXPECT_EQ(status("load", {{"login", "alice@example.org"}, {"token", alice_}}), 400);
    EXPECT_EQ(status("load", {{"login", "alice@example.org"}, {"token", alice_}, {"level", "abc"}}), 400);
    EXPECT_EQ(status("load", {{"login", "alice@example.org"}, {"token", alice_}, {"level", "-5"}}), 400);
    // A save needs the payload as an uploaded file and numeric item and counter.
    EXPECT_EQ(status("save",
                  {{"login", "alice@example.org"}, {"token", alice_}, {"level", "200"}, {"iter", "3"},
                      {"data", "not a file"}}),
        400);
    // An item with an empty file name is an ordinary field and only data is an upload, so the form
    // is right except for the word in place of the counter.
    httplib::MultipartFormDataItems badCounter
        = {{"login", "alice@example.org", "", ""}, {"token", alice_, "", ""}, {"level", "200", "", ""},
            {"iter", "three", "", ""}, {"data", "x", "level.dat", "application/octet-stream"}};
    auto result = Client()->Post("/wordvanemulti/user/save", badCounter);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 400);
    EXPECT_EQ(Post("state", "alice@example.org", alice_), "ok|");
}

// A body above the configured limit is turned down with 413 and has no effect on the account.
TEST_F(AccountTest, OversizedUploadIsRefusedAndNothingStored)
{
    StartService(64 * 1024);
    ASSERT_EQ(Post("add/" + kApp, "alice@example.org", alice_), "0");
    // 100 KiB against a limit of 64 KiB. The filler is no valid item either, so the status shows
    // that size was judged before content.
    EXPECT_EQ(SaveAnswer("alice@example.org", alice_, 200, 5, std::string(100 * 1024, 'x')), "<413>");
    EXPECT_EQ(Post("state", "alice@example.org", alice_), "ok|");
    // The same item and counter are accepted now, so the refused upload did not use up the
    // counter.
    EXPECT_EQ(SaveAnswer("alice@example.org", alice_, 200, 5, LevelItem(5)), "0");
}

TEST_F(AccountTest, DefaultBodyLimitTakesTheLargestItemAndRefusesMore)
{
    StartService();
    ASSERT_EQ(Post("add/" + kApp, "alice@example.org", alice_), "0");
    // The payload alone is one byte over 1 MiB, and the form around it adds more.
    EXPECT_EQ(SaveAnswer("alice@example.org", alice_, 200, 5, std::string(1024 * 1024 + 1, 'x')), "<413>");
    EXPECT_EQ(Post("state", "alice@example.org", alice_), "ok|");
    // The largest item an app can write: a full level with full histories.
    const std::string largest = LevelItemOfSize(5, platform::kSyncMaxPackedBytes);
    // Guards the test itself: if the helper built only a small item, accepting it would say
    // nothing about the limit.
    ASSERT_GT(largest.size(), 32u * 1024);
    EXPECT_EQ(SaveAnswer("alice@example.org", alice_, 200, 5, largest), "0");
    // URL-encoded forms have the same bound, not a smaller one of their own.
    EXPECT_EQ(Post("state", "alice@example.org", alice_, {{"padding", std::string(64 * 1024, 'p')}}), "ok|200=5");
    // 1100 KiB is just above 1 MiB, while the 64 KiB of padding before it passed.
    EXPECT_EQ(Post("state", "alice@example.org", alice_, {{"padding", std::string(1100 * 1024, 'p')}}), "<413>");
}

// The quota bounds the bytes an account holds in total. An item that would exceed it is answered
// with 507, apart from the "1" of an ordinary refusal.
TEST_F(AccountTest, AFullAccountRefusesFurtherBytesClearly)
{
    ServiceOptions options;
    options.accounts.quotaBytes = 1000;
    StartService(options);
    ASSERT_EQ(Post("add/" + kApp, "alice@example.org", alice_), "0");
    const std::string first = LevelItemOfSize(1, 600, 1);
    const std::string second = LevelItemOfSize(1, 600, 2);
    // Has counter 2 because it is to replace the first item, which a save does only with a higher
    // counter.
    const std::string larger = LevelItemOfSize(2, 900, 3);
    // These three checks keep the sizes meaningful: each item fits alone, but the first and second
    // do not fit together. With about 600 and 900 bytes, the replacement passes only if the old
    // bytes are given back, since 600 + 900 is over 1000 too.
    ASSERT_LT(first.size(), 1000u - 300);
    ASSERT_LT(larger.size(), 1000u);
    ASSERT_GT(first.size() + second.size(), 1000u);
    EXPECT_EQ(SaveAnswer("alice@example.org", alice_, 200, 1, first), "0");
    EXPECT_EQ(SaveAnswer("alice@example.org", alice_, 300, 1, second), "<507>");
    // Replacing an item counts only the new bytes.
    EXPECT_EQ(SaveAnswer("alice@example.org", alice_, 200, 2, larger), "0");
    // Only 200 is listed, so the item refused for space left no entry.
    EXPECT_EQ(Post("state", "alice@example.org", alice_), "ok|200=2");
    // Another account has its own quota.
    ASSERT_EQ(Post("add/" + kApp, "bob", bob_), "0");
    // The very payload that did not fit for Alice is taken for Bob.
    EXPECT_EQ(SaveAnswer("bob", bob_, 300, 1, second), "0");
}

TEST_F(AccountTest, ChangedPasswordTakesEffectWhileRunning)
{
    StartService();
    // Makes the service accept the old token once, so that the test covers a login it has already
    // verified.
    ASSERT_EQ(Post("state", "bob", bob_), "none");
    std::string error;
    // A second handle on the same database file changes the account behind the running service,
    // without a restart or a notice to it.
    auto store = AccountStore::Open((folder_ / "accounts.db").string(), &error);
    ASSERT_NE(store, nullptr) << error;
    ASSERT_EQ(store->SetToken("bob", Token("new password")), AccountStore::Change::Done);
    // The token accepted a moment ago is refused at once.
    EXPECT_EQ(Post("state", "bob", bob_), "denied");
    EXPECT_EQ(Post("state", "bob", Token("new password")), "none");
    ASSERT_EQ(store->RemoveAccount("bob"), AccountStore::Change::Done);
    // Removing the account has to cut off a token that was accepted one request earlier, just as
    // changing the password did.
    EXPECT_EQ(Post("state", "bob", Token("new password")), "denied");
}

TEST_F(AccountTest, ChangedPasswordStopsTheSavesOfADeviceVerifiedBefore)
{
    StartService();
    ASSERT_EQ(Post("add/" + kApp, "bob", bob_), "0");
    ASSERT_EQ(SaveAnswer("bob", bob_, 200, 1, LevelItem(1, 1)), "0");
    // The second save comes from a login verified by then, and the refusal below has to hold for
    // exactly such a login.
    ASSERT_EQ(SaveAnswer("bob", bob_, 200, 2, LevelItem(2, 2)), "0");
    std::string error;
    auto store = AccountStore::Open((folder_ / "accounts.db").string(), &error);
    ASSERT_NE(store, nullptr) << error;
    ASSERT_EQ(store->SetToken("bob", Token("new password")), AccountStore::Change::Done);
    EXPECT_EQ(SaveAnswer("bob", bob_, 200, 3, LevelItem(3, 3)), "1");
    // Still the content of counter 2, so the save with the old token was not stored.
    EXPECT_EQ(Post("load", "bob", Token("new password"), {{"level", "200"}}), LevelItem(2, 2));
    // Counter 3 is free for the new token, which shows that the refused attempt did not claim it.
    EXPECT_EQ(SaveAnswer("bob", Token("new password"), 200, 3, LevelItem(3, 3)), "0");
    // Same counter with other content: the rule that a save must raise the counter still holds
    // after the change of password.
    EXPECT_EQ(SaveAnswer("bob", Token("new password"), 200, 3, LevelItem(3, 4)), "1");
    EXPECT_EQ(Post("load", "bob", Token("new password"), {{"level", "200"}}), LevelItem(3, 3));
}

// Tests the store without a service: what its changes report, and that the file on disk does not
// give away the credentials.
TEST(AccountStore, KeepsOnlyASlowHashOfTheToken)
{
    fs::path folder = MakeTempFolder();
    std::string error;
    auto store = AccountStore::Open((folder / "accounts.db").string(), &error);
    ASSERT_NE(store, nullptr) << error;
    const std::string token = Token("hunter2");
    ASSERT_EQ(store->AddAccount("carol", token), AccountStore::Change::Done);
    EXPECT_EQ(store->AddAccount("carol", token), AccountStore::Change::Exists);
    EXPECT_EQ(store->AddAccount("", token), AccountStore::Change::Invalid);
    // A login with a line break is refused like an empty one, and neither creates an account.
    EXPECT_EQ(store->AddAccount("line\nbreak", token), AccountStore::Change::Invalid);
    EXPECT_EQ(store->SetToken("nobody", token), AccountStore::Change::Missing);
    EXPECT_TRUE(store->Verify("carol", token).has_value());
    EXPECT_FALSE(store->Verify("carol", Token("hunter3")).has_value());
    // Closes the database before its files are read from disk.
    store.reset();
    // Neither the token nor the password appears anywhere in the database file.
    std::vector<uint8_t> bytes = ReadBytes(folder / "accounts.db");
    std::string content(bytes.begin(), bytes.end());
    // SQLite may keep recent pages in this write-ahead file, so the search covers it along with
    // the main file.
    for (const auto& extra : {folder / "accounts.db-wal"}) {
        auto more = ReadBytes(extra);
        content.append(more.begin(), more.end());
    }
    EXPECT_EQ(content.find(token), std::string::npos);
    EXPECT_EQ(content.find("hunter2"), std::string::npos);
    // The marker opens an encoded Argon2id hash. Finding it proves that the stored credential is
    // among the bytes searched, so the two absences above mean something.
    EXPECT_NE(content.find("$argon2id$"), std::string::npos);
    // This test has no fixture, so it removes its folder itself.
    fs::remove_all(folder);
}
