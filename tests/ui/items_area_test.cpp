/*
 * Checks where ItemsAreaUpdate puts the rows of menu 130 and how large it makes them, in landscape
 * and portrait. The Menu fixture opens that menu, adds rows through its helpers and reads their
 * edges back, with the vertical ones measured downwards from the top of the content. Rows have to
 * be added before the layout runs, and edges mean something only after it. Expected places are
 * derived from the base unit and the menu's screen areas.
 */
#include "ui_rig.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace wordvane {
namespace {

using platform::Object;
using platform::RectTransform;
using platform::Vec2;
using testing::UiRig;

constexpr int kMenuButtonStyle = 11;
constexpr int kMenuTextStyle = 14;
constexpr int kSelectTitleStyle = 15;

// Members are initialised in the order they are declared, and each after the first needs an
// earlier one: app comes from rig, content from opening menu 130 on rig, and u from app once that
// menu is open. Moving a line would read something not yet built.
struct Menu {
    UiRig rig;
    main& app = rig.app();
    Object& content;
    float u = app.baseUnit;

    explicit Menu(Vec2 screen)
        : rig(screen)
        , content(rig.OpenMenu(130))
    {
        // Thirty phrases, all empty but 10 and 11, the two that a selector row offers.
        app.phrasesInterface.assign(30, "");
        app.phrasesInterface[10] = "Light";
        app.phrasesInterface[11] = "Dark";
    }

    RectTransform& Row(int id) { return content.Child("Item_" + std::to_string(id))->rectTransform(); }
    // As the tests use it, x is the left margin, z the width for rows and y the margin below the
    // last row.
    platform::Vec4 A() const { return app.screenAreasMenu[6]; }

    // Adds a text row (type 1) and returns its id. In landscape column 1 lies left of the centre
    // and column 3 right of it, while column 0 has no partner. Align 0 starts at the margin and 1
    // centres. pos picks the group: 0 runs from the top, 1 is centred, 2 is held at the bottom.
    int Label(const std::string& text, int col, int align, int pos = 0)
    {
        int id = rig.AddRow(1, col, align);
        app.ItemTextCreate(content, text, kMenuTextStyle, id, 0, pos);
        return id;
    }
    int Selector(int col, int align)
    {
        int id = rig.AddRow(2, col, align);
        app.menuItems[id].items = {10, 11};
        // The action gives 0 whatever the act, so the selector stays on its first item, phrase 10.
        app.menuItems[id].actionFun = [](int) { return 0; };
        app.ItemSelectCreate(content, kSelectTitleStyle, id, 0, 0);
        return id;
    }
    // Width 0 fits the button to its text, 1 fills the row width, and 2 takes 80% of it but at
    // most 11 units.
    int Button(const std::string& text, int width, int pos, Vec2 padding = {1, 0.5f})
    {
        int id = rig.AddRow(0, 0, 1, padding);
        app.ItemButtonCreate(content, text, kMenuButtonStyle, id, nullptr, width, pos);
        return id;
    }
    // The lower edge of a row measured down from the top of the content.
    float Bottom(int id) { return -Row(id).anchoredPosition().y; }
    // The anchored position marks the row's lower edge and y grows upwards, so a row at y = -30
    // with height 20 has its bottom at 30 and its top at 10.
    float Top(int id) { return -Row(id).anchoredPosition().y - Row(id).size().y; }
    float Left(int id) { return Row(id).anchoredPosition().x; }
    float Right(int id) { return Row(id).anchoredPosition().x + Row(id).size().x; }
};

TEST(ItemsAreaUpdate, LandscapePutsLabelAndSelectorOnOneLineAroundTheCentre)
{
    Menu menu({1920, 1080});
    int label1 = menu.Label("Theme", 1, 1);
    int select1 = menu.Selector(3, 1);
    int label2 = menu.Label("Interface size", 1, 1);
    int select2 = menu.Selector(3, 1);
    menu.app.ItemsAreaUpdate();

    const float centre = menu.A().x + menu.A().z / 2;
    const float half = 0.5f * menu.u; // half of the rows' horizontal padding of one unit
    const float gap = 0.5f * menu.u;
    for (auto [label, select] : {std::pair {label1, select1}, {label2, select2}}) {
        EXPECT_NEAR(menu.Right(label), centre - half, 0.01f);
        EXPECT_NEAR(menu.Left(select), centre + half, 0.01f);
        EXPECT_FLOAT_EQ(menu.Bottom(select), menu.Bottom(label));
    }
    EXPECT_FLOAT_EQ(menu.Top(label1), 0);
    // The second line starts half a unit under the first label, so a selector beside its label
    // adds no line of its own.
    EXPECT_NEAR(menu.Top(label2), menu.Bottom(label1) + gap, 0.01f);
    // Only group 0: the content ends one bottom margin below the last row.
    EXPECT_NEAR(menu.content.rectTransform().size().y, menu.Bottom(label2) + menu.A().y, 0.01f);

    // Rows too long for their half wrap there, clear of the centre gap and inside the panel: a
    // label left of the centre, a button right of it.
    std::string words;
    // The phrase has 15 characters, so 27 rounds give 405, far more than half a panel holds on one
    // line.
    while (words.size() < 400) {
        words += "interface size ";
    }
    const int wrappedLabel = menu.Label(words, 1, 1);
    // Built by hand because Button() puts its rows in column 0.
    const int wrappedButton = menu.rig.AddRow(0, 3, 1);
    menu.app.ItemButtonCreate(menu.content, words, kMenuButtonStyle, wrappedButton, nullptr, 0, 0);
    menu.app.ItemsAreaUpdate();
    for (int id : {wrappedLabel, wrappedButton}) {
        EXPECT_GT(menu.Row(id).size().y, 2 * menu.Row(label1).size().y) << id << " wraps";
        EXPECT_GE(menu.Left(id), menu.A().x - 0.01f) << id;
        EXPECT_LE(menu.Right(id), menu.A().x + menu.A().z + 0.01f) << id;
    }
    EXPECT_NEAR(menu.Right(wrappedLabel), centre - half, 0.01f);
    EXPECT_NEAR(menu.Left(wrappedButton), centre + half, 0.01f);
}

TEST(ItemsAreaUpdate, PortraitStacksAndCentresThePairsWithAnExtraGapBeforeTheNextLabel)
{
    Menu menu({1080, 1920});
    int label1 = menu.Label("Theme", 1, 1);
    int select1 = menu.Selector(3, 1);
    int label2 = menu.Label("Interface size", 1, 1);
    int select2 = menu.Selector(3, 1);
    menu.app.ItemsAreaUpdate();

    const float centre = menu.A().x + menu.A().z / 2;
    const float gap = 0.5f * menu.u;
    for (int id : {label1, select1, label2, select2}) {
        EXPECT_NEAR((menu.Left(id) + menu.Right(id)) / 2, centre, 0.01f) << id;
    }
    EXPECT_FLOAT_EQ(menu.Top(label1), 0);
    EXPECT_NEAR(menu.Top(select1), menu.Bottom(label1) + gap, 0.01f);
    // A label after a selector gets 3 * 0.5 = 1.5 units instead of 0.5, which sets the pairs apart
    // once they are stacked.
    EXPECT_NEAR(menu.Top(label2), menu.Bottom(select1) + 3 * gap, 0.01f);
    EXPECT_NEAR(menu.Top(select2), menu.Bottom(label2) + gap, 0.01f);
}

TEST(ItemsAreaUpdate, CentresGroupOneAboveGroupTwoHeldAtTheBottom)
{
    Menu menu({1080, 1920});
    std::vector<int> middle
        = {menu.Label("First", 0, 1, 1), menu.Label("Second", 0, 1, 1), menu.Label("Third", 0, 1, 1)};
    int last = menu.Button("Continue", 1, 2);
    menu.app.ItemsAreaUpdate();

    const float G = menu.app.screenAreasMenu[4].w;
    const float H = 1920;
    const float bottomMargin = menu.A().y;
    // The bottom row rests one margin above the end of the area and spans it.
    EXPECT_NEAR(menu.Bottom(last), G - bottomMargin, 0.01f);
    EXPECT_NEAR(menu.Row(last).size().x, menu.A().z, 0.01f);
    // The items area runs from the screen's bottom, so the content's top is at G - H / 2 on
    // screen: group 1 is centred on the screen left above the bottom group.
    const float groupTop = menu.Top(middle.front());
    const float groupBottom = menu.Bottom(middle.back());
    const float midOnScreen = (G - H / 2) - (groupTop + groupBottom) / 2;
    // The free space reaches from the top of the bottom block to the top of the screen, so its
    // middle lies half a block above the screen's centre: a block of 200 on 1920 leaves 200 to
    // 1920, whose middle is 1060, 100 above 960.
    const float bottomBlock = menu.Row(last).size().y + bottomMargin;
    EXPECT_NEAR(midOnScreen, bottomBlock / 2, 0.05f);
    // Rows inside the group keep their gaps.
    EXPECT_NEAR(menu.Top(middle[1]), menu.Bottom(middle[0]) + 0.5f * menu.u, 0.01f);
    EXPECT_NEAR(menu.content.rectTransform().size().y, G, 0.05f);
}

TEST(ItemsAreaUpdate, CentresGroupOneBetweenGroupZeroAndTheEndOfTheArea)
{
    Menu menu({1080, 1920});
    int head = menu.Label("Heading", 0, 1, 0);
    int middle = menu.Label("Centred", 0, 1, 1);
    menu.app.ItemsAreaUpdate();
    const float G = menu.app.screenAreasMenu[4].w;
    const float mid = (menu.Top(middle) + menu.Bottom(middle)) / 2;
    EXPECT_NEAR(mid, (menu.Bottom(head) + G) / 2, 0.05f);
    // Without a bottom group the content ends one margin below the centred row rather than being
    // stretched to G.
    EXPECT_NEAR(menu.content.rectTransform().size().y, menu.Bottom(middle) + menu.A().y, 0.05f);
}

TEST(ItemsAreaUpdate, ContentTallerThanTheAreaNeverLiftsAGroupAboveThePreviousOne)
{
    Menu menu({1920, 1080});
    int head = menu.Label("Heading", 0, 1, 0);
    std::vector<int> middle;
    for (int i = 0; i < 14; ++i) {
        middle.push_back(menu.Label("Row " + std::to_string(i), 0, 1, 1));
    }
    // Fourteen rows and a tall button overflow the landscape area, so no free room is left to
    // centre group 1 in. It must follow the heading by the usual gap and push the button down past
    // G.
    int last = menu.Button("Continue", 1, 2, {1, 2});
    menu.app.ItemsAreaUpdate();

    const float G = menu.app.screenAreasMenu[4].w;
    const float gap = 0.5f * menu.u;
    EXPECT_NEAR(menu.Top(middle.front()), menu.Bottom(head) + gap, 0.01f);
    EXPECT_NEAR(menu.Top(last), menu.Bottom(middle.back()) + 2 * menu.u, 0.01f);
    const float height = menu.content.rectTransform().size().y;
    EXPECT_GT(height, G);
    EXPECT_NEAR(height, menu.Bottom(last) + menu.A().y, 0.05f);
}

TEST(ItemsAreaUpdate, WidthRulesAndSkippedRows)
{
    Menu menu({1080, 1920});
    const float az = menu.A().z;
    int full = menu.Button("Full", 1, 0);
    int wide = menu.Button("Wide", 2, 0);
    int fitted = menu.Button("Fit", 0, 0);
    int odd = menu.Label("Not a row kind", 0, 1);
    // The type changes after the row is built, so its object exists but the layout has no rule for
    // it; the odd position set next would show any move.
    menu.app.menuItems[odd].type = 7;
    menu.Row(odd).SetAnchoredPosition({-5, 5});
    int picture = menu.rig.AddRow(3, 0, 1);
    menu.app.ItemImageCreate(menu.content, nullptr, 18, picture, nullptr, 1, 0);
    menu.app.ItemsAreaUpdate();

    EXPECT_NEAR(menu.Row(full).size().x, az, 0.01f);
    EXPECT_NEAR(menu.Row(wide).size().x, std::min(0.8f * az, 11 * menu.u), 0.01f);
    EXPECT_LT(menu.Row(fitted).size().x, menu.Row(wide).size().x);
    EXPECT_NEAR(menu.Left(full), menu.A().x, 0.01f);
    EXPECT_NEAR((menu.Left(wide) + menu.Right(wide)) / 2, menu.A().x + az / 2, 0.01f);
    // The unknown row is neither sized nor placed, and takes no room.
    EXPECT_EQ(menu.Row(odd).anchoredPosition(), (Vec2 {-5, 5}));
    EXPECT_NEAR(menu.Top(picture), menu.Bottom(fitted) + 0.5f * menu.u, 0.01f);
    // A full-width picture keeps the aspect of its style's size (2 x 1.5) and adds the padding.
    Object* image = menu.content.Child("Item_" + std::to_string(picture))->Child("Image");
    EXPECT_NEAR(image->rectTransform().size().x, az, 0.01f);
    EXPECT_NEAR(image->rectTransform().size().y, az * 0.75f, 0.01f);
    EXPECT_NEAR(menu.Row(picture).size().x, az + menu.u, 0.01f);
}

TEST(ItemsAreaUpdate, LeftAlignedRowsStartAtTheMarginAndAnEmptyMenuIsLeftAlone)
{
    Menu menu({1080, 1920});
    menu.app.ItemsAreaUpdate();
    EXPECT_FLOAT_EQ(menu.content.rectTransform().sizeDelta().y, 0);
    int row = menu.rig.AddRow(0, 1, 0);
    menu.app.ItemButtonCreate(menu.content, "Profiles", kMenuButtonStyle, row, nullptr, 0, 0);
    menu.app.ItemsAreaUpdate();
    EXPECT_FLOAT_EQ(menu.Left(row), menu.A().x);
}

TEST(ScreenUpdate, LaysOutTheRowsOfAnOpenMenu)
{
    Menu menu({1080, 1920});
    int label = menu.Label("Theme", 1, 1);
    int select = menu.Selector(3, 1);
    menu.app.state = 105;
    // ScreenUpdate has to lay out the rows itself here, since the test does not call
    // ItemsAreaUpdate.
    menu.app.ScreenUpdate(true);
    EXPECT_GT(menu.Row(select).size().x, 0);
    EXPECT_NEAR(menu.Top(select), menu.Bottom(label) + 0.5f * menu.u, 0.01f);
    // Item_1 is the selector, whose value 0 picks phrase 10.
    EXPECT_EQ(menu.content.Find("Item_1/Title/Text")->GetComponent<platform::Text>()->text(), "Light");
}

} // namespace
} // namespace wordvane
