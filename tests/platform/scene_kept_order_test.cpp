// The scene keeps its draw order and behaviour list between frames: an idle frame neither walks the
// tree again nor draws, yet every change, of a value or of the tree, is drawn on the very next frame.

#include "platform/headless_driver.h"
#include "platform/render.h"
#include "support/headless_app.h"

#include <functional>
#include <gtest/gtest.h>

using namespace wordvane::platform;
using namespace wordvane::test;

namespace {

// The colour bands do not overlap, so a pixel passes at most one of these tests, and a blended
// edge pixel such as (128, 0, 0) passes none. Probe points therefore have to lie well inside a
// shape.
bool IsRed(Rgba p)
{
    return p.r > 200 && p.g < 60 && p.b < 60;
}
bool IsGreen(Rgba p)
{
    return p.g > 200 && p.r < 60 && p.b < 60;
}
bool IsBlue(Rgba p)
{
    return p.b > 200 && p.r < 60 && p.g < 60;
}
bool IsBlack(Rgba p)
{
    return p.r < 30 && p.g < 30 && p.b < 30;
}
bool IsWhite(Rgba p)
{
    return p.r > 200 && p.g > 200 && p.b > 200;
}

// Counts the updates it receives. The hook runs after the count, so an update that goes on to
// change the scene has already been counted.
class Counter : public Behaviour {
public:
    using Behaviour::Behaviour;
    int updates = 0;
    std::function<void()> onUpdate;
    void Update() override
    {
        ++updates;
        if (onUpdate) {
            onUpdate();
        }
    }
};

// 200 x 200, black. A red box at (-50, 50); a green box at (50, 50) with a hidden blue child over it;
// a white label along y = 0 (left half); a list at (0, -60), 100 x 60, whose content is 200 high:
// a red row at its top (0..40), a blue row from 60 to 100 just below the viewport, a green row at
// the bottom (160..200).
struct Rig {
    // The pointers below refer to objects in this driver's scene, so they must not be used after
    // the rig is gone or after a test has destroyed the object.
    HeadlessDriver driver {200, 200};
    Object* canvas;
    Object* red;
    Object* green;
    Object* blue;
    Object* empty;
    Text* label;
    ScrollView* list;
    Counter* counter;
    Rig()
    {
        canvas = &AddCanvas(driver.scene());
        red = &AddBox(*canvas, "Red", {-50, 50}, {40, 40});
        red->AddComponent<Image>().SetColor({1, 0, 0, 1});
        green = &AddBox(*canvas, "Green", {50, 50}, {40, 40});
        green->AddComponent<Image>().SetColor({0, 1, 0, 1});
        // Same centre and size as its green parent and drawn over it, so showing it turns (50, 50)
        // from green to blue.
        blue = &AddBox(*green, "Blue", {0, 0}, {40, 40});
        blue->AddComponent<Image>().SetColor({0, 0, 1, 1});
        blue->SetActive(false);
        empty = &AddBox(*canvas, "Empty", {-50, -20}, {20, 20});
        label = &AddBox(*canvas, "Label", {-50, 0}, {100, 24}).AddComponent<Text>();
        label->SetFontSize(20);
        label->SetAlignment(TextAlignment::MiddleLeft);
        label->SetColor({1, 1, 1, 1});
        // One narrow letter at the left end of a label spanning x -100 to 0 leaves the strip from
        // -70 to -10 almost free of white, until a longer text reaches into it.
        label->SetText("i");

        Object& listBox = AddBox(*canvas, "List", {0, -60}, {100, 60});
        list = &ScrollView::Build(listBox);
        list->SetScrollbarWidth(0);
        // 200 of content in a viewport 60 high leaves 140 to scroll, the distance the scroll case
        // uses to reach the end.
        list->content->rectTransform().SetHeight(200);
        AddRow("Top", 0, {1, 0, 0, 1});
        AddRow("Middle", 60, {0, 0, 1, 1});
        AddRow("Lower", 160, {0, 1, 0, 1});

        counter = &canvas->AddComponent<Counter>();
        // Gets the first walk of the tree and the first drawing done before a test measures
        // anything. The counters are no longer zero afterwards, so tests compare them with a value
        // read beforehand.
        driver.Step(3);
    }
    // Hangs a full-width row, 40 high, from the top edge of the content. The pivot is the row's
    // own top edge and y grows upwards, hence the minus sign: top = 60 covers 60 to 100 below the
    // content's top.
    void AddRow(const std::string& name, float top, Color color)
    {
        RectTransform& at = list->content->CreateChild(name).rectTransform();
        at.SetAnchorMin({0, 1});
        at.SetAnchorMax({1, 1});
        at.SetPivot({0.5f, 1});
        at.SetAnchoredPosition({0, -top});
        at.SetSizeDelta({0, 40});
        at.object().AddComponent<Image>().SetColor(color);
    }
    Rgba At(Vec2 p) { return ReadCanvasPixel(driver.runtime(), p); }
    int Count(const std::function<bool(Rgba)>& match, float x0, float y0, float x1, float y1)
    {
        return CountCanvasPixels(driver.runtime(), match, x0, y0, x1, y1);
    }
    // The tests read this and Builds before and after a step: an equal value means no drawing, or
    // no walk of the tree, took place in between.
    std::uint64_t Drawn() { return driver.runtime().renderer().frame(); }
    std::uint64_t Builds() { return driver.scene().drawOrderBuilds(); }
};

TEST(SceneKeptOrder, AnIdleFrameKeepsTheDrawOrderRunsEveryBehaviourAndDrawsNothing)
{
    Rig rig;
    // The viewport's top edge is at y = -30. The point (0, -40) is 10 below it, in the red row;
    // (0, -80) is 50 below it, in the gap between the rows at 40 and 60.
    ASSERT_TRUE(IsRed(rig.At({-50, 50})));
    ASSERT_TRUE(IsRed(rig.At({0, -40})));
    ASSERT_TRUE(IsBlack(rig.At({0, -80})));
    const std::uint64_t drawn = rig.Drawn(), builds = rig.Builds(), version = rig.driver.scene().treeVersion();
    const int updates = rig.counter->updates;
    rig.driver.Step(5);
    EXPECT_EQ(rig.Builds(), builds) << "the tree was walked again though nothing changed";
    EXPECT_EQ(rig.driver.scene().treeVersion(), version);
    EXPECT_EQ(rig.Drawn(), drawn);
    // Behaviours still have to run on frames that draw nothing, once per step.
    EXPECT_EQ(rig.counter->updates, updates + 5);
    EXPECT_TRUE(IsRed(rig.At({-50, 50})));
}

// One change and its proof. The probe must hold in its before form on an untouched rig, or the
// after form would prove nothing; treeChanges says whether the next step must walk the tree again
// or must not.
struct Change {
    const char* name;
    std::function<void(Rig&)> make;
    std::function<bool(Rig&)> before;
    std::function<bool(Rig&)> after;
    bool treeChanges;
};

TEST(SceneKeptOrder, EveryChangeOfAValueOrOfTheTreeIsDrawnOnTheNextFrame)
{
    // These build probes that run later, against a rig that does not exist yet, so the point is
    // captured by value.
    auto redAt = [](Vec2 p) { return [p](Rig& r) { return IsRed(r.At(p)); }; };
    auto greenAt = [](Vec2 p) { return [p](Rig& r) { return IsGreen(r.At(p)); }; };
    auto blueAt = [](Vec2 p) { return [p](Rig& r) { return IsBlue(r.At(p)); }; };
    auto blackAt = [](Vec2 p) { return [p](Rig& r) { return IsBlack(r.At(p)); }; };
    const Change changes[] = {
        {"colour",
            [](Rig& r) {
                r.red->GetComponent<Image>()->SetColor({0, 0, 1, 1});
            },
            redAt({-50, 50}), blueAt({-50, 50}), false},
        {"position",
            [](Rig& r) {
                // The box moves from y 30..70 to -10..30, so (-50, 20) is outside it before and
                // inside it after.
                r.red->rectTransform().SetAnchoredPosition({-50, 10});
            },
            blackAt({-50, 20}), redAt({-50, 20}), false},
        {"fill amount",
            [](Rig& r) {
                Image& image = *r.red->GetComponent<Image>();
                image.SetFillMethod(FillMethod::Radial360);
                // The probe (-60, 40) lies in the lower left quarter of the box, which a quarter
                // fill must leave empty.
                image.SetFillAmount(0.25f);
            },
            redAt({-60, 40}), blackAt({-60, 40}), false},
        {"image switched off", [](Rig& r) { r.red->GetComponent<Image>()->SetEnabled(false); },
            redAt({-50, 50}), blackAt({-50, 50}), false},
        {"text", [](Rig& r) { r.label->SetText("WWWWWW"); },
            [](Rig& r) { return r.Count(IsWhite, -70, -8, -10, 8) < 5; },
            [](Rig& r) { return r.Count(IsWhite, -70, -8, -10, 8) > 20; }, false},
        {"scroll", [](Rig& r) { r.list->ScrollBy(140); }, blackAt({0, -75}), greenAt({0, -75}), false},
        {"scrolled by hand, clamped before drawing",
            [](Rig& r) {
                // Far beyond the end at 140. The next step must pull it back before it draws, or
                // the rows would have left the viewport and the probe would find black.
                r.list->content->rectTransform().SetAnchoredPosition({0, 500});
            },
            blackAt({0, -80}), greenAt({0, -75}), false},
        {"hidden", [](Rig& r) { r.red->SetActive(false); }, redAt({-50, 50}), blackAt({-50, 50}), true},
        {"shown", [](Rig& r) { r.blue->SetActive(true); }, greenAt({50, 50}), blueAt({50, 50}), true},
        {"new child",
            [](Rig& r) {
                Object& added = AddBox(*r.canvas, "Added", {50, -10}, {20, 20});
                added.AddComponent<Image>().SetColor({0, 0, 1, 1});
            },
            blackAt({50, -10}), blueAt({50, -10}), true},
        {"component added",
            [](Rig& r) {
                // Adding a component to an object that already exists counts as a change of the
                // tree, whereas switching an image off, above, counts as a change of a value.
                r.empty->AddComponent<Image>().SetColor({0, 1, 0, 1});
            },
            blackAt({-50, -20}), greenAt({-50, -20}), true},
        {"destroyed", [](Rig& r) { r.green->Destroy(); }, greenAt({50, 50}), blackAt({50, 50}), true},
        {"sibling order: the red box comes over the green one",
            [](Rig& r) {
                r.red->rectTransform().SetAnchoredPosition({50, 50});
                // Draws the moved box first, still under the green one. What the test measures
                // afterwards is then due to the new sibling order alone.
                r.driver.Step();
                r.red->SetAsLastSibling();
            },
            greenAt({50, 50}), redAt({50, 50}), true},
        {"reparented into the list's viewport, which clips it away",
            [](Rig& r) {
                r.red->SetParent(r.list->viewport);
                // The list is centred at y = -60, so 110 above that is y = 50, where the box
                // already was. It vanishes because of the clipping, not because it moved.
                r.red->rectTransform().SetAnchoredPosition({-50, 110});
            },
            redAt({-50, 50}), blackAt({-50, 50}), true},
        {"clipping switched off shows the rows below the viewport",
            [](Rig& r) { r.list->viewport->SetClipsChildren(false); }, blackAt({0, -95}), blueAt({0, -95}),
            true},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // A fresh rig for each case, so no change can hide or cause another.
        Rig rig;
        ASSERT_TRUE(change.before(rig)) << "the probe does not already show the change";
        change.make(rig);
        // Read after the change, since a change may run a step of its own, as the sibling order
        // case does.
        const std::uint64_t drawn = rig.Drawn(), builds = rig.Builds();
        rig.driver.Step();
        EXPECT_TRUE(change.after(rig));
        EXPECT_GT(rig.Drawn(), drawn);
        if (change.treeChanges) {
            EXPECT_GT(rig.Builds(), builds);
        } else {
            EXPECT_EQ(rig.Builds(), builds) << "a changed value needs no new walk of the tree";
        }
        // Then kept again, the draw order included.
        const std::uint64_t changed = rig.Drawn(), rebuilt = rig.Builds();
        // Two idle steps show that the change was drawn once and did not leave the scene marked as
        // changed.
        rig.driver.Step(2);
        EXPECT_EQ(rig.Drawn(), changed);
        EXPECT_EQ(rig.Builds(), rebuilt);
        EXPECT_TRUE(change.after(rig));
    }
}

TEST(SceneKeptOrder, TheKeptBehaviourListFollowsChangesMadeWhileTheFrameRuns)
{
    HeadlessDriver driver(100, 100);
    Object& canvas = AddCanvas(driver.scene());
    Object& first = canvas.CreateChild("First");
    Object& second = canvas.CreateChild("Second");
    Object& third = canvas.CreateChild("Third");
    Counter& a = first.AddComponent<Counter>();
    Counter& b = second.AddComponent<Counter>();
    Counter& c = third.AddComponent<Counter>();
    // The objects were created in this order and their updates run in it, so the hook on a can
    // affect b and c before their turn in the same frame.
    driver.Step(2);
    ASSERT_EQ(a.updates, 2);
    ASSERT_EQ(b.updates, 2);
    ASSERT_EQ(c.updates, 2);

    // An earlier behaviour hides a later one's object: that one does not run in the same frame.
    a.onUpdate = [&] { second.SetActive(false); };
    driver.Step();
    // The count stays at 2 because a hid the object before b had its turn; c, further on, still
    // ran.
    EXPECT_EQ(b.updates, 2);
    EXPECT_EQ(c.updates, 3);

    // An earlier behaviour deletes a later one's object in mid-frame: it is skipped, not called.
    a.onUpdate = [&] {
        third.Destroy();
        // Empties the queue at once instead of at the end of the frame, so the kept list has to
        // cope with an entry whose object is already deleted. From here on c must not be touched.
        driver.scene().ApplyDestroyQueue();
    };
    driver.Step();
    // Asks the scene by path, because the reference to the object no longer refers to anything.
    EXPECT_EQ(driver.scene().Find("Canvas/Third"), nullptr);

    // One added while the frame runs starts on the next frame; one shown again runs again.
    Counter* added = nullptr;
    a.onUpdate = [&] {
        added = &canvas.CreateChild("Added").AddComponent<Counter>();
        second.SetActive(true);
        a.onUpdate = nullptr;
    };
    driver.Step();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->updates, 0);
    EXPECT_EQ(b.updates, 2) << "the frame runs the behaviours that were active when it began";
    driver.Step();
    EXPECT_EQ(added->updates, 1);
    EXPECT_EQ(b.updates, 3);
    // Two steps at the start and four single ones since: the changes made from its hook never cost
    // a an update.
    EXPECT_EQ(a.updates, 6);
}

} // namespace
