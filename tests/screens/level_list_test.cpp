/*
 * Builds the level list and the mode list from prepared level states and checks what their rows
 * show, where pressing them leads, how they slide in and when the first hint appears. A test fills
 * the store, runs a frame, creates summaries, adjusts the app's fields and only then opens a build
 * state: 110 for levels, which settles in 115, or 120 for modes, which settles in 125. That order
 * matters because the rows are made from the values found at that moment. Texts such as "#62"
 * stand for interface phrases by number, so the checks do not depend on a language.
 */
#include "screens/screens_rig.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace wordvane::testing {
namespace {

using platform::Object;

// Gives null both for a missing child and for a child without an image.
platform::Image* ImageAt(Object& row, const char* path)
{
    Object* child = row.Find(path);
    return child ? child->GetComponent<platform::Image>() : nullptr;
}

struct LevelListTest : ::testing::Test {
    ScreensRig rig;
    void SetUp() override
    {
        // With animations off the list is in place as soon as it opens, so these tests need not
        // wait for rows to arrive.
        rig.store->SetInt("0_anim", 0);
        rig.Frame();
        // Levels 0 to 15 get summaries, which is enough for the whole of part 0 and the first six
        // levels of part 1.
        rig.Summaries(16);
    }
    void OpenPart(int part)
    {
        // The part has to be set before the list is opened, since it decides which levels get
        // rows.
        rig.app().gamePart = part;
        rig.Open(110);
        ASSERT_EQ(rig.app().state, 115);
    }
};

TEST_F(LevelListTest, CompletedOpenAndLockedRows)
{
    main& app = rig.app();
    // The values are the progress, the voice progress, the total in percent and the state, where 2
    // is completed, 1 open and 0 locked.
    app.levelStates[10] = {1, 1, 100, 2};
    app.levelStates[11] = {0.25f, 0.75f, 50, 1};
    app.levelStates[12].state = 0;
    OpenPart(1);
    // Part 1 runs from level 10 to 21, but only six levels have summaries.
    const std::vector<Object*> rows = rig.Rows();
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0]->name(), "Button_level_10");
    EXPECT_EQ(rows[5]->name(), "Button_level_15");
    // Headings and titles count from one: part 1 is shown as 2, and level 10, the first of its
    // part, as 1.
    EXPECT_EQ(rig.HeadTitle(), "#83 2");

    const main::itemStyle style = app.ItemStyleAt(app.CurrentSkin().levelStyle);
    Object& completed = *rows[0];
    EXPECT_EQ(TextOf(completed, "Title"), "#1 1");
    EXPECT_EQ(TextOf(completed, "Total"), "100%");
    EXPECT_FLOAT_EQ(ImageAt(completed, "Progress/Bar")->rectTransform().localScale().x, 1);
    // The background covers the part of the bar not yet done, so its scale is 1 minus the
    // progress: 0 for a completed level.
    EXPECT_FLOAT_EQ(ImageAt(completed, "Progress/Background")->rectTransform().localScale().x, 0);
    EXPECT_FLOAT_EQ(ImageAt(completed, "ProgressVoice/Background")->rectTransform().localScale().x, 0);
    EXPECT_TRUE(Shown(completed, "State"));
    EXPECT_EQ(ImageAt(completed, "State")->picture(), app.iconComplete);
    EXPECT_EQ(ImageAt(completed, "State")->color(), style.iconCompleteColor);
    EXPECT_NE(app.iconComplete, nullptr);

    Object& open = *rows[1];
    EXPECT_EQ(TextOf(open, "Total"), "50%");
    // Progress 0.25 leaves 1 - 0.25 = 0.75 covered, and voice progress 0.75 leaves 0.25. The two
    // values differ so that swapped bars would be noticed.
    EXPECT_FLOAT_EQ(ImageAt(open, "Progress/Background")->rectTransform().localScale().x, 0.75f);
    EXPECT_FLOAT_EQ(ImageAt(open, "ProgressVoice/Background")->rectTransform().localScale().x, 0.25f);
    EXPECT_FALSE(Shown(open, "State"));
    EXPECT_EQ(open.GetComponent<platform::Image>()->color(), style.bgColor);

    Object& locked = *rows[2];
    // The title follows the place in the part, so a locked level keeps its number.
    EXPECT_EQ(TextOf(locked, "Title"), "#1 3");
    EXPECT_FALSE(Shown(locked, "Progress"));
    EXPECT_FALSE(Shown(locked, "ProgressVoice"));
    EXPECT_FALSE(Shown(locked, "Total"));
    EXPECT_TRUE(Shown(locked, "State"));
    EXPECT_EQ(ImageAt(locked, "State")->picture(), app.iconLock);
    EXPECT_EQ(locked.GetComponent<platform::Image>()->color(), style.inactiveBgColor);

    // The background's right end stays at the bar's right end, so the filled part shows from the left.
    const platform::Vec2 bar = ImageAt(open, "Progress/Bar")->rectTransform().anchoredPosition();
    const platform::Vec2 back = ImageAt(open, "Progress/Background")->rectTransform().anchoredPosition();
    // The anchor of the background lies one bar width to the right of the bar's own, and scaling
    // shrinks it towards that point.
    EXPECT_FLOAT_EQ(back.x - bar.x, ImageAt(open, "Progress/Bar")->rectTransform().size().x);
    EXPECT_FLOAT_EQ(back.y, bar.y);
}

TEST_F(LevelListTest, PressingALockedLevelStaysAndAnOpenOneOpensTheModes)
{
    rig.app().levelStates[2].state = 0;
    OpenPart(0);
    // A locked row can still be pressed, but it answers with a message instead of opening the
    // modes.
    Press(*rig.app().listButtonsObj->Child("Button_level_2"));
    ASSERT_EQ(rig.app().stateMessage, 1);
    ASSERT_EQ(rig.app().messageItems.size(), 2u);
    EXPECT_EQ(rig.app().messageItems[0].text, "#62");
    EXPECT_EQ(rig.app().messageItems[1].text, "#54");
    // Item 0 is the message's text and item 1 its button, whose action is called here in place of
    // a press.
    rig.app().messageItems[1].fun();
    rig.Frame();
    EXPECT_EQ(rig.app().state, 115);
    EXPECT_EQ(rig.app().stateMessage, 0);

    Press(*rig.app().listButtonsObj->Child("Button_level_1"));
    // The level is stored by the press itself, while the mode list is there only after the next
    // frame.
    EXPECT_EQ(rig.app().gameLevel, 1);
    rig.Frame();
    EXPECT_EQ(rig.app().state, 125);
    EXPECT_EQ(rig.HeadTitle(), "#1 2");
    std::vector<std::string> names;
    for (Object* row : rig.Rows()) {
        names.push_back(row->name());
    }
    // The rows do not follow the mode numbers: mode 4 stands second.
    EXPECT_EQ(names,
        (std::vector<std::string> {"Button_mode_1", "Button_mode_4", "Button_mode_2", "Button_mode_3"}));

    // Back from a level's modes leads to its part's level list.
    Press(*rig.Head("ButtonTitleIcon"));
    EXPECT_EQ(rig.app().state, 115);
    // Part 0 has ten levels, and the locked one keeps its row.
    EXPECT_EQ(rig.Rows().size(), 10u);
    // And back from there to the part list.
    Press(*rig.Head("ButtonTitleIcon"));
    EXPECT_EQ(rig.app().state, 105);
}

TEST_F(LevelListTest, FavouritesModeListLeadsBackToThePartList)
{
    // Level 991 selects the favourites, which belong to no part: the heading is a phrase without a
    // level number, and Back goes to the part list instead of a level list.
    rig.app().gameLevel = 991;
    rig.Open(120);
    main& app = rig.app();
    ASSERT_EQ(app.state, 125);
    EXPECT_EQ(rig.HeadTitle(), "#167");

    struct Expect {
        const char* name;
        std::string title;
        std::string description;
        main::PictureRef icon;
        platform::Color colour;
    };
    const main::itemStyle style = app.ItemStyleAt(app.CurrentSkin().modeStyle);
    const std::vector<Expect> expected {
        {"Button_mode_1", "#3", "#60 + #61", app.iconLearn, style.iconLearnColor},
        {"Button_mode_4", "#60", "", app.iconReading, style.iconReadingColor},
        {"Button_mode_2", "#61", "", app.iconListen, style.iconListenColor},
        {"Button_mode_3", "#98", "", app.iconWriting, style.iconWritingColor},
    };
    const std::vector<Object*> rows = rig.Rows();
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->name(), expected[i].name);
        EXPECT_EQ(TextOf(*rows[i], "Title"), expected[i].title);
        // A hidden description counts as empty, so a leftover text in a hidden object does not
        // matter.
        EXPECT_EQ(
            Shown(*rows[i], "Description") ? TextOf(*rows[i], "Description") : "", expected[i].description);
        EXPECT_EQ(ImageAt(*rows[i], "Icon/Image")->picture(), expected[i].icon);
        EXPECT_EQ(ImageAt(*rows[i], "Icon")->color(), expected[i].colour);
    }

    Press(*rows[2]);
    // The third row is mode 2, so this also shows that the mode comes from the row's button and
    // not from its position.
    EXPECT_EQ(app.gameMode, 2);
    EXPECT_EQ(app.state, 130);

    // The press above has left the mode list, so it is opened again to try Back from it.
    rig.Open(120);
    Press(*rig.Head("ButtonTitleIcon"));
    EXPECT_EQ(app.state, 105);
    EXPECT_EQ(rig.Rows().front()->name(), "Button_fav");
}

// The level row's bars and the mode row's description by the row rules at 100 % (u = 32.4): the bar
// background is b wide and ends at pad.x u + b; the description is set at floor(0.8 u) = 25 px
// unless at that size it would reach past its row's right edge, which only the Russian
// description does in the half-width rows of landscape.
TEST(ListNumbers, LevelBarsAndModeDescriptionTakeTheirRuleSizes)
{
    // Chooses what is measured on the object: its own unscaled width, its right end on the canvas
    // or its font size.
    enum class What { Width, RightEnd, FontSize };
    struct Expect {
        platform::Vec2 screen;
        int buildState;
        const char* language; // the learn mode's description
        const char* row;
        const char* object;
        What what;
        float value;
    };
    const char* spanish = "Lectura + Escucha";
    const char* russian = "\xd0\xa7\xd1\x82\xd0\xb5\xd0\xbd\xd0\xb8\xd0\xb5 + "
                          "\xd0\x90\xd1\x83\xd0\xb4\xd0\xb8\xd1\x80\xd0\xbe\xd0\xb2\xd0\xb0\xd0\xbd\xd0\xb8\xd0\xb5";
    const std::vector<Expect> table {
        {{540, 960}, 110, spanish, "Button_level_0", "Progress/Background", What::Width, 282.96f},
        {{540, 960}, 110, spanish, "Button_level_0", "Progress/Background", What::RightEnd, 77.76f},
        {{540, 960}, 110, spanish, "Button_level_0", "ProgressVoice/Background", What::RightEnd, 77.76f},
        {{540, 960}, 120, spanish, "Button_mode_1", "Description", What::FontSize, 25},
        {{960, 540}, 120, spanish, "Button_mode_1", "Description", What::FontSize, 25},
        {{540, 960}, 120, russian, "Button_mode_1", "Description", What::FontSize, 25},
        // At 25 px it would need more than the 266.16 px left in its row: set at 21 px.
        {{960, 540}, 120, russian, "Button_mode_1", "Description", What::FontSize, 21},
    };
    for (const Expect& e : table) {
        ScreensRig rig(e.screen);
        rig.store->SetInt("0_anim", 0);
        rig.Frame();
        rig.Summaries(16);
        main& app = rig.app();
        app.levelStates[0] = {0.5f, 0.5f, 50, 1};
        rig.Open(e.buildState);
        const std::string description = e.language;
        // The app joins the two phrases with " + " itself, so the description is cut there:
        // "Lectura + Escucha" has the separator at 7, giving "Lectura" for phrase 60 and "Escucha"
        // from position 10 for phrase 61.
        const size_t plus = description.find(" + ");
        app.phrasesInterface[60] = description.substr(0, plus);
        app.phrasesInterface[61] = description.substr(plus + 3);
        // Going back to the build state makes the next frame build the list again, now with the
        // real words, whose width decides the font size.
        app.state = e.buildState;
        rig.Frame();
        // The expected sizes hold only for this unit, so a different one ends the test here
        // instead of failing each measure.
        ASSERT_FLOAT_EQ(app.baseUnit, 32.4f);
        Object* row = app.listButtonsObj->Child(e.row);
        ASSERT_NE(row, nullptr) << e.row;
        Object* object = row->Find(e.object);
        ASSERT_NE(object, nullptr) << e.object;
        const platform::Rect bounds = object->rectTransform().CanvasBounds();
        float value = 0;
        switch (e.what) {
        case What::Width:
            // Its own width; the level's progress scales it from its right end.
            value = object->rectTransform().size().x;
            break;
        case What::RightEnd:
            value = bounds.xMax();
            break;
        case What::FontSize: {
            const auto* text = object->GetComponent<platform::Text>();
            // Makes sure the size belongs to the joined description and not to the placeholder
            // phrases of the first build.
            ASSERT_EQ(text->text(), description);
            value = static_cast<float>(text->fontSize());
            EXPECT_LE(bounds.xMax(), row->rectTransform().CanvasBounds().xMax() + 0.5f)
                << "inside its row at " << e.screen.x;
            break;
        }
        }
        EXPECT_NEAR(value, e.value, 0.01f) << e.row << " " << e.object << " at " << e.screen.x << "x"
                                           << e.screen.y << " " << static_cast<int>(e.what);
    }
}

TEST(LevelListSlideIn, FifteenRowsReportTheirArrivalFromRowTen)
{
    ScreensRig rig;
    rig.Frame();
    rig.Summaries(20);
    // Makes part 0 fifteen levels long, more than the eleven rows needed to have a row with index
    // 10.
    rig.app().gamePartSizeArray = {15, 30};
    rig.app().gamePart = 0;
    rig.Open(110);
    const std::vector<Object*> rows = rig.Rows();
    ASSERT_EQ(rows.size(), 15u);
    for (size_t i = 0; i < rows.size(); ++i) {
        auto* mover = rows[i]->GetComponent<ActionMove>();
        ASSERT_NE(mover, nullptr);
        EXPECT_EQ(mover->moveDir, (platform::Vec3 {0, -1, 0}));
        // Each row starts 0.1 later than the one above it: row 3 waits 0.3 and row 10 waits 1.0.
        EXPECT_NEAR(mover->timeDelay, 0.1f * static_cast<float>(i), 1e-6f) << i;
        // Exactly one row carries the arrival action, so the arrival is reported once and rows 11
        // to 14 come in after it.
        EXPECT_EQ(static_cast<bool>(mover->uAction), i == 10) << i;
    }
    EXPECT_LT(rows[0]->rectTransform().anchoredPosition().y, -900.0f) << "rows start a screen height lower";
    rig.Frames(25);
    // The first row has no delay and has come to rest after 25 frames, one row height below the
    // top of the list.
    EXPECT_NEAR(rows[0]->rectTransform().anchoredPosition().y, -rows[0]->rectTransform().size().y, 0.01f);
}

TEST(LevelListHint, TheFirstHintWhenTheFirstLevelHasJustBegun)
{
    struct Case {
        const char* what;
        int level0Total;
        int level1State;
        int gameHelp;
        int summaries;
        bool shown;
    };
    // Together the cases pin down the rule: level 0 is below 20 %, level 1 exists and is locked,
    // and the lowest bit of the stored help value is clear. A value of 2 has only another bit set
    // and does not hold the hint back. Each refused case breaks just one condition.
    const std::vector<Case> cases {
        {"a fresh course", 0, 0, 0, 16, true},
        {"level 0 at 19 %", 19, 0, 0, 16, true},
        {"level 0 at 20 %", 20, 0, 0, 16, false},
        {"level 1 already open", 5, 1, 0, 16, false},
        {"hint already seen", 0, 0, 1, 16, false},
        {"another hint seen", 0, 0, 2, 16, true},
        {"a single summary", 0, 0, 0, 1, false},
    };
    for (const Case& c : cases) {
        ScreensRig rig;
        // Stored before the first frame, like the other settings, so that the app starts with it.
        rig.store->SetInt("0_help", c.gameHelp);
        rig.Frame();
        rig.Summaries(c.summaries);
        main& app = rig.app();
        app.levelStates[0].total = c.level0Total;
        // With a single summary there is no level 1 to prepare.
        if (c.summaries > 1) {
            app.levelStates[1].state = c.level1State;
        }
        rig.Open(110);
        rig.Frames(5);
        // Five frames are too few for the rows to slide in; the fifteen after them are enough for
        // the ten rows of part 0.
        EXPECT_EQ(app.stateMessage, 0) << c.what << ": not before the rows have arrived";
        rig.Frames(15);
        EXPECT_EQ(app.stateMessage, c.shown ? 1 : 0) << c.what;
        EXPECT_EQ(app.helpMess, c.shown) << c.what;
        if (c.shown) {
            EXPECT_EQ(app.messageItems[0].text, "#62") << c.what;
            // Showing the hint is enough to set its bit in the store; nobody has closed the
            // message yet.
            EXPECT_EQ(rig.store->GetInt("0_help", 0) & 1, 1) << c.what << ": stored as seen";
        }
    }
}

TEST(LevelListHint, WithoutAnimationsTheHintComesWithTheList)
{
    ScreensRig rig;
    rig.store->SetInt("0_anim", 0);
    rig.Frame();
    rig.Summaries(16);
    // A locked level 1 is one of the conditions for the hint.
    rig.app().levelStates[1].state = 0;
    rig.Open(110);
    main& app = rig.app();
    EXPECT_EQ(app.state, 115);
    // No row slides in to report an arrival, so the message must already be there when Open
    // returns.
    ASSERT_EQ(app.stateMessage, 1);
    EXPECT_EQ(app.messageItems[0].text, "#62");
    EXPECT_EQ(rig.Rows().size(), 10u);
    // The rows stand where the layout under the box put them.
    EXPECT_NEAR(rig.Rows()[9]->rectTransform().anchoredPosition().x, app.screenAreas[4].x, 0.01f);
}

TEST(LevelListSlideIn, ShortListsReportFromTheirLastRow)
{
    ScreensRig rig;
    rig.Frame();
    rig.Summaries(3);
    rig.Open(110);
    const std::vector<Object*> rows = rig.Rows();
    ASSERT_EQ(rows.size(), 3u);
    // Three rows never reach index 10, so the last one takes over the report; without it a short
    // list would not announce its arrival at all.
    EXPECT_TRUE(static_cast<bool>(rows[2]->GetComponent<ActionMove>()->uAction));
    EXPECT_FALSE(static_cast<bool>(rows[1]->GetComponent<ActionMove>()->uAction));
}

TEST(LevelListLandscape, RowsAlternateBetweenTwoColumns)
{
    ScreensRig rig({960, 540});
    rig.store->SetInt("0_anim", 0);
    rig.Frame();
    rig.Summaries(10);
    rig.Open(110);
    main& app = rig.app();
    const platform::Vec4 area = app.screenAreas[4];
    const float margin = app.CurrentSkin().levelButtonMargin.x * app.baseUnit;
    // Two columns share the area's width less one margin. With a width of 900 and a margin of 20,
    // each row would be 440 wide and the second column would start 460 to the right of the first.
    const float half = (area.z - margin) / 2;
    const std::vector<Object*> rows = rig.Rows();
    ASSERT_EQ(rows.size(), 10u);
    for (size_t i = 0; i < rows.size(); ++i) {
        const platform::RectTransform& rect = rows[i]->rectTransform();
        EXPECT_NEAR(rect.anchoredPosition().x, i % 2 == 0 ? area.x : area.x + half + margin, 0.01f) << i;
        EXPECT_FLOAT_EQ(rect.size().x, half);
        // An odd row stands beside the one before it, so rows 0 and 1 share a line, then 2 and 3.
        if (i % 2 == 1) {
            EXPECT_NEAR(rect.anchoredPosition().y, rows[i - 1]->rectTransform().anchoredPosition().y, 0.01f);
        }
    }
}

} // namespace
} // namespace wordvane::testing
