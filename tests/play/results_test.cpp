/*
 * Opens the results screen of a finished lesson or test through a scripted rig and checks its
 * texts, layout and pixels and where Continue leads. Each test builds its own rig, sets the values
 * the screen shows, then calls OpenResults, which stores the totals, forces the state and steps
 * one frame. Objects under Canvas/Result are read after that frame. Tests that follow the counting
 * total step further frames, while the layout and colour tests set gameAnimation to 0 before
 * opening.
 */
#include "play_rig.h"

namespace wordvane::testing {
namespace {

// The path is relative to Canvas/Result and must name an object that carries a Text. An absent
// object yields a marker string, which fails a comparison with a readable message but makes
// std::stoi throw where a number is wanted.
std::string TextAt(PlayRig& rig, const std::string& path)
{
    platform::Object* object = rig.driver.scene().Find("Canvas/Result/" + path);
    return object ? object->GetComponent<platform::Text>()->text() : std::string("<missing>");
}

// The results screen as a finished lesson opens it.
void OpenResults(PlayRig& rig, int mode, int level, int before, int after)
{
    main& app = *rig.app;
    app.gameMode = mode;
    app.gameLevel = level;
    // Lessons count up from this total. In mode 10 it holds the number of right answers instead:
    // 45 with gameProgressMax 60 ends at 75.
    app.primaryState.total = before;
    // Level 991 has its new total in favState; other values index levelStates, so they must be
    // valid indices there.
    if (level == 991) {
        app.favState.total = after;
    } else {
        app.levelStates[static_cast<size_t>(level)].total = after;
    }
    // The step lets the app act on state 140; the first test finds it in 145 afterwards, with the
    // screen built.
    app.state = 140;
    rig.driver.Step(1);
}

TEST(Results, LessonCountsUpFromTheOldTotalAndContinuesToTheLevelList)
{
    PlayRig rig;
    rig.Course(1);
    rig.Begin();
    rig.app->resultText = 3;
    rig.app->resultVoice = 0;
    OpenResults(rig, 1, 0, 90, 100);
    ASSERT_EQ(rig.app->state, 145);
    // With position 0, rfind can match at the start alone, so a result of 0 means the title begins
    // with this prefix.
    EXPECT_EQ(TextAt(rig, "Head/Title").rfind(rig.app->InterfaceText(1) + " ", 0), 0u);
    std::vector<int> seen {std::stoi(TextAt(rig, "Total/Digits"))};
    EXPECT_EQ(seen.front(), 90);
    // Samples one frame at a time and keeps a number just when it changes, so seen might become
    // 90, 93, 97, 100. A size above 2 then proves a value between the ends, and the limit of 60
    // frames ends a count that never arrives.
    for (int frame = 0; frame < 60 && seen.back() != 100; ++frame) {
        rig.driver.Step(1);
        const int shown = std::stoi(TextAt(rig, "Total/Digits"));
        if (shown != seen.back()) {
            seen.push_back(shown);
        }
    }
    EXPECT_EQ(seen.back(), 100);
    EXPECT_GT(seen.size(), 2u) << "counted through values between";
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(TextAt(rig, "Details/Area/State"), "+3");
    EXPECT_EQ(TextAt(rig, "Details/AreaVoice/State"), "0") << "nothing right shows no sign";

    ASSERT_TRUE(rig.driver.Click("Canvas/Result/Continue").accepted());
    EXPECT_EQ(rig.app->state, 115);
}

TEST(Results, ContinueLeadsBackToTheListTheLessonCameFrom)
{
    struct Case {
        const char* what;
        int mode;
        int level;
        int before;
        int after;
        int state;
    };
    // The expected state depends on mode, level and new total together: 100 leads to 115 in mode 3
    // but to 125 for level 991.
    for (const Case& c :
        {Case {"level below 100", 1, 0, 10, 40, 125}, Case {"favourites", 2, 991, 20, 100, 125},
            Case {"writing level completed", 3, 0, 90, 100, 115}, Case {"test", 10, 0, 0, 0, 105}}) {
        PlayRig rig;
        rig.Course(1);
        rig.Begin();
        rig.app->gameProgressMax = 60;
        OpenResults(rig, c.mode, c.level, c.before, c.after);
        rig.driver.Step(40);
        ASSERT_TRUE(rig.driver.Click("Canvas/Result/Continue").accepted()) << c.what;
        EXPECT_EQ(rig.app->state, c.state) << c.what;
    }
}

TEST(Results, TestOfFortyFiveRightOutOfSixtyShowsSeventyFivePercent)
{
    PlayRig rig;
    main& app = rig.Start(1);
    app.gameProgressMax = 60;
    app.primaryState.state = 3;
    OpenResults(rig, 10, 0, 45, 0);
    // The count starts at 0 although 45 was stored as the old total, so in mode 10 that field is
    // not the starting value.
    EXPECT_EQ(TextAt(rig, "Total/Digits"), "0");
    rig.driver.Step(40);
    EXPECT_EQ(TextAt(rig, "Total/Digits"), "75");
    EXPECT_EQ(TextAt(rig, "State/Description").rfind("3 ", 0), 0u);
    EXPECT_TRUE(rig.driver.scene().Find("Canvas/Result/State")->activeSelf());
    EXPECT_FALSE(rig.driver.scene().Find("Canvas/Result/Details")->activeSelf());
}

// The test sentence is centred under the total: on the screen in portrait, on the right half in
// landscape.
TEST(Results, TestSentenceIsCentredInItsHalf)
{
    for (bool landscape : {false, true}) {
        PlayRig rig(landscape ? 960 : 540, landscape ? 540 : 960);
        rig.Course(1);
        rig.Begin();
        rig.app->gameAnimation = 0;
        rig.app->gameMode = 10;
        rig.app->primaryState.state = 3;
        OpenResults(rig, 10, 0, 0, 0);
        const platform::Rect sentence
            = rig.driver.scene().Find("Canvas/Result/State/Description")->rectTransform().CanvasBounds();
        // Canvas x is 0 in the middle of the screen, so the right half of a 960 wide screen is
        // centred at 240.
        EXPECT_NEAR(sentence.center().x, landscape ? 960.0f / 4 : 0, 1) << (landscape ? "landscape" : "portrait");
    }
}

TEST(Results, LandscapeSplitsTotalAndRowsIntoTheTwoHalves)
{
    for (bool landscape : {false, true}) {
        PlayRig rig(landscape ? 960 : 540, landscape ? 540 : 960);
        rig.Course(1);
        rig.Begin();
        rig.app->gameAnimation = 0;
        OpenResults(rig, 1, 0, 0, 30);
        platform::Scene& scene = rig.driver.scene();
        const auto digits = scene.Find("Canvas/Result/Total/Digits")->rectTransform().CanvasBounds();
        const auto row = scene.Find("Canvas/Result/Details/Area")->rectTransform().CanvasBounds();
        const float digitsCentre = digits.center().x;
        if (landscape) {
            EXPECT_NEAR(digitsCentre, -960.0f / 4, 1);
            EXPECT_GT(row.x, 0) << "rows in the right half";
        } else {
            EXPECT_NEAR(digitsCentre, 0, 1);
            // Canvas y grows upwards: the lower edge of the digits must lie above the upper edge
            // of the row.
            EXPECT_GT(digits.y, row.yMax()) << "the total above the rows";
        }
        EXPECT_EQ(TextAt(rig, "Total/Digits"), "30") << "no animation: the final number at once";
    }
}

// Each label stands clear of its disc, and the two rows share one left edge set by the narrower
// row: -width / 2 in portrait, W / 4 - width / 2 in landscape. In Spanish at 100 % (u = 32.4) the
// rows are 363 and 375 wide, so both start at -181.5, or at 58.5 on a 960 px wide screen.
TEST(Results, RowLabelsStandClearOfTheirDiscsAndTheRowsShareTheNarrowerRowsEdge)
{
    struct Expect {
        int width, height;
        const char* row;
        float x;
        float rowWidth;
    };
    const std::vector<Expect> table {
        {540, 960, "Area", -181.5f, 363},
        {540, 960, "AreaVoice", -181.5f, 375},
        {960, 540, "Area", 58.5f, 363},
        {960, 540, "AreaVoice", 58.5f, 375},
    };
    for (bool landscape : {false, true}) {
        PlayRig rig(landscape ? 960 : 540, landscape ? 540 : 960);
        rig.Course(1);
        rig.Begin();
        rig.app->gameAnimation = 0;
        OpenResults(rig, 1, 0, 0, 30);
        // The pixel values in the table hold for this unit alone, so another unit stops the test
        // here.
        ASSERT_FLOAT_EQ(rig.app->baseUnit, 32.4f);
        platform::Scene& scene = rig.driver.scene();
        const float u = rig.app->baseUnit;
        for (const char* row : {"Area", "AreaVoice"}) {
            const std::string base = std::string("Canvas/Result/Details/") + row;
            const platform::Rect icon = scene.Find(base + "/Icon")->rectTransform().CanvasBounds();
            platform::Object* title = scene.Find(base + "/Title");
            const platform::Rect box = title->rectTransform().CanvasBounds();
            const float ink = title->GetComponent<platform::Text>()->preferredWidth();
            // The label's text as drawn by its alignment inside its box.
            const auto alignment = title->GetComponent<platform::Text>()->alignment();
            // A label not aligned left is taken as centred: a box from 0 to 200 with 120 of text
            // starts at 100 - 60 = 40.
            const float textLeft = alignment == platform::TextAlignment::MiddleLeft ? box.x : box.center().x - ink / 2;
            EXPECT_GE(textLeft - icon.xMax(), 0.5f * u) << row << (landscape ? " landscape" : " portrait");
        }
        for (const Expect& e : table) {
            if (e.width != (landscape ? 960 : 540)) {
                continue;
            }
            const platform::Rect row
                = scene.Find(std::string("Canvas/Result/Details/") + e.row)->rectTransform().CanvasBounds();
            EXPECT_NEAR(row.x, e.x, 0.01f) << e.row << " at " << e.width << "x" << e.height;
            EXPECT_NEAR(row.width, e.rowWidth, 0.01f) << e.row << " at " << e.width << "x" << e.height;
        }
    }
}

// The count is drawn on its icon: all round the count the icon shows in its colour, so the
// count stands on a solid backdrop.
TEST(Results, EachCountSitsOnASolidBadgeOfItsRowColour)
{
    PlayRig rig;
    rig.Course(1);
    rig.Begin();
    rig.app->gameAnimation = 0;
    rig.app->resultText = 5;
    rig.app->resultVoice = 2;
    OpenResults(rig, 1, 0, 0, 30);
    rig.driver.Step(1);
    const auto& skin = rig.app->CurrentSkin();
    // Both pairs deduce const char* for the name, so the list has one element type although the
    // two literals differ in length.
    for (const auto& [row, colour] : {std::pair {"Area", skin.resultDetailIconColor},
             std::pair {"AreaVoice", skin.resultDetailIconVoiceColor}}) {
        const platform::Rect icon
            = rig.driver.scene().Find(std::string("Canvas/Result/Details/") + row + "/Icon")->rectTransform().CanvasBounds();
        // The cast truncates, so adding 0.5 rounds to the nearest step: a channel of 0.5 becomes
        // 127.5 + 0.5 = 128.
        const test::Rgba expected {static_cast<int>(colour.r * 255 + 0.5f), static_cast<int>(colour.g * 255 + 0.5f),
            static_cast<int>(colour.b * 255 + 0.5f), 255};
        const platform::Vec2 c = icon.center();
        // On an icon 100 wide the four samples lie 38 from its centre, 12 inside its edge.
        const float d = 0.38f * icon.width;
        for (platform::Vec2 p : {platform::Vec2 {c.x - d, c.y}, platform::Vec2 {c.x + d, c.y},
                 platform::Vec2 {c.x, c.y + d}, platform::Vec2 {c.x, c.y - d}}) {
            const test::Rgba pixel = test::ReadCanvasPixel(rig.driver.runtime(), p);
            EXPECT_TRUE(test::Near(pixel, expected, 24)) << row << " at " << p.x << "," << p.y << ": "
                                                         << test::Describe(pixel);
        }
    }
}

} // namespace
} // namespace wordvane::testing
