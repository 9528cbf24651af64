/*
 * Pins the style tables that StylesLoad fills and the lookups that read them. A skin holds no
 * button or item styles itself but indexes into two shared tables, and the dark skin points at
 * twins of the light records: 50 places further for buttons, one place further for items. The
 * tests check that arithmetic, the zero records that fill the gaps, a sample of values, and the
 * conversion of hex strings and font sizes. Changing an index or inserting a record in one table
 * therefore breaks several tests at once.
 */
#include "core/controller_rig.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace wordvane {
namespace {

using platform::Color;
using testing::ControllerRig;

void ExpectColor(Color actual, Color expected, const std::string& what)
{
    EXPECT_FLOAT_EQ(actual.r, expected.r) << what;
    EXPECT_FLOAT_EQ(actual.g, expected.g) << what;
    EXPECT_FLOAT_EQ(actual.b, expected.b) << what;
    EXPECT_FLOAT_EQ(actual.a, expected.a) << what;
}

Color Rgba(int r, int g, int b, int a)
{
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

bool AllZero(const main::buttonStyle& s)
{
    const Color zero {0, 0, 0, 0};
    return s.fontSize == 0 && s.fontStyle == 0 && s.fontColor == zero && s.fontColorOk == zero
        && s.fontColorFail == zero && s.bgColor == zero && s.bgColorOk == zero && s.bgColorFail == zero
        && s.size == platform::Vec2 {} && s.padding == platform::Vec2 {} && s.align == 0;
}

// Must name the fields of the record one by one: a field added to itemStyle but not here would go
// unnoticed in the filler checks.
bool AllZero(const main::itemStyle& s)
{
    const Color zero {0, 0, 0, 0};
    const Color colours[] = {s.titleFontColor, s.fontColor, s.descFontColor, s.bgColor, s.checkFontColor,
        s.bgCheckColor, s.bgTestColor, s.inactiveBgColor, s.progressBarBackground, s.progressBarColor,
        s.progressBarVoiceColor, s.iconColor, s.iconLockColor, s.iconCompleteColor, s.iconLearnColor,
        s.iconListenColor, s.iconWritingColor, s.iconReadingColor};
    for (const Color& c : colours) {
        if (!(c == zero)) {
            return false;
        }
    }
    return s.titleFontSize == 0 && s.titleFontStyle == 0 && s.fontSize == 0 && s.fontStyle == 0
        && s.descFontSize == 0 && s.descFontStyle == 0 && s.padding == platform::Vec3 {}
    && s.progressBarSize == 0 && s.bgSize == platform::Vec2 {} && s.iconSize == platform::Vec2 {};
}

// The button style index fields of a skin, by name.
std::vector<std::pair<const char*, int>> ButtonStyleFields(const main::screenSkin& s)
{
    // The name only labels failures; the twin test pairs the lists of both skins by position. A
    // new button style index in the skin has to be added here to be covered. The part, level and
    // mode indexes are left out because they point into the item table.
    return {{"headButtonTitleStyle", s.headButtonTitleStyle},
        {"dictionaryTitleStyle", s.dictionaryTitleStyle}, {"dictionaryStyle", s.dictionaryStyle},
        {"gameButtonQuestionStyle", s.gameButtonQuestionStyle},
        {"gameButtonAnswerStyle", s.gameButtonAnswerStyle}, {"gameButtonNextStyle", s.gameButtonNextStyle},
        {"gameButtonStagesStyle", s.gameButtonStagesStyle},
        {"resultButtonContinueStyle", s.resultButtonContinueStyle}, {"resultTotalStyle", s.resultTotalStyle},
        {"resultTotalPercentStyle", s.resultTotalPercentStyle},
        {"resultDetailStateStyle", s.resultDetailStateStyle},
        {"resultDetailTitleStyle", s.resultDetailTitleStyle},
        {"resultStateDescriptionStyle", s.resultStateDescriptionStyle},
        {"menuButtonStyle", s.menuButtonStyle}, {"menuButtonInactiveStyle", s.menuButtonInactiveStyle},
        {"menuButtonAdditionalStyle", s.menuButtonAdditionalStyle}, {"menuTextStyle", s.menuTextStyle},
        {"menuSelectTitleStyle", s.menuSelectTitleStyle}, {"menuSelectArrowStyle", s.menuSelectArrowStyle},
        {"menuImageDownStyle", s.menuImageDownStyle}, {"menuEditStyle", s.menuEditStyle},
        {"messageButtonStyle", s.messageButtonStyle}, {"messageTextStyle", s.messageTextStyle},
        {"messageTextBoldStyle", s.messageTextBoldStyle}, {"messageTitleStyle", s.messageTitleStyle},
        {"downloadTitleStyle", s.downloadTitleStyle}};
}

// Loads the tables without starting the controller. Each test gets its own fixture, so it may
// change the skin or the base unit freely.
struct StyleTables : ::testing::Test {
    ControllerRig rig;
    main& app = rig.app();
    void SetUp() override { app.StylesLoad(); }
};

TEST(HexToColor, ReadsSixAndEightDigitsAndGivesWhiteForOtherLengths)
{
    struct Case {
        const char* hex;
        Color expected;
    };
    // The length alone picks the reading: six digits give full alpha, eight take the last pair as
    // alpha, and 7, 1 or 0 digits give white. For example f5, 82, 29 are 245, 130, 41, and 66 is
    // 102, or 102 / 255 = 0.4.
    const Case cases[] = {
        {"f58229", Rgba(245, 130, 41, 255)},
        {"F58229", Rgba(245, 130, 41, 255)},
        {"aaaaaa66", Rgba(170, 170, 170, 102)},
        {"00000077", Rgba(0, 0, 0, 119)},
        {"ffffffff", {1, 1, 1, 1}},
        {"000000", {0, 0, 0, 1}},
        {"f58229a", {1, 1, 1, 1}},
        {"0", {1, 1, 1, 1}},
        {"", {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        ExpectColor(main::HexToColor(c.hex), c.expected, c.hex);
    }
    EXPECT_FLOAT_EQ(main::HexToColor("aaaaaa66").a, 0.4f);
}

TEST_F(StyleTables, TablesHaveTheirSizesAndZeroFillers)
{
    ASSERT_EQ(app.buttonStyles.size(), 77u);
    ASSERT_EQ(app.itemStyles.size(), 30u);
    ASSERT_EQ(app.screenSkins.size(), 2u);
    // Light records fill 0 to 26 and dark ones 50 to 76, which makes 77. The gap from 27 to 49 is
    // zero so that the distance between twins stays 50, and 19 with its twin 69 is an empty place
    // in both halves.
    for (int i = 27; i < 50; ++i) {
        EXPECT_TRUE(AllZero(app.buttonStyles[i])) << "button style " << i;
    }
    EXPECT_TRUE(AllZero(app.buttonStyles[19]));
    EXPECT_TRUE(AllZero(app.buttonStyles[69]));
    for (int i = 0; i < 30; ++i) {
        bool used = i == 0 || i == 1 || i == 10 || i == 11 || i == 20 || i == 21;
        EXPECT_EQ(AllZero(app.itemStyles[i]), !used) << "item style " << i;
    }
    for (int i = 0; i < 27; ++i) {
        if (i != 19) {
            EXPECT_FALSE(AllZero(app.buttonStyles[i])) << "button style " << i;
            EXPECT_FALSE(AllZero(app.buttonStyles[i + 50])) << "button style " << i + 50;
        }
    }
}

TEST_F(StyleTables, DarkSkinNamesTheDarkTwinsWhichDifferOnlyInColour)
{
    const main::screenSkin light = app.screenSkins[0];
    const main::screenSkin dark = app.screenSkins[1];
    auto lightFields = ButtonStyleFields(light);
    auto darkFields = ButtonStyleFields(dark);
    for (size_t f = 0; f < lightFields.size(); ++f) {
        const char* name = lightFields[f].first;
        // An index below 27 keeps i + 50 inside the table, at most 76. Menu buttons, for instance,
        // are 11 in the light skin and 61 in the dark one.
        int i = lightFields[f].second;
        EXPECT_LT(i, 27) << name;
        EXPECT_EQ(darkFields[f].second, i + 50) << name;
        const main::buttonStyle& l = app.buttonStyles[i];
        const main::buttonStyle& d = app.buttonStyles[i + 50];
        EXPECT_EQ(l.fontSize, d.fontSize) << name;
        EXPECT_EQ(l.fontStyle, d.fontStyle) << name;
        EXPECT_EQ(l.size, d.size) << name;
        EXPECT_EQ(l.padding, d.padding) << name;
        EXPECT_EQ(l.align, d.align) << name;
    }
    EXPECT_EQ(light.partStyle, 20);
    EXPECT_EQ(light.levelStyle, 0);
    EXPECT_EQ(light.modeStyle, 10);
    EXPECT_EQ(dark.partStyle, light.partStyle + 1);
    EXPECT_EQ(dark.levelStyle, light.levelStyle + 1);
    EXPECT_EQ(dark.modeStyle, light.modeStyle + 1);
}

TEST_F(StyleTables, RecordsCarryTheirTableValues)
{
    const main::buttonStyle arrow = app.buttonStyles[16];
    EXPECT_FLOAT_EQ(arrow.padding.x, 1.5f);
    ExpectColor(arrow.fontColor, main::HexToColor("444444"), "arrow colour");
    ExpectColor(arrow.fontColorFail, main::HexToColor("999999"), "disabled arrow");
    ExpectColor(app.buttonStyles[66].fontColorFail, main::HexToColor("444444"), "dark disabled arrow");
    // An unset colour has alpha 0 as well, so it is fully transparent and not the opaque black
    // that "000000" would give.
    ExpectColor(app.buttonStyles[66].bgColor, {0, 0, 0, 0}, "unset colour");

    const main::buttonStyle answerDark = app.buttonStyles[51];
    ExpectColor(answerDark.fontColorOk, {1, 1, 1, 1}, "answer ok text");
    ExpectColor(answerDark.bgColorOk, main::HexToColor("009600"), "answer ok background");
    ExpectColor(answerDark.bgColorFail, main::HexToColor("b73434"), "answer fail background");
    EXPECT_EQ(app.buttonStyles[22].align, 7);
    EXPECT_EQ(app.buttonStyles[73].fontStyle, 1);
    EXPECT_FLOAT_EQ(app.buttonStyles[68].size.x, 2);
    EXPECT_FLOAT_EQ(app.buttonStyles[68].size.y, 1.5f);

    const main::itemStyle modeDark = app.itemStyles[11];
    ExpectColor(modeDark.iconLearnColor, main::HexToColor("03a103"), "learn icon");
    EXPECT_FLOAT_EQ(modeDark.padding.z, 0.9f);
    EXPECT_FLOAT_EQ(modeDark.iconSize.x, 3.2f);
    ExpectColor(app.itemStyles[0].bgTestColor, main::HexToColor("038ff3"), "test row");
    ExpectColor(app.itemStyles[20].iconCompleteColor, {0, 0, 0, 0}, "part list complete icon");

    const main::screenSkin dark = app.screenSkins[1];
    ExpectColor(dark.menuColorMask, Rgba(170, 170, 170, 102), "dark menu mask");
    ExpectColor(app.screenSkins[0].messageColorMask, Rgba(0, 0, 0, 119), "light message mask");
    EXPECT_EQ(app.screenSkins[0].gameBackgroundTextureMode, 0);
    EXPECT_EQ(dark.gameBackgroundTextureMode, 1);
    EXPECT_EQ(dark.gameBackgroundTexture, nullptr);
    EXPECT_FLOAT_EQ(dark.appIconSize, 3.164f);
    EXPECT_FLOAT_EQ(dark.downloadBarSize.x, 10);
    EXPECT_FLOAT_EQ(dark.resultMargin.z, 1);
}

TEST_F(StyleTables, LookupsFollowTheCurrentSkinAndHandOutCopies)
{
    app.gameSkin = 0;
    EXPECT_EQ(app.CurrentSkin().menuButtonStyle, 11);
    app.gameSkin = 1;
    // Works on local records: the skin index set to 3 and the font size set to 9 must not show up
    // when the same records are looked up again.
    main::screenSkin skin = app.CurrentSkin();
    EXPECT_EQ(skin.menuButtonStyle, 61);
    skin.menuButtonStyle = 3;
    // The dark skin's edit style is 74, that is 24 + 50, which is why index 74 is read back below.
    main::buttonStyle style = app.ButtonStyleAt(skin.menuEditStyle);
    style.fontSize = 9;
    EXPECT_EQ(app.CurrentSkin().menuButtonStyle, 61);
    EXPECT_NE(app.ButtonStyleAt(74).fontSize, style.fontSize);
    EXPECT_FLOAT_EQ(app.ButtonStyleAt(74).fontSize, 1);
    EXPECT_FLOAT_EQ(app.ItemStyleAt(app.CurrentSkin().levelStyle).fontSize, 1.2f);
    // Outside the tables: the zero record, never a crash.
    EXPECT_TRUE(AllZero(app.ButtonStyleAt(77)));
    EXPECT_TRUE(AllZero(app.ItemStyleAt(-1)));
    // There are only skins 0 and 1, so 2 falls outside the table and yields a zero skin whose
    // style indexes are all 0.
    app.gameSkin = 2;
    EXPECT_EQ(app.CurrentSkin().menuButtonStyle, 0);
}

TEST_F(StyleTables, FontSizesCutTheFraction)
{
    app.baseUnit = 25;
    // 25 * 0.9 = 22.5 and 25 * 1.5 = 37.5 lose their halves, and 64.8 becomes 64; rounding to
    // nearest would give 65 for the last.
    EXPECT_EQ(app.FontPixels(0.9f), 22);
    EXPECT_EQ(app.FontPixels(1.5f), 37);
    app.baseUnit = 64.8f;
    EXPECT_EQ(app.FontPixels(1), 64);
}

} // namespace
} // namespace wordvane
