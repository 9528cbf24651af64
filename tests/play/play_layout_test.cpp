/*
 * Checks the geometry of the play screen by calling the app's layout methods directly and reading
 * back where the buttons landed. LayoutRig brings the app to the play state without a course,
 * Answers makes the buttons, and LinesOf turns their rectangles into lines the tests can compare.
 * Answer layout has two passes that share app.buttonSizes: ButtonAnswerShow with true measures and
 * fills the list, with false it places the buttons. A test therefore measures first or fills the
 * list by hand. The last test needs a real question, so it plays a lesson on a plain PlayRig
 * instead.
 */
#include "play_rig.h"

#include <algorithm>
#include <fstream>
#include <map>

namespace wordvane::testing {
namespace {

// The play screen of a running lesson, laid out by hand: the buttons are made by the test.
struct LayoutRig {
    // Must stay declared before app: members are initialised in declaration order, and app binds
    // to the controller that rig creates.
    PlayRig rig;
    main& app;

    explicit LayoutRig(int width = 540, int height = 960)
        : rig(width, height)
        , app(*rig.app)
    {
        // With no course, levels is 0, so this steps one frame and loads no level summaries. The
        // state is then set by hand, because the usual way through state 130 would try to load a
        // lesson.
        rig.Begin();
        app.gameMode = 1;
        app.state = 135;
        app.InterfaceSwitch();
        app.ScreenInit();
        app.PlayHeadCreate();
        app.PlayHeadShow(false);
    }

    // Ids restart at 0 on each call and follow the order of the labels, so buttons[k] has id k.
    std::vector<platform::Object*> Answers(const std::vector<std::string>& labels)
    {
        std::vector<platform::Object*> buttons;
        const int style = app.CurrentSkin().gameButtonAnswerStyle;
        for (size_t id = 0; id < labels.size(); ++id) {
            buttons.push_back(app.ButtonCreate(labels[id], style, 2, static_cast<int>(id)));
        }
        return buttons;
    }
    // Read afresh from the screen areas on each call. The w part is the gap between the answers
    // and the next button's row, as the first test checks.
    main::Vec4 Pad() const
    {
        const auto& a = app.screenAreas;
        return {a[4].y / 2, a[5].y, a[4].y, a[3].y};
    }
    // Skin margins are in base units, so the pixel gap changes with app.baseUnit.
    float GapX() const { return app.CurrentSkin().gameButtonAnswerMargin.x * app.baseUnit; }
    float GapY() const { return app.CurrentSkin().gameButtonAnswerMargin.y * app.baseUnit; }
};

// Lines of placed answer buttons by their top edge, highest first: each line's left and right ends.
struct Line {
    // The ends start inverted, so the first button on a line replaces both.
    float left = 1e9f;
    float right = -1e9f;
    int count = 0;
};
std::vector<Line> LinesOf(const std::vector<platform::Object*>& buttons)
{
    // y grows upwards, so descending keys put the top line at index 0.
    std::map<float, Line, std::greater<float>> lines;
    for (platform::Object* button : buttons) {
        const auto& rect = button->rectTransform();
        const platform::Vec3 topLeft = rect.localPosition();
        // Rounding to a tenth keeps float noise from splitting a line: tops of -120.04 and -119.98
        // both become -120.0.
        Line& line = lines[std::round(topLeft.y * 10) / 10];
        line.left = std::min(line.left, topLeft.x);
        // An answer button's position is its top left corner, so the right end is x plus the
        // width.
        line.right = std::max(line.right, topLeft.x + rect.size().x);
        ++line.count;
    }
    std::vector<Line> result;
    for (const auto& [top, line] : lines) {
        result.push_back(line);
    }
    return result;
}

TEST(PlayLayout, FiveAnswersThatFitTwoPerLineMakeThreeCentredLines)
{
    LayoutRig layout;
    main& app = layout.app;
    const float width = app.screenAreas[3].z;
    // Two of these leave a pixel to spare; three never fit.
    const float buttonWidth = (width - layout.GapX()) / 2 - 1;
    std::vector<platform::Object*> buttons = layout.Answers({"a", "b", "c", "d", "e"});
    // No measuring pass runs here. BtList reads this list while LinesOf reads the rectangles, so
    // both are given the same size.
    app.buttonSizes.assign(5, {buttonWidth, 40});
    for (platform::Object* button : buttons) {
        button->rectTransform().SetSize({buttonWidth, 40});
    }
    const float height = app.BtList(app.buttonSizes, width);
    // Five buttons at two per line give 2 + 2 + 1: three rows of 40 with two gaps between them.
    EXPECT_FLOAT_EQ(height, 3 * 40 + 2 * layout.GapY());
    ASSERT_EQ(app.buttonVariantList.size(), 5u);

    // The height of the next button's row, set by hand because this test creates no next button.
    // The last check expects these 50 pixels below the answers.
    app.screenAreas[2].w = 50;
    app.ButtonAnswerShow(buttons, false, layout.Pad(), false);
    const std::vector<Line> lines = LinesOf(buttons);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].count, 2);
    EXPECT_EQ(lines[1].count, 2);
    EXPECT_EQ(lines[2].count, 1);
    const float centre = app.screenAreas[3].x + width / 2;
    for (const Line& line : lines) {
        EXPECT_NEAR((line.left + line.right) / 2, centre, 0.5f);
    }
    // The block rests on the next button's top plus the answers gap.
    float lowest = 1e9f;
    for (platform::Object* button : buttons) {
        lowest = std::min(lowest, button->rectTransform().localPosition().y - 40);
    }
    EXPECT_NEAR(lowest, app.screenAreas[2].y + 50 + layout.Pad().w, 0.5f);
}

TEST(PlayLayout, ArrangementWithTheMostWidthBeforeItsLastLineWins)
{
    LayoutRig layout;
    main& app = layout.app;
    const float gap = layout.GapX();
    const std::vector<main::Vec2> sizes {{70, 30}, {60, 30}, {40, 30}, {30, 30}};
    // 70 + 30 and 60 + 40 each fit with one pixel to spare, while 70 + 40 does not fit.
    const float width = 100 + gap + 1;
    const float height = app.BtList(sizes, width);
    // Starting from 70+30 or 60+40 scores one full line; starting from 60+30 leaves 70 and 40 on
    // lines of their own and scores 90 + 70 before the last line, so it is chosen.
    EXPECT_EQ(app.buttonVariantList, (std::vector<int> {1, 3, 0, 2}));
    // Three rows, although two would hold all four buttons: the rule is not the fewest lines,
    // since 160 before the last line beats 100.
    EXPECT_FLOAT_EQ(height, 3 * 30 + 2 * layout.GapY());
}

TEST(PlayLayout, LongLabelWrapsToTheAreaWidthOnALineOfItsOwn)
{
    LayoutRig layout;
    main& app = layout.app;
    std::vector<platform::Object*> buttons = layout.Answers({"uno", "dos",
        "a label far too long to share a line with anything else on this screen", "tres", "cuatro"});
    const float height = app.ButtonAnswerShow(buttons, true, layout.Pad(), false);
    EXPECT_GT(height, 0);
    const float width = app.screenAreas[3].z;
    EXPECT_NEAR(app.buttonSizes[2].x, width, 0.5f);
    // "uno" gives the height of a single-line button to compare with.
    EXPECT_GT(app.buttonSizes[2].y, 1.5f * app.buttonSizes[0].y) << "the long label wraps";
    app.ButtonAnswerShow(buttons, false, layout.Pad(), false);
    const float longTop = buttons[2]->rectTransform().localPosition().y;
    for (size_t k = 0; k < buttons.size(); ++k) {
        if (k != 2) {
            // A different top edge means a different line, so nothing shares the long label's
            // line.
            EXPECT_NE(buttons[k]->rectTransform().localPosition().y, longTop) << "button " << k;
        }
    }
}

// Writing-mode pieces keep their natural widths (letter + padding), and a line of them is centred
// by its own width: the numbers at 540 x 960, 100 % (u = 32.4).
TEST(PlayLayout, WritingModeLettersKeepTheirNaturalWidths)
{
    LayoutRig layout;
    main& app = layout.app;
    app.gameMode = 3;
    // The widths in the table hold only at this unit, so the test stops here if it differs.
    ASSERT_FLOAT_EQ(app.baseUnit, 32.4f);
    struct Expect {
        const char* letter;
        float width;
    };
    const std::vector<Expect> table {{"c", 55.88f}, {"e", 57.88f}, {"h", 58.88f}, {"l", 46.88f},
        {"o", 57.88f}, {"u", 58.88f}, {"x", 56.88f}};
    std::vector<std::string> labels;
    for (const Expect& e : table) {
        labels.push_back(e.letter);
    }
    std::vector<platform::Object*> buttons = layout.Answers(labels);
    app.ButtonAnswerShow(buttons, true, layout.Pad(), false);
    ASSERT_EQ(app.buttonSizes.size(), table.size());
    for (size_t k = 0; k < table.size(); ++k) {
        EXPECT_NEAR(app.buttonSizes[k].x, table[k].width, 0.01f) << "letter " << table[k].letter;
    }

    // "hello" on one line: 58.88 + 57.88 + 2 x 46.88 + 57.88 and four gaps, centred on the area.
    std::vector<platform::Object*> hello = layout.Answers({"h", "e", "l", "l", "o"});
    // buttonSizes still describes the seven letters above, so the five new buttons are measured
    // before they are placed.
    app.ButtonAnswerShow(hello, true, layout.Pad(), false);
    app.ButtonAnswerShow(hello, false, layout.Pad(), false);
    const std::vector<Line> lines = LinesOf(hello);
    ASSERT_EQ(lines.size(), 1u);
    const float width = 58.88f + 57.88f + 2 * 46.88f + 57.88f + 4 * layout.GapX();
    EXPECT_NEAR(lines[0].right - lines[0].left, width, 0.01f);
    // The space left over in the area is split equally between both sides.
    EXPECT_NEAR(lines[0].left, app.screenAreas[3].x + (app.screenAreas[3].z - width) / 2, 0.01f);
}

TEST(PlayLayout, SmallScreenShrinksTheUnitAndTheNextLayoutReusesIt)
{
    LayoutRig layout(320, 400);
    main& app = layout.app;
    const float realUnit = app.baseUnit;
    const int style = app.CurrentSkin().gameButtonAnswerStyle;
    app.ButtonCreate(
        "the question of this rather small screen", app.CurrentSkin().gameButtonQuestionStyle, 1, 0);
    app.ButtonNextCreate();
    std::vector<platform::Object*> buttons = layout.Answers({"first answer here", "second answer there",
        "third answer somewhere", "fourth answer anywhere", "fifth answer nowhere", "sixth answer"});
    // Comes before the stages because it sets the height of the next button's row, which limits
    // the room for the question and answers.
    app.ButtonNextShow(false);
    app.ButtonQuestionAnswerStagesShow(false);
    EXPECT_EQ(app.baseUnit, realUnit) << "the real unit comes back";
    EXPECT_GT(app.baseUnitAdaptive, 0);
    EXPECT_LT(app.baseUnitAdaptive, realUnit);
    EXPECT_GE(app.buttonMeasureCount, 2);
    EXPECT_LE(app.buttonMeasureCount, 6) << "five trials and at most one more at the chosen unit";
    const auto* label = buttons[0]->Child("Text")->GetComponent<platform::Text>();
    // The labels keep the shrunken font, rounded down to whole pixels, even though baseUnit is
    // back at its real value.
    EXPECT_EQ(label->fontSize(),
        static_cast<int>(std::floor(app.baseUnitAdaptive * app.ButtonStyleAt(style).fontSize)));

    // Everything fits between the header and the next button.
    platform::Object* question = app.gameButtonsObj->Child("Button_question");
    ASSERT_NE(question, nullptr);
    const float questionTop
        = question->rectTransform().localPosition().y + question->rectTransform().size().y;
    // The question is positioned by its bottom edge, unlike the answers, so its height is added to
    // get the top. The right side is the header's lower edge.
    EXPECT_LE(questionTop, app.screenAreas[0].y - app.screenAreas[0].w + 0.5f);

    const float fitted = app.baseUnitAdaptive;
    // Starts from the unit found before, which fits at once, so one measurement is enough. The
    // count covers the latest call only.
    app.ButtonQuestionAnswerStagesShow(false);
    EXPECT_EQ(app.buttonMeasureCount, 1);
    EXPECT_EQ(app.baseUnitAdaptive, fitted);
}

TEST(PlayLayout, WithoutTheNextButtonItsRowKeepsAnEstimatedHeight)
{
    LayoutRig layout;
    main& app = layout.app;
    app.ButtonNextCreate();
    app.ButtonNextShow(false);
    platform::Object* next = app.gameButtonsObj->Child("Button_next");
    ASSERT_NE(next, nullptr);
    EXPECT_FLOAT_EQ(app.screenAreas[2].w, next->rectTransform().size().y);

    // With the button gone there is no size to copy, so the row height has to be estimated.
    app.ObjectRemove(next);
    app.ButtonNextShow(false);
    const auto style = app.ButtonStyleAt(app.CurrentSkin().gameButtonNextStyle);
    const float y = std::fabs(app.screenAreas[2].y);
    const float line = std::floor(app.baseUnit * style.fontSize) + style.padding.y * app.baseUnit;
    // For example, y = 100 and a line of 25 give 0.1 x 100 x sqrt(4) = 20.
    EXPECT_NEAR(app.screenAreas[2].w, 0.1f * y * std::sqrt(y / line), 0.01f);
    EXPECT_GT(app.screenAreas[2].w, 0);
}

TEST(PlayLayout, HeaderSlidesInOnlyAtTheFirstQuestion)
{
    LayoutRig layout;
    main& app = layout.app;
    platform::Object* head = app.interfaceGameObj->Child("Head");
    ASSERT_NE(head, nullptr);
    app.gameProgress = 0;
    // Together with zero progress this makes the call count as the first question. Below, progress
    // alone changes, and that is enough to stop the slide.
    app.primaryIter = app.gameIter - 1;
    app.PlayHeadShow(true);
    EXPECT_GT(head->rectTransform().localPosition().y, 1) << "moved up to slide back in";
    app.gameProgress = 1;
    app.PlayHeadShow(true);
    // No frame has run since the call, so the header was put at rest directly and did not get
    // there by finishing a slide.
    EXPECT_EQ(head->rectTransform().localPosition().y, 0);

    // A full bar leaves the background without width.
    app.gameProgress = app.gameProgressMax = 8;
    app.progressscript->SetVal(1);
    EXPECT_EQ(head->Find("Progress/Background")->rectTransform().localScale().x, 0);
}

// The question menu's exclude and OK buttons share a line; in every interface language and
// orientation their labels fit on one line, so the two buttons stand equally high.
TEST(PlayLayout, QuestionMenuButtonsSharingALineStandEquallyHighInEveryLanguage)
{
    for (int language : {0, 1, 2, 3, 6}) {
        for (int landscape = 0; landscape < 2; ++landscape) {
            // A new rig for each combination, so no texts or layout carry over from the one
            // before.
            PlayRig rig(landscape ? 960 : 540, landscape ? 540 : 960);
            rig.Course(1);
            rig.Begin();
            ASSERT_TRUE(rig.Play(0, 1));
            // The interface texts of that language, as the app numbers them from 1.
            std::vector<std::string> texts {"-"};
            std::ifstream in(rig.resources.Root() + "/Languages/" + std::to_string(language) + "/interface");
            for (std::string line; std::getline(in, line);) {
                if (!line.empty()) {
                    texts.push_back(line);
                }
            }
            // Replaced before the menu opens, because its labels are taken from these texts.
            rig.app->phrasesInterface = texts;
            rig.app->QuestionMenu();
            rig.driver.Step();
            const size_t rows = rig.app->messageItems.size();
            // Also keeps rows - 2 from wrapping around, as rows is unsigned.
            ASSERT_GE(rows, 2u);
            platform::Object* items = rig.app->interfaceMessageObj->Find("Area/Items");
            // The two buttons are the last two items: exclude, then OK.
            platform::Object* exclude = items->Child("Item_" + std::to_string(rows - 2));
            platform::Object* ok = items->Child("Item_" + std::to_string(rows - 1));
            ASSERT_TRUE(exclude && ok);
            // A label that wrapped in only one of them would make that button taller.
            EXPECT_FLOAT_EQ(exclude->rectTransform().size().y, ok->rectTransform().size().y)
                << "language " << language << (landscape ? ", landscape: " : ", portrait: ")
                << rig.app->InterfaceText(67);
        }
    }
}

} // namespace
} // namespace wordvane::testing
