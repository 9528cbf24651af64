/*
 * Checks the part list screen: which rows it shows, their order, texts, progress, colours,
 * geometry and slide-in, and what pressing them does. A test usually steps a ScreensRig once,
 * overwrites the level summaries and calls Open(100), which swaps the interface texts for numbered
 * ones and builds the list in one frame. Rows are then read from the object tree, as flat RowView
 * values for texts or as rectangles for layout. Open resets the texts, so a test with its own
 * phrase sets it afterwards and builds the list again through state 100. The plural rules of
 * TextSuf are checked on the same rig without a list.
 */
#include "screens/screens_rig.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace wordvane::testing {
namespace {

using platform::Object;

// One row as the user sees it: name, title, description, percentage, lock.
struct RowView {
    std::string name;
    std::string text;
    std::string description;
    // Empty means that the progress ring is hidden, not that progress is zero.
    std::string digits;
    bool locked = false;
    // The defaulted comparison takes in all the fields, so a whole list can be held against a
    // table with a single EXPECT_EQ.
    friend bool operator==(const RowView&, const RowView&) = default;
};

// GoogleTest finds this operator through the argument's namespace and prints rows with it when a
// comparison fails.
std::ostream& operator<<(std::ostream& out, const RowView& row)
{
    return out << row.name << " \"" << row.text << "\" \"" << row.description << "\" \"" << row.digits << "\""
               << (row.locked ? " locked" : "");
}

// Flattens the active rows into values, in list order. Two row shapes exist: simple rows carry one
// Text child, the others a Title with optional Description, Progress and State children.
std::vector<RowView> View(ScreensRig& rig)
{
    std::vector<RowView> rows;
    for (Object* row : rig.Rows()) {
        RowView view;
        view.name = row->name();
        if (row->Child("Text")) {
            view.text = TextOf(*row, "Text");
        } else {
            view.text = TextOf(*row, "Title");
            // Visibility is asked before the text is read, so words left in a hidden child count
            // as empty, as they do for the user.
            view.description = Shown(*row, "Description") ? TextOf(*row, "Description") : "";
            view.digits = Shown(*row, "Progress") ? TextOf(*row, "Progress/Total/Digits") : "";
            view.locked = Shown(*row, "State");
        }
        rows.push_back(view);
    }
    return rows;
}

// Gives each test its own app on a portrait screen, with the store prepared before the first frame
// runs.
struct PartListTest : ::testing::Test {
    ScreensRig rig;
    // With this key at 0 the tests read resting positions right after Open. The slide-in test
    // leaves it unset and finds its second row still beyond the screen edge.
    void SetUp() override { rig.store->SetInt("0_anim", 0); }
    void OpenList() { rig.Open(100); }
};

TEST_F(PartListTest, WithoutSummariesOnlyTheInformationAndAppRows)
{
    OpenList();
    // State 100 asks for the list to be built and 105 is the idle list, so one frame has to be
    // enough to get from one to the other.
    ASSERT_EQ(rig.app().state, 105);
    const std::vector<RowView> expected {
        {"Button_ad", "#187", "", "", false},
        {"Button_app", "#185", "", "", false},
        {"Button_app", "#186", "", "", false},
    };
    EXPECT_EQ(View(rig), expected);
    // Both app rows have the same name, so the icon is what tells them apart. Index 0 is the
    // information row.
    EXPECT_EQ(rig.Rows()[1]->Find("Icon/Image")->GetComponent<platform::Image>()->picture(),
        rig.app().iconGlyphkin);
    EXPECT_EQ(rig.Rows()[2]->Find("Icon/Image")->GetComponent<platform::Image>()->picture(),
        rig.app().iconTallymoor);
    // Without this, a missing icon on both sides would compare as equal null pointers and pass.
    EXPECT_NE(rig.app().iconGlyphkin, nullptr);
}

TEST_F(PartListTest, RowsProgressAndTheTestRowAboveTheFirstLockedPart)
{
    // The app gets one frame before its level data is replaced, so nothing the first frame sets up
    // can overwrite the summaries written next.
    rig.Frame();
    rig.Summaries(40);
    main& app = rig.app();
    // Part 0 (levels 0-9): two open levels at 50 % and 100 %, the rest locked.
    for (size_t level = 0; level < 40; ++level) {
        // Locks all 40 levels; the assignments after the loop open levels 0 and 1 again, as their
        // last field, the state, is not 0.
        app.levelStates[level].state = 0;
    }
    // The part's percentage is a mean over its ten levels, locked ones included: (50 + 100) / 10
    // gives the 15 expected in the digits.
    app.levelStates[0] = {0.5f, 0.5f, 50, 1};
    app.levelStates[1] = {1, 1, 100, 2};
    // Leaves nine levels of 30 phrases in part 0, so its description has to say 9 x 30 = 270 and
    // not 300.
    app.levelAmount[9] = 0;
    // Two favourites in level 3.
    app.favLevels[3] = {4, 7};
    // Each favourite has two marks. The first has one of them set and counts as half done, the
    // second has none.
    app.favStates[3] = {{1, 0}, {0, 0}};
    rig.Open(100);

    // Parts 1 to 3 start locked; part 3 ends at level 50, past the 40 summaries, and is the last.
    const std::vector<RowView> expected {
        {"Button_fav", "#167", "2 phrases", "25", false},
        {"Button_part_0", "#83 1", "270 phrases", "15", false},
        {"Button_ad", "#124", "", "", false},
        {"Button_part_1", "#83 2", "", "", true},
        {"Button_part_2", "#83 3", "", "", true},
        {"Button_part_3", "#83 4", "", "", true},
        {"Button_ad", "#187", "", "", false},
        {"Button_app", "#185", "", "", false},
        {"Button_app", "#186", "", "", false},
    };
    EXPECT_EQ(View(rig), expected);

    Object& part0 = *rig.Rows()[1];
    // The expected colours are taken from the current skin and not written out, so the test
    // follows a change of the skin's tables.
    const main::itemStyle style = app.ItemStyleAt(app.CurrentSkin().partStyle);
    auto image
        = [](Object& row, const char* path) { return row.Find(path)->GetComponent<platform::Image>(); };
    // Means over all ten levels: text 0.15, voice 0.15.
    EXPECT_FLOAT_EQ(image(part0, "Progress/Bar/Segment")->fillAmount(), 0.075f);
    // The text segment checked above fills to half its mean, 0.15 / 2 = 0.075, while this one
    // reaches 0.15, the same share as the 15 in the digits.
    EXPECT_FLOAT_EQ(image(part0, "Progress/Bar/SegmentVoice")->fillAmount(), 0.15f);
    EXPECT_EQ(image(part0, "Progress/Bar/Segment")->color(), style.progressBarColor);
    EXPECT_EQ(part0.GetComponent<platform::Image>()->color(), style.bgColor);

    Object& part1 = *rig.Rows()[3];
    // A locked part differs from an open one in background as well as in its lock icon. Index 3 is
    // part 1, because the test row stands at index 2.
    EXPECT_EQ(part1.GetComponent<platform::Image>()->color(), style.inactiveBgColor);
    EXPECT_EQ(image(part1, "State")->picture(), app.iconLock);
    EXPECT_EQ(image(part1, "State")->color(), style.iconLockColor);
    // The favourites' ring: 50 x 0.5 + 50 x 0 = 25 %.
    EXPECT_FLOAT_EQ(image(*rig.Rows()[0], "Progress/Bar/Segment")->fillAmount(), 0.25f);
}

// The test row goes above the first part after part 0 whose first level is locked, and appears at
// most once. Levels 10 and 22 begin parts 1 and 2.
TEST_F(PartListTest, TestRowPlacement)
{
    struct Case {
        const char* what;
        // Indexes into the 30 summaries, which all start open. Their order has no effect: {22, 10}
        // still puts the row above part 1.
        std::vector<int> lockedLevels;
        // The information row is also called Button_ad, so it is the position in this list that
        // shows whether the test row is there.
        std::vector<std::string> names;
    };
    const std::vector<Case> cases {
        {"no part after part 0 locked", {},
            {"Button_fav", "Button_part_0", "Button_part_1", "Button_part_2", "Button_ad", "Button_app",
                "Button_app"}},
        {"never above part 0", {0},
            {"Button_fav", "Button_part_0", "Button_part_1", "Button_part_2", "Button_ad", "Button_app",
                "Button_app"}},
        {"once, above the first locked part only", {22, 10},
            {"Button_fav", "Button_part_0", "Button_ad", "Button_part_1", "Button_part_2", "Button_ad",
                "Button_app", "Button_app"}},
        {"a locked level inside a part does not count", {5, 23},
            {"Button_fav", "Button_part_0", "Button_part_1", "Button_part_2", "Button_ad", "Button_app",
                "Button_app"}},
    };
    for (const Case& c : cases) {
        // Every case gets a fresh app, so locks from one case do not reach the next. The fixture's
        // prepared store does not apply to it, hence the key is set again.
        ScreensRig local;
        local.store->SetInt("0_anim", 0);
        local.Frame();
        local.Summaries(30);
        for (int level : c.lockedLevels) {
            local.app().levelStates[static_cast<size_t>(level)].state = 0;
        }
        local.Open(100);
        std::vector<std::string> names;
        for (Object* row : local.Rows()) {
            names.push_back(row->name());
        }
        EXPECT_EQ(names, c.names) << c.what;
    }
}

// Pressing a locked part only raises a message over the list; pressing an open one afterwards
// proves that the message left the list usable.
TEST_F(PartListTest, PressingALockedPartStaysOnTheList)
{
    rig.Frame();
    rig.Summaries(30);
    // Level 10 is the first level of part 1, so this alone locks the whole part.
    rig.app().levelStates[10].state = 0;
    rig.Open(100);
    Object* locked = rig.app().listButtonsObj->Child("Button_part_1");
    ASSERT_NE(locked, nullptr);
    Press(*locked);
    main& app = rig.app();
    // The item count is asserted before items 0 and 1 are read, since indexing a shorter vector
    // would be undefined.
    ASSERT_EQ(app.stateMessage, 1);
    ASSERT_EQ(app.messageItems.size(), 2u);
    EXPECT_EQ(app.messageItems[0].text, "#85");
    EXPECT_EQ(app.messageItems[1].text, "#54");
    // A frame runs before the state is read, so a change of screen that the press had merely
    // scheduled would show up here.
    rig.Frame();
    EXPECT_EQ(app.state, 105);
    EXPECT_EQ(app.gamePart, 0);
    // Calls the second item's action directly, as its button would. It has to close the message
    // and leave the list idle.
    app.messageItems[1].fun();
    EXPECT_EQ(app.stateMessage, 0);
    EXPECT_EQ(app.state, 105);

    Press(*rig.app().listButtonsObj->Child("Button_part_0"));
    // The press sets only the build state, 110; the next frame builds the screen and moves on to
    // 115, just as 100 leads to 105 for the list.
    EXPECT_EQ(rig.app().state, 110);
    rig.Frame();
    EXPECT_EQ(rig.app().state, 115);
    EXPECT_EQ(rig.HeadTitle(), "#83 1");
}

TEST_F(PartListTest, FavouritesAndTestRowsLeadOn)
{
    rig.Frame();
    rig.Summaries(30);
    rig.app().levelStates[10].state = 0;
    rig.Open(100);
    Object* test = rig.Rows()[2];
    // The information row shares the name Button_ad, so the text makes sure that index 2 really is
    // the test row.
    ASSERT_EQ(TextOf(*test, "Text"), "#124");
    Press(*test);
    EXPECT_EQ(rig.app().gameMode, 10);
    EXPECT_EQ(rig.app().state, 130);

    // The press has left the list, so it is opened again and the row looked up anew instead of
    // keeping a pointer from the earlier list.
    rig.Open(100);
    Press(*rig.Rows()[0]);
    EXPECT_EQ(rig.app().gameLevel, 991);
    // No frame runs after this press, so the rows are still in the tree while the state is already
    // 120. That lets the next press hit a row of a list that is no longer idle.
    EXPECT_EQ(rig.app().state, 120);
    // Rows act only while the list is idle.
    Press(*rig.Rows()[1]);
    EXPECT_EQ(rig.app().state, 120);
}

// Rebuilds the expected column by adding up the measured heights and gaps, so it holds for rows of
// differing height.
TEST_F(PartListTest, PortraitRowsStackInOneColumn)
{
    rig.Frame();
    rig.Summaries(30);
    rig.Open(100);
    main& app = rig.app();
    const platform::Vec4 rows = app.screenAreas[4];
    const float gap = app.CurrentSkin().partButtonMargin.y * app.baseUnit;
    float depth = 0;
    for (Object* row : rig.Rows()) {
        const platform::RectTransform& rect = row->rectTransform();
        // The gap is left out before the first row, which a depth of 0 marks. Heights h1 and h2
        // give depths h1 and h1 + gap + h2.
        depth += (depth == 0 ? 0 : gap) + rect.size().y;
        EXPECT_NEAR(rect.anchoredPosition().x, rows.x, 0.01f) << row->name();
        // The anchored y is the row's lower edge, negative because y grows upwards, which is why
        // the row's own height is already in the depth.
        EXPECT_NEAR(rect.anchoredPosition().y, -depth, 0.01f) << row->name();
        EXPECT_FLOAT_EQ(rect.size().x, rows.z) << row->name();
    }
    // The scrolled content reaches past the last row by the area's y, so that row does not end
    // flush with the content.
    EXPECT_NEAR(app.listButtonsObj->rectTransform().size().y, depth + rows.y, 0.01f);
    // The list fills the screen between the header and the bottom.
    EXPECT_NEAR(app.screenAreas[2].w,
        app.screenAreas[0].y - app.screenAreas[0].w - app.screenAreas[2].y + 480, 0.01f);
}

// On a wide screen rows pair up in two columns, while the test and information rows take a whole
// line. Such a row closes the line before it even when its right half is empty, as after part 1
// and part 4.
TEST(PartListLandscape, TwoColumnsWithFullWidthTestAndInformationRows)
{
    ScreensRig rig({960, 540});
    rig.store->SetInt("0_anim", 0);
    rig.Frame();
    rig.Summaries(60);
    rig.app().levelStates[22].state = 0;
    rig.Open(100);
    main& app = rig.app();
    const platform::Vec4 area = app.screenAreas[4];
    const float margin = app.CurrentSkin().partButtonMargin.x * app.baseUnit;
    // Two halves and one margin fill the area exactly: a width of 900 with a margin of 20 would
    // give halves of 440 and a right column 460 from the left edge.
    const float half = (area.z - margin) / 2;
    const float right = area.x + half + margin;

    struct Expect {
        const char* name;
        float x;
        float width;
        // Counts visual lines from the top; rows with the same number have to share one y.
        int line;
    };
    // fav | part 0, part 1 | test (full), part 2 | part 3, part 4 | info (full), apps.
    const std::vector<Expect> expected {
        {"Button_fav", area.x, half, 0},
        {"Button_part_0", right, half, 0},
        {"Button_part_1", area.x, half, 1},
        {"Button_ad", area.x, area.z, 2},
        {"Button_part_2", area.x, half, 3},
        {"Button_part_3", right, half, 3},
        {"Button_part_4", area.x, half, 4},
        {"Button_ad", area.x, area.z, 5},
        {"Button_app", area.x, half, 6},
        {"Button_app", right, half, 6},
    };
    const std::vector<Object*> rows = rig.Rows();
    ASSERT_EQ(rows.size(), expected.size());
    std::vector<float> lineDepth(7, 0);
    for (size_t i = 0; i < rows.size(); ++i) {
        const platform::RectTransform& rect = rows[i]->rectTransform();
        EXPECT_EQ(rows[i]->name(), expected[i].name) << i;
        EXPECT_NEAR(rect.anchoredPosition().x, expected[i].x, 0.01f) << i;
        EXPECT_FLOAT_EQ(rect.size().x, expected[i].width) << i;
        float& depth = lineDepth[static_cast<size_t>(expected[i].line)];
        // The first row of a line sets its depth and the later one is compared with it, so the
        // heights need not be known here.
        if (depth == 0) {
            depth = rect.anchoredPosition().y;
        }
        EXPECT_NEAR(rect.anchoredPosition().y, depth, 0.01f) << "row " << i << " shares its line's depth";
    }
    for (size_t line = 1; line < lineDepth.size(); ++line) {
        // y grows upwards, so a lower line has the smaller value. A line left at 0 would fail here
        // as well.
        EXPECT_LT(lineDepth[line], lineDepth[line - 1]) << "line " << line << " lies below the one before";
    }
}

// Row heights by the row rules at 100 % (u = 32.4 in both orientations): a part row is
// pad.y u + its title and description lines whether it is open or locked, a sibling-app row is as
// high as its icon with the text centred on the icon. No two rows overlap, every text but a
// sibling app's stays inside its row, and a sibling app's text, taller than the icon in Spanish,
// reaches no other row.
TEST(PartListRows, RowHeightsFollowTheRulesAndNoTextReachesAnotherRow)
{
    struct Expect {
        platform::Vec2 screen;
        const char* row;
        int index; // among the rows of that name
        float height;
    };
    // The part rows cover an open and a locked part, which must come out equally high. Part 2 is
    // locked because its first level, 22, is.
    const std::vector<Expect> table {
        {{540, 960}, "Button_part_0", 0, 129.398f},
        {{540, 960}, "Button_part_2", 0, 129.398f}, // locked
        {{540, 960}, "Button_app", 0, 102.514f},
        {{540, 960}, "Button_app", 1, 102.514f},
        {{960, 540}, "Button_part_2", 0, 129.398f}, // locked
        {{960, 540}, "Button_app", 1, 102.514f},
    };
    for (const platform::Vec2 screen : {platform::Vec2 {540, 960}, platform::Vec2 {960, 540}}) {
        ScreensRig rig(screen);
        rig.store->SetInt("0_anim", 0);
        rig.Frame();
        rig.Summaries(60);
        rig.app().levelStates[22].state = 0;
        main& app = rig.app();
        rig.Open(100);
        // The Spanish texts, which wrap to three lines beside the icon.
        app.phrasesInterface[185] = "Glyphkin: aprende el alfabeto";
        app.phrasesInterface[186] = "Tallymoor: aprende los números";
        // Open has filled the phrases with numbers and built the list from them, so the list is
        // built once more to lay out the Spanish texts.
        app.state = 100;
        rig.Frame();
        // The heights in the table hold for this unit alone: 102.514 is about 3.16 units and
        // 129.398 about 3.99. Stopping here tells a changed scale from a broken row rule.
        ASSERT_FLOAT_EQ(app.baseUnit, 32.4f);
        const std::vector<Object*> rows = rig.Rows();
        ASSERT_FALSE(rows.empty());
        for (const Expect& e : table) {
            // The two screens differ in width, so x is enough to pick the entries of this one.
            if (e.screen.x != screen.x) {
                continue;
            }
            int seen = 0;
            const Object* found = nullptr;
            for (const Object* row : rows) {
                // The counter moves only on a matching name, because && stops early. Index 1
                // therefore means the second row of that name, wherever it stands.
                if (row->name() == e.row && seen++ == e.index) {
                    found = row;
                }
            }
            ASSERT_NE(found, nullptr) << e.row << " " << e.index;
            EXPECT_NEAR(found->rectTransform().size().y, e.height, 0.01f)
                << e.row << " " << e.index << " at " << screen.x << "x" << screen.y;
        }
        // Starts below zero, so that the check after the loop fails if no app text was visited at
        // all.
        float tallestAppText = -1;
        for (Object* row : rows) {
            const platform::Rect box = row->rectTransform().CanvasBounds();
            // Hides the controller of the same name for the rest of this loop.
            const bool app = row->name() == "Button_app";
            // Walks a row's tree depth first. It is a std::function and not a plain lambda because
            // it has to call itself by name.
            std::function<void(const Object&)> visit = [&](const Object& object) {
                // Returning here skips the children too, since nothing below an inactive object is
                // shown.
                if (!object.activeSelf()) {
                    return;
                }
                const auto* text = object.GetComponent<platform::Text>();
                if (text && !text->text().empty()) {
                    const platform::Rect inner = object.rectTransform().CanvasBounds();
                    if (app) {
                        const platform::Rect icon = row->Child("Icon")->rectTransform().CanvasBounds();
                        // Compares the middles, lower edge plus half the height, so a text taller
                        // than its icon still passes if it sticks out equally above and below.
                        EXPECT_NEAR(inner.y + inner.height / 2, icon.y + icon.height / 2, 0.01f)
                            << "\"" << text->text() << "\" is centred on its icon";
                        tallestAppText = std::max(tallestAppText, inner.height - icon.height);
                    } else {
                        // One unit of slack absorbs rounding at the row's edges.
                        EXPECT_GE(inner.y, box.y - 1) << row->name() << " \"" << text->text() << "\"";
                        EXPECT_LE(inner.yMax(), box.yMax() + 1) << row->name() << " \"" << text->text() << "\"";
                    }
                    for (Object* other : rows) {
                        const platform::Rect b = other->rectTransform().CanvasBounds();
                        // The overlap of two spans is the nearer end minus the farther start: 10
                        // to 50 against 40 to 90 gives 50 - 40 = 10. Spans apart give a negative
                        // value, so a clash needs both directions above the slack.
                        const float across = std::min(inner.xMax(), b.xMax()) - std::max(inner.x, b.x);
                        const float down = std::min(inner.yMax(), b.yMax()) - std::max(inner.y, b.y);
                        EXPECT_FALSE(other != row && across > 1 && down > 1)
                            << "\"" << text->text() << "\" reaches " << other->name() << " at " << screen.x;
                    }
                }
                for (const auto& child : object.children()) {
                    visit(*child);
                }
            };
            visit(*row);
        }
        // Proves that the wrapped texts did outgrow their icons; otherwise the overlap checks
        // above would have passed without meeting the hard case.
        EXPECT_GT(tallestAppText, 0) << "a sibling app's text of three lines is taller than its icon";
        for (size_t i = 0; i < rows.size(); ++i) {
            // Starting at i + 1 compares each pair once and keeps a row from being compared with
            // itself.
            for (size_t j = i + 1; j < rows.size(); ++j) {
                const platform::Rect a = rows[i]->rectTransform().CanvasBounds();
                const platform::Rect b = rows[j]->rectTransform().CanvasBounds();
                const float across = std::min(a.xMax(), b.xMax()) - std::max(a.x, b.x);
                const float down = std::min(a.yMax(), b.yMax()) - std::max(a.y, b.y);
                EXPECT_FALSE(across > 1 && down > 1)
                    << rows[i]->name() << " " << i << " and " << rows[j]->name() << " " << j << " overlap at "
                    << screen.x;
            }
        }
    }
}

TEST(PartListSlideIn, RowsComeFromAlternateSidesInPairs)
{
    // The animation key stays unset here, unlike in the layout tests, so the rows get their
    // movers.
    ScreensRig rig;
    rig.Frame();
    rig.Summaries(12);
    rig.Open(100);
    const std::vector<Object*> rows = rig.Rows();
    // Twelve levels reach into two parts: favourites, two parts, information and two apps make six
    // rows, with no test row as nothing is locked.
    ASSERT_EQ(rows.size(), 6u);
    for (size_t i = 0; i < rows.size(); ++i) {
        auto* mover = rows[i]->GetComponent<ActionMove>();
        ASSERT_NE(mover, nullptr);
        // Odd rows come from the right and even ones from the left. Integer division gives both
        // rows of a pair one delay: rows 0 and 1 wait 0 s, 2 and 3 wait 0.1 s, 4 and 5 wait 0.2 s.
        EXPECT_EQ(mover->moveDir.x, i % 2 == 1 ? 1.0f : -1.0f) << i;
        EXPECT_FLOAT_EQ(mover->timeDelay, 0.1f * static_cast<float>(i / 2)) << i;
        EXPECT_TRUE(mover->reverse);
    }
    const float before = rows[1]->rectTransform().anchoredPosition().x;
    EXPECT_GT(before, 540.0f) << "the second row starts off the right edge";
    // Twenty frames of 0.1 s make 2 s, well past the longest delay of 0.2 s, so the rows should be
    // at rest.
    rig.Frames(20);
    EXPECT_NEAR(rows[1]->rectTransform().anchoredPosition().x, rig.app().screenAreas[4].x, 0.01f);
    EXPECT_EQ(rig.app().interfaceListObj->Child("Head")->rectTransform().localPosition().y, 0.0f);
}

TEST(TextSuf, FormsByNumber)
{
    ScreensRig rig;
    main& app = rig.app();
    // Picked around the exceptions: 11, 12, 14 and 111 take the many form although 1, 21, 22, 24
    // and 101 go by their last digit.
    const std::vector<int> numbers {0, 1, 2, 5, 11, 12, 14, 21, 22, 24, 101, 104, 111};
    struct Case {
        int language;
        // The forms are single letters, so the answers for all numbers join into one string that
        // can be compared by position.
        std::string text;
        // In "bacbbbbaccacb" the third letter belongs to 2 and is c, few, while the sixth belongs
        // to 12 and is b, many.
        std::string forms; // one letter per number above
    };
    const std::vector<Case> cases {
        // Three forms: one, many, few.
        {0, "a|b|c", "bacbbbbaccacb"},
        {1, "a|b|c", "bacbbbbaccacb"},
        // Russian with two forms: few falls back to many.
        {1, "a|b", "babbbbbabbabb"},
        // One and many elsewhere: only 1 is one, in French and Portuguese 0 too.
        {0, "a|b", "babbbbbbbbbbb"},
        {2, "a|b", "babbbbbbbbbbb"},
        {3, "a|b", "aabbbbbbbbbbb"},
        {6, "a|b", "aabbbbbbbbbbb"},
        // A single form serves every number.
        {0, "a", "aaaaaaaaaaaaa"},
        {1, "a", "aaaaaaaaaaaaa"},
    };
    for (const Case& c : cases) {
        // Set directly and without a frame, as TextSuf is called straight away and has to follow
        // the language of the moment.
        app.gameLangSrc = c.language;
        std::string got;
        for (int n : numbers) {
            got += app.TextSuf(n, c.text);
        }
        EXPECT_EQ(got, c.forms) << "language " << c.language << " text " << c.text;
    }
}

} // namespace
// A title beside its progress ring keeps clear of it, whatever the language and scale.
TEST(PartListRows, ATitleNeverRunsUnderItsProgressRing)
{
    struct Case {
        platform::Vec2 screen;
        int scale;
        const char* title;
    };
    for (const Case& c : {Case {{900, 600}, 5, "Favoritos"}, Case {{960, 540}, 5, "Избранное"},
             Case {{540, 960}, 5, "Favoritos"}, Case {{900, 600}, 3, "Favoritos"}}) {
        // Names the case in each failure, since the same assertions run for all of them.
        SCOPED_TRACE(std::string(c.title) + " at " + std::to_string(static_cast<int>(c.screen.x)) + "x"
            + std::to_string(static_cast<int>(c.screen.y)) + ", scale " + std::to_string(c.scale));
        ScreensRig rig(c.screen);
        rig.store->SetInt("0_anim", 0);
        rig.store->SetInt("0_scale", c.scale);
        rig.Frame();
        rig.Summaries(60);
        main& app = rig.app();
        rig.Open(100);
        // Scale and title are set after Open, which refills the phrases, and take effect through
        // the second build of the list.
        app.gameScale = c.scale;
        app.phrasesInterface[167] = c.title;
        app.state = 100;
        rig.Frame();
        Object* row = nullptr;
        for (Object* candidate : rig.Rows()) {
            if (candidate->name() == "Button_fav") {
                row = candidate;
            }
        }
        ASSERT_NE(row, nullptr);
        const platform::Rect title = row->Find("Title")->rectTransform().CanvasBounds();
        const platform::Rect ring = row->Find("Progress/Bar")->rectTransform().CanvasBounds();
        const auto* text = row->Find("Title")->GetComponent<platform::Text>();
        // Makes sure the rebuilt row carries the long title; measuring a leftover "#167" would
        // pass without testing anything.
        ASSERT_EQ(text->text(), c.title);
        // Measures the text itself and not its box: the left edge plus the width the text wants
        // must end before the ring begins.
        EXPECT_LE(title.x + text->preferredWidth(), ring.x) << "the title reaches the ring";
    }
}

} // namespace wordvane::testing
