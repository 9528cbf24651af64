// A hand-edited or damaged settings store never breaks the app: each stored value that the app
// could not have written reads as its default, the part list stays usable, and nothing is written
// back just because it was read.

#include "flow_rig.h"
#include "storage/settings_keys.h"

#include <climits>

namespace wordvane::testing {
namespace {

// Ends with a slash so that a row's name can be appended, as in kRows + "Button_part_0". The part,
// level and mode buttons clicked below are all looked up under it.
const std::string kRows = "Canvas/List/ButtonsArea/Viewport/Content/";

using StoredValue = std::pair<std::string, std::variant<int, std::string>>;

// One start of the app on a store prepared with bad values. The stored pairs are written in the
// order given, and the variant's type decides whether a value goes in as a number or as text.
struct DamagedCase {
    const char* name;
    std::vector<StoredValue> stored;
    // What the app must make of it once the part list shows.
    std::function<void(FlowApp&)> check;
    // The profile's languages were damaged: the first-start choice comes first.
    bool firstStart = false;
};

// Runs before the app exists, so that the app meets the values on its very first read. A failed
// assertion here only leaves this function, which is why callers wrap it in
// ASSERT_NO_FATAL_FAILURE. The local store goes out of scope at the end, before FlowApp opens its
// own.
void Fill(const std::string& folder, const std::vector<StoredValue>& values)
{
    // Has to name the same file that FlowApp opens as settings.db, or the app would start without
    // the prepared values.
    auto store = platform::SettingsStore::Open(folder + "/" + platform::kSettingsFileName);
    ASSERT_NE(store, nullptr);
    // A profile that has made its first start, unless the case says otherwise.
    store->SetInt("0_src", 2);
    // Written after the default above, so a case can override it: {"0_src", 99} replaces the 2.
    for (const auto& [key, value] : values) {
        if (const int* number = std::get_if<int>(&value)) {
            store->SetInt(key, *number);
        } else {
            store->SetString(key, std::get<std::string>(value));
        }
    }
}

// The part list as a learner needs it: a header, rows with text, and a part that opens.
void ExpectUsablePartList(FlowApp& app)
{
    main& c = *app.app;
    EXPECT_EQ(c.state, 105);
    EXPECT_FALSE(c.InterfaceText(1).empty()) << "the interface texts are loaded";
    EXPECT_GT(c.baseUnit, 1.0f);
    // Both bounds together catch a scale that makes the interface vanish or overflow: with a
    // shorter side of 540, the unit has to lie above 1 and below 54.
    EXPECT_LT(c.baseUnit * 10, std::min(c.screenSize.x, c.screenSize.y)) << "a readable scale";
    platform::Object* head = app.scene().Find("Canvas/List/Head");
    ASSERT_NE(head, nullptr);
    EXPECT_TRUE(head->activeInHierarchy());
    platform::Object* title = app.scene().Find(kRows + "Button_part_0/Title");
    ASSERT_NE(title, nullptr);
    auto* text = title->GetComponent<platform::Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->text().empty());
    // Opening the part moves the app on from the part list, so whatever a case checks about the
    // list has to be checked before this function is called.
    ASSERT_TRUE(app.Click(kRows + "Button_part_0"));
    EXPECT_TRUE(app.UntilState(115)) << c.state;
}

// Each case gets a fresh data folder and a fresh app. It passes when the part list is reached, the
// case's own check holds, a part opens and the stored numbers are still as they were written.
TEST(FlowDamagedSettings, EveryDamagedValueReadsAsItsDefaultAndTheAppStaysUsable)
{
    // Many settings are tried both far outside their range and just one past its end, since a
    // bound that is off by one would only show in the second. The scale, for example, is tried
    // with 120 and with 6, and both must read as 3.
    const DamagedCase cases[] = {
        {"scale far too large", {{"0_scale", 120}}, [](FlowApp& a) { EXPECT_EQ(a.app->gameScale, 3); }},
        {"scale too large", {{"0_scale", 100}}, [](FlowApp& a) { EXPECT_EQ(a.app->gameScale, 3); }},
        {"scale negative", {{"0_scale", -8}}, [](FlowApp& a) { EXPECT_EQ(a.app->gameScale, 3); }},
        {"scale one past the largest step", {{"0_scale", 6}},
            [](FlowApp& a) { EXPECT_EQ(a.app->gameScale, 3); }},
        {"native language past the table", {{"0_src", 99}},
            [](FlowApp& a) { EXPECT_EQ(a.app->gameLangSrc, 2); }, true},
        {"native language one past the table", {{"0_src", 7}},
            [](FlowApp& a) { EXPECT_EQ(a.app->gameLangSrc, 2); }, true},
        {"native language without texts", {{"0_src", 4}},
            [](FlowApp& a) { EXPECT_EQ(a.app->gameLangSrc, 2); }, true},
        {"native language negative", {{"0_src", -1}}, [](FlowApp& a) { EXPECT_EQ(a.app->gameLangSrc, 2); },
            true},
        {"learned language without levels", {{"0_dest", 5}},
            [](FlowApp& a) {
                EXPECT_EQ(a.app->gameLangDest, 0);
                // The number of levels has to follow the language fallen back to, entry 0, and not
                // the stored 5.
                EXPECT_EQ(a.app->gameActiveLevels, a.app->gameLevelsMax[0]);
            }},
        {"learned language with texts but no levels", {{"0_dest", 1}},
            [](FlowApp& a) { EXPECT_EQ(a.app->gameLangDest, 0); }},
        {"skin past the themes", {{"0_skin", 7}}, [](FlowApp& a) { EXPECT_EQ(a.app->gameSkin, 0); }},
        {"skin one past the themes", {{"0_skin", 2}}, [](FlowApp& a) { EXPECT_EQ(a.app->gameSkin, 0); }},
        {"skin negative", {{"0_skin", -1}}, [](FlowApp& a) { EXPECT_EQ(a.app->gameSkin, 0); }},
        {"lesson length", {{"0_lesson", 9}}, [](FlowApp& a) { EXPECT_EQ(a.app->gameLessonSize, 1); }},
        {"lesson length one past the choices", {{"0_lesson", 3}},
            [](FlowApp& a) { EXPECT_EQ(a.app->gameLessonSize, 1); }},
        {"voice volume", {{"0_voice", -3}}, [](FlowApp& a) { EXPECT_EQ(a.app->gameVoiceVolume, 5); }},
        {"voice volume one past full", {{"0_voice", 6}},
            [](FlowApp& a) { EXPECT_EQ(a.app->gameVoiceVolume, 5); }},
        {"sound volume", {{"0_sound", 99}}, [](FlowApp& a) { EXPECT_EQ(a.app->gameSoundVolume, 2); }},
        {"sound volume one past full", {{"0_sound", 6}},
            [](FlowApp& a) { EXPECT_EQ(a.app->gameSoundVolume, 2); }},
        {"reversed questions", {{"0_reverse", 40}}, [](FlowApp& a) { EXPECT_EQ(a.app->gameReverseTask, 2); }},
        {"reversed questions one past the choices", {{"0_reverse", 7}},
            [](FlowApp& a) { EXPECT_EQ(a.app->gameReverseTask, 2); }},
        {"animations", {{"0_anim", 2}}, [](FlowApp& a) { EXPECT_EQ(a.app->gameAnimation, 1); }},
        {"question counter at the 32-bit limit", {{"0_iter", INT_MAX}},
            [](FlowApp& a) { EXPECT_EQ(a.app->gameIter, 0); }},
        {"question counter one past its limit", {{"0_iter", storage::kIterMax + 1}},
            [](FlowApp& a) { EXPECT_EQ(a.app->gameIter, 0); }},
        {"question counter below the level's",
            {{"0_iter", 3}, {"0_0_level_0", std::string()}, {"0_0_level_0_iter", 500}},
            [](FlowApp& a) { EXPECT_EQ(a.app->gameIter, 501); }},
        {"question counter below the favourites'", {{"0_iter", 3}, {"0_0_fav", std::string("800=000A")}},
            [](FlowApp& a) { EXPECT_EQ(a.app->gameIter, 801); }},
        {"current profile not listed", {{"user", 4}, {"uids", std::string("0,1")}},
            [](FlowApp& a) { EXPECT_EQ(a.app->gameUser, 0); }},
        {"current profile without a list", {{"user", 3}, {"3_src", 2}},
            [](FlowApp& a) { EXPECT_EQ(a.app->gameUser, 0); }},
        {"current profile after the first was deleted",
            {{"user", 9}, {"uids", std::string("1,2")}, {"1_src", 2}},
            [](FlowApp& a) { EXPECT_EQ(a.app->gameUser, 1); }},
        {"profile list out of order", {{"user", 2}, {"uids", std::string("2,x,0,2,-5")}, {"2_src", 2}},
            [](FlowApp& a) {
                EXPECT_EQ(a.app->gameUser, 2);
                a.app->UserIdsLoad();
                // From "2,x,0,2,-5" the text and the negative number are dropped, the repeated 2
                // counts once and the rest is sorted, which leaves 0 and 2.
                EXPECT_EQ(a.app->userIds, (std::vector<int> {0, 2}));
            }},
        {"info request time in the future", {{"info_time", 2000000000}},
            [](FlowApp& a) {
                // The request that a far-off time would have held back was made and answered.
                const int stored = a.store->GetInt("info_time", 0);
                // The lower bound also rules out the 0 that GetInt returns here for a missing
                // value.
                EXPECT_GT(stored, 1);
                EXPECT_LT(stored, 2000000000);
            }},
        {"sync time in the future", {{"0_sync", INT_MAX}},
            [](FlowApp& a) { EXPECT_EQ(a.app->SavesLoadTime("sync", true), 0); }},
        {"level state unknown", {{"0_0_level_0", std::string()}, {"0_0_level_0_state", 9}},
            [](FlowApp& a) { EXPECT_EQ(a.app->levelStates.at(0).state, 1); }},
        {"level state one past completed", {{"0_0_level_0", std::string()}, {"0_0_level_0_state", 3}},
            [](FlowApp& a) { EXPECT_EQ(a.app->levelStates.at(0).state, 1); }},
    };

    // Outside the loop, so the course is built once and serves every case.
    FlowService service;
    for (const DamagedCase& damaged : cases) {
        SCOPED_TRACE(damaged.name);
        // Declared before the app and so destroyed after it: the folder outlives the store the app
        // keeps open in it.
        test::TempDir data;
        ASSERT_NO_FATAL_FAILURE(Fill(data.path(), damaged.stored));
        FlowApp app(service.base, 540, 960, data.path());
        // Either state ends the wait: 105 is the part list, 35 the first-start choice. Which of
        // them was right is decided below.
        ASSERT_TRUE(app.StepUntil([&] { return app.app->state == 105 || app.app->state == 35; }, 3000))
            << app.app->state;
        // Checks both directions: a damaged native language must bring up the choice, and no other
        // damaged value may.
        EXPECT_EQ(app.app->state == 35, damaged.firstStart);
        if (app.app->state == 35) {
            app.Settle();
            ASSERT_TRUE(app.ClickText("Canvas/Menu", "Continuar"));
            ASSERT_TRUE(app.UntilState(105, 3000)) << app.app->state;
        }
        app.Settle();
        // Comes before ExpectUsablePartList, which clicks into a part and so changes the state.
        damaged.check(app);
        ASSERT_NO_FATAL_FAILURE(ExpectUsablePartList(app));

        // Reading repaired nothing in the store: a newer version's value survives until changed.
        for (const auto& [key, value] : damaged.stored) {
            // Going through the first-start choice stores a native language, so the damaged one is
            // rightly gone. The info request time is replaced as well, as its own case expects.
            const bool rewrittenByChoice = damaged.firstStart && key == "0_src";
            if (rewrittenByChoice || key == "info_time") {
                continue;
            }
            if (const int* number = std::get_if<int>(&value)) {
                // INT_MIN is stored by no case, so a key that has been deleted cannot pass for an
                // unchanged one.
                EXPECT_EQ(app.store->GetInt(key, INT_MIN), *number) << key;
            }
        }
    }
}

// Starts two below the limit and plays a whole lesson: two steps reach the limit, and any further
// one must leave the counter there.
TEST(FlowDamagedSettings, TheQuestionCounterStopsBelowTheLimitInsteadOfWrapping)
{
    FlowService service;
    test::TempDir data;
    ASSERT_NO_FATAL_FAILURE(Fill(data.path(), {{"0_iter", storage::kIterMax - 2}}));
    FlowApp app(service.base, 540, 960, data.path());
    ASSERT_TRUE(app.UntilState(105, 3000)) << app.app->state;
    app.Settle();
    // A counter still under the limit is read as it is, unlike kIterMax + 1 in the table above,
    // which reads as 0.
    ASSERT_EQ(app.app->gameIter, storage::kIterMax - 2);
    ASSERT_TRUE(app.Click(kRows + "Button_part_0"));
    ASSERT_TRUE(app.UntilState(115));
    app.Settle();
    // The result is ignored because a hint may or may not be showing; without one the call does
    // nothing.
    app.DismissMessage();
    ASSERT_TRUE(app.Click(kRows + "Button_level_0"));
    ASSERT_TRUE(app.UntilState(125));
    app.Settle();
    app.DismissMessage();
    ASSERT_TRUE(app.Click(kRows + "Button_mode_1"));
    std::string why;
    ASSERT_TRUE(app.PlayToResults(&why)) << why;
    EXPECT_EQ(app.app->gameIter, storage::kIterMax);
    EXPECT_EQ(app.store->GetInt("0_iter", 0), storage::kIterMax);
    // The level keeps a counter of its own, and loading raises the profile's counter from it (500
    // gives 501 in the table above), so it has to stop at the same value.
    EXPECT_EQ(app.store->GetInt("0_0_level_0_iter", 0), storage::kIterMax);
}

} // namespace
} // namespace wordvane::testing
