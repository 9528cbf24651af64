// The interface behaviours, frame by frame on a game clock moved by hand.
//
// Sections: the rig, tweens (move, colour, count), answer button, progress bar, spinner,
// scrollbars, screenshot key.

#include "core/controller.h"
#include "platform/headless_driver.h"
#include "platform/runtime.h"
#include "platform/scene.h"
#include "support/headless_app.h"
#include "ui/behaviours/action_color.h"
#include "ui/behaviours/action_count.h"
#include "ui/behaviours/action_move.h"
#include "ui/behaviours/action_rotate.h"
#include "ui/behaviours/game_button.h"
#include "ui/behaviours/game_progress.h"
#include "ui/behaviours/screenshot.h"
#include "ui/behaviours/scrollbar_hide.h"
#include "ui/behaviours/scrollbar_scroll.h"

#include <climits>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace wordvane {
namespace {

using platform::Color;
using platform::Object;
using platform::Vec3;

// --- The rig ---

// A power of two, so that sums of frame times are exact.
constexpr float kFrame = 0.125f;

// A scene with a canvas and the object "Main" carrying the controller. The controller itself does
// not run: its game clock is moved by hand, one frame step after the behaviours, as the app's own
// frame does (the behaviours of the canvas run before "Main").
struct Rig {
    // The scene has to stay the first member, because canvas and app are references initialised
    // from it in declaration order. It is also destroyed last, so both references stay bound to a
    // living scene for the life of the rig.
    platform::Scene scene;
    Object& canvas = scene.CreateRoot("Canvas");
    main& app = AddMain(scene);

    // Static because it runs while the rig is still being built, so it takes the scene as an
    // argument and touches no other member. Disabling the component keeps its own frame work from
    // moving gameTime, while the behaviours can still read and write its fields.
    static main& AddMain(platform::Scene& scene)
    {
        main& controller = scene.CreateRoot("Main").AddComponent<main>(Services {});
        controller.SetEnabled(false);
        return controller;
    }

    // Behaviours see the clock as it was before the step, so the first Frame after an Action call
    // runs at the very time of the call. The n-th frame therefore sees (n - 1) * 0.125 s elapsed,
    // and a 0.5 s tween needs five frames, not four, to finish.
    void Frame()
    {
        scene.Update();
        app.gameTime += kFrame;
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            Frame();
        }
    }

    // Without a parent the box goes directly under the canvas. Every box gets the same 100 by 40
    // size, which the checks do not depend on.
    Object& Box(const std::string& name, Object* parent = nullptr)
    {
        Object& box = (parent ? *parent : canvas).CreateChild(name);
        box.rectTransform().SetSizeDelta({100, 40});
        return box;
    }
};

// Positions run into the hundreds, so they get a wider tolerance than the colour overload below,
// whose channels lie between 0 and 1.
void ExpectNear(Vec3 actual, Vec3 expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.z, expected.z, 1e-3f);
}

void ExpectNear(Color actual, Color expected)
{
    EXPECT_NEAR(actual.r, expected.r, 1e-4f);
    EXPECT_NEAR(actual.g, expected.g, 1e-4f);
    EXPECT_NEAR(actual.b, expected.b, 1e-4f);
    EXPECT_NEAR(actual.a, expected.a, 1e-4f);
}

// --- Tweens: move ---

TEST(ActionMove, ForwardSpeedsUpAndReverseSettlesSlowly)
{
    // Share of the distance from the start position at each frame of a 0.5 s move; the frame at
    // d = 0 is the start look.
    struct Case {
        bool reverse;
        std::vector<float> shares;
    };
    // The forward share is the square of elapsed time over duration: at 0.125 s of 0.5 s it is
    // 0.25 * 0.25 = 0.0625. The reverse share is the square of the time that remains: at the same
    // moment 0.75 * 0.75 = 0.5625.
    const Case cases[] = {
        {false, {0, 0.0625f, 0.25f, 0.5625f, 1}},
        {true, {1, 0.5625f, 0.25f, 0.0625f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reverse ? "reverse" : "forward");
        Rig rig;
        // Starting away from zero shows that the move measures time from the call. A start time
        // wrongly taken as 0 would put the move past its end in the first frame.
        rig.app.gameTime = 2;
        Object& box = rig.Box("Box");
        box.rectTransform().SetLocalPosition({10, 20, 0});
        auto& move = box.AddComponent<ActionMove>();
        int done = 0;
        move.Action({1, 0, 0}, c.reverse, 0, 0.5f, 200, [&] { ++done; });
        // Checked before any frame runs: the call itself places the object at its start look.
        // Forward starts at the object's own x of 10, reverse at 10 + 200 and then comes back to
        // 10.
        ExpectNear(box.rectTransform().localPosition(), {c.reverse ? 210.0f : 10.0f, 20, 0});
        for (size_t frame = 0; frame < c.shares.size(); ++frame) {
            SCOPED_TRACE(frame);
            rig.Frame();
            ExpectNear(box.rectTransform().localPosition(), {10 + 200 * c.shares[frame], 20, 0});
            // The callback must run in the same frame that reaches the final position, neither a
            // frame before nor a frame after.
            EXPECT_EQ(done, frame + 1 == c.shares.size() ? 1 : 0);
        }
        EXPECT_EQ(move.state, 0);
        // The boost lasts until the end of the move: start 2 plus duration 0.5.
        EXPECT_FLOAT_EQ(rig.app.boostTime, 2.5f);
        rig.Frames(3);
        EXPECT_EQ(done, 1);
    }
}

TEST(ActionMove, WaitsOutTheDelayAtItsStartLook)
{
    Rig rig;
    Object& row = rig.Box("Row");
    auto& move = row.AddComponent<ActionMove>();
    // A reverse move ends where the object stood when it was called. With direction (0, -1) and
    // distance 100 the row starts 100 below its place and comes up to it. State 2 is the wait for
    // the delay, 3 the running phase and 0 idle.
    move.Action({0, -1, 0}, true, 0.25f, 0.5f, 100);
    rig.Frame(); // the delay is measured from this frame's game time, 0
    EXPECT_EQ(move.state, 2);
    rig.Frame();
    EXPECT_EQ(move.state, 2);
    ExpectNear(row.rectTransform().localPosition(), {0, -100, 0});
    EXPECT_FLOAT_EQ(rig.app.boostTime, 0) << "the boost starts with the running phase";
    rig.Frame(); // game time 0.25: running, first frame at d = 0
    EXPECT_EQ(move.state, 3);
    ExpectNear(row.rectTransform().localPosition(), {0, -100, 0});
    EXPECT_FLOAT_EQ(rig.app.boostTime, 0.75f);
    // Running began at game time 0.25, so these frames see 0.375, 0.5, 0.625 and 0.75, and the
    // last of them is exactly 0.5 s into the move.
    rig.Frames(4);
    EXPECT_EQ(move.state, 0);
    ExpectNear(row.rectTransform().localPosition(), {0, 0, 0});
}

TEST(ActionMove, BoostIsOnlyEverRaised)
{
    Rig rig;
    // Far beyond the 0.5 that this move would ask for, so a plain assignment in place of a maximum
    // would show at once.
    rig.app.boostTime = 50;
    auto& move = rig.Box("Box").AddComponent<ActionMove>();
    move.Action({1, 0, 0}, false, 0, 0.5f, 10);
    rig.Frames(6);
    EXPECT_FLOAT_EQ(rig.app.boostTime, 50);
}

TEST(ActionMove, CallingAgainRestartsFromWhereTheObjectIs)
{
    Rig rig;
    Object& box = rig.Box("Box");
    auto& move = box.AddComponent<ActionMove>();
    int first = 0;
    move.Action({1, 0, 0}, false, 0, 0.5f, 100, [&] { ++first; });
    rig.Frames(3); // at d = 0.25: a quarter of the way
    ExpectNear(box.rectTransform().localPosition(), {25, 0, 0});
    // This call comes at game time 0.375 and takes the current x of 25 as its base. Only y changes
    // from here on, and the 75 units left of the first move are dropped.
    move.Action({0, 1, 0}, false, 0, 0.5f, 100);
    rig.Frames(5);
    ExpectNear(box.rectTransform().localPosition(), {25, 100, 0});
    EXPECT_EQ(first, 0) << "a replaced move never runs its callback";
}

TEST(ActionMove, DisablingStopsWhereItIsWithoutCallback)
{
    // Deactivation is done on the parent panel, so that case also shows that the move stops when
    // an ancestor goes inactive, not just its own object.
    for (bool deactivateObject : {true, false}) {
        SCOPED_TRACE(deactivateObject ? "object deactivated" : "behaviour disabled");
        Rig rig;
        Object& panel = rig.Box("Panel");
        Object& box = rig.Box("Box", &panel);
        auto& move = box.AddComponent<ActionMove>();
        int done = 0;
        move.Action({1, 0, 0}, false, 0, 0.5f, 100, [&] { ++done; });
        rig.Frames(3);
        if (deactivateObject) {
            panel.SetActive(false);
        } else {
            move.SetEnabled(false);
        }
        // Asserted before another frame runs, so the state has to be cleared by the disabling
        // itself and not by a later update.
        EXPECT_EQ(move.state, 0);
        rig.Frames(6);
        if (deactivateObject) {
            panel.SetActive(true);
        } else {
            move.SetEnabled(true);
        }
        // Six frames are more than the rest of the move would need. A move that resumed after
        // enabling would reach 100 and run its callback.
        rig.Frames(6);
        ExpectNear(box.rectTransform().localPosition(), {25, 0, 0});
        EXPECT_EQ(done, 0);
    }
}

// --- Tweens: all of them with animations off ---

TEST(Tweens, CompleteInsideTheCallWhenAnimationsAreOff)
{
    Rig rig;
    // With animations off, each Action below must finish without a single frame. The delays passed
    // are not zero, so the checks also show that the delay is skipped along with the duration.
    rig.app.gameAnimation = 0;

    Object& moved = rig.Box("Moved");
    auto& move = moved.AddComponent<ActionMove>();
    bool moveDone = false;
    move.Action({0, 1, 0}, false, 0.5f, 1, 30, [&] { moveDone = true; });
    EXPECT_TRUE(moveDone);
    EXPECT_EQ(move.state, 0);
    ExpectNear(moved.rectTransform().localPosition(), {0, 30, 0});

    Object& reversed = rig.Box("Reversed");
    bool reverseDone = false;
    reversed.AddComponent<ActionMove>().Action({0, 1, 0}, true, 0.5f, 1, 30, [&] { reverseDone = true; });
    EXPECT_TRUE(reverseDone);
    // A reversed move ends at the object's own place, so completing at once must not leave it at
    // the offset start of 30.
    ExpectNear(reversed.rectTransform().localPosition(), {0, 0, 0});

    Object& faded = rig.Box("Faded");
    faded.AddComponent<platform::Image>().SetColor({1, 1, 1, 1});
    auto& fade = faded.AddComponent<ActionColor>();
    bool fadeDone = false;
    fade.Action({0, 0, 0, 0}, false, 0.5f, 0.5f, [&] { fadeDone = true; });
    EXPECT_TRUE(fadeDone);
    ExpectNear(faded.GetComponent<platform::Image>()->color(), {0, 0, 0, 0});

    Object& counted = rig.Box("Counted");
    counted.AddComponent<platform::Text>().SetText("3 words");
    auto& count = counted.AddComponent<ActionCount>();
    bool countDone = false;
    int updates = 0;
    count.Action(
        12, 0.5f, 1, false, [&] { countDone = true; }, [&] { ++updates; });
    EXPECT_TRUE(countDone);
    EXPECT_EQ(counted.GetComponent<platform::Text>()->text(), "12 words");
    // Jumping from 3 to 12 is one change of the text, so the update callback runs once and not
    // once per number passed.
    EXPECT_EQ(updates, 1);

    auto& progress = rig.Box("Progress").AddComponent<GameProgress>();
    progress.MoveVal(0.4f);
    EXPECT_EQ(progress.state, 0);
    // The bar's x scale is one minus its value, so a value of 0.4 leaves a scale of 0.6.
    EXPECT_FLOAT_EQ(progress.rtr->localScale().x, 0.6f);

    EXPECT_FLOAT_EQ(rig.app.boostTime, 0) << "nothing ran, so nothing boosts";
}

TEST(Tweens, AlwaysAnimateRunsEvenWithAnimationsOff)
{
    Rig rig;
    rig.app.gameAnimation = 0;
    Object& box = rig.Box("Box");
    auto& move = box.AddComponent<ActionMove>();
    // Set on the single component, this outweighs the app-wide setting. The move must then take
    // its usual five frames: a quarter of the way after three, done after two more.
    move.alwaysAnimate = true;
    bool done = false;
    move.Action({1, 0, 0}, false, 0, 0.5f, 100, [&] { done = true; });
    EXPECT_FALSE(done);
    rig.Frames(3);
    ExpectNear(box.rectTransform().localPosition(), {25, 0, 0});
    rig.Frames(2);
    EXPECT_TRUE(done);

    auto& progress = rig.Box("Progress").AddComponent<GameProgress>();
    progress.alwaysAnimate = true;
    progress.MoveVal(1);
    EXPECT_EQ(progress.state, 1);
}

// --- Tweens: colour ---

TEST(ActionColor, FadesEveryChannelAndReverseFadesBack)
{
    const Color white {1, 1, 1, 1};
    const Color clear {0, 0, 0, 0};
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse ? "reverse" : "forward");
        Rig rig;
        Object& layer = rig.Box("TopLayer");
        auto& image = layer.AddComponent<platform::Image>();
        image.SetColor(white);
        auto& fade = layer.AddComponent<ActionColor>();
        int done = 0;
        fade.Action(clear, reverse, 0, 0.5f, [&] { ++done; });
        // Both directions use the same call and only the ends change places: reverse begins at the
        // target colour and returns to the colour the image had before the call.
        const Color from = reverse ? clear : white;
        const Color to = reverse ? white : clear;
        ExpectNear(image.color(), from);
        // Colour changes in equal steps, 0.125 / 0.5 = 0.25 of the way per frame, unlike the
        // squared shares of a move.
        const float shares[] = {0, 0.25f, 0.5f, 0.75f, 1};
        for (float p : shares) {
            rig.Frame();
            ExpectNear(image.color(),
                {from.r + (to.r - from.r) * p, from.g + (to.g - from.g) * p, from.b + (to.b - from.b) * p,
                    from.a + (to.a - from.a) * p});
        }
        EXPECT_EQ(done, 1);
        EXPECT_EQ(fade.state, 0);
    }
}

TEST(ActionColor, DisablingKeepsTheColourOfThatMoment)
{
    Rig rig;
    Object& layer = rig.Box("TopLayer");
    auto& image = layer.AddComponent<platform::Image>();
    image.SetColor({1, 0, 0, 1});
    auto& fade = layer.AddComponent<ActionColor>();
    int done = 0;
    fade.Action({0, 0, 1, 1}, false, 0, 1, [&] { ++done; });
    rig.Frames(5); // d = 0.5
    layer.SetActive(false);
    layer.SetActive(true);
    // Long enough to finish the other half of the fade if it resumed. The colour must instead stay
    // midway between red and blue.
    rig.Frames(10);
    ExpectNear(image.color(), {0.5f, 0, 0.5f, 1});
    EXPECT_EQ(done, 0);
}

// --- Tweens: count ---

TEST(ActionCount, SplitsTheLeadingNumberFromWhatFollows)
{
    struct Case {
        const char* text;
        int value;
        const char* rest;
    };
    // A sign is consumed even when no digit follows, so "+x" leaves "x". Reading stops at the
    // first character that is not a digit, so "4-2" gives 4. A number too large for int is clamped
    // to the nearest limit, with all its digits still consumed.
    const Case cases[] = {
        {"12%", 12, "%"},
        {"+5", 5, ""},
        {"-7 left", -7, " left"},
        {"abc", 0, "abc"},
        {"+x", 0, "x"},
        {"", 0, ""},
        {"0", 0, ""},
        {"4-2", 4, "-2"},
        {"99999999999", INT_MAX, ""},
        {"-99999999999 m", INT_MIN, " m"},
        {"%5", 0, "%5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ActionCount::Split split = ActionCount::SplitLeadingNumber(c.text);
        EXPECT_EQ(split.value, c.value);
        EXPECT_EQ(split.rest, c.rest);
    }
}

TEST(ActionCount, KeepsTheSuffixAndSlowsDown)
{
    Rig rig;
    Object& digits = rig.Box("Digits");
    auto& text = digits.AddComponent<platform::Text>();
    text.SetText("12%");
    auto& count = digits.AddComponent<ActionCount>();
    int done = 0;
    int updates = 0;
    count.Action(
        40, 0, 1, false, [&] { ++done; }, [&] { ++updates; });
    std::vector<std::string> shown;
    int changes = 0;
    std::string last = text.text();
    // Nine frames cover 0 s to 1 s in eighths. The value is 40 - 28 * r * r, with r the share of
    // time left, so the texts read 12, 19, 24, 29, 33, 36, 38, 40 and 40.
    for (int frame = 0; frame <= 8; ++frame) {
        rig.Frame();
        shown.push_back(text.text());
        // Counted from the visible text, because a frame may round to the number already shown.
        // Here the first and last frames change nothing, which leaves seven changes in nine
        // frames.
        changes += text.text() != last;
        last = text.text();
    }
    EXPECT_EQ(shown.front(), "12%") << "the first frame shows the start value";
    EXPECT_EQ(shown[4], "33%") << "three quarters of the way at half time: 40 - 56 * 0.25 / 2";
    EXPECT_EQ(shown.back(), "40%");
    int previous = 12;
    for (const std::string& value : shown) {
        ASSERT_EQ(value.back(), '%');
        // stoi stops at the percent sign, so the suffix needs no stripping. The loop checks that
        // rounding never makes the count step backwards.
        int number = std::stoi(value);
        EXPECT_GE(number, previous);
        previous = number;
    }
    EXPECT_EQ(done, 1);
    EXPECT_EQ(updates, changes) << "upd runs once per change of the text";
}

TEST(ActionCount, RoundsHalvesToEven)
{
    // 0 to F over 1 s shows F * (1 - r^2) with r the remaining time.
    struct Case {
        int target;
        int frames; // the value read after this many frames
        std::string expected;
    };
    // Five frames mean half the time is left: 6 * (1 - 0.25) = 4.5. Times and values are exact in
    // binary, so the halves are true ties. The last two rows are no ties and guard against always
    // rounding up or always down.
    const Case cases[] = {
        {6, 5, "4"}, // 4.5 -> 4
        {10, 5, "8"}, // 7.5 -> 8
        {-10, 5, "-8"}, // -7.5 -> -8
        {10, 3, "4"}, // 4.375 -> 4
        {10, 7, "9"}, // 9.375 -> 9
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        Rig rig;
        Object& digits = rig.Box("Digits");
        auto& text = digits.AddComponent<platform::Text>();
        text.SetText("0");
        digits.AddComponent<ActionCount>().Action(c.target, 0, 1, false);
        rig.Frames(c.frames);
        EXPECT_EQ(text.text(), c.expected);
    }
}

TEST(ActionCount, SignOnlyBeforePositiveValues)
{
    struct Case {
        const char* start;
        int target;
        const char* end;
    };
    // The fourth argument of Action asks for a plus sign. Zero gets none, a negative value keeps
    // only its minus, and the suffix stays in place when the sign of the number changes.
    const Case cases[] = {{"+5", 0, "0"}, {"-3", 3, "+3"}, {"2 pts", -2, "-2 pts"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        Rig rig;
        Object& digits = rig.Box("Digits");
        auto& text = digits.AddComponent<platform::Text>();
        text.SetText(c.start);
        digits.AddComponent<ActionCount>().Action(c.target, 0, 0.5f, true);
        rig.Frames(6);
        EXPECT_EQ(text.text(), c.end);
    }
}

TEST(ActionCount, CountingToTheShownValueDoesNothing)
{
    // Both modes are tried because they finish in different ways: one over several frames, the
    // other inside the call. Neither may touch the text or run a callback when the target is
    // already shown.
    for (int animation : {1, 0}) {
        SCOPED_TRACE(animation);
        Rig rig;
        rig.app.gameAnimation = animation;
        Object& digits = rig.Box("Digits");
        auto& text = digits.AddComponent<platform::Text>();
        text.SetText("7 left");
        auto& count = digits.AddComponent<ActionCount>();
        int calls = 0;
        count.Action(
            7, 0, 0.5f, true, [&] { ++calls; }, [&] { ++calls; });
        EXPECT_EQ(count.state, 0);
        rig.Frames(6);
        EXPECT_EQ(text.text(), "7 left") << "not even the sign is added";
        EXPECT_EQ(calls, 0);
        EXPECT_FLOAT_EQ(rig.app.boostTime, 0);
    }
}

TEST(ActionCount, FindsTheTextOnAChild)
{
    Rig rig;
    Object& total = rig.Box("Total");
    auto& text = rig.Box("Digits", &total).AddComponent<platform::Text>();
    text.SetText("0");
    // With animations off the call completes at once, so the text can be checked without running
    // frames.
    rig.app.gameAnimation = 0;
    total.AddComponent<ActionCount>().Action(5, 0, 1, false);
    EXPECT_EQ(text.text(), "5");
}

// --- Answer button ---

struct ButtonRig : Rig {
    // Each state of each look gets its own colour, so the checks tell them apart.
    static constexpr Color kBg {0.1f, 0.1f, 0.1f, 1}, kBgOk {0.2f, 0.8f, 0.2f, 1},
        kBgFail {0.8f, 0.2f, 0.2f, 1};
    static constexpr Color kFont {0.9f, 0.9f, 0.9f, 1}, kFontOk {0, 0.3f, 0, 1}, kFontFail {0.3f, 0, 0, 1};

    // Members are initialised in this order, whatever the order in the constructor's list. The
    // button has to come first, since the other three are attached to it or to its child.
    Object& button;
    platform::Image& image;
    platform::Text& label;
    GameButton& feedback;

    ButtonRig()
        : button(Box("Button_answer_4"))
        , image(button.AddComponent<platform::Image>())
        , label(Box("Text", &button).AddComponent<platform::Text>())
        , feedback(button.AddComponent<GameButton>())
    {
        // Skin 1 names style 2; the others hold colours no check expects.
        main::buttonStyle decoy;
        decoy.bgColor = decoy.bgColorOk = decoy.bgColorFail = {0, 0, 1, 1};
        main::buttonStyle answer;
        answer.bgColor = kBg;
        answer.bgColorOk = kBgOk;
        answer.bgColorFail = kBgFail;
        answer.fontColor = kFont;
        answer.fontColorOk = kFontOk;
        answer.fontColorFail = kFontFail;
        app.buttonStyles = {decoy, decoy, answer};
        app.screenSkins.resize(2);
        app.screenSkins[1].gameButtonAnswerStyle = 2;
        app.gameSkin = 1;
        // The button starts in its style's ordinary colours, so a restore can be checked against
        // kBg and kFont.
        image.SetColor(kBg);
        label.SetColor(kFont);
    }

    // Frames until the feedback leaves state 1; returns the game time of that frame. The button's
    // own Update runs by hand, so that what it did is seen before the scene deletes a removed
    // button at the end of its frame.
    float RunOutFeedback()
    {
        for (int frame = 0; frame < 100; ++frame) {
            // Taken before the update so that the returned time is the one the behaviour saw. The
            // clock moves on only while the feedback is still running, so it stands at that same
            // time afterwards.
            float now = app.gameTime;
            feedback.Update();
            if (feedback.state != 1) {
                return now;
            }
            app.gameTime += kFrame;
        }
        // After 100 frames, 12.5 s, the feedback is taken as stuck. The tests' clocks start at 0
        // or later, so -1 cannot equal an expected end time.
        return -1;
    }
};

TEST(GameButton, CodesShowTheirColoursForTheirTime)
{
    enum class Look { Ok, Fail };
    struct Case {
        int code;
        int animation;
        Look look;
        float seconds;
    };
    // Codes 1 to 3 show the right-answer colours, 11 and 12 the wrong-answer ones. Only 1 and 12
    // last longer, 1.5 s, and with animations off they too are cut to 0.5 s.
    const Case cases[] = {
        {1, 1, Look::Ok, 1.5f},
        {1, 0, Look::Ok, 0.5f},
        {2, 1, Look::Ok, 0.5f},
        {3, 1, Look::Ok, 0.5f},
        {11, 1, Look::Fail, 0.5f},
        {11, 0, Look::Fail, 0.5f},
        {12, 1, Look::Fail, 1.5f},
        {12, 0, Look::Fail, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " animation " << c.animation);
        ButtonRig rig;
        rig.app.gameAnimation = c.animation;
        rig.app.gameTime = 1;
        ASSERT_TRUE(rig.feedback.Action(c.code));
        ExpectNear(rig.image.color(), c.look == Look::Ok ? ButtonRig::kBgOk : ButtonRig::kBgFail);
        ExpectNear(rig.label.color(), c.look == Look::Ok ? ButtonRig::kFontOk : ButtonRig::kFontFail);
        EXPECT_EQ(rig.feedback.state, 1);
        EXPECT_FLOAT_EQ(rig.feedback.actTime, 1 + c.seconds);
        // The feedback ends in the first frame whose game time is past the end.
        EXPECT_FLOAT_EQ(rig.RunOutFeedback(), 1 + c.seconds + kFrame);
        EXPECT_EQ(rig.feedback.state, 2);
        // The button is renamed as it is marked for removal, so a search for its old name finds
        // nothing although the object still exists until the scene's frame ends.
        EXPECT_EQ(rig.button.name(), "Button_for_remove");
        EXPECT_EQ(rig.canvas.Child("Button_answer_4"), nullptr);
        EXPECT_TRUE(rig.button.beingDestroyed());
        // The reference is taken while the object is still alive and tells afterwards whether it
        // is gone. After the next scene update rig.button itself must not be used.
        platform::ObjectRef gone = rig.button.ref();
        rig.scene.Update();
        EXPECT_FALSE(gone) << "deleted after the frame";
    }
}

TEST(GameButton, ACallbackReplacesTheRemoval)
{
    ButtonRig rig;
    int calls = 0;
    ASSERT_TRUE(rig.feedback.Action(1, [&] { ++calls; }));
    rig.RunOutFeedback();
    // These are full scene frames, so a button marked for removal would really be deleted here.
    // They also show that the callback does not run again in state 2.
    rig.Frames(3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(rig.feedback.state, 2);
    EXPECT_EQ(rig.canvas.Child("Button_answer_4"), &rig.button) << "the button stays";
    ExpectNear(rig.image.color(), ButtonRig::kBgOk);
}

TEST(GameButton, AWrongLetterRestoresTheColoursAndStays)
{
    ButtonRig rig;
    ASSERT_TRUE(rig.feedback.Action(13));
    ExpectNear(rig.image.color(), ButtonRig::kBgFail);
    ExpectNear(rig.label.color(), ButtonRig::kFontFail);
    // The wrong-letter code keeps its colours for 0.5 s, then returns to state 0 instead of 2,
    // which is why the same button can accept a code again.
    EXPECT_FLOAT_EQ(rig.RunOutFeedback(), 0.5f + kFrame);
    EXPECT_EQ(rig.feedback.state, 0);
    ExpectNear(rig.image.color(), ButtonRig::kBg);
    ExpectNear(rig.label.color(), ButtonRig::kFont);
    rig.Frames(2);
    EXPECT_EQ(rig.canvas.Child("Button_answer_4"), &rig.button);
    EXPECT_TRUE(rig.feedback.Action(13)) << "the letter may be pressed wrongly again";
}

TEST(GameButton, StartedFeedbackRefusesOtherCodesButTakesZero)
{
    ButtonRig rig;
    ASSERT_TRUE(rig.feedback.Action(11));
    // Moves the clock to 0.125 before the refused calls. Had one of them restarted the feedback,
    // actTime would no longer be 0.5: code 13, for example, would set 0.625.
    rig.Frame();
    EXPECT_FALSE(rig.feedback.Action(1));
    EXPECT_FALSE(rig.feedback.Action(13));
    EXPECT_FALSE(rig.feedback.Action(7));
    ExpectNear(rig.image.color(), ButtonRig::kBgFail);
    EXPECT_FLOAT_EQ(rig.feedback.actTime, 0.5f);
    EXPECT_EQ(rig.feedback.act, 11);

    EXPECT_TRUE(rig.feedback.Action(0));
    EXPECT_EQ(rig.feedback.state, 0);
    ExpectNear(rig.image.color(), ButtonRig::kBg);
    ExpectNear(rig.label.color(), ButtonRig::kFont);
    // Eight frames carry the clock past 0.5, when code 11 would have removed the button had it
    // still been running.
    rig.Frames(8);
    EXPECT_EQ(rig.canvas.Child("Button_answer_4"), &rig.button) << "code 0 ended the feedback";
}

TEST(GameButton, OtherCodesShowNothing)
{
    ButtonRig rig;
    rig.image.SetColor({0.5f, 0.5f, 0.5f, 1});
    int calls = 0;
    // The result is true because no feedback was running to refuse the call, not because something
    // was started. The callback is dropped along with it.
    EXPECT_TRUE(rig.feedback.Action(5, [&] { ++calls; }));
    EXPECT_EQ(rig.feedback.state, 0);
    // Twenty frames are 2.5 s, longer than the longest feedback of 1.5 s, so a late effect would
    // show.
    rig.Frames(20);
    ExpectNear(rig.image.color(), {0.5f, 0.5f, 0.5f, 1});
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(rig.canvas.Child("Button_answer_4"), &rig.button);
}

// --- Progress bar ---

TEST(GameProgress, MovesFromThreeTenthsToEightTenthsInHalfASecond)
{
    Rig rig;
    Object& background = rig.Box("Background");
    // A y scale other than 1 shows that the bar changes x alone and keeps the rest of the scale.
    background.rectTransform().SetLocalScale({1, 0.9f, 1});
    auto& bar = background.AddComponent<GameProgress>();
    bar.SetVal(0.3f);
    EXPECT_FLOAT_EQ(background.rectTransform().localScale().x, 0.7f);
    rig.app.gameTime = 4;
    bar.MoveVal(0.8f);
    EXPECT_FLOAT_EQ(rig.app.boostTime, 4.5f);
    // The scale falls evenly by 0.5 * 0.25 = 0.125 per frame, from 1 - 0.3 to 1 - 0.8.
    const float scales[] = {0.7f, 0.575f, 0.45f, 0.325f, 0.2f};
    for (float scale : scales) {
        rig.Frame();
        EXPECT_NEAR(background.rectTransform().localScale().x, scale, 1e-5f);
    }
    EXPECT_EQ(bar.state, 0);
    rig.Frames(3);
    EXPECT_NEAR(background.rectTransform().localScale().x, 0.2f, 1e-6f);
    EXPECT_FLOAT_EQ(background.rectTransform().localScale().y, 0.9f);
    EXPECT_FLOAT_EQ(background.rectTransform().localScale().z, 1);
}

TEST(GameProgress, MovesBackAndStopsAtTheTargetBetweenFrames)
{
    Rig rig;
    Object& background = rig.Box("Background");
    auto& bar = background.AddComponent<GameProgress>();
    bar.SetVal(0.9f);
    // Speed is the share of the whole move done per second, whatever the distance. After the third
    // frame 0.25 s * 3 = 0.75 is done; the fourth would give 1.125, which has to be held at 1.
    bar.speed = 3; // 1/3 s: the target falls between frames
    bar.MoveVal(0.4f);
    rig.Frames(3);
    EXPECT_EQ(bar.state, 1);
    EXPECT_NEAR(background.rectTransform().localScale().x, 0.1f + 0.5f * 0.75f, 1e-5f);
    rig.Frame();
    EXPECT_EQ(bar.state, 0);
    EXPECT_NEAR(background.rectTransform().localScale().x, 0.6f, 1e-6f) << "not past the target";
}

TEST(GameProgress, DisablingStopsTheMoveWhereItIs)
{
    Rig rig;
    Object& background = rig.Box("Background");
    auto& bar = background.AddComponent<GameProgress>();
    bar.SetVal(0);
    bar.MoveVal(1);
    rig.Frames(3); // a quarter of the way per frame: 1 - 0.5
    background.SetActive(false);
    EXPECT_EQ(bar.state, 0);
    background.SetActive(true);
    rig.Frames(4);
    EXPECT_NEAR(background.rectTransform().localScale().x, 0.5f, 1e-6f);
}

// --- Spinner ---

TEST(ActionRotate, TurnsClockwiseOnlyWhileTheGameClockRuns)
{
    Rig rig;
    rig.app.gameTime = 3;
    Object& icon = rig.Box("Icon");
    auto& spinner = icon.AddComponent<ActionRotate>();
    // The clock is read when the component is added. Otherwise the first frame would turn the icon
    // by all the time that passed before it existed.
    EXPECT_FLOAT_EQ(spinner.lastTime, 3);
    rig.Frames(4); // three frames of clock have passed when the fourth runs
    EXPECT_NEAR(icon.rectTransform().rotation(), -3 * kFrame * 180, 1e-3f) << "negative: clockwise";
    rig.scene.Update(); // takes the clock's last step
    float before = icon.rectTransform().rotation();
    EXPECT_NEAR(before, -90, 1e-3f);
    rig.scene.Update();
    rig.scene.Update();
    EXPECT_FLOAT_EQ(icon.rectTransform().rotation(), before) << "the clock stood still";
    // Speed is in degrees per second, so one second of clock at 90 turns the icon a further 90
    // degrees, measured from where it stands.
    spinner.speed = 90;
    rig.app.gameTime += 1;
    rig.scene.Update();
    EXPECT_NEAR(icon.rectTransform().rotation(), before - 90, 1e-3f);
}

// --- Scrollbars ---

TEST(ScrollbarHide, HidesTheHandleWhileThePanelAboveSlides)
{
    Rig rig;
    Object& panel = rig.Box("Menu_100");
    auto& move = panel.AddComponent<ActionMove>();
    Object& area = rig.Box("Area", &panel);
    auto& view = platform::ScrollView::Build(area);
    auto& hide = view.verticalScrollbar->AddComponent<ScrollbarHide>();
    // The mover and the handle are looked up by the time the first frame has run, so they are
    // checked only after it.
    rig.Frame();
    EXPECT_EQ(hide.act, &move);
    ASSERT_NE(hide.rtr, nullptr);
    EXPECT_EQ(&hide.rtr->object(), view.handle);

    // Called at game time 0.125, the move waits until 0.375 and arrives at 0.625. The frames below
    // see 0.125, then 0.25 to 0.5, then 0.625.
    move.Action({-1, 0, 0}, true, 0.25f, 0.25f, 300);
    rig.Frame(); // in the delay already
    EXPECT_FALSE(view.handle->activeSelf());
    EXPECT_EQ(hide.state, 0);
    rig.Frames(3); // the rest of the delay, then running
    EXPECT_EQ(move.state, 3);
    EXPECT_FALSE(view.handle->activeSelf());
    rig.Frame(); // arrives; the scrollbar below the panel sees it in the same frame
    EXPECT_EQ(move.state, 0);
    EXPECT_TRUE(view.handle->activeSelf());
    EXPECT_EQ(hide.state, 1);
}

TEST(ScrollbarHide, WithoutAMoverLeavesTheHandleAlone)
{
    Rig rig;
    Object& area = rig.Box("ButtonsArea");
    area.AddComponent<ActionMove>(); // on the scroll view itself, not above the scrollbar's object
    auto& view = platform::ScrollView::Build(area);
    auto& hide = area.AddComponent<ScrollbarHide>();
    // Hidden by hand first: a behaviour that took the lack of a mover for a finished move would
    // show the handle again.
    view.handle->SetActive(false);
    rig.Frames(3);
    EXPECT_EQ(hide.act, nullptr);
    EXPECT_FALSE(view.handle->activeSelf());
}

TEST(ScrollbarScroll, MovingContentBoostsForThreeSeconds)
{
    Rig rig;
    Object& area = rig.Box("ButtonsArea");
    auto& view = platform::ScrollView::Build(area);
    auto& scroll = area.AddComponent<ScrollbarScroll>();
    rig.app.gameTime = 10;
    // Gives the behaviour time to find the content and note its position, so that finding it is
    // not itself taken for a movement.
    rig.Frames(2);
    EXPECT_EQ(scroll.srcontent, view.content);
    EXPECT_FLOAT_EQ(rig.app.boostTime, 0) << "nothing moved";

    view.content->rectTransform().SetAnchoredPosition(
        view.content->rectTransform().anchoredPosition() + platform::Vec2 {0, 0.0005f});
    rig.Frame();
    EXPECT_FLOAT_EQ(rig.app.boostTime, 0) << "too small to count";

    // Read before the frame, because Frame moves the clock on after the behaviours have used it.
    float now = rig.app.gameTime;
    view.content->rectTransform().SetAnchoredPosition(
        view.content->rectTransform().anchoredPosition() + platform::Vec2 {0, 40});
    rig.Frame();
    EXPECT_FLOAT_EQ(rig.app.boostTime, now + 3);
    rig.Frames(2);
    EXPECT_FLOAT_EQ(rig.app.boostTime, now + 3) << "only a movement renews it";

    rig.app.boostTime = 1000;
    // Moving back the other way counts as movement too, yet the 1000 already set must not drop to
    // three seconds from now.
    view.content->rectTransform().SetAnchoredPosition(
        view.content->rectTransform().anchoredPosition() - platform::Vec2 {0, 40});
    rig.Frame();
    EXPECT_FLOAT_EQ(rig.app.boostTime, 1000);
}

// --- Screenshot key ---

TEST(Screenshot, NamesFilesByHundredthsRoundedHalfToEven)
{
    // The name is the time in seconds times 100. 0.125 and 0.375 are exact in binary, so 12.5 and
    // 37.5 are true ties that go to the even neighbours 12 and 38.
    EXPECT_EQ(Screenshot::FileName(0), "0.png");
    EXPECT_EQ(Screenshot::FileName(0.125), "12.png");
    EXPECT_EQ(Screenshot::FileName(0.375), "38.png");
    EXPECT_EQ(Screenshot::FileName(61.234), "6123.png");
    EXPECT_EQ(Screenshot::FileName(2.0), "200.png");
}

TEST(Screenshot, TheKeySavesWhatIsOnScreen)
{
    // Declared before the driver and therefore destroyed after it, so the folder outlives the
    // runtime that writes into it.
    test::TempDir folder;
    platform::RuntimeOptions options;
    options.headless = true;
    options.width = 120;
    options.height = 200;
    options.fixedStep = 0.125;
    options.screenshotDirectory = folder.path();
    std::string error;
    auto runtime = platform::Runtime::Create(options, &error);
    ASSERT_TRUE(runtime) << error;
    // The driver takes over the runtime here, so from now on it is reached through
    // driver.runtime() and the local pointer is empty.
    platform::HeadlessDriver driver(std::move(runtime));
    Object& canvas = test::AddCanvas(driver.scene());
    // The box is as large as the screen, so the pixel read later is red wherever the picture's
    // origin lies.
    Object& red = test::AddBox(canvas, "Red", {0, 0}, {120, 200});
    red.AddComponent<platform::Image>().SetColor({1, 0, 0, 1});
    canvas.AddComponent<Screenshot>();

    driver.Step(3);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << "no key, no picture";

    driver.PressKey(platform::Key::Screenshot); // the fourth frame: 0.5 s
    // The name is built from the runtime's clock after the key's frame, and the next line pins it
    // to a fixed value: 4 * 0.125 s = 0.5 s, which gives 50.
    std::string expected = folder.File(Screenshot::FileName(driver.runtime().clock().realtimeSinceStartup()));
    EXPECT_EQ(expected, folder.File("50.png"));
    ASSERT_TRUE(std::filesystem::exists(expected));
    test::Rgba centre = test::ReadPngPixel(expected, 60, 100);
    EXPECT_TRUE(test::Near(centre, {255, 0, 0, 255})) << test::Describe(centre);
    // Further frames after the press would add files with other names if the key were still taken
    // as pressed.
    driver.Step(2);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1)
        << "one press, one picture";
}

} // namespace
} // namespace wordvane
