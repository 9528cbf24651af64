/*
 * Checks how settings are saved and loaded by key, how those keys are spelled, how decimal text is
 * parsed and when a stored login and token count as an account. The tests write through the
 * controller or straight into its store and read back through the other side, so that a mistake in
 * key naming cannot cancel itself out.
 */
#include <gtest/gtest.h>

#include "learning/test_controller.h"
#include "storage/settings_keys.h"

namespace wordvane {
namespace {

using testing::TestController;

TEST(Saves, IntegersAreScopedByProfileAndDefaultWhenAbsent)
{
    TestController c;
    c->gameUser = 2;
    // Nothing is stored yet, so the given default comes back. The last argument puts the profile
    // number in front of the key.
    EXPECT_EQ(c->SavesLoad("lesson", 1, true), 1);
    c->SavesSave("lesson", 0, true);
    EXPECT_EQ(c.store->GetInt("2_lesson", -1), 0);
    // The scoped save must not leave a value under the bare name.
    EXPECT_FALSE(c.store->HasKey("lesson"));
    EXPECT_EQ(c->SavesLoad("lesson", 1, true), 0);

    c->SavesSave("info_time", 77, false);
    EXPECT_EQ(c.store->GetInt("info_time", -1), 77);
    EXPECT_EQ(c->SavesLoad("info_time", 0, false), 77);
    // The same name under the profile is a different key, still absent, so the default 0 is
    // returned rather than 77.
    EXPECT_EQ(c->SavesLoad("info_time", 0, true), 0);
}

TEST(Saves, LoadAllReadsTheElevenSettingsWithTheirDefaults)
{
    TestController c;
    c->gameUser = 3;
    // Scrambled fields show that every one is loaded, also from absent keys.
    c->gameLangSrc = c->gameLangDest = c->gameSkin = c->gameScale = c->gameLessonSize = -9;
    c->gameVoiceVolume = c->gameSoundVolume = c->gameReverseTask = c->gameAnimation = -9;
    c->gameIter = c->gameHelp = -9;
    // Profile 3 has nothing stored at this point, so the values below are the defaults.
    c->SavesLoadAll();
    EXPECT_EQ(c->gameLangSrc, 0);
    EXPECT_EQ(c->gameLangDest, 0);
    EXPECT_EQ(c->gameSkin, 0);
    EXPECT_EQ(c->gameScale, 3);
    EXPECT_EQ(c->gameLessonSize, 1);
    EXPECT_EQ(c->gameVoiceVolume, 5);
    EXPECT_EQ(c->gameSoundVolume, 2);
    EXPECT_EQ(c->gameReverseTask, 2);
    EXPECT_EQ(c->gameAnimation, 1);
    EXPECT_EQ(c->gameIter, 0);
    EXPECT_EQ(c->gameHelp, 0);

    // Every value within what the settings menus make, none of them a default.
    c->gameLevelsMax[2] = 12;
    // Two skins make index 1, stored below, a valid choice.
    c->screenSkins.resize(2);
    // The last pair belongs to profile 2: were it picked up for profile 3, the source language
    // would read 4 instead of 1.
    const std::pair<const char*, int> stored[]
        = {{"3_src", 1}, {"3_dest", 2}, {"3_skin", 1}, {"3_scale", 4}, {"3_lesson", 2}, {"3_voice", 4},
            {"3_sound", 5}, {"3_reverse", 5}, {"3_anim", 0}, {"3_iter", 1234}, {"3_help", 9}, {"2_src", 4}};
    for (const auto& [key, value] : stored) {
        c.store->SetInt(key, value);
    }
    c->SavesLoadAll();
    EXPECT_EQ(c->gameLangSrc, 1);
    EXPECT_EQ(c->gameLangDest, 2);
    EXPECT_EQ(c->gameSkin, 1);
    EXPECT_EQ(c->gameScale, 4);
    EXPECT_EQ(c->gameLessonSize, 2);
    EXPECT_EQ(c->gameVoiceVolume, 4);
    EXPECT_EQ(c->gameSoundVolume, 5);
    EXPECT_EQ(c->gameReverseTask, 5);
    EXPECT_EQ(c->gameAnimation, 0);
    EXPECT_EQ(c->gameIter, 1234);
    EXPECT_EQ(c->gameHelp, 9);
}

TEST(Saves, KeyNamesFollowTheStoredScheme)
{
    EXPECT_EQ(storage::ProfileKey(2, "lesson"), "2_lesson");
    // The profile number goes in front of a name that already begins with a number of its own,
    // giving 2, then 0, then level 17.
    EXPECT_EQ(storage::ProfileKey(2, storage::LevelRecordsName(0, 17)), "2_0_level_17");
    EXPECT_EQ(storage::LevelIterName(0, 17), "0_level_17_iter");
    EXPECT_EQ(storage::LevelStateName(1, 0), "1_level_0_state");
    EXPECT_EQ(storage::FavouritesName(0), "0_fav");
    // The pack id for 17 and 0 is 1700, and for 3 and 0 it is 300.
    EXPECT_EQ(storage::LevelPackMarkerKey(storage::LevelPackId(17, 0)), "level_1700");
    EXPECT_EQ(storage::TranslationKey(storage::LevelPackId(3, 0), 2), "level_300_2");
}

TEST(Saves, DecimalTextsParseLikeStoredIntegers)
{
    EXPECT_EQ(storage::ParseDecimalInt("12"), 12);
    // Spaces around the number are accepted, as is a leading plus sign.
    EXPECT_EQ(storage::ParseDecimalInt(" -3 "), -3);
    EXPECT_EQ(storage::ParseDecimalInt("+7"), 7);
    EXPECT_EQ(storage::ParseDecimalInt("2147483647"), 2147483647);
    EXPECT_EQ(storage::ParseDecimalInt("-2147483648"), INT32_MIN);
    // Refused are texts without digits, with anything else between or after them, and 2147483648,
    // which is one above the largest 32-bit integer.
    for (const char* bad : {"", " ", "-", "1a", "a1", "1 2", "2147483648", "0x10", "1.0"}) {
        EXPECT_FALSE(storage::ParseDecimalInt(bad).has_value()) << bad;
    }
}

TEST(Saves, AnAccountIsOnlyALoginTheFieldTakesAndATokenThatIsADigest)
{
    // An accepted token has 32 characters, digits and lower-case a to f; the cases below break the
    // length, the case or the alphabet one at a time.
    const std::string token = "0123456789abcdef0123456789abcdef";
    struct Case {
        const char* name;
        std::string login;
        std::string pass;
        bool account;
    };
    const Case cases[] = {
        {"login and token", "ann@example.org", token, true},
        {"no token", "ann@example.org", "", false},
        {"no login", "", token, false},
        {"token cut short", "ann@example.org", token.substr(0, 31), false},
        {"token in capitals", "ann@example.org", "0123456789ABCDEF0123456789ABCDEF", false},
        {"token with other letters", "ann@example.org", "0123456789abcdef0123456789abcdeg", false},
        {"login of fifty characters", std::string(50, 'a'), token, true},
        {"login longer than its field", std::string(51, 'a'), token, false},
        {"huge login", std::string(1 << 20, 'a'), token, false},
    };
    for (const Case& c : cases) {
        TestController t;
        // Both values are stored under the profile, past any input field, so the length limit of
        // 50 is tested on the stored login.
        t->SavesSaveString("login", c.login, true);
        t->SavesSaveString("pass", c.pass, true);
        EXPECT_EQ(t->HasAccount(), c.account) << c.name;
        // The form fields must be filled exactly when there is an account.
        EXPECT_EQ(t->AccountFormFields().empty(), !c.account) << c.name;
    }
}

} // namespace
} // namespace wordvane
