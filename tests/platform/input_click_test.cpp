/*
 * Sends pointer input through a headless canvas and checks which button, if one, receives the
 * click. A rig supplies the driver, canvas and a counting button; a test changes the scene, then
 * clicks through the driver or queues raw events and steps frames. Outcomes are read from the
 * returned ClickResult, the counter the listener raises and, in the colour test, the drawn pixels.
 * Positions are measured from the middle of the screen, so x runs from -200 to 200 and y from -150
 * to 150.
 */
#include "platform/headless_driver.h"
#include "support/headless_app.h"

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

using namespace wordvane::platform;
using namespace wordvane::test;

namespace {

// A 400 x 300 screen with one button of 100 x 50 at its centre.
struct ClickRig {
    HeadlessDriver driver {400, 300};
    Object* canvas = nullptr;
    int clicks = 0;
    Object* button = nullptr;
    ClickRig()
    {
        // A constructor cannot use ASSERT_*, so a driver that failed to start records its message
        // and ends the process before a test can use a null canvas.
        if (!driver.ok()) {
            ADD_FAILURE() << driver.error();
            std::abort();
        }
        canvas = &AddCanvas(driver.scene());
        button = &AddButton(*canvas, "Button", {0, 0}, {100, 50}, &clicks);
        driver.Step();
    }
};

struct ClickFixture : ::testing::Test, ClickRig { };

} // namespace

TEST_F(ClickFixture, AVisibleButtonTakesPressAndReleaseAtItsCentre)
{
    ClickResult result = driver.Click("Canvas/Button");
    EXPECT_TRUE(result.accepted());
    EXPECT_EQ(result.takenBy, "Canvas/Button");
    EXPECT_EQ(clicks, 1);
}

TEST_F(ClickFixture, InactiveCoveredAndDestroyedObjectsNeverGetTheClick)
{
    struct Case {
        const char* what;
        // Applied straight before the click with no Step between them, so the change must hold
        // without a frame of its own.
        std::function<void(ClickRig&)> arrange;
        bool blocked;
    };
    const Case cases[] = {
        {"button inactive", [](ClickRig& f) { f.button->SetActive(false); }, true},
        {"parent inactive",
            [](ClickRig& f) {
                Object& group = f.canvas->CreateChild("Group");
                f.button->SetParent(&group);
                group.SetActive(false);
            },
            true},
        {"covered by a dimmer",
            [](ClickRig& f) {
                Object& dimmer = f.canvas->CreateChild("Dimmer");
                dimmer.rectTransform().StretchToParent();
                // Alpha 0 makes the dimmer invisible, yet as a later sibling it lies above the
                // button and still stops the pointer.
                dimmer.AddComponent<Image>().SetColor({0, 0, 0, 0});
            },
            true},
        {"covered by a picture that lets the pointer through",
            [](ClickRig& f) {
                Object& glass = f.canvas->CreateChild("Glass");
                glass.rectTransform().StretchToParent();
                glass.AddComponent<Image>().raycastTarget = false;
            },
            false},
        {"under a layer drawn earlier",
            [](ClickRig& f) {
                Object& back = f.canvas->CreateChild("Back");
                back.rectTransform().StretchToParent();
                back.AddComponent<Image>();
                // Created last, the layer would cover the button as the dimmer does; moving it
                // first puts it underneath.
                back.SetAsFirstSibling();
            },
            false},
        {"being destroyed", [](ClickRig& f) { f.button->Destroy(); }, true},
        {"parent being destroyed",
            [](ClickRig& f) {
                Object& group = f.canvas->CreateChild("Group");
                f.button->SetParent(&group);
                group.Destroy();
            },
            true},
        {"not interactable", [](ClickRig& f) { f.button->GetComponent<Button>()->interactable = false; },
            true},
    };
    for (const Case& c : cases) {
        ClickRig f;
        c.arrange(f);
        // Aimed by position, because two cases move the button to Canvas/Group/Button, where the
        // old path no longer finds it.
        ClickResult result = f.driver.ClickAt({0, 0});
        EXPECT_EQ(f.clicks, c.blocked ? 0 : 1) << c.what;
        EXPECT_EQ(result.takenBy.empty(), c.blocked) << c.what << ": " << result.takenBy;
    }
}

TEST_F(ClickFixture, AButtonWhoseCentreIsOffTheScreenCannotBeClicked)
{
    button->rectTransform().SetAnchoredPosition({0, 200}); // the screen ends at y = 150
    ClickResult result = driver.Click("Canvas/Button");
    EXPECT_TRUE(result.found);
    EXPECT_FALSE(result.accepted());
    EXPECT_EQ(clicks, 0);
    // Spans 115 to 165: the top is cut off, but the centre at 140, where the click lands, is still
    // on screen.
    button->rectTransform().SetAnchoredPosition({0, 140}); // half on screen
    EXPECT_TRUE(driver.Click("Canvas/Button").accepted());
}

TEST_F(ClickFixture, ADestroyedObjectDisappearsAtOnceAndIsGoneAfterTheFrame)
{
    ObjectRef ref = button->ref();
    button->Destroy();
    EXPECT_EQ(driver.Find("Canvas/Button"), nullptr);
    // The raw pointer is last used here. The next click runs the frames that delete the object, so
    // afterwards only ref may be asked.
    EXPECT_FALSE(driver.Click(*button).found);
    ClickResult result = driver.ClickAt({0, 0});
    EXPECT_TRUE(result.takenBy.empty());
    EXPECT_FALSE(ref) << "the click's frames ended, so the object is deleted";
    EXPECT_EQ(canvas->childCount(), 0u);
    EXPECT_EQ(clicks, 0);
}

TEST_F(ClickFixture, PressAndReleaseMustHitTheSameButton)
{
    int otherClicks = 0;
    // Spans x 120 to 180, clear of the first button's -50 to 50, so the release at 150 lands on
    // this one alone.
    AddButton(*canvas, "Other", {150, 0}, {60, 50}, &otherClicks);
    Input& input = driver.runtime().input();
    input.Queue(InputEvent(InputEvent::Kind::PointerDown, {0, 0}));
    driver.Step();
    input.Queue(InputEvent(InputEvent::Kind::PointerUp, {150, 0}));
    driver.Step();
    EXPECT_EQ(clicks + otherClicks, 0);

    // Destroyed between press and release: the release clicks nothing.
    input.Queue(InputEvent(InputEvent::Kind::PointerDown, {0, 0}));
    driver.Step();
    button->Destroy();
    input.Queue(InputEvent(InputEvent::Kind::PointerUp, {0, 0}));
    driver.Step();
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(input.lastClickPath().empty());
}

TEST_F(ClickFixture, AClickOnAChildGoesToTheButtonAboveItAndListenersMayRemoveIt)
{
    Object& label = canvas->Find("Button")->CreateChild("Text");
    label.rectTransform().StretchToParent();
    // The label fills the button and takes the pointer itself, so the click has to climb to the
    // parent to find a listener.
    label.AddComponent<Text>().raycastTarget = true;
    ClickResult viaChild = driver.Click("Canvas/Button/Text");
    EXPECT_TRUE(viaChild.accepted());
    EXPECT_EQ(viaChild.takenBy, "Canvas/Button");

    Button& b = *button->GetComponent<Button>();
    b.RemoveAllListeners();
    // The listener destroys the very button whose click is being delivered; the click must still
    // be reported as accepted.
    b.AddListener([this] { button->Destroy(); });
    EXPECT_TRUE(driver.Click("Canvas/Button").accepted());
    EXPECT_EQ(driver.Find("Canvas/Button"), nullptr);
    EXPECT_EQ(clicks, 1) << "the removed listener did not run";
}

TEST_F(ClickFixture, ButtonsScrolledOutOfTheViewportCannotBeClicked)
{
    Object& list = AddBox(*canvas, "List", {0, 0}, {200, 100});
    ScrollView& view = ScrollView::Build(list);
    view.content->rectTransform().SetHeight(400);
    int rowClicks = 0;
    Object& row = AddButton(*view.content, "Row", {0, 0}, {200, 40}, &rowClicks);
    row.rectTransform().SetAnchors({0.5f, 1}, {0.5f, 1});
    row.rectTransform().SetPivot({0.5f, 1});
    // The row covers 300 to 340 below the content's top, while the 100 high list first shows 0 to
    // 100. Scrolled to the bottom it shows 300 to 400, which brings the row in.
    row.rectTransform().SetAnchoredPosition({0, -300}); // below the visible part
    button->SetActive(false);
    driver.Step();
    ClickResult hidden = driver.Click("Canvas/List/Viewport/Content/Row");
    EXPECT_TRUE(hidden.found);
    EXPECT_FALSE(hidden.accepted());
    EXPECT_EQ(rowClicks, 0);

    view.SetVerticalNormalizedPosition(0); // scrolled to the bottom, the row is in view
    driver.Step();
    EXPECT_TRUE(driver.Click("Canvas/List/Viewport/Content/Row").accepted());
    EXPECT_EQ(rowClicks, 1);
}

TEST_F(ClickFixture, AButtonUnderTheMouseShowsALighterTintOfItsColour)
{
    button->GetComponent<Image>()->SetColor({0.2f, 0.4f, 0.6f, 1});
    Object& label = AddBox(*canvas, "Label", {120, 100}, {60, 40});
    label.AddComponent<Image>().SetColor({0.2f, 0.4f, 0.6f, 1});
    label.AddComponent<Button>(); // no listener: takes no click, shows no hover
    auto move = [&](Vec2 at) {
        driver.runtime().input().Queue(InputEvent(InputEvent::Kind::PointerMove, at));
        driver.Step();
    };
    driver.Step();
    const Rgba plain = ReadCanvasPixel(driver.runtime(), {0, 0});
    ASSERT_TRUE(Near(plain, {51, 102, 153, 255})) << Describe(plain);

    move({10, 5});
    const Rgba hovered = ReadCanvasPixel(driver.runtime(), {0, 0});
    // A quarter of the way to white: 51 + 204 / 4 = 102, 102 + 153 / 4 = 140, 153 + 102 / 4 = 178,
    // fractions dropped.
    EXPECT_TRUE(Near(hovered, {102, 140, 178, 255})) << Describe(hovered);

    move({120, 100});
    EXPECT_TRUE(Near(ReadCanvasPixel(driver.runtime(), {0, 0}), plain)) << "the tint stayed behind";
    EXPECT_TRUE(Near(ReadCanvasPixel(driver.runtime(), {120, 100}), plain))
        << "a button that does nothing lit up";

    move({10, 5});
    driver.Click("Canvas/Button");
    // The pointer has not been moved away, so the plain colour must come back through the click
    // alone.
    EXPECT_TRUE(Near(ReadCanvasPixel(driver.runtime(), {0, 0}), plain)) << "a press keeps the tint";
}
