// The keyboard owns the topmost layer only, and Escape closes one layer per press.

#include "flow_rig.h"
#include "platform/focus.h"

#include <functional>

namespace wordvane::testing {
namespace {

using platform::Key;

// Climbs the parent chain starting with the object itself, so a layer counts as lying under
// itself. A null root gives false, because the loop ends before a null node is compared.
bool Under(const platform::Object& object, const platform::Object* root)
{
    for (const platform::Object* node = &object; node; node = node->parent()) {
        if (node == root) {
            return true;
        }
    }
    return false;
}

// The layer that must own the keyboard now: the message box, else the top menu, else the screen.
const platform::Object* TopLayer(FlowApp& app)
{
    main& c = *app.app;
    // The first match wins, so the order of the checks is the stacking order. In a lesson at state
    // 135 with menu 100 open, the answer is Menu_100 and not the game; a message box would come
    // before both.
    if (c.stateMessage != 0) {
        return app.scene().Find("Canvas/Message");
    }
    if (c.stateMenu != 0) {
        return app.scene().Find("Canvas/Menu/Menu_" + std::to_string(c.stateMenu));
    }
    // The lesson's states, of which the steps below expect 135 and 136. The list screens 105, 115
    // and 125 fall through to the last line.
    if (c.state >= 130 && c.state <= 139) {
        return app.scene().Find("Canvas/Game");
    }
    return app.scene().Find("Canvas/List");
}

// Every reachable control lies in the top layer, is shown, and the ring is on one of them.
void ExpectKeyboardOwnedByTopLayer(FlowApp& app, const std::string& step, bool ring)
{
    app.scene().RefreshLayout();
    const platform::Object* layer = TopLayer(app);
    ASSERT_NE(layer, nullptr) << step;
    std::vector<platform::Object*> controls = platform::FocusManager::Controls(app.scene());
    // With no controls at all the loop below would pass without checking anything.
    EXPECT_FALSE(controls.empty()) << step;
    for (platform::Object* control : controls) {
        EXPECT_TRUE(Under(*control, layer)) << step << ": " << control->Path() << " is under another layer";
        EXPECT_TRUE(control->activeInHierarchy()) << step << ": " << control->Path();
    }
    platform::Object* focused = app.driver->runtime().input().focus().focused();
    if (!ring) {
        EXPECT_EQ(focused, nullptr) << step;
        return;
    }
    ASSERT_NE(focused, nullptr) << step;
    // Being under the right layer is not enough: the focused object must be among the controls the
    // keyboard can reach at this moment, which catches a ring left on something hidden.
    EXPECT_NE(std::find(controls.begin(), controls.end(), focused), controls.end())
        << step << ": the ring is on " << focused->Path();
}

// One row of the walk: act runs first, then state, menu and message are compared with the app's
// exact values. Steps share one app, so each starts where the one before it ended.
struct Step {
    std::string name;
    std::function<void(FlowApp&)> act;
    int state, menu, message;
    bool ring = true;
    // Where the ring must be afterwards (the end of its path); empty: anywhere in the top layer.
    std::string focus = {};
};

TEST(FlowKeyboard, EscapeClosesExactlyOneLayerAndFocusStaysOnTop)
{
    FlowService service;
    FlowApp app(service.base);
    ASSERT_TRUE(app.UntilState(35)) << app.app->state;
    app.Settle();
    // Builds an action and does not press yet, so the result can stand in the table as a step or
    // be called at once inside one, as in press(Key::Down, 1)(a). The default wait is for menus
    // opening and closing; plain focus moves pass 1.
    auto press = [](Key key, int settle = 45) {
        // Key and wait are captured by value because the action runs long after this call has
        // returned.
        return [key, settle](FlowApp& a) {
            a.driver->PressKey(key);
            a.Settle(settle);
        };
    };
    auto clickText = [](std::string root, std::string label) {
        return [root, label](FlowApp& a) {
            // Looked up when the step runs and not when the table is built, since the menu holding
            // the button is opened by an earlier step.
            platform::Object* button = a.ButtonWithText(root, label);
            ASSERT_NE(button, nullptr) << label;
            // Through the keyboard: Tab to it, then Enter.
            for (int i = 0; i < 30 && a.driver->runtime().input().focus().focused() != button; ++i) {
                a.driver->PressKey(Key::Tab);
            }
            // Thirty Tabs may not have reached the button. Stopping here keeps Enter from pressing
            // whatever has the focus instead.
            ASSERT_EQ(a.driver->runtime().input().focus().focused(), button) << label;
            a.driver->PressKey(Key::Enter);
            a.Settle(45);
        };
    };
    auto untilLesson = [](FlowApp& a) {
        ASSERT_TRUE(a.StepUntil(
            [&] {
                // Escape is sent only while a box is up. With none open, the same key would ask
                // whether to leave the lesson.
                if (a.app->stateMessage != 0) {
                    a.Settle(20);
                    a.driver->PressKey(Key::Escape);
                }
                return a.app->state == 135 && a.app->questionState == 2 && a.app->stateMessage == 0;
            },
            3000));
        a.Settle(5);
    };
    auto closeHints = [](FlowApp& a) {
        // Does nothing when no box is open, which matters because Escape on a bare list goes back
        // a screen. Four rounds bound the loop should a box refuse to close.
        for (int i = 0; i < 4 && a.app->stateMessage != 0; ++i) {
            a.driver->PressKey(Key::Escape);
            a.Settle(30);
        }
    };

    const std::vector<Step> steps = {
        {"the first start's menu", press(Key::Down, 1), 35, 120, 0},
        {"first start: Escape does not skip the languages", press(Key::Escape), 35, 120, 0},
        {"on to the part list",
            [&](FlowApp& a) {
                press(Key::Enter)(a);
                // The result is not checked here; a wait that runs out shows when the loop
                // compares the step's expected state.
                a.UntilState(105, 3000);
                a.Settle();
            },
            105, 0, 0},
        {"landscape: Right goes to the other column, Left comes back",
            [&](FlowApp& a) {
                // The wide window puts the parts in columns. The step returns to the tall one
                // before it ends, because later steps count their Down presses in that layout.
                a.driver->Resize(960, 540);
                a.Settle();
                auto& focus = a.driver->runtime().input().focus();
                // The step does not rely on where the ring is after the resize and tabs to a known
                // row first, at most twenty times.
                for (int i = 0; i < 20; ++i) {
                    platform::Object* now = focus.focused();
                    if (now && now->name() == "Button_part_0") {
                        break;
                    }
                    press(Key::Tab, 1)(a);
                }
                ASSERT_NE(focus.focused(), nullptr);
                ASSERT_EQ(focus.focused()->name(), "Button_part_0");
                // It is in the right column: Left reaches the row beside it.
                press(Key::Left, 1)(a);
                platform::Object* before = focus.focused();
                ASSERT_NE(before, nullptr);
                ASSERT_NE(before->name(), "Button_part_0") << "nothing beside the first part";
                press(Key::Right, 1)(a);
                platform::Object* after = focus.focused();
                ASSERT_NE(after, nullptr);
                platform::Rect from = before->rectTransform().CanvasBounds();
                platform::Rect to = after->rectTransform().CanvasBounds();
                // Being in the next column means starting beyond the right edge of the row one
                // left, not just further right.
                EXPECT_GT(to.x, from.xMax()) << before->Path() << " -> " << after->Path();
                // The centres may differ by half the row's height, so a row 100 high accepts a
                // neighbour up to 50 higher or lower.
                EXPECT_NEAR(to.center().y, from.center().y, from.height / 2);
                press(Key::Left, 1)(a);
                EXPECT_EQ(focus.focused(), before);
                a.driver->Resize(540, 960);
                a.Settle();
            },
            105, 0, 0},
        {"the main menu",
            [&](FlowApp& a) {
                press(Key::Home, 1)(a);
                press(Key::Enter)(a);
            },
            105, 100, 0},
        {"settings over the main menu", clickText("Canvas/Menu/Menu_100", "Ajustes"), 105, 130, 0},
        {"Escape: settings close, the ring is back on their row", press(Key::Escape), 105, 100, 0, true,
            "Menu_100/Area/ItemsArea/Viewport/Content/Item_2"},
        {"Escape: the main menu closes, the ring is back on its button", press(Key::Escape), 105, 0, 0, true,
            "Canvas/List/Head/ButtonTitleIcon"},
        {"down past the favourites to the first part",
            [&](FlowApp& a) {
                press(Key::Down, 1)(a);
                press(Key::Down, 1)(a);
            },
            105, 0, 0, true, "Button_part_0"},
        {"a level",
            [&](FlowApp& a) {
                press(Key::Enter)(a);
                a.UntilState(115);
                a.Settle();
                // Hints are closed before the next Enter, which would otherwise answer the box and
                // not open the level.
                closeHints(a);
                press(Key::Enter)(a);
                a.UntilState(125);
                a.Settle();
                closeHints(a);
            },
            125, 0, 0},
        {"a lesson",
            [&](FlowApp& a) {
                press(Key::Enter, 1)(a);
                untilLesson(a);
            },
            135, 0, 0},
        {"Escape asks before leaving the lesson", press(Key::Escape, 30), 135, 0, 1},
        {"Escape: the question's cancel keeps the lesson", press(Key::Escape, 30), 135, 0, 0},
        {"Escape asks again; the ring starts on the cancel, not on leaving",
            [&](FlowApp& a) {
                press(Key::Escape, 30)(a);
                // The box has been closed once already by this point, so this also shows that it
                // chooses its first focus anew. The next step presses Enter and depends on that
                // being the cancel button.
                platform::Object* cancel = a.ButtonWithText("Canvas/Message", a.app->InterfaceText(51));
                ASSERT_NE(cancel, nullptr);
                EXPECT_EQ(a.driver->runtime().input().focus().focused(), cancel);
            },
            135, 0, 1},
        {"Enter on that first focus keeps the lesson", press(Key::Enter, 30), 135, 0, 0},
        {"the main menu over the lesson",
            [&](FlowApp& a) {
                press(Key::Home, 1)(a);
                press(Key::Enter)(a);
            },
            135, 100, 0},
        {"Escape: the menu closes, the lesson goes on", press(Key::Escape), 135, 0, 0, true,
            "Canvas/Game/Head/ButtonTitleIcon"},
        {"End: the next button", press(Key::End, 1), 135, 0, 0, true, "Canvas/Game/Buttons/Button_next"},
        {"Space presses the focused next button (I don't know)", press(Key::Space, 5), 136, 0, 0},
        {"the next question", untilLesson, 135, 0, 0},
        {"with the ring hidden by the pointer, Enter never gives up the question: it shows the ring",
            [&](FlowApp& a) {
                // Using the wheel takes the ring away. The Enter that follows may only bring it
                // back, and on an answer: on the next button, a press would lead to state 136.
                a.driver->Wheel({0, 0}, 1);
                EXPECT_EQ(a.driver->runtime().input().focus().focused(), nullptr);
                press(Key::Enter, 5)(a);
                platform::Object* focused = a.driver->runtime().input().focus().focused();
                EXPECT_TRUE(focused && focused->name().rfind("Button_answer_", 0) == 0)
                    << "the ring is on " << (focused ? focused->Path() : std::string("nothing"));
            },
            135, 0, 0, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // A fatal failure ends the whole walk, since the following steps would start from the
        // wrong screen. The comparisons after it are softer and let the walk go on.
        ASSERT_NO_FATAL_FAILURE(step.act(app));
        EXPECT_EQ(app.app->state, step.state);
        EXPECT_EQ(app.app->stateMenu, step.menu);
        EXPECT_EQ(app.app->stateMessage, step.message);
        ExpectKeyboardOwnedByTopLayer(app, step.name, step.ring);
        if (!step.focus.empty()) {
            platform::Object* focused = app.driver->runtime().input().focus().focused();
            std::string path = focused ? focused->Path() : std::string();
            // Compares the end of the path only. The length is checked first, because subtracting
            // the larger size from the smaller would wrap around.
            EXPECT_TRUE(path.size() >= step.focus.size()
                && path.compare(path.size() - step.focus.size(), step.focus.size(), step.focus) == 0)
                << "the ring is on " << path;
        }
    }
}

} // namespace
} // namespace wordvane::testing
