/*
 * Checks how the scene turns anchors, pivot, offset, size, scale and rotation into a rectangle on
 * the canvas, whose origin is the centre of the screen with y growing upwards. The table tests
 * build a new fixture per case, set the layout values and compare the result with numbers worked
 * out by hand. The later tests change the screen size or use the alternative setters, and check
 * that the rectangle and the stored values still agree. Rectangles are read straight after the
 * setters, with no frame run in between.
 */
#include "platform/scene.h"

#include <gtest/gtest.h>

using namespace wordvane::platform;

namespace {

// A rectangle is given by its lower left corner, then width and height. The anchors are fractions
// of the parent, (0, 0) being its lower left and (1, 1) its upper right corner.
struct RectCase {
    const char* what;
    Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    Rect bounds; // on the canvas
    Vec2 position; // of the pivot, on the canvas
};

// Compares within a thousandth of a unit, as the values come from floating point arithmetic; the
// label names the failing case.
void ExpectRect(const Rect& actual, const Rect& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-3) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3) << what;
    EXPECT_NEAR(actual.width, expected.width, 1e-3) << what;
    EXPECT_NEAR(actual.height, expected.height, 1e-3) << what;
}

// A 400 x 300 screen; the root covers it, so its rectangle runs from (-200, -150) to (200, 150).
struct Fixture {
    Scene scene;
    Object* canvas;
    Fixture()
    {
        scene.SetScreenSize({400, 300});
        canvas = &scene.CreateRoot("Canvas");
        // Ties the root to the screen, so a later change of the screen size reaches its
        // descendants.
        canvas->rectTransform().StretchToParent();
    }
};

} // namespace

TEST(SceneRect, ChildRectanglesFollowAnchorsPivotAndOffsets)
{
    // With separate anchors the size delta is added to the span between them: the margins case
    // gives 400 - 20 = 380 by 300 - 40 = 260. For the top band, the anchors lie at y = 150, the
    // offset puts the pivot at 140, and a height of 30 below it starts at 110. A child may stick
    // out of its parent: with its top right corner at (195, -145) and size 50 x 20, the lower
    // right case starts at (145, -165).
    const RectCase cases[] = {
        {"centred", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 50}, {-50, -25, 100, 50}, {0, 0}},
        {"pivot at lower left", {.5f, .5f}, {.5f, .5f}, {0, 0}, {10, 20}, {100, 50}, {10, 20, 100, 50},
            {10, 20}},
        {"anchored at lower left", {0, 0}, {0, 0}, {0, 0}, {5, 5}, {10, 10}, {-195, -145, 10, 10},
            {-195, -145}},
        {"stretched with margins", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -40}, {-190, -130, 380, 260},
            {0, 0}},
        {"top band", {0, 1}, {1, 1}, {.5f, 1}, {0, -10}, {0, 30}, {-200, 110, 400, 30}, {0, 140}},
        {"pivot top right at lower right", {1, 0}, {1, 0}, {1, 1}, {-5, 5}, {50, 20}, {145, -165, 50, 20},
            {195, -145}},
        {"middle span, pivot top left", {.25f, .25f}, {.75f, .75f}, {0, 1}, {0, 0}, {0, 0},
            {-100, -75, 200, 150}, {-100, 75}},
    };
    for (const RectCase& c : cases) {
        Fixture f;
        Object& child = f.canvas->CreateChild("Child");
        RectTransform& rt = child.rectTransform();
        rt.SetAnchorMin(c.anchorMin);
        rt.SetAnchorMax(c.anchorMax);
        rt.SetPivot(c.pivot);
        rt.SetAnchoredPosition(c.anchoredPosition);
        rt.SetSizeDelta(c.sizeDelta);
        ExpectRect(rt.CanvasBounds(), c.bounds, c.what);
        EXPECT_NEAR(rt.position().x, c.position.x, 1e-3) << c.what;
        EXPECT_NEAR(rt.position().y, c.position.y, 1e-3) << c.what;
    }
}

TEST(SceneRect, ScaledAndNestedParentsCarryTheirChildren)
{
    struct Case {
        const char* what;
        Vec3 parentScale;
        float parentRotation;
        Vec2 childAnchorMin, childAnchorMax, childPivot, childPosition, childSizeDelta;
        Rect bounds;
    };
    // The parent is 200 x 100, centred at (50, 0).
    const Case cases[] = {
        {"unscaled", {1, 1, 1}, 0, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {10, 10}, {20, 20}, {50, 0, 20, 20}},
        {"scaled twice", {2, 2, 1}, 0, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {10, 10}, {20, 20},
            {50, 0, 40, 40}},
        {"stretched in a scaled parent", {2, 2, 1}, 0, {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -20},
            {-130, -80, 360, 160}},
        {"flattened parent", {1, 0.5f, 1}, 0, {1, 1}, {1, 1}, {1, 1}, {0, 0}, {30, 30}, {120, 10, 30, 15}},
        {"quarter turn", {1, 1, 1}, 90, {.5f, .5f}, {.5f, .5f}, {0, 0}, {40, 0}, {10, 20}, {30, 40, 20, 10}},
    };
    for (const Case& c : cases) {
        Fixture f;
        Object& parent = f.canvas->CreateChild("Parent");
        parent.rectTransform().SetAnchoredPosition({50, 0});
        parent.rectTransform().SetSizeDelta({200, 100});
        parent.rectTransform().SetLocalScale(c.parentScale);
        parent.rectTransform().SetRotation(c.parentRotation);
        Object& child = parent.CreateChild("Child");
        RectTransform& rt = child.rectTransform();
        rt.SetAnchorMin(c.childAnchorMin);
        rt.SetAnchorMax(c.childAnchorMax);
        rt.SetPivot(c.childPivot);
        rt.SetAnchoredPosition(c.childPosition);
        rt.SetSizeDelta(c.childSizeDelta);
        ExpectRect(rt.CanvasBounds(), c.bounds, c.what);
    }
}

TEST(SceneRect, ThreeLevelsDeepFollowTheScreenSize)
{
    Fixture f;
    Object& lower = f.canvas->CreateChild("LowerHalf");
    lower.rectTransform().SetAnchorMin({0, 0});
    lower.rectTransform().SetAnchorMax({1, 0.5f});
    lower.rectTransform().SetSizeDelta({0, 0});
    Object& corner = lower.CreateChild("Corner");
    corner.rectTransform().SetAnchors({1, 1}, {1, 1});
    corner.rectTransform().SetPivot({1, 1});
    corner.rectTransform().SetSizeDelta({30, 30});
    Object& dot = corner.CreateChild("Dot");
    dot.rectTransform().SetAnchors({0, 0}, {0, 0});
    dot.rectTransform().SetSizeDelta({2, 2});
    // The lower half ends at y = 0, so its upper right corner is (200, 0) and the 30 x 30 square
    // starts at (170, -30). The dot is centred on that point, hence (169, -31).
    ExpectRect(corner.rectTransform().CanvasBounds(), {170, -30, 30, 30}, "corner");
    ExpectRect(dot.rectTransform().CanvasBounds(), {169, -31, 2, 2}, "dot");

    f.scene.SetScreenSize({800, 600});
    // The right edge moves from 200 to 400, while the top of the lower half stays at y = 0.
    ExpectRect(corner.rectTransform().CanvasBounds(), {370, -30, 30, 30}, "corner after resize");
}

TEST(SceneRect, OffsetsSizeAndPositionSettersAgreeWithTheRectangle)
{
    Fixture f;
    Object& child = f.canvas->CreateChild("Inset");
    RectTransform& rt = child.rectTransform();
    rt.StretchToParent();
    rt.SetPivot({0.3f, 0.8f});
    rt.SetOffsetMin({10, 20});
    rt.SetOffsetMax({-30, -40});
    // The offsets move the corners themselves: (-200 + 10, -150 + 20) and (200 - 30, 150 - 40).
    // The uneven pivot must have no influence on them.
    ExpectRect(rt.CanvasBounds(), {-190, -130, 360, 240}, "inset");

    Object& box = f.canvas->CreateChild("Box");
    RectTransform& b = box.rectTransform();
    b.SetAnchorMin({0, 0});
    b.SetAnchorMax({1, 0});
    b.SetPivot({0, 0});
    b.SetSize({120, 40});
    EXPECT_NEAR(b.size().x, 120, 1e-3);
    // The anchors already span the canvas width of 400, so a size of 120 is stored as 120 - 400 =
    // -280.
    EXPECT_NEAR(b.sizeDelta().x, -280, 1e-3);

    Object& inner = box.CreateChild("Inner");
    inner.rectTransform().SetLocalScale({2, 2, 1});
    inner.rectTransform().SetPosition({33, 44, 0});
    EXPECT_NEAR(inner.rectTransform().position().x, 33, 1e-3);
    EXPECT_NEAR(inner.rectTransform().position().y, 44, 1e-3);
    Vec3 local = inner.rectTransform().localPosition();
    // The object's own scale of 2 must not act on its position: a local step of 5 in an unscaled
    // parent moves it by 5 on the canvas, from 33 to 38.
    inner.rectTransform().SetLocalPosition({local.x + 5, local.y, 0});
    EXPECT_NEAR(inner.rectTransform().position().x, 38, 1e-3);
}
