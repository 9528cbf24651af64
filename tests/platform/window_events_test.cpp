// The host's translation of SDL's window events (what a real window delivers) into input.
#include "platform/headless_driver.h"
#include "support/headless_app.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

using namespace wordvane::platform;
using namespace wordvane::test;

// Window points start at the top left with y down, canvas pixels at the centre with y up. The
// point is scaled by drawable over window, then shifted by half the drawable: for the HiDPI case,
// x is 100 * 2 - 400 = -200 and y is 300 - 50 * 2 = 200.
TEST(WindowEvents, WindowPointsMapToCanvasPixels)
{
    struct Case {
        Vec2 point, window, drawable, expected;
    };
    const Case cases[] = {
        {{0, 0}, {400, 300}, {400, 300}, {-200, 150}}, // top left
        {{200, 150}, {400, 300}, {400, 300}, {0, 0}}, // centre
        {{400, 300}, {400, 300}, {400, 300}, {200, -150}}, // bottom right
        {{100, 50}, {400, 300}, {800, 600}, {-200, 200}}, // HiDPI: two pixels a point
        {{300, 225}, {400, 300}, {600, 450}, {150, -112.5f}}, // fractional scaling
    };
    for (const Case& c : cases) {
        Vec2 got = WindowToCanvas(c.point, c.window, c.drawable);
        EXPECT_FLOAT_EQ(got.x, c.expected.x) << c.point.x << "," << c.point.y;
        EXPECT_FLOAT_EQ(got.y, c.expected.y) << c.point.x << "," << c.point.y;
    }
}

TEST(WindowEvents, AMouseClickInWindowCoordinatesLandsOnTheButtonUnderIt)
{
    HeadlessDriver driver(400, 300);
    ASSERT_TRUE(driver.ok()) << driver.error();
    Object& canvas = AddCanvas(driver.scene());
    int upperRight = 0, lowerLeft = 0;
    AddButton(canvas, "UpperRight", {100, 75}, {80, 40}, &upperRight);
    AddButton(canvas, "LowerLeft", {-100, -75}, {80, 40}, &lowerLeft);
    driver.Step();

    // Canvas (100, 75) is window (300, 75): y grows downwards from the top edge.
    ASSERT_TRUE(PushMouseButton(true, 300, 75));
    driver.Step();
    ASSERT_TRUE(PushMouseButton(false, 300, 75));
    driver.Step();
    EXPECT_EQ(upperRight, 1);
    EXPECT_EQ(lowerLeft, 0);
    EXPECT_EQ(driver.runtime().input().lastClickPath(), "Canvas/UpperRight");

    // Window (100, 225) is canvas (-100, -75), the centre of the other button. The first counter
    // must then stay at 1.
    ASSERT_TRUE(PushMouseButton(true, 100, 225));
    ASSERT_TRUE(PushMouseButton(false, 100, 225));
    driver.Step();
    EXPECT_EQ(lowerLeft, 1);
    EXPECT_EQ(upperRight, 1);
}

namespace {

// Queues a key press as SDL delivers it, with the repeat flag marking those a held key generates.
// No release is ever sent. A failed ASSERT returns from this helper only, so the calling test
// carries on.
void PushKey(SDL_Keycode key, bool repeat)
{
    SDL_Event event {};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = key;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// Counts the frames in which back was pressed.
class BackCounter : public Behaviour {
public:
    using Behaviour::Behaviour;
    // Adds at most one per frame, however many key events that frame received.
    void Update() override
    {
        backFrames += object().scene().runtime()->input().backPressed() ? 1 : 0;
    }
    int backFrames = 0;
};

} // namespace

TEST(WindowEvents, AHeldBackKeyGoesBackOnceWhileAHeldBackspaceKeepsDeleting)
{
    HeadlessDriver driver(400, 300);
    ASSERT_TRUE(driver.ok()) << driver.error();
    BackCounter& counter = driver.scene().CreateRoot("Main").AddComponent<BackCounter>();
    Object& canvas = AddCanvas(driver.scene());
    Object& box = AddBox(canvas, "Field", {0, 0}, {200, 40});
    InputField& field = box.AddComponent<InputField>();
    field.SetText("abcd");
    field.Focus();
    // The caret must stand after the d, so that the backspaces have characters before them to
    // delete.
    field.MoveCaretToEnd(false);
    driver.Step();

    PushKey(SDLK_ESCAPE, false);
    driver.Step();
    for (int i = 0; i < 3; ++i) {
        PushKey(SDLK_ESCAPE, true);
        driver.Step();
    }
    // Four frames saw an Escape press, but only the first was not a repeat.
    EXPECT_EQ(counter.backFrames, 1);

    // All three presses reach the same frame and each must delete: d, c and b go, leaving a. The
    // field must also have kept its focus through the Escape presses.
    PushKey(SDLK_BACKSPACE, false);
    PushKey(SDLK_BACKSPACE, true);
    PushKey(SDLK_BACKSPACE, true);
    driver.Step();
    EXPECT_EQ(field.text(), "a");
}

TEST(WindowEvents, TheWheelScrollsTheListUnderThePointerWhereItTurned)
{
    HeadlessDriver driver(400, 300);
    ASSERT_TRUE(driver.ok()) << driver.error();
    Object& canvas = AddCanvas(driver.scene());
    // Each list is 150 wide, so at -100 and 100 they do not overlap. Content 800 high in a view of
    // 200 leaves 600 to scroll.
    auto addList = [&](const char* name, float x) -> ScrollView& {
        ScrollView& view = ScrollView::Build(AddBox(canvas, name, {x, 0}, {150, 200}));
        view.content->rectTransform().SetHeight(800);
        return view;
    };
    ScrollView& left = addList("Left", -100);
    ScrollView& right = addList("Right", 100);
    driver.Step();

    // Canvas (100, 0) is window (300, 150); the pointer then moves over the other list.
    SDL_Event wheel {};
    wheel.type = SDL_MOUSEWHEEL;
    // One notch towards the user, which SDL reports as negative. The whole and precise fields are
    // set alike, as for a plain wheel.
    wheel.wheel.y = -1;
    wheel.wheel.preciseY = -1;
    wheel.wheel.mouseX = 300;
    wheel.wheel.mouseY = 150;
    ASSERT_EQ(SDL_PushEvent(&wheel), 1) << SDL_GetError();
    SDL_Event motion {};
    motion.type = SDL_MOUSEMOTION;
    // Window (100, 150) is canvas (-100, 0), over the left list. Both events are handled in one
    // step, so using the frame's final pointer position instead of the wheel event's own would
    // scroll the wrong list.
    motion.motion.x = 100;
    motion.motion.y = 150;
    ASSERT_EQ(SDL_PushEvent(&motion), 1) << SDL_GetError();
    driver.Step();

    // One notch moves the content up by exactly the view's sensitivity.
    EXPECT_NEAR(right.content->rectTransform().anchoredPosition().y, right.scrollSensitivity, 1e-3);
    EXPECT_NEAR(left.content->rectTransform().anchoredPosition().y, 0, 1e-3);
}
