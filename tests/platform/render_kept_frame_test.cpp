// An unchanged frame is kept rather than drawn again; every kind of change is drawn on the very next frame.

#include "platform/headless_driver.h"
#include "platform/render.h"
#include "support/headless_app.h"

#include <SDL2/SDL.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>

using namespace wordvane::platform;
using namespace wordvane::test;

namespace {

// The thresholds leave slack for blending and rounding, and the five predicates exclude one
// another: a pixel matches at most one of them. A half-covered edge pixel such as (128, 0, 0)
// matches none, so probes must lie well inside or well outside a shape.
bool IsRed(Rgba p)
{
    return p.r > 200 && p.g < 60 && p.b < 60;
}
bool IsBlack(Rgba p)
{
    return p.r < 30 && p.g < 30 && p.b < 30;
}
bool IsGreen(Rgba p)
{
    return p.g > 200 && p.r < 60 && p.b < 60;
}
bool IsBlue(Rgba p)
{
    return p.b > 200 && p.r < 60 && p.g < 60;
}
bool IsWhite(Rgba p)
{
    return p.r > 200 && p.g > 200 && p.b > 200;
}

// On a 200 x 200 black screen: a red box anchored to the top left corner, centred at canvas (-50, 50);
// a green radial fill at 25 % (the upper right quarter) centred at (50, 50); a white label along
// y = -20; a focused edit field from x = -80 to 80 at y = -70 holding "abc" with a red caret.
struct Rig {
    // Owns the scene, so the pointers below are borrowed and hold only as long as the driver does.
    HeadlessDriver driver {200, 200};
    Object* box;
    Image* ring;
    Text* label;
    InputField* field;
    Rig()
    {
        Object& canvas = AddCanvas(driver.scene());
        box = &canvas.CreateChild("Box");
        RectTransform& at = box->rectTransform();
        // Both anchors sit on the top left corner, canvas (-100, 100) on this screen. The offset
        // (50, -50) puts the centre at (-50, 50), and the box covers x from -70 to -30 and y from
        // 30 to 70. The resize case relies on the anchor.
        at.SetAnchors({0, 1}, {0, 1});
        at.SetAnchoredPosition({50, -50});
        at.SetSizeDelta({40, 40});
        box->AddComponent<Image>().SetColor({1, 0, 0, 1});

        ring = &AddBox(canvas, "Ring", {50, 50}, {40, 40}).AddComponent<Image>();
        ring->SetColor({0, 1, 0, 1});
        ring->SetFillMethod(FillMethod::Radial360);
        ring->SetFillOrigin(FillOrigin::Top);
        // The box spans 30 to 70 both ways and the fill starts at the top, so (60, 60) is green
        // and (40, 40) stays black. The direction is left at its default; the fill probes below
        // need it to be clockwise.
        ring->SetFillAmount(0.25f);

        label = &AddBox(canvas, "Label", {0, -20}, {180, 30}).AddComponent<Text>();
        label->SetFontSize(24);
        label->SetAlignment(TextAlignment::MiddleLeft);
        label->SetColor({1, 1, 1, 1});
        // One narrow letter at the left edge leaves x from 20 to 80 empty, which is where the text
        // cases look for a longer text.
        label->SetText("i");

        Object& fieldBox = AddBox(canvas, "Field", {0, -70}, {160, 30});
        field = &fieldBox.AddComponent<InputField>();
        field->SetCaretColor({1, 0, 0, 1});
        field->SetCaretWidth(2);
        Object& fieldText = fieldBox.CreateChild("Text");
        // The text takes the whole field, so its first letter starts at the field's left edge, x =
        // -80.
        fieldText.rectTransform().StretchToParent();
        field->SetTextComponent(&fieldText.AddComponent<Text>());
        field->textComponent()->SetFontSize(20);
        field->textComponent()->SetAlignment(TextAlignment::MiddleLeft);
        field->textComponent()->SetColor({0, 0, 1, 1});
        field->SetText("abc");
        // The caret now stands behind "abc"; the caret cases depend on that when they move it by
        // -3.
        field->Focus();
        // Tests read their counters straight after construction, so the scene must be drawn and
        // settled by then: a further Step without a change has to find nothing to draw.
        driver.Step(3);
    }
    // Canvas coordinates have their origin at the centre of the screen and y pointing up.
    Rgba At(Vec2 p) { return ReadCanvasPixel(driver.runtime(), p); }
    int Count(const std::function<bool(Rgba)>& match, float x0, float y0, float x1, float y1)
    {
        return CountCanvasPixels(driver.runtime(), match, x0, y0, x1, y1);
    }
    // Goes up when a frame is really drawn and stays put when the kept one is used again. Tests
    // compare it with an earlier reading, not with fixed numbers.
    std::uint64_t Drawn() { return driver.runtime().renderer().frame(); }
};

// Reads in binary so that the bytes compare exactly. A file that cannot be opened gives an empty
// string rather than an error, so callers must check for that themselves.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(RenderKeptFrame, AnUnchangedFrameIsKeptAndStillShowsEverything)
{
    Rig rig;
    const std::uint64_t drawn = rig.Drawn();
    rig.driver.Step(5);
    // The count alone would also hold if the screen had been wiped, so the pixels are probed as
    // well.
    EXPECT_EQ(rig.Drawn(), drawn) << "nothing changed, nothing is drawn";
    EXPECT_TRUE(IsRed(rig.At({-50, 50})));
    EXPECT_TRUE(IsGreen(rig.At({60, 60})));
    EXPECT_TRUE(IsBlack(rig.At({40, 40})));
    // The field's text is blue and the red box ends at y = 30, so red in this area can only be the
    // caret.
    EXPECT_GT(rig.Count(IsRed, -80, -84, 80, -56), 10) << "the caret";
}

// One row of the table test. The probe `before` must hold on a fresh rig, `make` applies the
// change without drawing it, and `after` must hold one Step later.
struct Change {
    const char* name;
    std::function<void(Rig&)> make;
    std::function<bool(Rig&)> before;
    std::function<bool(Rig&)> after;
    // Set to false for the resize, where a frame count read earlier is not compared with one read
    // afterwards.
    bool sameRenderer = true;
};

TEST(RenderKeptFrame, EveryKindOfChangeIsDrawnOnTheNextFrame)
{
    // The field is 160 wide and centred on 0, so its text and a caret at position 0 begin at x =
    // -80. The caret case counts from -81 to -78, enough for a caret 2 wide.
    const float caretAtStart = -80;
    const Change changes[] = {
        {"colour",
            [](Rig& r) {
                r.box->GetComponent<Image>()->SetColor({0, 0, 1, 1});
            },
            [](Rig& r) {
                return IsRed(r.At({-50, 50}));
            },
            [](Rig& r) {
                return IsBlue(r.At({-50, 50}));
            }},
        {"position",
            [](Rig& r) {
                // 90 below the top edge at y = 100 puts the centre at y = 10. The box used to end
                // at y = 30, so the probe at (-50, 10) turns from black to red.
                r.box->rectTransform().SetAnchoredPosition({50, -90});
            },
            [](Rig& r) {
                return IsBlack(r.At({-50, 10}));
            },
            [](Rig& r) {
                return IsRed(r.At({-50, 10}));
            }},
        {"rotation", [](Rig& r) { r.box->rectTransform().SetRotation(45); },
            [](Rig& r) {
                // The point is 17 right of and 17 above the centre, inside the square's half size
                // of 20. Turned by 45 degrees, the square reaches only as far as |dx| + |dy| =
                // 28.3; here the sum is 34, so the corner has left the point.
                return IsRed(r.At({-33, 67}));
            },
            [](Rig& r) {
                return IsBlack(r.At({-33, 67}));
            }},
        {"hidden", [](Rig& r) { r.box->SetActive(false); },
            [](Rig& r) {
                return IsRed(r.At({-50, 50}));
            },
            [](Rig& r) {
                return IsBlack(r.At({-50, 50}));
            }},
        {"fill amount", [](Rig& r) { r.ring->SetFillAmount(0.75f); },
            [](Rig& r) {
                return IsBlack(r.At({40, 40}));
            },
            [](Rig& r) {
                // Three quarters clockwise from the top leave only the upper left empty, so the
                // lower left point (40, 40) is now covered.
                return IsGreen(r.At({40, 40}));
            }},
        {"fill origin", [](Rig& r) { r.ring->SetFillOrigin(FillOrigin::Bottom); },
            [](Rig& r) {
                return IsGreen(r.At({60, 60}));
            },
            [](Rig& r) {
                // A quarter clockwise from the bottom is the lower left one, where (40, 40) lies.
                return IsGreen(r.At({40, 40}));
            }},
        {"picture",
            [](Rig& r) {
                r.ring->SetPicture(Picture::Solid(2, 2, {1, 1, 1, 1}));
                // The colour tints the picture: with the green left in place, a white picture
                // would still come out green and the probe would see no difference.
                r.ring->SetColor({1, 1, 1, 1});
            },
            [](Rig& r) {
                return IsGreen(r.At({60, 60}));
            },
            [](Rig& r) {
                return IsWhite(r.At({60, 60}));
            }},
        {"text", [](Rig& r) { r.label->SetText("WWWWWW"); },
            [](Rig& r) { return r.Count(IsWhite, 20, -30, 80, -10) == 0; },
            [](Rig& r) { return r.Count(IsWhite, 20, -30, 80, -10) > 10; }},
        {"text colour",
            [](Rig& r) {
                // The wide text is drawn in white first, so that the colour is all that remains to
                // change on the frame the loop steps to.
                r.label->SetText("WWWWWW");
                r.driver.Step();
                r.label->SetColor({1, 0, 0, 1});
            },
            [](Rig& r) { return r.Count(IsRed, -90, -30, 90, -10) == 0; },
            [](Rig& r) { return r.Count(IsRed, -90, -30, 90, -10) > 10; }},
        {"caret move", [](Rig& r) { r.field->MoveCaret(-3, false); },
            [caretAtStart](
                Rig& r) { return r.Count(IsRed, caretAtStart - 1, -84, caretAtStart + 2, -56) == 0; },
            [caretAtStart](
                Rig& r) { return r.Count(IsRed, caretAtStart - 1, -84, caretAtStart + 2, -56) > 10; }},
        {"typing", [](Rig& r) { r.field->Insert("WWWW"); },
            [](Rig& r) { return r.Count(IsBlue, 10, -84, 80, -56) == 0; },
            [](Rig& r) { return r.Count(IsBlue, 10, -84, 80, -56) > 10; }},
        {"focus lost", [](Rig& r) { r.field->Blur(); },
            [](Rig& r) { return r.Count(IsRed, -80, -84, 80, -56) > 10; },
            [](Rig& r) { return r.Count(IsRed, -80, -84, 80, -56) == 0; }},
        {"clear colour",
            [](Rig& r) {
                // This is a field of the renderer itself: no object in the scene changes, yet the
                // kept frame must not be used.
                r.driver.runtime().renderer().clearColor = {1, 1, 1, 1};
            },
            [](Rig& r) {
                // Nothing in the rig reaches y = 90, so this point shows the bare background.
                return IsBlack(r.At({0, 90}));
            },
            [](Rig& r) {
                return IsWhite(r.At({0, 90}));
            }},
        // The box keeps to the top left corner, which moves out.
        {"resize", [](Rig& r) { r.driver.Resize(300, 200); },
            [](Rig& r) {
                return IsBlack(r.At({-100, 50}));
            },
            [](Rig& r) {
                // At 300 wide the left edge lies at x = -150, and the box 50 inside it is centred
                // at -100. On the old screen the box began at -70.
                return IsRed(r.At({-100, 50}));
            },
            false},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // A fresh rig for each case, so that no change carries over into the next one.
        Rig rig;
        // A probe that already fails here would make the later checks meaningless, so the whole
        // test ends.
        ASSERT_TRUE(change.before(rig)) << "the probe does not already show the change";
        const std::uint64_t drawn = rig.Drawn();
        change.make(rig);
        // Exactly one frame: a change that showed up a frame late would fail.
        rig.driver.Step();
        EXPECT_TRUE(change.after(rig));
        if (change.sameRenderer) {
            EXPECT_GT(rig.Drawn(), drawn);
        }
        // Once drawn, the changed frame is kept like any other.
        const std::uint64_t changed = rig.Drawn();
        rig.driver.Step(2);
        EXPECT_EQ(rig.Drawn(), changed);
        EXPECT_TRUE(change.after(rig));
    }
}

// The kept frame names its pictures by address: a new picture must not pass for the one it replaced,
// even when it is made where that one lay once freed.
TEST(RenderKeptFrame, APictureMadeInPlaceOfTheOneItReplacedIsDrawn)
{
    Rig rig;
    Image& image = *rig.box->GetComponent<Image>();
    // A white tint leaves the picture's own colour as the one on screen.
    image.SetColor({1, 1, 1, 1});
    const Color colours[] = {{1, 1, 1, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 0, 0, 1}};
    const std::function<bool(Rgba)> shows[] = {IsWhite, IsGreen, IsBlue, IsRed};
    // Neighbouring rounds use different colours, so a frame kept by mistake fails the probe as
    // well as the count. Eight rounds go through the four colours twice, giving the allocator
    // several chances to hand out an address again.
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        // The image lets go of the old picture before the new one is made. The other way round,
        // both would be alive at once and could never share an address. No Step comes between, so
        // the renderer meets only the new picture.
        image.SetPicture(nullptr);
        image.SetPicture(Picture::Solid(2, 2, colours[round % 4]));
        const std::uint64_t drawn = rig.Drawn();
        rig.driver.Step();
        EXPECT_GT(rig.Drawn(), drawn);
        EXPECT_TRUE(shows[round % 4](rig.At({-50, 50})));
    }
}

TEST(RenderKeptFrame, AScreenshotOfAKeptFrameEqualsOneDrawnAfresh)
{
    TempDir dir;
    Rig rig;
    rig.driver.Step(3);
    const std::uint64_t drawn = rig.Drawn();
    ASSERT_TRUE(rig.driver.SaveScreenshot(dir.File("kept.png")));
    // Saving reads the kept frame back and draws nothing.
    EXPECT_EQ(rig.Drawn(), drawn);
    rig.driver.runtime().renderer().Invalidate();
    ASSERT_TRUE(rig.driver.SaveScreenshot(dir.File("fresh.png")));
    // Invalidate drops the kept frame without any change in the scene, so this save had to draw
    // exactly one.
    EXPECT_EQ(rig.Drawn(), drawn + 1);
    const std::string kept = ReadAll(dir.File("kept.png"));
    // ReadAll gives an empty string for an unreadable file, and two of those would compare equal
    // below.
    EXPECT_FALSE(kept.empty());
    EXPECT_EQ(kept, ReadAll(dir.File("fresh.png")));
}

TEST(RenderKeptFrame, ClearingByHandMakesTheNextFrameDrawAgain)
{
    Rig rig;
    Renderer& renderer = rig.driver.runtime().renderer();
    // Wipes the screen while the scene stays the same, so the renderer must also forget its kept
    // frame; otherwise the next Step would find nothing to do and leave the screen black.
    renderer.Clear();
    EXPECT_TRUE(IsBlack(rig.At({-50, 50})));
    rig.driver.Step();
    EXPECT_TRUE(IsRed(rig.At({-50, 50})));
}

// A window's back buffer is not kept, so its frames go through a texture that is shown again.
TEST(RenderKeptFrame, AWindowShowsItsKeptFrameAgainFromItsFrameTexture)
{
    Rig rig; // starts the dummy video driver
    SDL_Window* window = SDL_CreateWindow("kept", 0, 0, 120, 80, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_Renderer* sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    ASSERT_NE(sdl, nullptr) << SDL_GetError();
    {
        // The inner block ends the renderer's life before the SDL renderer and the window are
        // destroyed, because SDL textures must not be released after the SDL renderer they belong
        // to.
        Scene scene;
        scene.SetScreenSize({120, 80});
        Object& canvas = AddCanvas(scene);
        // On a 120 x 80 screen, canvas (-30, 0) is pixel (30, 40), the one probed below.
        Image& box = AddBox(canvas, "Box", {-30, 0}, {20, 20}).AddComponent<Image>();
        box.SetColor({1, 0, 0, 1});
        Renderer renderer(sdl);
        auto pixel = [&](int x, int y) {
            SDL_Rect at {x, y, 1, 1};
            Uint32 value = 0;
            // SDL reads from whichever render target is current, so the result also depends on the
            // target the renderer has left set. The pitch of 4 is one ARGB pixel.
            SDL_RenderReadPixels(sdl, &at, SDL_PIXELFORMAT_ARGB8888, &value, 4);
            return Rgba {static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>(value & 0xFF), 255};
        };
        EXPECT_TRUE(renderer.Draw(scene));
        renderer.Present();
        EXPECT_TRUE(IsRed(pixel(30, 40)));
        // Draw answers whether it drew: false means that the kept frame serves again.
        EXPECT_FALSE(renderer.Draw(scene));
        renderer.Present();
        EXPECT_TRUE(IsRed(pixel(30, 40))) << "the kept frame is what is read and shown";
        box.SetColor({0, 1, 0, 1});
        EXPECT_TRUE(renderer.Draw(scene));
        renderer.Present();
        EXPECT_TRUE(IsGreen(pixel(30, 40)));

        // Drawing into the window's own buffer again would be read here instead; the frame texture
        // is what keeps the picture.
        SDL_SetRenderTarget(sdl, nullptr);
        // Blue is used nowhere else in this scene, so reading it afterwards would mean that the
        // window's buffer was read in place of the kept picture.
        SDL_SetRenderDrawColor(sdl, 0, 0, 255, 255);
        SDL_RenderClear(sdl);
        EXPECT_FALSE(renderer.Draw(scene));
        EXPECT_TRUE(IsGreen(pixel(30, 40)));
    }
    SDL_DestroyRenderer(sdl);
    SDL_DestroyWindow(window);
}

} // namespace

namespace {

// A write the scene counts, and a write of the value already there, of each kind drawing reads.
struct Write {
    const char* name;
    std::function<void(Rig&)> change;
    // Must be false before `change` and true once the change has been drawn.
    std::function<bool(Rig&)> shows;
    // Writes back through the setters what is already there; the scene's count of values must not
    // move.
    std::function<void(Rig&)> same;
};

} // namespace

TEST(RenderKeptFrame, AChangedValueIsDrawnAndTheSameValueWrittenAgainReadsNoObject)
{
    const float caretAtStart = -80;
    const Write writes[] = {
        {"transform",
            [](Rig& r) { r.box->rectTransform().SetAnchoredPosition({50, -90}); },
            [](Rig& r) { return IsRed(r.At({-50, 10})); },
            [](Rig& r) {
                // The values are read from the object itself, so this stays a repeat whatever the
                // rig sets.
                RectTransform& at = r.box->rectTransform();
                at.SetAnchoredPosition(at.anchoredPosition());
                at.SetSizeDelta(at.sizeDelta());
                at.SetAnchors(at.anchorMin(), at.anchorMax());
                at.SetRotation(at.rotation());
            }},
        {"image colour", [](Rig& r) { r.box->GetComponent<Image>()->SetColor({0, 0, 1, 1}); },
            [](Rig& r) { return IsBlue(r.At({-50, 50})); },
            [](Rig& r) {
                Image& image = *r.box->GetComponent<Image>();
                image.SetColor(image.color());
                image.SetPicture(image.picture());
                // Has to match the fill amount set in Rig; any other number would count as a
                // change.
                r.ring->SetFillAmount(0.25f);
            }},
        {"text", [](Rig& r) { r.label->SetText("WWWWWW"); },
            [](Rig& r) { return r.Count(IsWhite, 20, -30, 80, -10) > 10; },
            [](Rig& r) {
                // A copy of the text, so the setter gets equal characters that do not lie in the
                // label's own storage.
                r.label->SetText(std::string(r.label->text()));
                r.label->SetColor(r.label->color());
                r.label->SetFontSize(r.label->fontSize());
            }},
        {"caret move", [](Rig& r) { r.field->MoveCaret(-3, false); },
            [caretAtStart](
                Rig& r) { return r.Count(IsRed, caretAtStart - 1, -84, caretAtStart + 2, -56) > 10; },
            [](Rig& r) {
                // The caret already stands behind "abc", and a step to the right from there is
                // stopped at the end. The field has focus and holds this text already, so none of
                // the four calls alters anything.
                r.field->MoveCaretToEnd(false);
                r.field->MoveCaret(1, false);
                r.field->Focus();
                r.field->SetText(r.field->text());
            }},
    };
    for (const Write& write : writes) {
        SCOPED_TRACE(write.name);
        Rig rig;
        Renderer& renderer = rig.driver.runtime().renderer();
        Scene& scene = rig.driver.scene();

        // Written again as they are: nothing counts, and the frame is kept without a comparison.
        const std::uint64_t drawn = rig.Drawn();
        const std::uint64_t values = scene.valuesVersion();
        // Two ways to keep a frame are told apart: keptUnchanged grows when the scene's counts
        // alone show that nothing was written, keptCompared when the frame had to be compared
        // first.
        const std::uint64_t unchanged = renderer.keptUnchanged();
        const std::uint64_t compared = renderer.keptCompared();
        write.same(rig);
        EXPECT_EQ(scene.valuesVersion(), values);
        rig.driver.Step();
        EXPECT_EQ(rig.Drawn(), drawn);
        EXPECT_EQ(renderer.keptUnchanged(), unchanged + 1);
        EXPECT_EQ(renderer.keptCompared(), compared);
        // Shows that the probe does not match yet, so that its success after the change means
        // something.
        EXPECT_FALSE(write.shows(rig));

        write.change(rig);
        EXPECT_GT(scene.valuesVersion(), values);
        rig.driver.Step();
        EXPECT_EQ(rig.Drawn(), drawn + 1);
        EXPECT_TRUE(write.shows(rig));
        // And then kept on the counts again.
        rig.driver.Step(2);
        EXPECT_EQ(rig.Drawn(), drawn + 1);
        // One from the Step after the repeated writes and two from the Step just above; the frame
        // drawn in between adds nothing.
        EXPECT_EQ(renderer.keptUnchanged(), unchanged + 3);
    }
}

// A value changed and set back counts, but the frame compares equal to the kept one and is not drawn.
TEST(RenderKeptFrame, AValueSetBackBeforeTheFrameIsComparedAndKept)
{
    Rig rig;
    Renderer& renderer = rig.driver.runtime().renderer();
    Image& image = *rig.box->GetComponent<Image>();
    const std::uint64_t drawn = rig.Drawn();
    const std::uint64_t compared = renderer.keptCompared();
    // Both writes count, so the counts no longer match those of the kept frame, although the
    // colour ends as it began.
    image.SetColor({0, 0, 1, 1});
    image.SetColor({1, 0, 0, 1});
    rig.driver.Step();
    EXPECT_EQ(rig.Drawn(), drawn);
    EXPECT_EQ(renderer.keptCompared(), compared + 1);
    EXPECT_TRUE(IsRed(rig.At({-50, 50})));
    const std::uint64_t unchanged = renderer.keptUnchanged();
    // The comparison has also renewed the counts stored with the kept frame. Without that, later
    // frames would be compared again although nothing was written.
    rig.driver.Step();
    EXPECT_EQ(renderer.keptUnchanged(), unchanged + 1) << "the counts are taken as they are now";
}

// The counts are the scene's own: another scene, even one holding the same counts, is compared.
TEST(RenderKeptFrame, AnotherSceneWithTheSameCountsIsNotTakenForTheKeptOne)
{
    Rig rig; // starts the dummy video driver
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 100, 100, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(surface, nullptr);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(sdl, nullptr) << SDL_GetError();
    {
        Renderer renderer(sdl);
        // Both scenes go through the same calls in the same order and differ only in colour, which
        // is what brings their counts to the same numbers.
        auto build = [](Scene& scene, Color color) {
            scene.SetScreenSize({100, 100});
            AddBox(AddCanvas(scene), "Box", {0, 0}, {100, 100}).AddComponent<Image>().SetColor(color);
        };
        auto pixel = [&] {
            // The renderer draws straight into the surface's memory, so the centre pixel is read
            // there, without going through the SDL renderer. Indexing by width works because rows
            // of 32-bit pixels have no padding here.
            const Uint32 value = static_cast<const Uint32*>(surface->pixels)[50 * surface->w + 50];
            return Rgba {static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>(value & 0xFF), 255};
        };
        auto red = std::make_unique<Scene>();
        build(*red, {1, 0, 0, 1});
        EXPECT_TRUE(renderer.Draw(*red));
        EXPECT_TRUE(IsRed(pixel()));
        const std::uint64_t tree = red->treeVersion(), values = red->valuesVersion();
        // The first scene is gone before the second is made, so the renderer cannot tell them
        // apart by looking at the old one.
        red.reset();
        Scene green;
        build(green, {0, 1, 0, 1});
        green.fonts(); // made by the first frame drawn of the other
        // Equal counts are the premise of this test. If they differed, the draw below would prove
        // nothing, so the test stops here.
        ASSERT_EQ(green.treeVersion(), tree);
        ASSERT_EQ(green.valuesVersion(), values);
        EXPECT_TRUE(renderer.Draw(green));
        EXPECT_TRUE(IsGreen(pixel()));
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
}
