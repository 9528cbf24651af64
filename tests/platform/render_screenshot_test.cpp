/*
 * Checks what reaches the screen by building small scenes on a headless driver and reading pixels
 * back, either single ones against an expected colour or counts of matching ones over an area.
 * Scenes are set up first and must be drawn, by Step or by simulated input, before a probe sees
 * them; a later change needs another frame. Probe points are canvas coordinates with the origin at
 * the centre and y up, while saved PNGs are read by pixel from the top left. Files the tests write
 * go into temporary directories.
 */
#include "platform/font_library.h"
#include "platform/headless_driver.h"
#include "platform/render.h"
#include "support/headless_app.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

using namespace wordvane::platform;
using namespace wordvane::test;

namespace {

// Expected values for probes well inside a shape; they are compared with a tolerance, not exactly.
const Rgba kBlack {0, 0, 0, 255};
const Rgba kRed {255, 0, 0, 255};
const Rgba kGreen {0, 255, 0, 255};
const Rgba kBlue {0, 0, 255, 255};
const Rgba kYellow {255, 255, 0, 255};

// Pixels between fromX and toX, over the height of a one-line field at the centre, that match.
template <typename Predicate>
int CountPixels(Runtime& runtime, Predicate predicate, float fromX, float toX)
{
    int found = 0;
    // Both ends are included: -80 to -60 looks at 21 columns. The start may be a fraction, as when
    // it is worked out from a text width, and the steps then keep that fraction.
    for (float x = fromX; x <= toX; x += 1) {
        // These 29 rows stay just inside a field 30 high, leaving out its top and bottom edges.
        for (float y = -14; y <= 14; y += 1) {
            found += predicate(ReadCanvasPixel(runtime, {x, y})) ? 1 : 0;
        }
    }
    return found;
}

// A picture red on its left half and blue on its right, written as a PNG so that loading is
// exercised too.
std::shared_ptr<Picture> TwoColourPicture(const TempDir& dir)
{
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < 16; ++y) {
        // The pitch counts bytes and may be larger than 16 pixels need, so the row is found
        // through a byte pointer before being used as pixels.
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < 16; ++x) {
            // ARGB with full alpha: opaque red for x below 8, opaque blue from 8 on.
            row[x] = x < 8 ? 0xFFFF0000 : 0xFF0000FF;
        }
    }
    std::string path = dir.File("two.png");
    IMG_SavePNG(surface, path.c_str());
    SDL_FreeSurface(surface);
    return Picture::Load(path);
}

// A small scene on a 200 x 200 black screen:
//   a red-tinted white picture at (-60, 60), a blue half-transparent box at (-60, -20),
//   a green radial fill at 25 % at (60, 60), a tiled two-colour strip along y = 0 from x = 20 to 100,
//   a scroll view at (0, -60) of 100 x 40 holding yellow content 200 high.
struct RenderRig {
    // Declared before the driver and therefore destroyed after it, so the picture file's directory
    // outlasts the scene that uses the picture.
    TempDir dir;
    HeadlessDriver driver {200, 200};
    Object* canvas;
    RenderRig()
    {
        canvas = &AddCanvas(driver.scene());
        Image& tinted = AddBox(*canvas, "Tinted", {-60, 60}, {40, 40}).AddComponent<Image>();
        // The picture is white, so red on screen can only come from multiplying it by the image's
        // colour.
        tinted.SetPicture(Picture::Solid(4, 4, {1, 1, 1, 1}));
        tinted.SetColor({1, 0, 0, 1});

        // Half alpha over black gives half of 255, hence the 128 expected by the probe.
        AddBox(*canvas, "Glass", {-60, -20}, {40, 40}).AddComponent<Image>().SetColor({0, 0, 1, 0.5f});

        Image& radial = AddBox(*canvas, "Radial", {60, 60}, {40, 40}).AddComponent<Image>();
        radial.SetColor({0, 1, 0, 1});
        radial.SetFillMethod(FillMethod::Radial360);
        radial.SetFillOrigin(FillOrigin::Top);
        radial.SetFillClockwise(true);
        radial.SetFillAmount(0.25f);

        Object& strip = AddBox(*canvas, "Strip", {60, 0}, {80, 10});
        Image& tiles = strip.AddComponent<Image>();
        tiles.SetPicture(TwoColourPicture(dir));
        // A width of 2 repeats the picture twice along the strip. The strip is 80 wide, so a tile
        // takes 40 and a colour 20: red from x = 20, blue from 40, red from 60, blue from 80. The
        // probes at 30, 50, 70 and 90 hit the middles.
        tiles.SetTextureRect({0, 0, 2, 1});

        Object& list = AddBox(*canvas, "List", {0, -60}, {100, 40});
        ScrollView& view = ScrollView::Build(list);
        // Without width the scrollbar cannot cover or narrow the content that the probes look at.
        view.SetScrollbarWidth(0);
        // The view shows y from -80 to -40 only. Content 200 high would reach far below it, so the
        // probe at (0, -90) is black only because of clipping.
        view.content->rectTransform().SetHeight(200);
        Object& fill = view.content->CreateChild("Fill");
        fill.rectTransform().StretchToParent();
        fill.AddComponent<Image>().SetColor({1, 1, 0, 1});
        // Draws the scene once, so tests can probe as soon as the rig exists.
        driver.Step();
    }
    Rgba At(Vec2 p) { return ReadCanvasPixel(driver.runtime(), p); }
};

} // namespace

TEST(RenderScreenshot, TintAlphaRadialFillTilingAndClippingShowAsExpected)
{
    RenderRig rig;
    ASSERT_TRUE(rig.driver.ok()) << rig.driver.error();
    struct Probe {
        const char* what;
        Vec2 point;
        Rgba expected;
    };
    const Probe probes[] = {
        {"tinted picture", {-60, 60}, kRed},
        {"beside the tinted picture", {-90, 60}, kBlack},
        {"half-transparent blue over black", {-60, -20}, {0, 0, 128, 255}},
        {"radial 25 %: the quarter from twelve to three o'clock", {70, 70}, kGreen},
        {"radial 25 %: top left stays empty", {50, 70}, kBlack},
        {"radial 25 %: bottom right stays empty", {70, 50}, kBlack},
        {"radial 25 %: bottom left stays empty", {50, 50}, kBlack},
        {"tile 1, red half", {30, 0}, kRed},
        {"tile 1, blue half", {50, 0}, kBlue},
        {"tile 2, red half", {70, 0}, kRed},
        {"tile 2, blue half", {90, 0}, kBlue},
        {"scroll content inside the viewport", {0, -60}, kYellow},
        {"scroll content below the viewport is clipped", {0, -90}, kBlack},
        {"scroll content beside the viewport is clipped", {70, -60}, kBlack},
    };
    for (const Probe& p : probes) {
        Rgba actual = rig.At(p.point);
        // The tolerance absorbs rounding, such as 127 in place of 128 for the half-transparent
        // blue.
        EXPECT_TRUE(Near(actual, p.expected, 12)) << p.what << ": " << Describe(actual);
    }
}

TEST(RenderScreenshot, TheSavedPngHoldsWhatWasDrawn)
{
    RenderRig rig;
    std::string path = rig.dir.File("shot.png");
    ASSERT_TRUE(rig.driver.SaveScreenshot(path));
    // Canvas (-60, 60) is pixel (40, 40); (0, -60) is (100, 160).
    EXPECT_TRUE(Near(ReadPngPixel(path, 40, 40), kRed, 12)) << Describe(ReadPngPixel(path, 40, 40));
    EXPECT_TRUE(Near(ReadPngPixel(path, 100, 160), kYellow, 12));
    // Pixel (100, 190) is canvas (0, -90), just below the scroll view: the clipping is in the file
    // too.
    EXPECT_TRUE(Near(ReadPngPixel(path, 100, 190), kBlack, 12));

    rig.driver.Resize(120, 80);
    // The new size needs a frame of its own before the file is overwritten.
    rig.driver.Step();
    ASSERT_TRUE(rig.driver.SaveScreenshot(path));
    // (119, 79) is the last pixel of a 120 x 80 picture. Column 120 lies outside it, which
    // ReadPngPixel reports as alpha -1.
    EXPECT_EQ(ReadPngPixel(path, 119, 79).a, 255);
    EXPECT_EQ(ReadPngPixel(path, 120, 0).a, -1) << "the picture is as wide as the new screen";
}

TEST(RenderScreenshot, TextsDrawTheirGlyphsInTheirColourAndRotationTurnsPictures)
{
    RenderRig rig;
    // The label covers x from -30 to 30 and y from 20 to 60, between the tinted picture ending at
    // -40 and the radial one starting at 40. The loops below scan just this area, so what they
    // count comes from the letters.
    Object& label = AddBox(*rig.canvas, "Label", {0, 40}, {60, 40});
    Text& text = label.AddComponent<Text>();
    text.SetText("Жж");
    text.SetFontSize(30);
    text.SetColor({1, 1, 1, 1});
    text.SetAlignment(TextAlignment::MiddleCenter);
    Object& bar = AddBox(*rig.canvas, "Bar", {-60, -70}, {40, 4});
    bar.AddComponent<Image>().SetColor({0, 1, 0, 1});
    // Turned upright, the bar covers y from -90 to -50 and only 2 to either side of x = -60. That
    // makes (-60, -85) green and (-75, -70), which the flat bar would have covered, black.
    bar.rectTransform().SetRotation(90);
    rig.driver.Step();

    int bright = 0;
    for (int x = -30; x <= 30; ++x) {
        for (int y = 20; y <= 60; y += 2) {
            Rgba pixel = rig.At({static_cast<float>(x), static_cast<float>(y)});
            bright += pixel.r > 200 && pixel.g > 200 && pixel.b > 200 ? 1 : 0;
        }
    }
    EXPECT_GT(bright, 20) << "the Cyrillic letters left white pixels";

    // The same glyphs in red leave red pixels and no white ones; disabled, nothing at all.
    text.SetColor({1, 0, 0, 1});
    rig.driver.Step();
    int red = 0, white = 0;
    for (int x = -30; x <= 30; ++x) {
        for (int y = 20; y <= 60; y += 2) {
            Rgba pixel = rig.At({static_cast<float>(x), static_cast<float>(y)});
            red += pixel.r > 200 && pixel.g < 40 && pixel.b < 40 ? 1 : 0;
            // Red letters have no green in them, so strong green alone is enough to find white
            // left over from the earlier frame.
            white += pixel.g > 200 ? 1 : 0;
        }
    }
    EXPECT_GT(red, 20);
    EXPECT_EQ(white, 0);
    text.SetEnabled(false);
    rig.driver.Step();
    int lit = 0;
    for (int x = -30; x <= 30; ++x) {
        for (int y = 20; y <= 60; y += 2) {
            // Any trace of red counts here, even the faint edge of a glyph, because a disabled
            // text must leave nothing.
            lit += rig.At({static_cast<float>(x), static_cast<float>(y)}).r > 0 ? 1 : 0;
        }
    }
    EXPECT_EQ(lit, 0);
    EXPECT_TRUE(Near(rig.At({-60, -85}), kGreen, 12)) << "the turned bar stands upright";
    EXPECT_TRUE(Near(rig.At({-75, -70}), kBlack, 12));
}

TEST(RenderScreenshot, InputFieldsShowPlaceholderCaretAndMaskedText)
{
    HeadlessDriver driver(200, 100);
    Object& canvas = AddCanvas(driver.scene());
    Object& box = AddBox(canvas, "Field", {0, 0}, {160, 30});
    box.AddComponent<Image>().SetColor({0, 0, 0, 1});
    InputField& field = box.AddComponent<InputField>();
    field.SetCaretColor({1, 0, 0, 1});
    field.SetCaretWidth(2);
    // The typed letters are drawn as asterisks, so widths further down are measured on "***" and
    // not on "abc".
    field.SetContentType(ContentType::Password);
    for (const char* name : {"Text", "Placeholder"}) {
        Object& child = box.CreateChild(name);
        child.rectTransform().StretchToParent();
        Text& text = child.AddComponent<Text>();
        text.SetFontSize(20);
        text.SetAlignment(TextAlignment::MiddleLeft);
        // Both children are built alike and differ only in the role the field gives them. The
        // comparison goes through std::string because == on two char pointers would compare
        // addresses.
        if (std::string(name) == "Text") {
            field.SetTextComponent(&text);
        } else {
            field.SetPlaceholder(&text);
        }
    }
    field.textComponent()->SetColor({1, 1, 1, 1});
    field.placeholder()->SetColor({0, 1, 0, 1});
    field.placeholder()->SetText("Name");

    auto count = [&](auto predicate, float fromX, float toX) {
        return CountPixels(driver.runtime(), predicate, fromX, toX);
    };
    auto green = [](Rgba p) { return p.g > 150 && p.r < 80; };
    auto red = [](Rgba p) { return p.r > 200 && p.g < 60 && p.b < 60; };
    auto white = [](Rgba p) { return p.r > 200 && p.g > 200 && p.b > 200; };

    driver.Step();
    EXPECT_GT(count(green, -80, 0), 10) << "the placeholder shows while the field is empty";
    EXPECT_EQ(count(red, -80, 80), 0) << "no caret without focus";

    // The click gives the field focus, without which the typed letters would not reach it.
    driver.Click("Canvas/Field");
    driver.Type("abc");
    // Measured in the style and size the field draws with, so -80 + typedWidth is where the masks
    // end and the caret belongs.
    float typedWidth = driver.scene().fonts().Width("***", FontStyle::Normal, 20);
    EXPECT_EQ(count(green, -80, 80), 0) << "the placeholder hides once there is text";
    EXPECT_GT(count(white, -80, -80 + typedWidth), 5) << "three masks are drawn";
    // Starting 4 further right skips the caret, 2 wide, and the soft edge of the last mask.
    EXPECT_EQ(count(white, -80 + typedWidth + 4, 80), 0);
    EXPECT_GT(count(red, -80 + typedWidth - 1, -80 + typedWidth + 2), 10) << "the caret follows the masks";
}

TEST(RenderScreenshot, PicturesLoadFromFilesAndMemoryAndRefuseGarbage)
{
    TempDir dir;
    HeadlessDriver driver(32, 32);
    std::shared_ptr<Picture> fromFile = TwoColourPicture(dir);
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(fromFile->width(), 16);
    std::ifstream file(dir.File("two.png"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::shared_ptr<Picture> fromMemory = Picture::Decode(bytes);
    ASSERT_NE(fromMemory, nullptr);
    EXPECT_EQ(fromMemory->height(), 16);
    // Bytes that are no picture give null, as does the missing file below; the caller gets no
    // exception.
    EXPECT_EQ(Picture::Decode("not a picture"), nullptr);
    EXPECT_EQ(Picture::Decode(""), nullptr);
    EXPECT_EQ(Picture::Load(dir.File("missing.png")), nullptr);

    // The 16 pixel picture is stretched to 32, so its red half covers x from -16 to 0 and its blue
    // half 0 to 16. The probes at -8 and 8 are in the middle of them.
    Image& image = AddBox(AddCanvas(driver.scene()), "Box", {0, 0}, {32, 32}).AddComponent<Image>();
    image.SetPicture(fromMemory);
    driver.Step();
    EXPECT_TRUE(Near(ReadCanvasPixel(driver.runtime(), {-8, 0}), kRed, 12));
    EXPECT_TRUE(Near(ReadCanvasPixel(driver.runtime(), {8, 0}), kBlue, 12));
}

TEST(RenderScreenshot, AResourcePictureThatCannotBeDecodedShowsNothing)
{
    TempDir dir;
    {
        std::ofstream file(dir.File("broken.svg"), std::ios::binary);
        file << "not a picture";
    }
    // Read at once, decoded only where it is first drawn.
    std::shared_ptr<Picture> broken = Picture::Load(dir.File("broken.svg"));
    // Loading succeeds although the content is useless, because the decoder has not run yet. The
    // failure comes up only while drawing, which must cope with it.
    ASSERT_NE(broken, nullptr);
    HeadlessDriver driver(32, 32);
    Object& canvas = AddCanvas(driver.scene());
    AddBox(canvas, "Under", {0, 0}, {32, 32}).AddComponent<Image>().SetColor({0, 0, 1, 1});
    // Added after the blue box and therefore drawn over it. If the broken picture fell back to a
    // plain white fill, the blue would be hidden.
    AddBox(canvas, "Broken", {0, 0}, {32, 32}).AddComponent<Image>().SetPicture(broken);
    driver.Step();
    EXPECT_TRUE(Near(ReadCanvasPixel(driver.runtime(), {0, 0}), kBlue, 12));
    // Asked after the frame, when decoding has been tried and has failed.
    EXPECT_FALSE(broken->isVector());
}

// A vector picture is rasterised at the size it is drawn: a red disc drawn 16 times its own size
// keeps a sharp rim instead of a blur many pixels wide.
TEST(RenderScreenshot, VectorPicturesStaySharpWhenDrawnLargerThanTheirOwnSize)
{
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10' viewBox='0 0 10 10'>"
                            "<circle cx='5' cy='5' r='4' fill='#ff0000'/></svg>";
    std::shared_ptr<Picture> disc = Picture::Decode(svg);
    ASSERT_NE(disc, nullptr);
    EXPECT_TRUE(disc->isVector());
    EXPECT_EQ(disc->width(), 10) << "its own size stays what layout reads";

    HeadlessDriver driver(200, 200);
    Image& image = AddBox(AddCanvas(driver.scene()), "Disc", {0, 0}, {160, 160}).AddComponent<Image>();
    image.SetPicture(disc);
    // The picture is 10 wide and drawn at 160, so the radius of 4 becomes 64. The probes at 60 and
    // 68 lie 4 to either side of the rim; a small bitmap stretched 16 times would be blurred
    // across both.
    driver.Step();
    // The rim lies 64 px from the centre; a few pixels inside it is fully red, a few outside fully black.
    EXPECT_TRUE(Near(ReadCanvasPixel(driver.runtime(), {60, 0}), kRed, 12))
        << Describe(ReadCanvasPixel(driver.runtime(), {60, 0}));
    EXPECT_TRUE(Near(ReadCanvasPixel(driver.runtime(), {68, 0}), kBlack, 12))
        << Describe(ReadCanvasPixel(driver.runtime(), {68, 0}));

    // Drawn at another size it is rasterised again.
    image.rectTransform().SetWidth(40);
    image.rectTransform().SetHeight(40);
    driver.Step();
    EXPECT_TRUE(Near(ReadCanvasPixel(driver.runtime(), {14, 0}), kRed, 12));
    EXPECT_TRUE(Near(ReadCanvasPixel(driver.runtime(), {18, 0}), kBlack, 12));
}

// A text longer than its edit field is cut at the field's edges; while typing, the line moves left so
// that the caret stays inside the field.
TEST(RenderScreenshot, InputFieldsClipALongTextAndScrollItToTheCaret)
{
    // A screen 300 wide leaves 70 on either side of the field, room in which text running over its
    // edges would show.
    HeadlessDriver driver(300, 100);
    Object& canvas = AddCanvas(driver.scene());
    Object& box = AddBox(canvas, "Field", {0, 0}, {160, 30}); // x from -80 to 80
    box.AddComponent<Image>().SetColor({0, 0, 0, 1});
    InputField& field = box.AddComponent<InputField>();
    field.SetCaretColor({1, 0, 0, 1});
    field.SetCaretWidth(2);
    Object& child = box.CreateChild("Text");
    child.rectTransform().StretchToParent();
    Text& text = child.AddComponent<Text>();
    text.SetFontSize(20);
    text.SetAlignment(TextAlignment::MiddleLeft);
    text.SetColor({1, 1, 1, 1});
    field.SetTextComponent(&text);
    field.SetText("anna.maria.longname@wordvane.example");

    auto count = [&](auto predicate, float fromX, float toX) {
        return CountPixels(driver.runtime(), predicate, fromX, toX);
    };
    // Matches the white text and the red caret alike, so the checks outside the field catch either
    // of them. The field's own background is black and does not count.
    auto lit = [](Rgba p) { return p.r > 100 || p.g > 100 || p.b > 100; };
    auto red = [](Rgba p) { return p.r > 200 && p.g < 60 && p.b < 60; };

    driver.Step();
    EXPECT_GT(count(lit, -80, -60), 5) << "unfocused, the start of the text shows";
    // Begins at 81, one past the field's right edge, so the edge column itself is not judged.
    EXPECT_EQ(count(lit, 81, 150), 0) << "nothing runs past the field's right edge";

    driver.Click("Canvas/Field");
    driver.Type("x");
    EXPECT_EQ(count(lit, 81, 150), 0);
    // Now that the line has moved left, its start lies beyond x = -80 and must be cut there just
    // as the end was on the right.
    EXPECT_EQ(count(lit, -150, -81), 0) << "nor past its left edge once scrolled";
    EXPECT_GT(count(red, 70, 80), 10) << "the caret at the end shows at the right edge";
}
