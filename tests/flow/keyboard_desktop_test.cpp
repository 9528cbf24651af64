// What a keyboard user of the desktop meets beyond moving the focus: a page of text read with the
// navigation keys, keys that wait for a question's answers, and the focus back on the row one left.

#include "flow_rig.h"
#include "platform/focus.h"

namespace wordvane::testing {
namespace {

using platform::Key;

// Prefix for the full path of a list row. It is joined with a button name both to click a row and
// to compare with Focus(), so it has to match Object::Path() exactly, trailing slash included.
const std::string kRows = "Canvas/List/ButtonsArea/Viewport/Content/";

// An empty string stands for "nothing has the focus", so a lost focus shows up as a failed
// comparison and not as a null access.
std::string Focus(FlowApp& app)
{
    platform::Object* focused = app.driver->runtime().input().focus().focused();
    return focused ? focused->Path() : std::string();
}

// From the first start through the part list and the first level's screen to its modes.
void ToModeList(FlowApp& app)
{
    // An ASSERT inside a helper only returns from that helper. The wrapper passes the failure on,
    // and callers of ToModeList wrap it in the same way.
    ASSERT_NO_FATAL_FAILURE(app.KeysToPartList());
    // Enter takes whichever row holds the focus: from the part list to state 115, then to 125.
    // Messages are closed at the end of each round, since the next Enter would otherwise go to the
    // box.
    for (int screen : {115, 125}) {
        app.driver->PressKey(Key::Enter);
        ASSERT_TRUE(app.UntilState(screen)) << app.app->state;
        app.Settle();
        app.EscapeMessages();
    }
}

} // namespace

TEST(FlowDesktopKeys, TheInformationPageIsReadWithTheNavigationKeys)
{
    FlowService service;
    FlowApp app(service.base);
    ASSERT_NO_FATAL_FAILURE(app.KeysToPartList());
    app.app->MenuOpen(160, 1);
    app.Settle();
    ASSERT_EQ(app.app->stateMenu, 160);
    auto* view
        = app.scene().Find("Canvas/Menu/Menu_160/Area/ItemsArea")->GetComponent<platform::ScrollView>();
    ASSERT_NE(view, nullptr);
    // Without a scroll range the position could not change, and the comparisons below would say
    // nothing about the keys.
    ASSERT_GT(view->scrollRange(), 0) << "the page fits the screen: nothing to scroll";
    // The position counts from 1 at the top to 0 at the bottom, so reading further down means a
    // smaller number.
    ASSERT_FLOAT_EQ(view->verticalNormalizedPosition(), 1);

    struct Case {
        Key key;
        bool further; // shows text further down than before
    };
    float before = 1;
    // The order matters, because each key is compared with the position the one before it left.
    // Down must leave room for End to go lower, and Up must leave room for Home to go higher; a
    // PageDown from the top then gives PageUp somewhere to return from.
    for (const Case& c : {Case {Key::Down, true}, Case {Key::End, true}, Case {Key::Up, false},
             Case {Key::Home, false}, Case {Key::PageDown, true}, Case {Key::PageUp, false}}) {
        app.driver->PressKey(c.key);
        app.Settle(2);
        const float now = view->verticalNormalizedPosition();
        if (c.further) {
            EXPECT_LT(now, before) << static_cast<int>(c.key);
        } else {
            EXPECT_GT(now, before) << static_cast<int>(c.key) << " range " << view->scrollRange();
        }
        before = now;
    }
    // The loop proves directions only. The two ends are checked for their exact values here,
    // starting with Home because PageUp need not have reached the top.
    app.driver->PressKey(Key::Home);
    app.Settle(2);
    EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 1) << "Home goes back to the top";
    app.driver->PressKey(Key::End);
    app.Settle(2);
    EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 0) << "End reaches the bottom";
    EXPECT_EQ(app.app->stateMenu, 160) << "a key closed the page";
}

TEST(FlowDesktopKeys, EnterWhileTheAnswersSlideInDoesNothing)
{
    FlowService service;
    FlowApp app(service.base);
    ASSERT_NO_FATAL_FAILURE(app.KeysToPartList());
    ASSERT_TRUE(app.Click(kRows + "Button_part_0"));
    ASSERT_TRUE(app.UntilState(115));
    app.Settle();
    app.EscapeMessages();
    ASSERT_TRUE(app.Click(kRows + "Button_level_0"));
    ASSERT_TRUE(app.UntilState(125));
    app.Settle();
    app.EscapeMessages();
    ASSERT_TRUE(app.Click(kRows + "Button_mode_1"));
    // The first question, caught while its answers are still on their way in.
    ASSERT_TRUE(app.StepUntil(
        [&] {
            // A box over the question would take the keys meant for it, so the wait closes each
            // one it meets and accepts only a moment with no message left.
            if (app.app->stateMessage != 0) {
                app.EscapeMessages();
            }
            return app.app->state == 135 && app.app->questionState == 0 && app.app->stateMessage == 0;
        },
        3000))
        << app.app->state;
    // Taken before any key is pressed, so that an answer accepted too early shows as a change in
    // progress.
    const int progress = app.app->gameProgress;
    for (Key key : {Key::Enter, Key::Enter, Key::Space}) {
        app.driver->PressKey(key);
    }
    app.driver->Type("1");
    // Checks the test's own premise: had the answers come in by now, the keys would have met a
    // question already shown and the expectations below would prove nothing.
    ASSERT_EQ(app.app->questionState, 0) << "the answers arrived before the keys were tried";
    // One step gives a delayed effect of the keys the chance to appear before the checks.
    app.Step(1);
    EXPECT_EQ(app.app->stateMenu, 0) << "a menu opened";
    EXPECT_EQ(app.app->state, 135);
    EXPECT_EQ(app.app->gameProgress, progress) << "the unread question was answered";

    // Once the answers are shown, the same key answers.
    ASSERT_TRUE(app.StepUntil(
        [&] {
            app.EscapeMessages();
            // Any stage from 1 on counts as shown; 0 is the stage in which the same digit was
            // ignored above.
            return app.app->questionState >= 1 && app.app->stateMessage == 0;
        },
        600));
    app.driver->Type("1");
    app.Step(2);
    // Whether the first answer is right is not known here, so the check asks only that the digit
    // moved the app out of state 135.
    EXPECT_NE(app.app->state, 135) << "a shown question took no digit";
}

TEST(FlowDesktopKeys, GoingBackPutsTheFocusOnTheRowOneCameFrom)
{
    FlowService service;
    FlowApp app(service.base);
    ASSERT_NO_FATAL_FAILURE(ToModeList(app));
    // A mode below the one the focus starts on.
    for (int i = 0; i < 10 && Focus(app) != kRows + "Button_mode_3"; ++i) {
        app.driver->PressKey(Key::Down);
        app.Settle(2);
    }
    const std::string row = Focus(app);
    // The loop above gives up after ten presses. This check turns a row that was not reached into
    // a failure before Enter opens some other mode.
    ASSERT_EQ(row, kRows + "Button_mode_3");
    app.driver->PressKey(Key::Enter);
    ASSERT_TRUE(app.StepUntil(
        [&] {
            app.EscapeMessages();
            return app.app->state == 135 && app.app->questionState >= 1 && app.app->stateMessage == 0;
        },
        3000))
        << app.app->state;
    // The focus must really have left the row, otherwise finding it there at the end would not
    // show that it was put back.
    ASSERT_NE(Focus(app), row);
    // Back out of the lesson: Escape asks, and its leave button confirms.
    app.driver->PressKey(Key::Escape);
    app.Settle(30);
    ASSERT_NE(app.app->stateMessage, 0);
    // The button is looked up by the app's own interface text, which spares the test from spelling
    // out the label in the current language.
    platform::Object* leave = app.ButtonWithText("Canvas/Message", app.app->InterfaceText(42));
    ASSERT_NE(leave, nullptr);
    // Compares objects and not paths, with at most six Tabs. If the leave button is not reached,
    // Enter presses something else and the wait for state 125 reports it.
    for (int i = 0; i < 6 && app.driver->runtime().input().focus().focused() != leave; ++i) {
        app.driver->PressKey(Key::Tab);
    }
    app.driver->PressKey(Key::Enter);
    ASSERT_TRUE(app.UntilState(125)) << app.app->state;
    app.Settle();
    EXPECT_EQ(Focus(app), row);
}

TEST(FlowDesktopKeys, EscapeBackToTheLevelsShowsTheRowOneCameFrom)
{
    FlowService service;
    FlowApp app(service.base);
    ASSERT_NO_FATAL_FAILURE(app.KeysToPartList());
    app.driver->PressKey(Key::Enter);
    ASSERT_TRUE(app.UntilState(115)) << app.app->state;
    app.Settle();
    app.EscapeMessages();
    const std::string row = kRows + "Button_level_0";
    ASSERT_EQ(Focus(app), row);
    app.driver->PressKey(Key::Enter);
    ASSERT_TRUE(app.UntilState(125)) << app.app->state;
    app.Settle();
    app.EscapeMessages();
    // The level rows slide in again from below, the focused one with them.
    app.driver->PressKey(Key::Escape);
    ASSERT_TRUE(app.UntilState(115)) << app.app->state;
    app.Settle();
    ASSERT_EQ(Focus(app), row);
    // The bounds compared below come from the layout, so it is brought up to date after the slide
    // has settled.
    app.scene().RefreshLayout();
    platform::Object* viewport = app.scene().Find("Canvas/List/ButtonsArea/Viewport");
    ASSERT_NE(viewport, nullptr);
    const platform::Rect shown = viewport->rectTransform().CanvasBounds();
    const platform::Rect bounds = app.scene().Find(row)->rectTransform().CanvasBounds();
    // Canvas y grows upwards, so a row below the list has the smaller y. Half a unit is allowed
    // for rounding: with the list's lower edge at 100, a row at 99.6 passes and one at 99.4 fails.
    EXPECT_GE(bounds.y, shown.y - 0.5f) << "the focused row lies below the list";
    EXPECT_LE(bounds.yMax(), shown.yMax() + 0.5f)
        << "the focused row lies above the list, its ring on the head";
}

TEST(FlowDesktopKeys, UpAndDownMoveThroughTheSideMenuOfAWideWindow)
{
    FlowService service;
    FlowApp app(service.base, 960, 540);
    ASSERT_NO_FATAL_FAILURE(app.KeysToPartList());
    app.driver->PressKey(Key::Home);
    app.Settle(5);
    ASSERT_EQ(Focus(app), "Canvas/List/Head/ButtonTitleIcon");
    app.driver->PressKey(Key::Enter);
    app.Settle(45);
    ASSERT_EQ(app.app->stateMenu, 100);
    // The dimmer beside the panel closes the menu on a click; it is no row the keys move through.
    const std::string rows = "Canvas/Menu/Menu_100/Area/ItemsArea/Viewport/Content/Item_";
    ASSERT_EQ(Focus(app), rows + "0");
    app.driver->PressKey(Key::Down);
    app.Settle(5);
    EXPECT_EQ(Focus(app), rows + "1");
    // The number of rows is not fixed here. End finds the last one, and its index is read from the
    // path.
    app.driver->PressKey(Key::End);
    app.Settle(5);
    const std::string last = Focus(app);
    // rfind with position 0 tests for a prefix. It must hold before the rest of the path is cut
    // off and turned into a number.
    ASSERT_EQ(last.rfind(rows, 0), 0u) << last;
    app.driver->PressKey(Key::Up);
    app.Settle(5);
    // If End landed on Item_7, the remainder is "7" and Up must reach Item_6.
    EXPECT_EQ(Focus(app), rows + std::to_string(std::stoi(last.substr(rows.size())) - 1));
    // Home goes past Item_0 to the button in the menu's head, which lies above the rows.
    app.driver->PressKey(Key::Home);
    app.Settle(5);
    EXPECT_EQ(Focus(app), "Canvas/Menu/Menu_100/Area/Head/ButtonTitleIcon");
}

TEST(FlowDesktopKeys, TheQuestionMenuMovesByLinesAndOkNeverLeadsToExclude)
{
    FlowService service;
    FlowApp app(service.base);
    ASSERT_NO_FATAL_FAILURE(ToModeList(app));
    app.driver->PressKey(Key::Enter);
    ASSERT_TRUE(app.StepUntil(
        [&] {
            app.EscapeMessages();
            return app.app->state == 135 && app.app->questionState >= 1 && app.app->stateMessage == 0;
        },
        3000))
        << app.app->state;
    app.driver->PressKey(Key::QuestionMenu);
    app.Settle(30);
    ASSERT_NE(app.app->stateMessage, 0) << "no question menu";
    platform::Object* favourite = app.ButtonWithText("Canvas/Message", app.app->InterfaceText(174));
    platform::Object* exclude = app.ButtonWithText("Canvas/Message", app.app->InterfaceText(67));
    platform::Object* ok = app.ButtonWithText("Canvas/Message", app.app->InterfaceText(54));
    ASSERT_TRUE(favourite && exclude && ok);
    auto& focus = app.driver->runtime().input().focus();
    auto name = [&](platform::Object* object) {
        // Turns the object into a readable name for failure messages; "other" also covers having
        // no focus at all.
        return object == favourite ? "favourite"
            : object == exclude    ? "exclude"
            : object == ok         ? "OK"
                                   : "other";
    };
    ASSERT_STREQ(name(focus.focused()), "OK") << "the menu starts on its way out";
    struct Move {
        Key key;
        const char* expected;
    };
    // Favourite is the upper line; exclude and OK share the lower one, exclude on the left. Up at
    // the top stays put, and Down returns to the lower button one came from: OK, Up, Down gives
    // OK, while exclude, Up, Down gives exclude.
    for (const Move& move : {Move {Key::Up, "favourite"}, Move {Key::Down, "OK"}, Move {Key::Up, "favourite"},
             Move {Key::Up, "favourite"}, Move {Key::Down, "OK"}, Move {Key::Left, "exclude"},
             Move {Key::Right, "OK"}, Move {Key::Left, "exclude"}, Move {Key::Up, "favourite"},
             Move {Key::Down, "exclude"}}) {
        app.driver->PressKey(move.key);
        EXPECT_STREQ(name(focus.focused()), move.expected) << "after key " << static_cast<int>(move.key);
    }
    // The box must still be open, since arrow keys may move the focus but not press what they
    // reach.
    EXPECT_NE(app.app->stateMessage, 0) << "a move pressed something";
}

} // namespace wordvane::testing
