// The style tables: button styles, list-item styles and the two skins, filled once at start-up,
// and the by-value lookups every screen builder goes through.
//
// Sections:
//   --- Colours ---
//   --- Button styles ---
//   --- Item styles ---
//   --- Skins ---
//   --- Lookups ---

#include "core/controller.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace wordvane {

namespace {

using Color = platform::Color;
using Vec2 = platform::Vec2;
using Vec3 = platform::Vec3;

// Dark records sit this far after their light twins.
constexpr int kDarkButtonOffset = 50;
// The 27 light rows end at index 26, so their last dark twin is at 76 and the table needs 77
// records. Adding a light row means raising this count too, or the copy in StylesLoad would write
// past the end.
constexpr int kButtonStyleCount = 77;
// Must stay above the highest index in kItemRows, which is 21; the indices without a row keep
// default records.
constexpr int kItemStyleCount = 30;

// "0" in the tables is transparent black, the value of an unset field (HexToColor would make it white).
Color TableColor(std::string_view hex)
{
    // This test has to come first, because a one-character string has a length HexToColor answers
    // with opaque white.
    if (hex == "0") {
        return {0, 0, 0, 0};
    }
    return main::HexToColor(std::string(hex));
}

// A light / dark pair; where both skins agree, dark is left empty.
struct Pair {
    // A single value such as {"777777"} serves both skins, while {"000000", "ffffff"} gives black
    // for light and white for dark. An empty dark string means "same as light", so a transparent
    // dark colour beside a visible light one must be written as "0".
    std::string_view light;
    std::string_view dark {};
    Color Get(bool isDark) const { return TableColor(isDark && !dark.empty() ? dark : light); }
};

// --- Button styles ---

struct ButtonRow {
    // The table rows below are filled by position, so the order of these fields is part of the
    // table's format. Moving a colour pair would still compile and would silently swap colours in
    // all rows.
    float fontSize;
    int fontStyle;
    Pair fontColor, fontColorOk, fontColorFail, bgColor, bgColorOk, bgColorFail;
    Vec2 size, padding;
    int align;
};

// Light indices 0 to 26; the dark twin of row i is at i + 50.
const std::array<ButtonRow, 27> kButtonRows {{
    /* 0 question */ {
        1.5f, 0, {"000000", "ffffff"}, {"d25b00", "ff913c"}, {"0"}, {"0"}, {"0"}, {"0"}, {0, 0}, {0, 0}, 0},
    /* 1 answer */
    {1, 0, {"000000", "ffffff"}, {"ffffff"}, {"ffffff"}, {"eeeeee", "222222"}, {"03b503", "009600"},
        {"d33c3c", "b73434"}, {0, 0}, {1.2f, 0.7f}, 0},
    /* 2 next */
    {0.8f, 0, {"000000", "ffffff"}, {"0"}, {"0"}, {"bbbbbb", "555555"}, {"0"}, {"0"}, {0, 0}, {1, 0.9f}, 0},
    /* 3 head title */
    {1.1f, 0, {"000000", "ffffff"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0"}, {0, 0}, {0, 0.5f}, 0},
    /* 4 message button */
    {0.9f, 0, {"000000", "ffffff"}, {"0"}, {"0"}, {"eeeeee", "222222"}, {"0"}, {"0"}, {0, 0}, {0, 0.5f}, 0},
    /* 5 message text */
    {0.9f, 0, {"000000", "ffffff"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0"}, {0, 0}, {0, 0}, 0},
    /* 6 result continue */
    {0.8f, 0, {"000000", "ffffff"}, {"0"}, {"0"}, {"bbbbbb", "555555"}, {"0"}, {"0"}, {0, 0}, {1, 0.9f}, 0},
    /* 7 result total */ {4, 0, {"000000", "ffffff"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0"}, {0, 0}, {0, 0}, 0},
    /* 8 result percent */
    {2, 0, {"555555", "aaaaaa"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0"}, {0, 0}, {0.5f, 0.5f}, 0},
    /* 9 result detail state */ {1, 0, {"ffffff"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0"}, {0, 0}, {0, 0}, 0},
    /* 10 result detail title */
    {1, 0, {"000000", "ffffff"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0"}, {0, 0}, {1.5f, 1}, 0},
    /* 11 menu button */
    {1, 0, {"000000", "ffffff"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0"}, {0, 0}, {0.5f, 0.5f}, 0},
    /* 12 menu button inactive */
    {1, 0, {"777777"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0"}, {0, 0}, {0.5f, 0.5f}, 0},
    /* 13 menu button additional */
    {0.8f, 0, {"444444", "cccccc"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0"}, {0, 0}, {0.5f, 0.5f}, 0},
    /* 14 menu text */
    {1, 0, {"000000", "ffffff"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0"}, {0, 0}, {0.5f, 0.5f}, 0},
    /* 15 select title */
    {1, 0, {"d85e00", "ff913c"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0"}, {0, 0}, {0.5f, 0.5f}, 0},
    /* 16 select arrow */
    {1, 0, {"444444", "cccccc"}, {"0"}, {"999999", "444444"}, {"0"}, {"0"}, {"0"}, {0, 0}, {1.5f, 0.5f}, 0},
    /* 17 message title */
    {1.5f, 0, {"000000", "ffffff"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0"}, {0, 0}, {0, 0}, 0},
    /* 18 image down */ {1, 0, {"666666", "aaaaaa"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0"}, {2, 1.5f}, {1, 1}, 0},
    /* 19 unused */ {0, 0, {"0"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0"}, {0, 0}, {0, 0}, 0},
    /* 20 result state description */
    {0.9f, 0, {"000000", "ffffff"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0"}, {0, 0}, {1.5f, 1}, 0},
    /* 21 dictionary title */
    {1.5f, 0, {"000000", "ffffff"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0"}, {0, 0}, {0, 0}, 0},
    /* 22 dictionary */ {0.9f, 0, {"000000", "ffffff"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0"}, {0, 0}, {0, 0}, 7},
    /* 23 message text bold */
    {0.9f, 1, {"000000", "ffffff"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0"}, {0, 0}, {0, 0}, 0},
    /* 24 menu edit */
    {1, 0, {"000000", "ffffff"}, {"f58229", "f58f41"}, {"999999", "aaaaaa"}, {"f58229", "f58f41"},
        {"c0c0c0", "555555"}, {"0"}, {0, 0}, {0.5f, 0.5f}, 0},
    /* 25 answer stages */
    {1.5f, 0, {"d25b00", "ff913c"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0"}, {0, 0}, {0, 0}, 0},
    /* 26 download title */
    {1, 0, {"000000", "ffffff"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0"}, {0, 0}, {2, 0.6f}, 0},
}};

// Turns one table row into the record for one skin. Only the six colours depend on the skin; font,
// size, padding and alignment come out equal for both twins, so switching skins does not change
// these measures. Row 1, for instance, gets the background eeeeee as the light record and 222222
// as the dark one.
main::buttonStyle MakeButtonStyle(const ButtonRow& row, bool dark)
{
    main::buttonStyle style;
    style.fontSize = row.fontSize;
    style.fontStyle = row.fontStyle;
    style.fontColor = row.fontColor.Get(dark);
    style.fontColorOk = row.fontColorOk.Get(dark);
    style.fontColorFail = row.fontColorFail.Get(dark);
    style.bgColor = row.bgColor.Get(dark);
    style.bgColorOk = row.bgColorOk.Get(dark);
    style.bgColorFail = row.bgColorFail.Get(dark);
    style.size = row.size;
    style.padding = row.padding;
    style.align = row.align;
    return style;
}

// --- Item styles ---

struct ItemRow {
    // Unlike ButtonRow, a row here holds plain colours for one skin only, so light and dark are
    // separate entries in kItemRows and a change of measure has to be made in both. The fields are
    // again filled by position, and many neighbours are strings, so a swapped pair is not caught
    // by the compiler.
    float titleFontSize;
    std::string_view titleFontColor;
    float fontSize;
    std::string_view fontColor;
    float descFontSize;
    std::string_view descFontColor;
    std::string_view bgColor, checkFontColor, bgCheckColor, bgTestColor, inactiveBgColor;
    Vec3 padding;
    float progressBarSize;
    std::string_view progressBarBackground, progressBarColor, progressBarVoiceColor, iconColor;
    Vec2 iconSize;
    std::string_view iconLockColor, iconCompleteColor, iconLearnColor, iconListenColor, iconWritingColor,
        iconReadingColor;
};

// Resolves the colour strings of one row. Fields of itemStyle that are not set here keep the
// defaults of the type.
main::itemStyle MakeItemStyle(const ItemRow& row)
{
    // Every font style of the lists is normal and no list has a background size.
    main::itemStyle style;
    style.titleFontSize = row.titleFontSize;
    style.titleFontColor = TableColor(row.titleFontColor);
    style.fontSize = row.fontSize;
    style.fontColor = TableColor(row.fontColor);
    style.descFontSize = row.descFontSize;
    style.descFontColor = TableColor(row.descFontColor);
    style.bgColor = TableColor(row.bgColor);
    style.checkFontColor = TableColor(row.checkFontColor);
    style.bgCheckColor = TableColor(row.bgCheckColor);
    style.bgTestColor = TableColor(row.bgTestColor);
    style.inactiveBgColor = TableColor(row.inactiveBgColor);
    style.padding = row.padding;
    style.progressBarSize = row.progressBarSize;
    style.progressBarBackground = TableColor(row.progressBarBackground);
    style.progressBarColor = TableColor(row.progressBarColor);
    style.progressBarVoiceColor = TableColor(row.progressBarVoiceColor);
    style.iconColor = TableColor(row.iconColor);
    style.iconSize = row.iconSize;
    style.iconLockColor = TableColor(row.iconLockColor);
    style.iconCompleteColor = TableColor(row.iconCompleteColor);
    style.iconLearnColor = TableColor(row.iconLearnColor);
    style.iconListenColor = TableColor(row.iconListenColor);
    style.iconWritingColor = TableColor(row.iconWritingColor);
    style.iconReadingColor = TableColor(row.iconReadingColor);
    return style;
}

// Index in itemStyles, then the record.
const std::array<std::pair<int, ItemRow>, 6> kItemRows {{
    {0,
        {1, "000000", 1.2f, "000000", 0, "0", "eeeeee", "ffffff", "0fab0f", "038ff3", "bbbbbb",
            {1, 0.7f, 0.6f}, 0.3f, "c0c0c0", "f58229", "0095ff", "0", {1, 1}, "333333", "333333", "0", "0",
            "0", "0"}},
    {1,
        {1, "ffffff", 1.2f, "ffffff", 0, "0", "222222", "ffffff", "246624", "0a5890", "555555",
            {1, 0.7f, 0.6f}, 0.3f, "555555", "f58f41", "149dff", "0", {1, 1}, "ffffff", "ffffff", "0", "0",
            "0", "0"}},
    {10,
        {1, "000000", 0, "0", 0.8f, "666666", "0", "0", "0", "0", "0", {1, 0.2f, 0.9f}, 0, "0", "0", "0",
            "f0f0f0", {3.2f, 3.2f}, "0", "0", "03b503", "0095ff", "d33c3c", "f57e22"}},
    {11,
        {1, "ffffff", 0, "0", 0.8f, "cccccc", "0", "0", "0", "0", "0", {1, 0.2f, 0.9f}, 0, "0", "0", "0",
            "f0f0f0", {3.2f, 3.2f}, "0", "0", "03a103", "117ac6", "b63838", "db6913"}},
    {20,
        {1, "000000", 1, "000000", 0.8f, "666666", "eeeeee", "ffffff", "0fab0f", "0", "bbbbbb",
            {1, 0.7f, 0.6f}, 0.3f, "c0c0c0", "f58229", "0095ff", "0", {1, 1}, "333333", "0", "0", "0", "0",
            "0"}},
    {21,
        {1, "ffffff", 1, "ffffff", 0.8f, "cccccc", "222222", "ffffff", "246624", "0", "555555",
            {1, 0.7f, 0.6f}, 0.3f, "555555", "f58f41", "149dff", "0", {1, 1}, "ffffff", "0", "0", "0", "0",
            "0"}},
}};

// --- Skins ---

main::screenSkin MakeSkin(bool dark)
{
    // Every button style index of the dark skin is the light one plus 50; item styles plus 1.
    const int b = dark ? kDarkButtonOffset : 0;
    // Item styles are stored in neighbouring pairs, 0 and 1, 10 and 11, 20 and 21, so the dark
    // twin is one step away instead of fifty.
    const int i = dark ? 1 : 0;
    // Both values are given on each call, with no fallback from dark to light as in Pair.
    auto pick = [dark](std::string_view light, std::string_view darkHex) {
        return TableColor(dark ? darkHex : light);
    };

    // The style fields hold indices, not records, so a skin stays small and its styles are looked
    // up later. The message button, for example, is 4 in the light skin and 54 in the dark one.
    main::screenSkin skin;
    skin.gameBackgroundColor = pick("e4e2d8", "000000");
    skin.gameBackgroundTexture = nullptr;
    skin.gameBackgroundTextureMode = dark ? 1.0f : 0.0f;
    skin.gameProgressBarSize = 0.7f;
    skin.gameProgressBarColor = pick("f58229", "e97c27");
    skin.gameProgressBarBackground = pick("eeeeee", "222222");
    skin.headIconButtonSize = {2.2f, 2.2f};
    skin.headIconSize = {1.2f, 1.2f};
    skin.headIconBackColor = pick("000000", "ffffff");
    skin.headIconMenuColor = pick("000000", "ffffff");
    skin.headButtonTitleStyle = 3 + b;
    skin.dictionaryTitleStyle = 21 + b;
    skin.dictionaryStyle = 22 + b;
    skin.gameButtonQuestionStyle = 0 + b;
    skin.gameButtonAnswerStyle = 1 + b;
    skin.gameButtonNextStyle = 2 + b;
    skin.gameButtonStagesStyle = 25 + b;
    skin.gameButtonAnswerMargin = {0.7f, 0.7f};
    skin.sliderColor = pick("999999", "555555");
    skin.sliderSize = 0.2f;
    // The three list styles use i, not b; adding the button offset here would lead past the end of
    // itemStyles, where the lookup returns a default record.
    skin.partStyle = 20 + i;
    skin.partButtonMargin = {1, 1};
    skin.appIconSize = 3.164f;
    skin.levelStyle = 0 + i;
    skin.levelButtonMargin = {1, 1};
    skin.modeStyle = 10 + i;
    skin.modeButtonMargin = {1, 1};
    skin.resultButtonContinueStyle = 6 + b;
    skin.resultTotalStyle = 7 + b;
    skin.resultTotalPercentStyle = 8 + b;
    skin.resultDetailStateStyle = 9 + b;
    skin.resultDetailTitleStyle = 10 + b;
    skin.resultDetailIconSize = {3, 3};
    skin.resultDetailIconColor = pick("f17718", "db6913");
    skin.resultDetailIconVoiceColor = pick("038ff3", "117ac6");
    skin.resultStateDescriptionStyle = 20 + b;
    skin.resultMargin = {0, 0, 1};
    // Eight digits carry their own alpha in the last two: 77 is 119 of 255, about 0.47, and 66 is
    // 102 of 255, exactly 0.4. The masks therefore let the screen behind them show through.
    skin.menuColorMask = pick("00000077", "aaaaaa66");
    skin.menuColorBg = pick("eeeeee", "000000");
    skin.menuButtonStyle = 11 + b;
    skin.menuButtonInactiveStyle = 12 + b;
    skin.menuButtonAdditionalStyle = 13 + b;
    skin.menuTextStyle = 14 + b;
    skin.menuSelectTitleStyle = 15 + b;
    skin.menuSelectArrowStyle = 16 + b;
    skin.menuSelectArrowSize = 1;
    skin.menuImageDownStyle = 18 + b;
    skin.menuItemMargin = {1, 0.5f};
    skin.menuEditStyle = 24 + b;
    skin.messageColorMask = pick("00000077", "aaaaaa66");
    skin.messageColorBg = pick("e4e2d8", "000000");
    skin.messageButtonStyle = 4 + b;
    skin.messageTextStyle = 5 + b;
    skin.messageTextBoldStyle = 23 + b;
    skin.messageTitleStyle = 17 + b;
    // Used by Message as the padding of its rows, in base units. At a base unit of 20, two
    // half-width buttons stand 20 apart, 10 from each side, and each line after the first has a
    // gap of 20 above it.
    skin.messageMargin = {0.5f, 1};
    skin.loadIconColor = pick("000000", "ffffff");
    skin.loadIconSize = {2, 2};
    // The highest button index a skin names: 26 for light and 76 for dark, the last record of the
    // table.
    skin.downloadTitleStyle = 26 + b;
    skin.downloadBarSize = {10, 0.3f};
    skin.downloadBarColor = pick("f58229", "e97c27");
    skin.downloadBarBackground = pick("eeeeee", "222222");
    return skin;
}

} // namespace

// --- Colours ---

platform::Color main::HexToColor(const std::string& hex)
{
    // Cuts one byte out of the packed value and scales it from 0 to 255 down to 0 to 1.
    auto channel
        = [](uint32_t value, int shift) { return static_cast<float>((value >> shift) & 255u) / 255.0f; };
    // Only RRGGBB and RRGGBBAA are read. Other lengths, the empty string and a leading hash sign
    // with six digits included, give opaque white.
    if (hex.size() != 6 && hex.size() != 8) {
        return {1, 1, 1, 1};
    }
    uint32_t value = 0;
    for (char c : hex) {
        // A character that is no hex digit counts as 0 and still takes its place, so the digits
        // after it keep their channels: "12g456" reads as 120456.
        uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<uint32_t>(c - 'A' + 10);
        }
        // Each digit pushes the earlier ones up by four bits. Eight digits fill the 32 bits
        // exactly, so the length check above also rules out losing high digits.
        value = value << 4 | digit;
    }
    if (hex.size() == 6) {
        // Six digits leave the top byte empty and get full alpha. "d25b00" gives 210, 91 and 0, so
        // about 0.82, 0.36 and 0 with alpha 1.
        return {channel(value, 16), channel(value, 8), channel(value, 0), 1};
    }
    // With alpha in the lowest byte, each colour sits eight bits higher than in the short form.
    return {channel(value, 24), channel(value, 16), channel(value, 8), channel(value, 0)};
}

// Fills the three tables that the lookups below read. Each is reset first, so calling this again
// rebuilds the same contents and does not append to them. Until it has run, the lookups find empty
// tables and return default records.
void main::StylesLoad()
{
    // The skins name styles by absolute index, so the filler records keep their places.
    buttonStyles.assign(kButtonStyleCount, buttonStyle {});
    // One row writes two records: row 4 fills 4 and 54. Indices 27 to 49 belong to no row and stay
    // at their defaults.
    for (size_t light = 0; light < kButtonRows.size(); ++light) {
        buttonStyles[light] = MakeButtonStyle(kButtonRows[light], false);
        buttonStyles[light + kDarkButtonOffset] = MakeButtonStyle(kButtonRows[light], true);
    }
    itemStyles.assign(kItemStyleCount, itemStyle {});
    // The rows carry their own target index because the list styles are spread out with gaps
    // between the pairs.
    for (const auto& [index, row] : kItemRows) {
        itemStyles[static_cast<size_t>(index)] = MakeItemStyle(row);
    }
    screenSkins.clear();
    // The order matters, as gameSkin is the position in this list: 0 is light and 1 is dark.
    screenSkins.push_back(MakeSkin(false));
    screenSkins.push_back(MakeSkin(true));
}

// --- Lookups ---

main::screenSkin main::CurrentSkin() const
{
    // The sign is tested before the cast, since a negative int would turn into a huge unsigned
    // number. An unknown skin gives a default one, so callers need no check of their own. The
    // result is a copy, and changing it leaves the stored skin as it was.
    if (gameSkin < 0 || static_cast<size_t>(gameSkin) >= screenSkins.size()) {
        return screenSkin {};
    }
    return screenSkins[static_cast<size_t>(gameSkin)];
}

// Returns a copy, so the caller's record stays valid if StylesLoad later replaces the table. A bad
// index and a filler index both yield a default record, so a mistyped index shows up as an
// unstyled widget, not as a failure.
main::buttonStyle main::ButtonStyleAt(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= buttonStyles.size()) {
        return buttonStyle {};
    }
    return buttonStyles[static_cast<size_t>(index)];
}

// Follows the same rules as ButtonStyleAt: a copy for a known index, a default record for one
// outside the table.
main::itemStyle main::ItemStyleAt(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= itemStyles.size()) {
        return itemStyle {};
    }
    return itemStyles[static_cast<size_t>(index)];
}

// The cast drops the fraction and does not round: a base unit of 15 and a size of 1.5 make 22.5,
// which becomes 22. A very small product can therefore end up as 0.
int main::FontPixels(float size) const
{
    return static_cast<int>(baseUnit * size);
}

} // namespace wordvane
