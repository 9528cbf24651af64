/*
 * Drives swipes through a controller on a headless scene and checks where swipeState ends and
 * whether the question menu has opened. Each pointer event is followed by one frame, so press,
 * moves and release reach the controller in order. swipeState is 1 while a menu swipe is under
 * way, 2 for a question swipe, and 0 once the swipe has finished, was cancelled or never began.
 * The last test skips the pointer and calls QuestionMenu directly to check its rows. A new rig for
 * each case keeps gesture state from carrying over.
 */
#include "controller_rig.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace wordvane {
namespace {

using platform::InputEvent;
using platform::Vec2;
using testing::ControllerRig;

// The case tables count in units: a travel of {0, -3} is 30 pixels downwards.
constexpr float kUnit = 10;

// A lesson in progress, laid out, with a 10-pixel unit and the question "one|two".
struct LessonRig : ControllerRig {
    LessonRig()
    {
        Start();
        main& a = app();
        a.state = 135;
        a.gameMode = 1;
        a.gameLevel = 4;
        Frame();
        // Set after the frame, so that it replaces whatever unit the frame worked out for the
        // screen.
        a.baseUnit = kUnit;
        a.phrasesSrc = {"one|two"};
        a.gameQuestion = 0;
    }
    // Press, MoveTo and Release each queue one event and run one frame; queued together, the
    // events would all fall into the same frame.
    void Press(Vec2 at)
    {
        Queue(InputEvent::Kind::PointerDown, at);
        Frame();
    }
    void MoveTo(Vec2 at)
    {
        Queue(InputEvent::Kind::PointerMove, at);
        Frame();
    }
    void Release(Vec2 at)
    {
        Queue(InputEvent::Kind::PointerUp, at);
        Frame();
    }
    // QuestionMenu fills messageItems, so rows in it show that the menu was opened.
    bool questionMenuOpened() const { return !controller->messageItems.empty(); }
};

TEST(Gestures, QuestionSwipe)
{
    struct Case {
        const char* name;
        int mode;
        int menu;
        int message;
        std::vector<Vec2> moves; // pointer travel from the press, in units; held throughout
        bool releaseFirst; // release before the moves
        bool opens;
        int swipeAfter;
    };
    // Travel counts from the press, not from the previous move. With the 10-pixel unit, 30 pixels
    // down opens the menu and 29 leaves the swipe waiting in state 2. The slope limit is strict:
    // {2.3, -3} gives 3 / 2.3 = 1.30 and passes, {4, -5} gives exactly 1.25 and is cancelled.
    const Case cases[] = {
        {"straight down to the distance", 1, 0, 0, {{0, -3}}, false, true, 0},
        {"short of the distance", 1, 0, 0, {{0, -2.9f}}, false, false, 2},
        {"in two steps", 2, 0, 0, {{0, -1}, {0.5f, -3.5f}}, false, true, 0},
        {"flatter than 1:1.25", 4, 0, 0, {{2.3f, -3}}, false, true, 0},
        {"exactly 1:1.25 is too steep", 3, 0, 0, {{4, -5}}, false, false, 0},
        {"too steep is cancelled for good", 1, 0, 0, {{4, -5}, {4, -10}}, false, false, 0},
        {"upwards", 1, 0, 0, {{0, 5}}, false, false, 2},
        {"released before the distance", 1, 0, 0, {{0, -1}, {0, -5}}, true, false, 0},
        {"test mode", 10, 0, 0, {{0, -5}}, false, false, 0},
        {"message shown", 1, 0, 1, {{0, -5}}, false, false, 0},
        {"menu shown", 1, 100, 0, {{0, -5}}, false, false, 0},
    };
    for (const Case& c : cases) {
        LessonRig rig;
        main& app = rig.app();
        app.gameMode = c.mode;
        app.stateMenu = c.menu;
        app.stateMessage = c.message;
        // The canvas runs from -270 to 270, so x = 100 lies 37 units from the left edge, far
        // outside the strip where a menu swipe starts.
        Vec2 start {100, 200};
        rig.Press(start);
        // The first move is made and released here, and the loop below starts at the second: a
        // long move after the release must not complete the swipe.
        if (c.releaseFirst) {
            rig.MoveTo({start.x + c.moves[0].x * kUnit, start.y + c.moves[0].y * kUnit});
            rig.Release({start.x + c.moves[0].x * kUnit, start.y + c.moves[0].y * kUnit});
        }
        for (size_t i = c.releaseFirst ? 1 : 0; i < c.moves.size(); ++i) {
            rig.MoveTo({start.x + c.moves[i].x * kUnit, start.y + c.moves[i].y * kUnit});
        }
        EXPECT_EQ(rig.questionMenuOpened(), c.opens) << c.name;
        EXPECT_EQ(app.swipeState, c.swipeAfter) << c.name;
    }
}

TEST(Gestures, MenuSwipeStartsAtTheLeftEdge)
{
    struct Case {
        const char* name;
        float pressX; // from the screen's left edge, in units
        std::vector<Vec2> moves;
        int swipeAfter;
    };
    // The strip ends between 1.4 and 1.6 units from the edge, which is x = -256 and x = -254 on
    // the canvas. A press inside it never turns into a question swipe, even when the pointer then
    // moves straight down.
    const Case cases[] = {
        {"inside the edge strip, held", 1.4f, {{1, 0}}, 1},
        {"reaches the distance", 1.4f, {{2, 0.5f}}, 0},
        {"too steep, then flat", 1.4f, {{2.5f, 2}, {8, 2}}, 0},
        {"downwards is no question swipe", 1.4f, {{0, -5}}, 1},
        {"outside the strip it is a question swipe", 1.6f, {{1, 0}}, 2},
    };
    for (const Case& c : cases) {
        LessonRig rig;
        main& app = rig.app();
        Vec2 start {-270 + c.pressX * kUnit, 0};
        rig.Press(start);
        for (Vec2 move : c.moves) {
            rig.MoveTo({start.x + move.x * kUnit, start.y + move.y * kUnit});
        }
        EXPECT_EQ(app.swipeState, c.swipeAfter) << c.name;
        EXPECT_FALSE(rig.questionMenuOpened()) << c.name;
    }
}

TEST(Gestures, MenuCloseSwipeStartsOnlyOnThePanel)
{
    struct Case {
        const char* name;
        int state;
        float pressX;
        float moveX;
        int swipeAfter;
    };
    // The panel spans x from -270 to 30 on the canvas.
    const Case cases[] = {
        {"on the panel", 135, 0, -10, 1},
        {"on the panel, far enough", 135, 0, -20, 0},
        {"right of the panel", 135, 50, -30, 0},
        {"part list", 105, 0, -10, 1},
        {"sync", 66, 0, -10, 1},
        {"level list has no menu swipe", 115, 0, -10, 0},
    };
    for (const Case& c : cases) {
        LessonRig rig;
        main& app = rig.app();
        app.state = c.state;
        app.stateMenu = 100;
        platform::Object& layer = rig.scene.Find("Canvas/Menu")->CreateChild("Menu_100");
        platform::Object& panel = layer.CreateChild("Area").CreateChild("Bg");
        // With the pivot in the lower left corner, the position is that corner: y runs from -480
        // to 480, so a press at y = 0 is level with the panel.
        panel.rectTransform().SetPivot({0, 0});
        panel.rectTransform().SetSize({300, 960});
        panel.rectTransform().SetPosition({-270, -480, 0});
        app.menuLayers = {&layer};
        rig.Press({c.pressX, 0});
        rig.MoveTo({c.pressX + c.moveX, 0});
        EXPECT_EQ(app.swipeState, c.swipeAfter) << c.name;
    }
}

TEST(QuestionMenu, ListsTheNativeTextsAndTheActions)
{
    struct Case {
        const char* name;
        int level;
        std::string source;
        std::vector<std::string> texts;
        std::vector<int> textStyles;
        std::vector<int> buttonTexts;
        std::vector<int> buttonCols;
    };
    // Empty pieces give no row, so "one|two||three" lists three texts. The style follows the place
    // in the source, not the row: in "|two" the only row shown still has the style of a later
    // piece. Level 991 lacks the button with text 174.
    const Case cases[] = {
        {"level lesson", 4, "one|two||three", {"one", "two", "three"}, {21, 22, 22}, {174, 67, 54},
            {0, 1, 3}},
        {"favourites lesson", 991, "one", {"one"}, {21}, {67, 54}, {1, 3}},
        {"empty first piece", 4, "|two", {"two"}, {22}, {174, 67, 54}, {0, 1, 3}},
    };
    for (const Case& c : cases) {
        LessonRig rig;
        main& app = rig.app();
        main::screenSkin skin;
        skin.dictionaryTitleStyle = 21;
        skin.dictionaryStyle = 22;
        skin.messageButtonStyle = 4;
        skin.messageMargin = {0.5f, 1};
        app.screenSkins = {skin};
        // The highest text used is 174, so the list must be long enough before single entries are
        // set.
        app.phrasesInterface.assign(200, "");
        for (int id : {54, 67, 174}) {
            app.phrasesInterface[id] = "text " + std::to_string(id);
        }
        app.gameLevel = c.level;
        app.phrasesSrc = {c.source};
        app.QuestionMenu();

        size_t texts = c.texts.size();
        ASSERT_EQ(app.messageItems.size(), texts + c.buttonTexts.size()) << c.name;
        for (size_t i = 0; i < texts; ++i) {
            const main::menuItem& row = app.messageItems[i];
            EXPECT_EQ(row.type, 1) << c.name;
            EXPECT_EQ(row.text, c.texts[i]) << c.name;
            EXPECT_EQ(row.style, c.textStyles[i]) << c.name;
            EXPECT_EQ(row.width, 1) << c.name;
            EXPECT_EQ(row.padding, skin.messageMargin) << c.name;
        }
        for (size_t i = 0; i < c.buttonTexts.size(); ++i) {
            const main::menuItem& row = app.messageItems[texts + i];
            EXPECT_EQ(row.type, 0) << c.name;
            EXPECT_EQ(row.text, "text " + std::to_string(c.buttonTexts[i])) << c.name;
            EXPECT_EQ(row.col, c.buttonCols[i]) << c.name;
            EXPECT_EQ(row.width, c.buttonCols[i] == 3 ? 0 : 1) << c.name;
            EXPECT_EQ(row.style, 4) << c.name;
            EXPECT_TRUE(static_cast<bool>(row.fun)) << c.name;
        }
    }
}

} // namespace
} // namespace wordvane
