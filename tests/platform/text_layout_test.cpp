/*
 * Tests font lookup, text measurement, line wrapping and UTF-8 conversion against the real DejaVu
 * faces. The wrapping tests put a Text component in a Scene, change its rectangle, then check the
 * lines and preferred sizes against widths and line heights measured by the scene's own
 * FontLibrary. The last test needs no scene or fonts: it feeds malformed bytes and invalid code
 * points straight to the UTF-8 functions.
 */
#include "platform/font_library.h"
#include "platform/scene.h"

#include <SDL2/SDL_ttf.h>
#include <cstdlib>
#include <dlfcn.h>
#include <gtest/gtest.h>

using namespace wordvane::platform;

namespace {

// One scene with a stretched root and a single label under it. The component is reached through a
// pointer into the scene, so it must not be used after the fixture is gone. Tests that measure
// with the scene's fonts must pass the same size, 20.
struct TextFixture {
    Scene scene;
    Text* text;
    TextFixture()
    {
        Object& root = scene.CreateRoot("Root");
        root.rectTransform().StretchToParent();
        Object& label = root.CreateChild("Label");
        label.rectTransform().SetPivot({0, 1});
        text = &label.AddComponent<Text>();
        text->SetFontSize(20);
    }
    // The height stays at 100 because it must not limit the lines: the long-word test expects 120
    // of them in this same rectangle.
    void SetWidth(float width) { text->rectTransform().SetSize({width, 100}); }
};

const char* const kSentence = "The quick brown fox jumps over the lazy dog and keeps running far away";

} // namespace

TEST(TextLayout, FindsTheDejaVuFamilyWithLatinCyrillicAndAccentedGlyphs)
{
    FontLibrary fonts;
    ASSERT_TRUE(fonts.ok()) << fonts.error();
    for (FontStyle style : {FontStyle::Normal, FontStyle::Bold, FontStyle::Italic, FontStyle::BoldItalic}) {
        // The family name is a prefix shared by the four file names, such as DejaVuSans-Bold.ttf,
        // so one search serves every style.
        EXPECT_NE(fonts.path(style).find("DejaVuSans"), std::string::npos) << fonts.path(style);
        TTF_Font* font = fonts.Get(style, 16);
        ASSERT_NE(font, nullptr);
        for (char32_t c : DecodeUtf8("AzÀéñßçŁЖяЁё")) {
            EXPECT_TRUE(TTF_GlyphIsProvided32(font, c)) << static_cast<unsigned>(c);
        }
    }
    // A wider bold result shows that measuring uses the face of the requested style.
    EXPECT_GT(fonts.Width("Привет", FontStyle::Bold, 20), fonts.Width("Привет", FontStyle::Normal, 20));
}

TEST(TextLayout, PreferredHeightGrowsWithTheLinesAtANarrowerWidth)
{
    TextFixture f;
    f.text->SetText(kSentence);
    float lineHeight = f.scene.fonts().LineHeight(FontStyle::Normal, 20);
    ASSERT_GT(lineHeight, 0);

    float previousHeight = 0;
    size_t previousLines = 0;
    // Widths must run from wide to narrow, since each pass compares its line count and height with
    // those of the pass before.
    for (float width : {2000.0f, 400.0f, 200.0f, 120.0f}) {
        f.SetWidth(width);
        std::vector<std::string> lines = f.text->Lines();
        float height = f.text->preferredHeight();
        EXPECT_FLOAT_EQ(height, lineHeight * static_cast<float>(lines.size())) << width;
        EXPECT_GE(lines.size(), previousLines) << width;
        EXPECT_GE(height, previousHeight) << width;
        for (const std::string& line : lines) {
            EXPECT_LE(f.scene.fonts().Width(line, FontStyle::Normal, 20), width) << line;
        }
        previousHeight = height;
        previousLines = lines.size();
    }
    // Holds the count from the last and narrowest pass, 120, and so proves that the sentence
    // really wrapped.
    EXPECT_EQ(previousLines > 3, true);
    f.SetWidth(2000);
    EXPECT_EQ(f.text->Lines().size(), 1u);
    // The preferred width is that of the unwrapped text, whatever the rectangle.
    float wide = f.text->preferredWidth();
    f.SetWidth(100);
    EXPECT_FLOAT_EQ(f.text->preferredWidth(), wide);
    EXPECT_GT(wide, 500);
}

TEST(TextLayout, ASingleLongWordIsCutBetweenCharactersAndEnds)
{
    TextFixture f;
    // Both letters take two bytes in UTF-8, so the word is 120 characters but 240 bytes. Cutting
    // by bytes would give 240 lines at the narrowest widths instead of 120.
    std::string word;
    for (int i = 0; i < 120; ++i) {
        word += i % 2 ? "ж" : "é";
    }
    f.text->SetText(word);
    // At widths 1 and 0 not even one character fits. Each line must still take one, otherwise the
    // layout would yield empty lines or never finish.
    for (float width : {60.0f, 1.0f, 0.0f}) {
        f.SetWidth(width);
        std::vector<std::string> lines = f.text->Lines();
        ASSERT_FALSE(lines.empty());
        std::string joined;
        for (const std::string& line : lines) {
            EXPECT_FALSE(line.empty());
            joined += line;
        }
        EXPECT_EQ(joined, word) << "no character lost or split at width " << width;
        if (width < 5) {
            EXPECT_EQ(lines.size(), 120u) << "one character per line";
        } else {
            EXPECT_GT(lines.size(), 10u);
            EXPECT_LT(lines.size(), 120u);
        }
    }
}

TEST(TextLayout, LineBreaksAndWrappingOffAreHonoured)
{
    TextFixture f;
    f.text->SetText("first line\nsecond line\n\nfourth");
    f.text->SetWrap(false);
    // Narrower than the words, so the lines stay whole only because wrapping is off. The empty
    // entry expected below comes from the two consecutive line breaks.
    f.SetWidth(10);
    EXPECT_EQ(f.text->Lines(), (std::vector<std::string> {"first line", "second line", "", "fourth"}));
    f.text->SetText("");
    EXPECT_EQ(f.text->preferredHeight(), 0);
    EXPECT_EQ(f.text->preferredWidth(), 0);
}

TEST(TextLayout, AFontFolderSettingReplacesFontconfig)
{
    FontLibrary found;
    ASSERT_TRUE(found.ok());
    // Drops the file name after the last slash: /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
    // gives /usr/share/fonts/truetype/dejavu.
    std::string folder = found.path(FontStyle::Normal).substr(0, found.path(FontStyle::Normal).rfind('/'));
    FontLibrary configured(folder);
    EXPECT_TRUE(configured.ok()) << configured.error();
    EXPECT_EQ(configured.path(FontStyle::Bold), folder + "/DejaVuSans-Bold.ttf");

    // A folder without fonts must leave a usable object that reports the failure through ok() and
    // error().
    FontLibrary missing("/nonexistent-font-folder");
    EXPECT_FALSE(missing.ok());
    EXPECT_NE(missing.error().find("/nonexistent-font-folder"), std::string::npos);
    EXPECT_EQ(missing.Width("text", FontStyle::Normal, 20), 0) << "measuring without fonts is harmless";
}

// The faces where the DejaVu package puts them (installed with the project's dependencies) are
// taken from there: fontconfig, slow to read its configuration, is not even loaded.
TEST(TextLayout, TheDistributionsFontFolderIsUsedWithoutFontconfig)
{
    if (std::getenv("WORDVANE_FONT_DIR")) {
        GTEST_SKIP() << "WORDVANE_FONT_DIR chooses the folder";
    }
    FontLibrary fonts;
    ASSERT_TRUE(fonts.ok()) << fonts.error();
    EXPECT_EQ(fonts.path(FontStyle::Normal), "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    EXPECT_EQ(fonts.path(FontStyle::BoldItalic), "/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf");
    // RTLD_NOLOAD returns a handle only if the library is already in the process, so the check
    // does not load it itself. It covers the whole process: an earlier test that loaded fontconfig
    // would make it fail.
    EXPECT_EQ(dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST(TextLayout, ATextSizedToItsPreferredWidthStaysOnOneLine)
{
    Scene scene;
    // Uneven sizes and anchor fractions provoke float rounding: the span from 0.1 to 0.37 of 333.3
    // is about 89.99. A label set to exactly its preferred width must not wrap because of such an
    // error.
    scene.SetScreenSize({333.3f, 777.7f});
    Object& root = scene.CreateRoot("Root");
    root.rectTransform().StretchToParent();
    for (const char* words : {"Settings and profile", "Настройки профиля", "Réglages du profil"}) {
        for (float anchorMax : {0.1f, 0.37f, 0.53f, 0.91f}) {
            for (int fontSize = 10; fontSize <= 40; ++fontSize) {
                Object& label = root.CreateChild("Label");
                label.rectTransform().SetAnchorMin({0.1f, 0.5f});
                label.rectTransform().SetAnchorMax({anchorMax, 0.5f});
                Text& text = label.AddComponent<Text>();
                text.SetText(words);
                text.SetFontSize(fontSize);
                label.rectTransform().SetSize({text.preferredWidth(), 40});
                EXPECT_EQ(text.Lines().size(), 1u) << words << " at " << fontSize << " px";
                // Labels are only queued here. The 124 made for each string (4 anchors by 31 font
                // sizes) go together once the inner loops end.
                label.Destroy();
            }
        }
        scene.ApplyDestroyQueue();
    }
}

TEST(Utf8, MalformedBytesNeverBecomeOtherCharactersAndEncodingStaysValid)
{
    // Overlong forms would smuggle in characters the bytes do not plainly hold ("/" and NUL here).
    struct Case {
        const char* what;
        std::string bytes;
        std::u32string decoded;
    };
    // Each rejected byte yields its own U+FFFD. Decoded naively, C0 AF would give 0x2F, the slash,
    // ED A0 80 the surrogate D800, and F4 90 80 80 the value 110000, one past the last code point.
    // The b is written as \x62 because a hex escape would absorb a following b as another digit.
    const Case cases[] = {
        {"plain", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", U"a\u00E9\u20AC\U0001F600"},
        {"overlong slash", "\xC0\xAF", U"\uFFFD\uFFFD"},
        {"overlong nul", "a\xC0\x80\x62", U"a\uFFFD\uFFFDb"},
        {"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
        {"beyond the last plane", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u32string decoded = DecodeUtf8(c.bytes);
        EXPECT_EQ(decoded.find(U'/'), std::u32string::npos);
        EXPECT_EQ(decoded.find(U'\0'), std::u32string::npos);
        EXPECT_EQ(decoded, c.decoded);
    }
    // What cannot be a character comes out as the replacement character, never as invalid bytes.
    for (char32_t invalid :
        {char32_t {0xD800}, char32_t {0xDFFF}, char32_t {0x110000}, char32_t {0x7FFFFFFF}}) {
        SCOPED_TRACE(static_cast<uint32_t>(invalid));
        // These three bytes are U+FFFD in UTF-8. The single-character and string overloads must
        // agree.
        EXPECT_EQ(EncodeUtf8(invalid), "\xEF\xBF\xBD");
        EXPECT_EQ(EncodeUtf8(std::u32string(1, invalid)), "\xEF\xBF\xBD");
    }
    EXPECT_EQ(EncodeUtf8(U"a\u00E9\U0001F600"), "a\xC3\xA9\xF0\x9F\x98\x80");
}
