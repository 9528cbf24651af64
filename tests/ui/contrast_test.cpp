// Contrast of every text and every active control against what it is drawn on, in both skins,
// computed from the style tables as the app fills them: texts reach 4.5:1 and controls 3:1 (the
// WCAG AA ratios); disabled controls are exempt. The table colours that fall short are fixed by
// the app's look and listed by name below; the test also fails when one of them stops falling
// short, so the list stays true.

#include "core/controller_rig.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace wordvane {
namespace {

using platform::Color;
using testing::ControllerRig;

constexpr double kText = 4.5;
constexpr double kControl = 3.0;

double Channel(float value)
{
    const double c = value;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(Color c)
{
    return 0.2126 * Channel(c.r) + 0.7152 * Channel(c.g) + 0.0722 * Channel(c.b);
}

// A translucent colour as it shows over an opaque one.
Color Over(Color top, Color below)
{
    auto mix = [&](float a, float b) { return a * top.a + b * (1 - top.a); };
    return {mix(top.r, below.r), mix(top.g, below.g), mix(top.b, below.b), 1};
}

double Ratio(Color front, Color back)
{
    const Color shown = Over(front, back);
    const double a = Luminance(shown) + 0.05;
    const double b = Luminance(back) + 0.05;
    return std::max(a, b) / std::min(a, b);
}

struct Pair {
    std::string name;
    Color front;
    Color back;
    double needed;
};

// Every pairing the screens draw, for the skin now selected.
std::vector<Pair> Pairs(const main& app)
{
    const main::screenSkin s = app.CurrentSkin();
    auto b = [&](int index) { return app.ButtonStyleAt(index); };
    const main::itemStyle part = app.ItemStyleAt(s.partStyle);
    const main::itemStyle level = app.ItemStyleAt(s.levelStyle);
    const main::itemStyle mode = app.ItemStyleAt(s.modeStyle);
    const Color screen = s.gameBackgroundColor;
    const Color menu = s.menuColorBg;
    const Color message = s.messageColorBg;
    std::vector<Pair> pairs = {
        // Texts on the screen's background.
        {"header title", b(s.headButtonTitleStyle).fontColor, screen, kText},
        {"question", b(s.gameButtonQuestionStyle).fontColor, screen, kText},
        {"answer stages", b(s.gameButtonStagesStyle).fontColor, screen, kText},
        {"result total", b(s.resultTotalStyle).fontColor, screen, kText},
        {"result percent sign", b(s.resultTotalPercentStyle).fontColor, screen, kText},
        {"result row title", b(s.resultDetailTitleStyle).fontColor, screen, kText},
        {"result test sentence", b(s.resultStateDescriptionStyle).fontColor, screen, kText},
        {"download title", b(s.downloadTitleStyle).fontColor, screen, kText},
        {"part list information and app rows", part.titleFontColor, screen, kText},
        {"mode title", mode.titleFontColor, screen, kText},
        {"mode description", mode.descFontColor, screen, kText},
        // Texts on their own backgrounds.
        {"answer", b(s.gameButtonAnswerStyle).fontColor, b(s.gameButtonAnswerStyle).bgColor, kText},
        {"answer right", b(s.gameButtonAnswerStyle).fontColorOk, b(s.gameButtonAnswerStyle).bgColorOk, kText},
        {"answer wrong", b(s.gameButtonAnswerStyle).fontColorFail, b(s.gameButtonAnswerStyle).bgColorFail,
            kText},
        {"next button", b(s.gameButtonNextStyle).fontColor, b(s.gameButtonNextStyle).bgColor, kText},
        {"continue button", b(s.resultButtonContinueStyle).fontColor, b(s.resultButtonContinueStyle).bgColor,
            kText},
        {"result count, written", b(s.resultDetailStateStyle).fontColor, s.resultDetailIconColor, kText},
        {"result count, voice", b(s.resultDetailStateStyle).fontColor, s.resultDetailIconVoiceColor, kText},
        {"part title", part.titleFontColor, part.bgColor, kText},
        {"part description", part.descFontColor, part.bgColor, kText},
        {"part percentage", part.fontColor, part.bgColor, kText},
        {"locked part title", part.titleFontColor, part.inactiveBgColor, kText},
        {"test row", part.checkFontColor, part.bgCheckColor, kText},
        {"level title", level.titleFontColor, level.bgColor, kText},
        {"level percentage", level.fontColor, level.bgColor, kText},
        {"locked level title", level.titleFontColor, level.inactiveBgColor, kText},
        // Message boxes.
        {"message text", b(s.messageTextStyle).fontColor, message, kText},
        {"message button", b(s.messageButtonStyle).fontColor, b(s.messageButtonStyle).bgColor, kText},
        {"phrase details title", b(s.dictionaryTitleStyle).fontColor, message, kText},
        {"phrase details", b(s.dictionaryStyle).fontColor, message, kText},
        // Menus.
        {"menu button", b(s.menuButtonStyle).fontColor, menu, kText},
        {"menu label", b(s.menuTextStyle).fontColor, menu, kText},
        {"selector value", b(s.menuSelectTitleStyle).fontColor, menu, kText},
        {"about and information text", b(s.messageTextStyle).fontColor, menu, kText},
        {"information heading", b(s.messageTextBoldStyle).fontColor, menu, kText},
        {"about title", b(s.messageTitleStyle).fontColor, menu, kText},
        {"menu confirm button", b(s.resultButtonContinueStyle).fontColor, b(s.resultButtonContinueStyle).bgColor,
            kText},
        {"edit field text", b(s.menuEditStyle).fontColor, menu, kText},
        {"edit field placeholder", b(s.menuEditStyle).fontColorFail, menu, kText},
        // Active controls: icons, arrows and the shapes that mark a control.
        {"header icons", s.headIconMenuColor, screen, kControl},
        {"menu close icon", s.headIconMenuColor, menu, kControl},
        {"selector arrow", b(s.menuSelectArrowStyle).fontColor, menu, kControl},
        {"edit field underline", b(s.menuEditStyle).bgColor, menu, kControl},
        {"part row", part.bgColor, screen, kControl},
        {"level row", level.bgColor, screen, kControl},
        {"test row shape", part.bgCheckColor, screen, kControl},
        {"answer button shape", b(s.gameButtonAnswerStyle).bgColor, screen, kControl},
        {"next button shape", b(s.gameButtonNextStyle).bgColor, screen, kControl},
        {"continue button shape", b(s.resultButtonContinueStyle).bgColor, screen, kControl},
        {"message button shape", b(s.messageButtonStyle).bgColor, message, kControl},
        {"mode icon, learn", mode.iconLearnColor, screen, kControl},
        {"mode icon, listening", mode.iconListenColor, screen, kControl},
        {"mode icon, writing", mode.iconWritingColor, screen, kControl},
        {"mode icon, reading", mode.iconReadingColor, screen, kControl},
        {"mode icon picture, learn", mode.iconColor, mode.iconLearnColor, kControl},
        {"mode icon picture, listening", mode.iconColor, mode.iconListenColor, kControl},
        {"mode icon picture, writing", mode.iconColor, mode.iconWritingColor, kControl},
        {"mode icon picture, reading", mode.iconColor, mode.iconReadingColor, kControl},
        // Disabled controls (the inactive menu buttons, a selector's arrow at its end) are exempt.
    };
    return pairs;
}

// Colours the app's look fixes that fall short, by skin and pairing. Each is noted for review.
const std::set<std::string> kExceptions = {
    "light: answer stages",
    "light: mode description",
    "light: answer right",
    "light: result count, written",
    "light: result count, voice",
    "light: test row",
    "light: selector value",
    "light: edit field placeholder",
    "light: edit field underline",
    "light: part row",
    "light: level row",
    "light: test row shape",
    "light: answer button shape",
    "light: next button shape",
    "light: continue button shape",
    "light: message button shape",
    "light: mode icon, learn",
    "light: mode icon, listening",
    "light: mode icon, reading",
    "light: mode icon picture, learn",
    "light: mode icon picture, listening",
    "light: mode icon picture, reading",
    "dark: answer right",
    "dark: result count, written",
    "dark: part row",
    "dark: level row",
    "dark: answer button shape",
    "dark: next button shape",
    "dark: continue button shape",
    "dark: message button shape",
};

TEST(Contrast, TextsAndActiveControlsReachTheirRatiosInBothSkinsSaveTheNamedExceptions)
{
    ControllerRig rig;
    main& app = rig.app();
    app.StylesLoad();
    std::set<std::string> seen;
    for (int skin : {0, 1}) {
        app.gameSkin = skin;
        const std::string prefix = skin == 0 ? "light: " : "dark: ";
        for (const Pair& pair : Pairs(app)) {
            const std::string name = prefix + pair.name;
            const double ratio = Ratio(pair.front, pair.back);
            // A pairing that draws nothing (an unset colour) would pass or fail by accident.
            EXPECT_GT(pair.front.a, 0) << name << " has no colour";
            if (kExceptions.count(name)) {
                seen.insert(name);
                EXPECT_LT(ratio, pair.needed) << name << " now reaches " << ratio << ": drop it from the exceptions";
            } else {
                EXPECT_GE(ratio, pair.needed) << name << " is only " << ratio << ":1";
            }
        }
    }
    for (const std::string& name : kExceptions) {
        EXPECT_TRUE(seen.count(name)) << "no pairing is called " << name;
    }
}

TEST(Contrast, RatiosFollowTheDefinition)
{
    // Black on white is 21:1, a colour on itself 1:1, and half-transparent black on white is the
    // grey it shows as.
    const Color black {0, 0, 0, 1};
    const Color white {1, 1, 1, 1};
    EXPECT_NEAR(Ratio(black, white), 21, 1e-6);
    EXPECT_NEAR(Ratio(white, black), 21, 1e-6);
    EXPECT_NEAR(Ratio(white, white), 1, 1e-6);
    const Color grey {0.5f, 0.5f, 0.5f, 1};
    EXPECT_NEAR(Ratio({0, 0, 0, 0.5f}, white), Ratio(grey, white), 1e-6);
    // 777777 on white sits just under 4.5:1, 767676 just over.
    EXPECT_LT(Ratio(main::HexToColor("777777"), white), 4.5);
    EXPECT_GT(Ratio(main::HexToColor("767676"), white), 4.5);
}

} // namespace
} // namespace wordvane
