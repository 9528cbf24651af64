// A frame whose background fills the whole screen opaquely is cleared to the background's colour
// instead of being cleared and then filled; the screen shows the same pixels either way.

#include "platform/headless_driver.h"
#include "platform/render.h"
#include "support/headless_app.h"

#include <SDL2/SDL.h>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

using namespace wordvane::platform;
using namespace wordvane::test;

namespace {

// Both drivers and the readback share this size: 120 by 90 gives 10800 pixels per frame to
// compare.
constexpr int kWidth = 120;
constexpr int kHeight = 90;

// A canvas with a background under a translucent box, an opaque picture-less box and a label.
void BuildScene(HeadlessDriver& driver, const std::function<void(Object& background, Image& fill)>& shape)
{
    Object& canvas = AddCanvas(driver.scene());
    Object& background = canvas.CreateChild("Background");
    background.rectTransform().StretchToParent();
    Image& fill = background.AddComponent<Image>();
    fill.SetColor({0.2f, 0.4f, 0.6f, 1});
    // The shape runs after the stretch and the opaque colour are set, so a case overrides only
    // what it needs; an empty one keeps an opaque fill over the whole canvas.
    shape(background, fill);
    // Being half transparent, the veil blends with what lies beneath it, so a wrong clear colour
    // would show through here as well as on the bare background.
    AddBox(canvas, "Veil", {-20, 10}, {50, 40}).AddComponent<Image>().SetColor({1, 0, 0, 0.5f});
    // This box spans 20 to 40 across and -30 to -10 down, clear of both veil and label, so its
    // centre stays pure green for the check at the end of the test.
    AddBox(canvas, "Box", {30, -20}, {20, 20}).AddComponent<Image>().SetColor({0, 1, 0, 1});
    Text& label = AddBox(canvas, "Label", {0, 30}, {110, 24}).AddComponent<Text>();
    label.SetFontSize(18);
    label.SetColor({1, 1, 1, 1});
    label.SetText("Hola");
    driver.Step(2);
}

std::vector<std::uint32_t> Pixels(HeadlessDriver& driver)
{
    std::vector<std::uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    // A null rectangle reads the whole target, and the pitch is 120 * 4 = 480 bytes because
    // ARGB8888 takes four bytes per pixel. Read after the scene has been stepped.
    EXPECT_EQ(SDL_RenderReadPixels(
                  driver.runtime().renderer().sdl(), nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), kWidth * 4),
        0);
    return pixels;
}

struct Background {
    const char* name;
    std::function<void(Object& background, Image& fill)> shape;
    // Whether the clear takes the background's place.
    bool folded;
};

TEST(RenderCover, AFrameWithAndWithoutTheFoldedBackgroundShowsTheSamePixels)
{
    const Background backgrounds[] = {
        {"opaque over the whole screen", [](Object&, Image&) {}, true},
        {"larger than the screen", [](Object& object, Image&) { object.rectTransform().SetSizeDelta({40, 40}); },
            true},
        {"translucent", [](Object&, Image& fill) { fill.SetColor({0.2f, 0.4f, 0.6f, 0.5f}); }, false},
        {"one pixel short of the right edge",
            [](Object& object, Image&) {
                // The width becomes 119, and moving the centre left by 0.5 keeps the left edge
                // flush at -60 while the right edge falls at 59 instead of 60. One uncovered
                // column is enough to rule out folding.
                object.rectTransform().SetSizeDelta({-1, 0});
                object.rectTransform().SetAnchoredPosition({-0.5f, 0});
            },
            false},
        {"turned", [](Object& object, Image&) { object.rectTransform().SetRotation(10); }, false},
        {"partly filled", [](Object&, Image& fill) {
             fill.SetFillMethod(FillMethod::Radial360);
             fill.SetFillAmount(0.5f);
         },
            false},
        {"carrying a label of its own",
            [](Object& object, Image&) {
                // The text sits on the background object itself, not on a child, so that object
                // draws more than a flat fill.
                Text& text = object.AddComponent<Text>();
                text.SetFontSize(18);
                text.SetText("Fondo");
            },
            false},
    };
    for (const Background& background : backgrounds) {
        SCOPED_TRACE(background.name);
        HeadlessDriver folding(kWidth, kHeight);
        HeadlessDriver painting(kWidth, kHeight);
        // Folding must be off before BuildScene, which already steps frames; the count of zero
        // expected below depends on it.
        painting.runtime().renderer().SetFoldCoveringFill(false);
        BuildScene(folding, background.shape);
        BuildScene(painting, background.shape);
        // Checked in both directions: a case that should not fold must leave the count at zero,
        // even if its pixels match.
        EXPECT_EQ(folding.runtime().renderer().foldedFills() > 0, background.folded);
        EXPECT_EQ(painting.runtime().renderer().foldedFills(), 0u);
        const std::vector<std::uint32_t> folded = Pixels(folding);
        const std::vector<std::uint32_t> painted = Pixels(painting);
        size_t differing = 0;
        for (size_t i = 0; i < folded.size(); ++i) {
            // Differences are summed so that a mismatch gives one failure with its extent, not one
            // per pixel.
            differing += folded[i] != painted[i] ? 1 : 0;
        }
        EXPECT_EQ(differing, 0u);
        // The scene's own colours are there, so the comparison is of a drawn frame.
        EXPECT_TRUE(Near(ReadCanvasPixel(folding.runtime(), {30, -20}), {0, 255, 0, 255}));
    }
}

} // namespace
