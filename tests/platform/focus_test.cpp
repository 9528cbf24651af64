// The keyboard focus over small scenes: which controls it reaches, how keys move it, and that it
// presses controls the way a click does.

#include "platform/focus.h"
#include "platform/headless_driver.h"
#include "support/headless_app.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace wordvane::platform;
using namespace wordvane::test;

namespace {

// Keeps the order in which the focus manager returns the controls, so comparing the result checks
// the sequence as well as which controls are included.
std::vector<std::string> Names(const Scene& scene)
{
    std::vector<std::string> names;
    for (Object* control : FocusManager::Controls(scene)) {
        names.push_back(control->name());
    }
    return names;
}

// An empty string means that no focus is shown. The manager may still remember a place then, as
// the scrolled grid test shows when a key brings the ring back.
std::string Focused(HeadlessDriver& driver)
{
    Object* focused = driver.runtime().input().focus().focused();
    return focused ? focused->name() : std::string();
}

} // namespace

TEST(Focus, ReachesOnlyControlsThePointerCouldReach)
{
    struct Case {
        const char* what;
        // Runs after buttons A, B and C are in place and before the scene is stepped.
        std::function<void(Object& canvas, Object& c)> change;
        std::vector<std::string> expected;
    };
    // Gives the buttons something to do, since a button without an action is not a focus stop. The
    // count itself is not checked in this test.
    int clicks = 0;
    const Case cases[] = {
        {"rows top to bottom, each row left to right", [](Object&, Object&) {}, {"A", "B", "C"}},
        {"an inactive control", [](Object&, Object& c) { c.SetActive(false); }, {"A", "B"}},
        {"a button that does not take presses",
            [](Object&, Object& c) { c.GetComponent<Button>()->interactable = false; }, {"A", "B"}},
        {"a button without any action",
            [](Object&, Object& c) { c.GetComponent<Button>()->RemoveAllListeners(); }, {"A", "B"}},
        {"a control moved off the screen",
            [](Object&, Object& c) {
                // Positions are measured from the centre with y upwards, so a 300 high screen ends
                // at y 150 and a centre at 400 lies well outside.
                c.rectTransform().SetAnchoredPosition({0, 400});
            },
            {"A", "B"}},
        {"a control of no size",
            [](Object&, Object& c) {
                c.rectTransform().SetSize({0, 0});
            },
            {"A", "B"}},
        {"a layer over the screen owns the keyboard",
            [&](Object& canvas, Object&) {
                // The size equals the driver's 400 by 300 screen, so all three buttons lie under
                // the cover. OK is a child of the cover and therefore stays reachable.
                Object& cover = AddBox(canvas, "Cover", {0, 0}, {400, 300});
                cover.AddComponent<Image>();
                AddButton(cover, "OK", {0, -60}, {80, 30}, &clicks);
            },
            {"OK"}},
        {"a picture that lets the pointer through covers nothing",
            [](Object& canvas, Object&) {
                Object& glass = AddBox(canvas, "Glass", {0, 0}, {400, 300});
                glass.AddComponent<Image>().raycastTarget = false;
            },
            {"A", "B", "C"}},
        {"a blocking layer leaves nothing to focus",
            [](Object& canvas, Object&) {
                AddBox(canvas, "Blocking", {0, 0}, {400, 300}).AddComponent<Image>();
            },
            {}},
        {"a control half covered at its centre is covered",
            [](Object& canvas, Object&) {
                // This box spans x -120 to -80 and y 80 to 120. The centre of A at (-100, 95)
                // falls inside, so A drops out although most of its 120 by 40 area is still
                // visible.
                AddBox(canvas, "Corner", {-100, 100}, {40, 40}).AddComponent<Image>();
            },
            {"B", "C"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // A new driver and scene for each case, so one case's change cannot leak into the next.
        HeadlessDriver driver {400, 300};
        Object& canvas = AddCanvas(driver.scene());
        // B is added before A and sits 5 higher, yet A is expected first: controls at slightly
        // different heights count as one row, ordered by x and not by creation.
        AddButton(canvas, "B", {100, 100}, {120, 40}, &clicks);
        AddButton(canvas, "A", {-100, 95}, {120, 40}, &clicks);
        Object& c = AddButton(canvas, "C", {0, 0}, {120, 40}, &clicks);
        test.change(canvas, c);
        driver.Step();
        EXPECT_EQ(Names(driver.scene()), test.expected);
    }
}

TEST(Focus, KeysMoveThroughAScrolledGridAndPressLikeAClick)
{
    HeadlessDriver driver {400, 300};
    Object& canvas = AddCanvas(driver.scene());
    Object& list = AddBox(canvas, "List", {0, 0}, {400, 300});
    ScrollView& view = ScrollView::Build(list);
    view.content->rectTransform().SetSizeDelta({0, 1000});
    // Sized once up front, because the buttons keep pointers to its elements and growing the
    // vector would leave them dangling.
    std::vector<int> clicks(20, 0);
    // Ten rows of two columns, 100 pixels apart; the view shows three.
    for (int i = 0; i < 20; ++i) {
        float x = i % 2 == 0 ? -90 : 90;
        // Integer division gives the line: items 0 and 1 are at y 450, items 18 and 19 at -450, so
        // each line is centred in its 100 pixel band of the 1000 pixel content.
        float y = 450 - 100 * static_cast<float>(i / 2);
        AddButton(
            *view.content, "Row_" + std::to_string(i), {x, y}, {160, 60}, &clicks[static_cast<size_t>(i)]);
    }
    driver.Step();
    auto visible = [&](const std::string& name) {
        Rect shown = view.viewport->rectTransform().CanvasBounds();
        Rect row = driver.Find("Canvas/List/Viewport/Content/" + name)->rectTransform().CanvasBounds();
        // y is the lower edge. Half a pixel of slack absorbs rounding in the scroll position.
        return row.y >= shown.y - 0.5f && row.yMax() <= shown.yMax() + 0.5f;
    };

    EXPECT_EQ(Focused(driver), "") << "no ring before the keyboard is used";
    driver.PressKey(Key::Down);
    EXPECT_EQ(Focused(driver), "Row_0") << "the first key only shows the focus";
    struct Move {
        Key key;
        bool shift;
        const char* expected;
    };
    // Each move starts where the one before ended, so the order of entries matters. Arrows stop at
    // an edge, as the repeated Row_3 and Row_0 show, while Tab wraps from Row_19 to Row_0 and
    // back. A page is three lines of two items: Row_0 goes to Row_6, then Row_12, and PageUp from
    // Row_19 gives 19 - 6 = Row_13.
    const Move moves[] = {
        // Down and Up move between lines in the same column, Left and Right within a line.
        {Key::Down, false, "Row_2"},
        {Key::Right, false, "Row_3"},
        {Key::Right, false, "Row_3"},
        {Key::Down, false, "Row_5"},
        {Key::Left, false, "Row_4"},
        {Key::Tab, false, "Row_5"},
        {Key::Tab, true, "Row_4"},
        {Key::Up, false, "Row_2"},
        {Key::Up, false, "Row_0"},
        {Key::Up, false, "Row_0"},
        {Key::Tab, true, "Row_19"},
        {Key::Home, false, "Row_0"},
        {Key::PageDown, false, "Row_6"},
        {Key::PageDown, false, "Row_12"},
        {Key::End, false, "Row_19"},
        {Key::Tab, false, "Row_0"},
        {Key::Tab, true, "Row_19"},
        {Key::PageUp, false, "Row_13"},
    };
    for (const Move& move : moves) {
        driver.PressKey(move.key, move.shift);
        EXPECT_EQ(Focused(driver), move.expected);
        EXPECT_TRUE(visible(move.expected)) << move.expected << " is scrolled into view";
    }

    Input& input = driver.runtime().input();
    // The last move left the focus on Row_13, so both presses below have to land there and raise
    // the shared click count as a pointer click would.
    int before = input.clickCount();
    driver.PressKey(Key::Enter);
    driver.PressKey(Key::Space);
    EXPECT_EQ(clicks[13], 2);
    EXPECT_EQ(input.clickCount(), before + 2);
    EXPECT_EQ(input.lastClickPath(), "Canvas/List/Viewport/Content/Row_13");

    // The pointer hides the ring; the next key shows it where it was.
    driver.Wheel({0, 0}, 1);
    EXPECT_EQ(Focused(driver), "");
    driver.PressKey(Key::Enter);
    EXPECT_EQ(clicks[13], 2) << "Enter without a shown focus presses nothing here";
    EXPECT_EQ(Focused(driver), "Row_13") << "it shows where the focus is instead";
    driver.PressKey(Key::Down);
    EXPECT_EQ(Focused(driver), "Row_15") << "the next line, in the same column";
}

TEST(Focus, ValueRowsStepAndFieldsSubmit)
{
    HeadlessDriver driver {400, 300};
    Object& canvas = AddCanvas(driver.scene());
    int titleClicks = 0, lower = 0, higher = 0, saves = 0, other = 0;
    Object& row = AddBox(canvas, "Row", {0, 110}, {300, 40});
    AddButton(row, "Title", {0, 0}, {160, 40}, &titleClicks);
    Object& left = AddButton(row, "Left", {-130, 0}, {30, 30}, &lower);
    Object& right = AddButton(row, "Right", {130, 0}, {30, 30}, &higher);
    auto& stepper = row.AddComponent<FocusStepper>();
    // Names the buttons that Left and Right press while the row has the focus, which also takes
    // them out of the list of stops.
    stepper.decrease = left.ref();
    stepper.increase = right.ref();
    std::vector<InputField*> fields;
    for (int i = 0; i < 2; ++i) {
        Object& box
            = AddBox(canvas, "Field_" + std::to_string(i), {0, 50 - 50 * static_cast<float>(i)}, {300, 36});
        box.AddComponent<Image>();
        auto& field = box.AddComponent<InputField>();
        Object& text = box.CreateChild("Text");
        text.rectTransform().StretchToParent();
        field.SetTextComponent(&text.AddComponent<Text>());
        fields.push_back(&field);
    }
    AddButton(canvas, "Save", {0, -60}, {120, 36}, &saves);
    AddButton(canvas, "Other", {0, -110}, {120, 36}, &other);
    driver.Step();

    EXPECT_EQ(
        Names(driver.scene()), (std::vector<std::string> {"Title", "Field_0", "Field_1", "Save", "Other"}))
        << "a value row's arrows are no stops of their own";
    // As in the grid test, the first key only shows the focus and does not move past Title.
    driver.PressKey(Key::Down);
    EXPECT_EQ(Focused(driver), "Title");
    driver.PressKey(Key::Right);
    driver.PressKey(Key::Right);
    driver.PressKey(Key::Left);
    // Two Rights and one Left go to the arrow buttons; Title keeps the focus and is not clicked.
    EXPECT_EQ(higher, 2);
    EXPECT_EQ(lower, 1);
    EXPECT_EQ(titleClicks, 0);

    driver.PressKey(Key::Tab);
    EXPECT_EQ(Focused(driver), "Field_0");
    EXPECT_EQ(driver.scene().focusedField(), fields[0]) << "the focused field takes the typing";
    driver.Type("Ana");
    driver.PressKey(Key::Left);
    // Key presses and typed text reach the driver separately, so this press must neither add a
    // character nor act as a click.
    driver.PressKey(Key::Space);
    EXPECT_EQ(fields[0]->text(), "Ana") << "Left moves the caret, Space is text (typed separately)";
    driver.PressKey(Key::Tab);
    EXPECT_EQ(driver.scene().focusedField(), fields[1]);
    driver.Type("x");
    EXPECT_EQ(fields[1]->text(), "x");
    EXPECT_EQ(fields[0]->text(), "Ana");
    // The focus is on Field_1 here. Enter skips to the next button in order, Save, and must not
    // reach Other.
    driver.PressKey(Key::Enter);
    EXPECT_EQ(saves, 1) << "Enter in a field presses the save row after it";
    EXPECT_EQ(other, 0);
}
