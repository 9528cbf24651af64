/*
 * Exercises adding, editing, deleting and naming profiles on a controller backed by a test store.
 * The store keeps the id list under "uids", the current id under "user", and a profile's own
 * values under keys that begin with its id, such as "2_name". The controller holds the list and
 * the current id in memory too, so tests that write "uids" directly must call UserIdsLoad
 * afterwards, and many check both sides.
 */
#include <gtest/gtest.h>

#include "learning/test_controller.h"
#include "platform/crypto.h"

namespace wordvane {
namespace {

using testing::TestController;

// Profiles [ids...] as the store holds them after adding them one by one.
void MakeProfiles(TestController& c, const std::vector<int>& ids, int current)
{
    std::string uids;
    for (int id : ids) {
        uids += (uids.empty() ? "" : ",") + std::to_string(id);
    }
    c.store->SetString("uids", uids);
    c.store->SetInt("user", current);
    // Set before loading, because UserIdsLoad falls back to the current id when the stored list
    // has no usable entry.
    c->gameUser = current;
    c->UserIdsLoad();
}

TEST(Profiles, IdListIsRebuiltFromTheStoreSkippingBadPieces)
{
    TestController c;
    c->gameUser = 0;
    c->UserIdsLoad();
    EXPECT_EQ(c->userIds, (std::vector<int> {0}));
    c.store->SetString("uids", "0,x,2,,5");
    c->UserIdsLoad();
    EXPECT_EQ(c->userIds, (std::vector<int> {0, 2, 5}));
    c.store->SetString("uids", "junk");
    // With nothing usable in "junk" the list becomes the current profile alone, so it is never
    // left empty.
    c->gameUser = 4;
    c->UserIdsLoad();
    EXPECT_EQ(c->userIds, (std::vector<int> {4}));
}

TEST(Profiles, AddingGivesTheNextIdAndStoresTheList)
{
    TestController c;
    c->UserIdsLoad();
    // Gives the first entry a value other than -1, so the -1 checked below must come from adding.
    c->menuSettingsPrimary = {1, 0, 0, 0, 3};
    c->UserAdd();
    EXPECT_EQ(c->gameUser, 1);
    EXPECT_EQ(c->userIds, (std::vector<int> {0, 1}));
    EXPECT_EQ(c.store->GetInt("user", -1), 1);
    EXPECT_EQ(c.store->GetString("uids"), "0,1");
    EXPECT_EQ(c->menuSettingsPrimary[0], -1) << "the menu must see a changed profile";
}

TEST(Profiles, NewProfileMenuAtTheLimitOnlyCloses)
{
    TestController c;
    MakeProfiles(c, {0, 1, 2, 3, 4}, 2);
    // A snapshot of the whole store shows that nothing is written. If just the adding were
    // skipped, Eve's name and login would land on the current profile 2.
    const auto before = c.store->All();
    c->UserSaveFields(true, "Eve", "eve", "secret");
    EXPECT_EQ(c->gameUser, 2);
    EXPECT_EQ(c->userIds.size(), 5u);
    EXPECT_EQ(c.store->All(), before);
}

TEST(Profiles, NewProfileStoresNameLoginAndTokenButNeverThePassword)
{
    TestController c;
    MakeProfiles(c, {0, 1}, 0);
    // A value other than 0 makes the reset visible. Saving a new login has to clear this time.
    c.store->SetInt("info_time", 5000);
    c->UserSaveFields(true, "Eve", "eve", "secret");
    EXPECT_EQ(c->gameUser, 2);
    EXPECT_EQ(c.store->GetString("uids"), "0,1,2");
    EXPECT_EQ(c.store->GetString("2_name"), "Eve");
    EXPECT_EQ(c.store->GetString("2_login"), "eve");
    EXPECT_EQ(c.store->GetString("2_pass"), platform::Md5Hex("secret"));
    // The literal digest pins the stored form, which a comparison with Md5Hex alone would not do
    // if that function changed.
    EXPECT_EQ(c.store->GetString("2_pass"), "5ebe2294ecd0e0f08eab7690d2a6ee69");
    EXPECT_EQ(c.store->GetInt("info_time", -1), 0);
    // Searches every text value, whatever its key, so a password stored under an unexpected name
    // is found too.
    for (const auto& [key, value] : c.store->All()) {
        if (const auto* text = std::get_if<std::string>(&value)) {
            EXPECT_EQ(text->find("secret"), std::string::npos) << key;
        }
    }
}

TEST(Profiles, EditKeepsOrReplacesOrDropsTheCredential)
{
    struct Case {
        const char* name;
        std::string field;
        bool expectKey;
        std::string expected;
    };
    const std::string token = platform::Md5Hex("old");
    // The field shows a mark in place of the stored token. Saving the mark back keeps the token,
    // any other text is hashed and replaces it, and an empty field removes the key.
    const Case cases[] = {
        {"left unchanged", main::UserStoredCredentialMark(), true, token},
        {"new password", "new", true, platform::Md5Hex("new")},
        {"emptied", "", false, ""},
    };
    for (const Case& k : cases) {
        TestController c;
        MakeProfiles(c, {0, 1}, 1);
        c.store->SetString("1_login", "bob");
        EXPECT_EQ(c->UserPasswordField(), "");
        c.store->SetString("1_pass", token);
        EXPECT_EQ(c->UserPasswordField(), main::UserStoredCredentialMark());
        c->UserSaveFields(false, "", "bob", k.field);
        // The key is checked separately because GetString gives "" for a missing key as well as
        // for an empty value.
        EXPECT_EQ(c.store->HasKey("1_pass"), k.expectKey) << k.name;
        EXPECT_EQ(c.store->GetString("1_pass"), k.expected) << k.name;
        EXPECT_FALSE(c.store->HasKey("1_name")) << "an empty name field removes the name";
        EXPECT_EQ(c->userIds.size(), 2u) << "editing adds no profile";
    }
}

TEST(Profiles, EmptyLoginDeletesTheLoginKey)
{
    TestController c;
    MakeProfiles(c, {0}, 0);
    c.store->SetString("0_login", "bob");
    c->UserSaveFields(false, "Bob", "", "");
    EXPECT_FALSE(c.store->HasKey("0_login"));
    EXPECT_EQ(c.store->GetString("0_name"), "Bob");
}

TEST(Profiles, DuplicateLoginIsRefusedAfterTheNameIsSaved)
{
    TestController c;
    MakeProfiles(c, {0, 1}, 0);
    c.store->SetString("1_login", "bob");
    c.store->SetInt("info_time", 5000);
    c->UserSaveFields(true, "Second Bob", "bob", "pw");
    // Adding and naming come before the login check, so a refusal undoes neither. Login, token and
    // info_time are left untouched.
    EXPECT_EQ(c->gameUser, 2) << "the added profile remains";
    EXPECT_EQ(c.store->GetString("2_name"), "Second Bob");
    EXPECT_FALSE(c.store->HasKey("2_login"));
    EXPECT_FALSE(c.store->HasKey("2_pass"));
    EXPECT_EQ(c.store->GetInt("info_time", -1), 5000);

    // The profile's own login is no duplicate.
    c->UserSaveFields(false, "Bob", "carol", "");
    // Moves to the profile that already owns "bob". Saving it again must not count as a clash with
    // itself.
    c->gameUser = 1;
    c->UserSaveFields(false, "Bob", "bob", "");
    EXPECT_EQ(c.store->GetString("1_login"), "bob");
    EXPECT_EQ(c.store->GetInt("info_time", -1), 0);
}

TEST(Profiles, DeletingPicksTheProfileAtTheSamePosition)
{
    struct Case {
        int deleted;
        int expectedCurrent;
        std::string expectedUids;
    };
    // Deleting 1 from 0,1,2 leaves 0,2, and position 1 now holds 2. Deleting 2 leaves no position
    // 2, so the last profile, 1, is taken. Deleting 0 puts 1 at position 0.
    const Case cases[] = {{1, 2, "0,2"}, {2, 1, "0,1"}, {0, 1, "1,2"}};
    for (const Case& k : cases) {
        TestController c;
        MakeProfiles(c, {0, 1, 2}, k.deleted);
        c->UserDeleteOk();
        EXPECT_EQ(c->gameUser, k.expectedCurrent) << k.deleted;
        EXPECT_EQ(c.store->GetInt("user", -1), k.expectedCurrent) << k.deleted;
        EXPECT_EQ(c.store->GetString("uids"), k.expectedUids) << k.deleted;
    }
}

TEST(Profiles, DeletingRemovesSettingsAndLevelKeysUpToTheFirstGap)
{
    TestController c;
    MakeProfiles(c, {0, 1, 2}, 2);
    for (const char* name : {"src", "dest", "skin", "scale", "lesson", "voice", "sound", "anim", "reverse",
             "iter", "help", "sync"}) {
        c.store->SetInt(std::string("2_") + name, 1);
    }
    c.store->SetString("2_name", "Zed");
    c.store->SetString("2_login", "zed");
    c.store->SetString("2_pass", "token");
    c.store->SetString("2_0_fav", "1=");
    // Level 0 missing, 1 and 2 present, 3 missing, 4 present (left behind).
    for (int k : {1, 2, 4}) {
        // The payloads are empty on purpose: a level counts as present by its key, not by its
        // content.
        c.store->SetString("2_0_level_" + std::to_string(k), "");
        c.store->SetInt("2_0_level_" + std::to_string(k) + "_iter", 3);
        c.store->SetInt("2_0_level_" + std::to_string(k) + "_state", 2);
    }
    // A language without levels keeps its keys; other profiles keep theirs.
    c.store->SetString("2_1_level_0", "");
    c.store->SetString("1_0_level_0", "");
    c.store->SetString("1_name", "One");

    c->UserDeleteOk();

    // The keys are compared as a complete list, so both a leftover and a key removed too many
    // would show. Level 4 stays with its two side keys because the search ends at the missing
    // level 3.
    std::vector<std::string> left;
    for (const auto& [key, value] : c.store->All()) {
        left.push_back(key);
    }
    EXPECT_EQ(left,
        (std::vector<std::string> {"1_0_level_0", "1_name", "2_0_level_4", "2_0_level_4_iter",
            "2_0_level_4_state", "2_1_level_0", "uids", "user"}));
    EXPECT_EQ(c->gameUser, 1);
}

TEST(Profiles, AddingAfterTheLastWasDeletedReusesItsIdOnCleanKeys)
{
    TestController c;
    MakeProfiles(c, {0, 1, 2}, 2);
    // After the deletion the list is 0,1, so the next id is 2 again. A leftover value would make
    // the last check read 0 and not the default 1.
    c.store->SetInt("2_lesson", 0);
    c->UserDeleteOk();
    c->UserAdd();
    EXPECT_EQ(c->gameUser, 2);
    EXPECT_EQ(c->SavesLoad("lesson", 1, true), 1);
}

TEST(Profiles, DefaultNameIsTheInterfaceTextAndTheNumber)
{
    TestController c;
    c->phrasesInterface.assign(200, "");
    c->phrasesInterface[89] = "Profile";
    // The number shown is the id plus one, so profile 0 appears as 1.
    EXPECT_EQ(c->UserName(0), "Profile 1");
    c.store->SetString("3_name", "Ann");
    EXPECT_EQ(c->UserName(3), "Ann");
    // Fifteen characters fit the name field (these take two bytes each); longer is damaged.
    c.store->SetString("3_name", "ÁÉÍÓÚáéíóúÀÈÌÒÙ");
    EXPECT_EQ(c->UserName(3), "ÁÉÍÓÚáéíóúÀÈÌÒÙ");
    // An overlong name is treated like a missing one and replaced by the default, not shortened.
    c.store->SetString("3_name", std::string(100000, 'x'));
    EXPECT_EQ(c->UserName(3), "Profile 4");
    c.store->SetString("3_name", "");
    EXPECT_EQ(c->UserName(3), "Profile 4");
}

TEST(Profiles, DamagedIdListsKeepEveryProfileOnceInOrder)
{
    // Sorting and dropping repeats turns "2,0,1" into 0,1,2 and "1,1,3" into 1,3. Negative numbers
    // and those too large for an int are skipped without losing their neighbours. 2147483647 is
    // dropped as well, while 2147483646 stays: one more than that still fits an int, which the
    // next id needs.
    const std::pair<const char*, std::vector<int>> cases[] = {
        {"0,1,2", {0, 1, 2}},
        {"2,0,1", {0, 1, 2}},
        {"1,1,3", {1, 3}},
        {"-4,0,2147483647,2147483646", {0, 2147483646}},
        {"99999999999,3", {3}},
        {"", {}},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(main::ParseUserIds(text), expected) << text;
    }
}

} // namespace
} // namespace wordvane
