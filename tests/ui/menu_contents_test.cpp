/*
 * Drives the menus through the headless rig and checks what their rows hold, what a click changes
 * and what reaches the settings store. Where a test needs stored values it writes them before
 * Start, then opens a menu by number and lets it settle before touching a row. Rows are addressed
 * by menu number and index, so a row inserted into a menu shifts the indexes used here. Store keys
 * of a profile carry its number in front, as in 0_skin, and the rig records the links the app
 * opens for comparison.
 */
#include "platform/crypto.h"
#include "platform/input.h"
#include "ui/menu_rig.h"

#include <gtest/gtest.h>

namespace wordvane {
namespace {

using testing::MenuRig;

// Describes one setting by pointers to members, so a single loop can run them all. key is the
// store key without its profile prefix, and max is the highest value, with 0 as the lowest.
struct SettingCase {
    const char* key;
    int main::*field;
    int (main::*fun)(int);
    int max;
};

const std::vector<SettingCase> kSettings {
    {"skin", &main::gameSkin, &main::MenuSettingsSkin, 1},
    {"scale", &main::gameScale, &main::MenuSettingsScale, 5},
    {"voice", &main::gameVoiceVolume, &main::MenuSettingsVoice, 5},
    {"sound", &main::gameSoundVolume, &main::MenuSettingsSound, 5},
    {"lesson", &main::gameLessonSize, &main::MenuSettingsLesson, 2},
    {"reverse", &main::gameReverseTask, &main::MenuSettingsReverse, 6},
    {"anim", &main::gameAnimation, &main::MenuSettingsAnimation, 1},
};

TEST(MenuSettings, TitleWrapsArrowsClampAndEveryChangeIsStoredAtOnce)
{
    for (const SettingCase& c : kSettings) {
        MenuRig rig;
        main& app = rig.Start();
        rig.ShowPartList();
        app.MenuOpen(130, 0);
        rig.Settle();
        const std::string key = std::string("0_") + c.key;
        // The act codes: 0 only reports the value, 1 is the title and steps up, wrapping from max
        // to 0, 2 is the left arrow and stops at 0, 3 is the right arrow and stops at max. With
        // max 5 the presses below give 5, 0, 0, 1, 1, 0.
        auto press = [&](int act) { return (app.*c.fun)(act); };

        // Set past the store, so a key that appears afterwards can only come from a press.
        app.*c.field = c.max;
        EXPECT_EQ(press(3), c.max) << c.key;
        EXPECT_FALSE(rig.store->HasKey(key)) << c.key << ": nothing changed, nothing stored";
        EXPECT_EQ(press(1), 0) << c.key;
        EXPECT_EQ(app.*c.field, 0) << c.key;
        EXPECT_EQ(rig.store->GetInt(key, -1), 0) << c.key;
        // Removed so that a write by the next press, which leaves 0 at 0, would be noticed.
        rig.store->DeleteKey(key);
        EXPECT_EQ(press(2), 0) << c.key;
        EXPECT_FALSE(rig.store->HasKey(key)) << c.key;
        EXPECT_EQ(press(3), 1) << c.key;
        EXPECT_EQ(rig.store->GetInt(key, -1), 1) << c.key;
        EXPECT_EQ(press(0), 1) << c.key;
        EXPECT_EQ(press(2), 0) << c.key;
        EXPECT_EQ(rig.store->GetInt(key, -1), 0) << c.key;
    }
}

TEST(MenuSettings, ArrowsAndTitleOfTheSelectorWidgetDriveTheValue)
{
    MenuRig rig;
    main& app = rig.Start();
    rig.ShowPartList();
    app.MenuOpen(130, 0);
    rig.Settle();
    // Row 13 is the animation selector: on (1) by default.
    rig.ScrollToBottom(130);
    ASSERT_EQ(rig.RowText(130, 13), rig.Text(88));
    // The value is already at its top of 1, so the right arrow changes and stores nothing.
    ASSERT_TRUE(rig.ClickRow(130, 13, "Right").accepted());
    EXPECT_FALSE(rig.store->HasKey("0_anim"));
    ASSERT_TRUE(rig.ClickRow(130, 13, "Left").accepted());
    EXPECT_EQ(app.gameAnimation, 0);
    EXPECT_EQ(rig.store->GetInt("0_anim", -1), 0);
    EXPECT_EQ(rig.RowText(130, 13), rig.Text(25));
    ASSERT_TRUE(rig.ClickRow(130, 13, "Title").accepted());
    EXPECT_EQ(app.gameAnimation, 1);
}

TEST(MenuSettings, OutOfRangeStoredValuesReadAsDefaultsAndAreReplacedOnlyByAChange)
{
    MenuRig rig;
    // Each value lies outside its range: voice runs from 0 to 5, lesson from 0 to 2, reverse from
    // 0 to 6.
    rig.store->SetInt("0_voice", 9);
    rig.store->SetInt("0_lesson", -4);
    rig.store->SetInt("0_reverse", 40);
    main& app = rig.Start();
    rig.ShowPartList();
    app.MenuOpen(130, 0);
    rig.Settle();
    ASSERT_EQ(app.gameVoiceVolume, 5);

    // Voice (row 5) and lesson (row 9) show their defaults; the store keeps what it held.
    EXPECT_EQ(rig.RowText(130, 5), rig.Text(30));
    EXPECT_EQ(rig.RowText(130, 9), rig.Text(21));
    EXPECT_EQ(rig.store->GetInt("0_voice", -1), 9) << "showing stores nothing";

    // The step starts from the default, not from the stored value: voice 5 wraps to 0, and further
    // down reverse goes from 2 to 3 and lesson from 1 to 0.
    ASSERT_TRUE(rig.ClickRow(130, 5, "Title").accepted());
    EXPECT_EQ(app.gameVoiceVolume, 0);
    EXPECT_EQ(rig.store->GetInt("0_voice", -1), 0);
    rig.ScrollToBottom(130);
    ASSERT_TRUE(rig.ClickRow(130, 11, "Right").accepted());
    EXPECT_EQ(app.gameReverseTask, 3);
    EXPECT_EQ(rig.store->GetInt("0_reverse", -1), 3);
    ASSERT_TRUE(rig.ClickRow(130, 9, "Left").accepted());
    EXPECT_EQ(app.gameLessonSize, 0);
    EXPECT_EQ(rig.store->GetInt("0_lesson", -1), 0);
}

TEST(MenuSettings, ScaleTitleAtTheLargestStepWrapsAndTheMenuShrinksAtOnce)
{
    MenuRig rig;
    rig.store->SetInt("0_scale", 5);
    main& app = rig.Start();
    rig.ShowPartList();
    app.MenuOpen(130, 0);
    rig.Settle();
    // Unit and row height are read before the click because it changes the layout at once. Step 5
    // scales by 1.2 and step 0 by 0.7, so a unit of 60 becomes 35.
    const float unit = app.baseUnit;
    const float rowHeight = rig.Row(130, 2)->rectTransform().size().y;
    ASSERT_TRUE(rig.ClickRow(130, 3, "Title").accepted());
    EXPECT_EQ(rig.store->GetInt("0_scale", -1), 0);
    EXPECT_NEAR(app.baseUnit, unit * 0.7f / 1.2f, 0.01f);
    EXPECT_LT(rig.Row(130, 2)->rectTransform().size().y, rowHeight);
    EXPECT_NEAR(app.screenAreasMenu[6].x, app.baseUnit, 0.001f);
}

TEST(MenuProfiles, FiveProfilesMakeNewInertAndOneMakesDeleteInert)
{
    struct Case {
        const char* uids;
        bool deleteActive;
        bool newActive;
    };
    for (const Case& c :
        {Case {nullptr, false, true}, Case {"0,1", true, true}, Case {"0,1,2,3,4", true, false}}) {
        MenuRig rig;
        // A null uids leaves the key unset, which gives the single profile of a first start.
        if (c.uids) {
            rig.store->SetString("uids", c.uids);
        }
        main& app = rig.Start();
        rig.ShowPartList();
        app.MenuOpen(110, 0);
        rig.Settle();
        const main::screenSkin skin = app.CurrentSkin();
        auto styleOf
            = [&](bool active) { return active ? skin.menuButtonStyle : skin.menuButtonInactiveStyle; };
        EXPECT_EQ(app.menuItems[2].style, styleOf(c.deleteActive)) << c.uids;
        EXPECT_EQ(app.menuItems[3].style, styleOf(c.newActive)) << c.uids;

        // Clicked in every case, inert or not: the outcome is read from which menu is open, 111
        // for a new profile or still 110.
        rig.ClickRow(110, 3);
        rig.Settle();
        EXPECT_EQ(app.stateMenu, c.newActive ? 111 : 110) << c.uids;
        if (c.newActive) {
            rig.driver.PressBack();
            rig.Settle();
        }
        rig.ClickRow(110, 2);
        EXPECT_EQ(app.stateMessage, c.deleteActive ? 1 : 0) << c.uids;
    }
}

TEST(MenuProfiles, ADuplicateLoginIsRefusedWithItsMessage)
{
    MenuRig rig;
    rig.store->SetString("uids", "0,1");
    // The login belongs to profile 1, while profile 0 is the current one and has none.
    rig.store->SetString("1_login", "anna@wordvane.example");
    main& app = rig.Start();
    rig.ShowPartList();
    app.MenuOpen(110, 0);
    rig.Settle();
    ASSERT_TRUE(rig.ClickRow(110, 1).accepted());
    rig.Settle();
    ASSERT_EQ(app.stateMenu, 112);

    ASSERT_TRUE(rig.FocusRow(112, 1));
    rig.driver.Paste("anna@wordvane.example");
    ASSERT_TRUE(rig.ClickRow(112, 3).accepted());
    EXPECT_EQ(app.stateMessage, 1);
    auto* text = app.interfaceMessageObj->Find("Area/Items/Item_0")->GetComponent<platform::Text>();
    EXPECT_EQ(text->text(), rig.Text(166));
    EXPECT_FALSE(rig.store->HasKey("0_login"));
    EXPECT_EQ(app.stateMenu, 112) << "the menu stays for another login";
}

TEST(MenuProfiles, PasswordIsMaskedAndAStoredCredentialLeftAsShownIsKept)
{
    MenuRig rig;
    // The store keeps the MD5 hex of the password, so an unchanged token after saving shows that
    // the text standing in the field was not hashed in its place.
    const std::string token = platform::Md5Hex("secret");
    rig.store->SetString("0_login", "bob@wordvane.example");
    rig.store->SetString("0_pass", token);
    main& app = rig.Start();
    rig.ForcePartList();
    app.MenuOpen(112, 0);
    rig.Settle();

    auto* field = rig.Row(112, 2)->GetComponent<platform::InputField>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->contentType(), platform::ContentType::Password);
    EXPECT_FALSE(field->text().empty());
    EXPECT_EQ(field->textComponent()->text().find("secret"), std::string::npos);
    EXPECT_EQ(rig.Row(112, 1)->GetComponent<platform::InputField>()->text(), "bob@wordvane.example");

    ASSERT_TRUE(rig.ClickRow(112, 3).accepted());
    EXPECT_EQ(rig.store->GetString("0_pass"), token);
    EXPECT_EQ(rig.store->GetInt("info_time", -1), 0) << "the account counts as changed";
    rig.Settle();
    EXPECT_TRUE(app.menuLayers.empty());

    // A new password replaces the credential by its token.
    app.MenuOpen(112, 0);
    rig.Settle();
    ASSERT_TRUE(rig.FocusRow(112, 2));
    // The field is not empty, so without selecting all the typed text would join what is shown.
    rig.driver.PressKey(platform::Key::SelectAll);
    rig.driver.Type("hunter2");
    ASSERT_TRUE(rig.ClickRow(112, 3).accepted());
    EXPECT_EQ(rig.store->GetString("0_pass"), platform::Md5Hex("hunter2"));
}

TEST(MenuProfiles, TheLoginFieldAcceptsAPastedAddress)
{
    MenuRig rig;
    main& app = rig.Start();
    rig.ShowPartList();
    app.MenuOpen(111, 0);
    rig.Settle();
    ASSERT_TRUE(rig.FocusRow(111, 1));
    // The space in front and the line break are dropped, while dots, hyphen, underscore and @
    // stay.
    rig.driver.Paste(" anna.b-c_d@mail.example\n");
    EXPECT_EQ(rig.Row(111, 1)->GetComponent<platform::InputField>()->text(), "anna.b-c_d@mail.example");
    ASSERT_TRUE(rig.FocusRow(111, 0));
    // The name field is stricter: the underscore and the exclamation mark go, the space and the
    // digit stay.
    rig.driver.Paste("Ana_Mar!a 2");
    EXPECT_EQ(rig.Row(111, 0)->GetComponent<platform::InputField>()->text(), "AnaMara 2");
}

TEST(MenuContents, LanguageMenuListsNativeLanguagesByTheirOwnNames)
{
    MenuRig rig;
    main& app = rig.Start();
    rig.ShowPartList();
    app.MenuOpen(120, 0);
    rig.Settle();
    ASSERT_EQ(app.menuItems.size(), 5u) << "no continue button after the first start";
    // With two courses either may be native: the other one is then the one learned.
    const main::menuItem& native = app.menuItems[1];
    // The items are language codes and the names run parallel to them. Each native language is
    // named in itself, whereas the learned one is named in the native language, so English reads
    // Inglés for a Spanish speaker.
    EXPECT_EQ(native.items, (std::vector<int> {0, 1, 2, 3, 6}));
    EXPECT_EQ(native.names, (std::vector<std::string> {"English", "Русский", "Español", "Français", "Português"}));
    const main::menuItem& learned = app.menuItems[4];
    EXPECT_EQ(learned.items, std::vector<int> {0});
    EXPECT_EQ(learned.names, std::vector<std::string> {"Inglés"});
    EXPECT_EQ(rig.RowText(120, 1), "Español");
    EXPECT_EQ(app.menuItems[2].type, 3);
    EXPECT_EQ(app.menuItems[0].pos, 0);
    auto* title = rig.Layer(120)->Find("Area/Head/Title");
    EXPECT_TRUE(title->activeSelf());
}

TEST(MenuContents, AnEnglishNativeLearnsSpanishAndMayPickAnyNativeLanguage)
{
    MenuRig rig;
    // English is 0 and Spanish 2, the reverse of the pair a fresh store gives.
    rig.store->SetInt("0_src", 0);
    rig.store->SetInt("0_dest", 2);
    main& app = rig.Start();
    rig.ShowPartList();
    app.MenuOpen(120, 0);
    rig.Settle();
    ASSERT_EQ(app.menuItems.size(), 5u);
    EXPECT_EQ(app.menuItems[1].items, (std::vector<int> {0, 1, 2, 3, 6}));
    EXPECT_EQ(app.menuItems[4].items, std::vector<int> {2});
    EXPECT_EQ(app.menuItems[4].names, std::vector<std::string> {"Spanish"});
    EXPECT_EQ(rig.RowText(120, 1), "English");
    EXPECT_EQ(rig.RowText(120, 4), "Spanish");
}

TEST(MenuContents, InformationPageMarksBoldPieces)
{
    MenuRig rig;
    rig.store->SetInt("0_src", 1);
    main& app = rig.Start();
    rig.ShowPartList();
    app.MenuOpen(100, 0);
    ASSERT_EQ(app.menuItems.size(), 6u) << "the information row is offered in Russian";
    EXPECT_EQ(rig.RowText(100, 4), rig.Text(81));

    // A bar separates the pieces, and a leading [B] makes a piece bold and is cut off. The third
    // piece is only the mark, so it becomes an empty bold row; the last lacks the closing bracket
    // and stays plain text.
    app.phrasesInterface[82] = "[B]Heading|plain text|[B]|[B";
    app.MenuOpen(160, 0);
    const main::screenSkin skin = app.CurrentSkin();
    ASSERT_EQ(app.menuItems.size(), 4u);
    const std::vector<std::pair<std::string, int>> expected {
        {"Heading", skin.messageTextBoldStyle},
        {"plain text", skin.messageTextStyle},
        {"", skin.messageTextBoldStyle},
        {"[B", skin.messageTextStyle},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(rig.RowText(160, static_cast<int>(i)), expected[i].first);
        EXPECT_EQ(app.menuItems[i].style, expected[i].second);
        EXPECT_EQ(app.menuItems[i].width, 1);
    }
}

TEST(MenuContents, AboutMenuLinksOpenThroughTheUrlOpener)
{
    MenuRig rig;
    main& app = rig.Start();
    rig.ShowPartList();
    app.MenuOpen(140, 0);
    rig.Settle();
    // rfind with position 0 tests for a prefix; what follows it is left open.
    EXPECT_EQ(rig.RowText(140, 0).rfind("Wordvane Multi ", 0), 0u);
    EXPECT_EQ(rig.RowText(140, 2), app.contactEmail);
    for (int row : {2, 3, 4, 5}) {
        ASSERT_TRUE(rig.ClickRow(140, row).accepted()) << row;
    }
    EXPECT_EQ(rig.urls.opened,
        (std::vector<std::string> {"mailto:" + app.contactEmail, app.siteUrl, app.privacyUrl, app.dataUrl}));
}

TEST(MenuContents, SiblingAppPagesFollowTheNativeLanguage)
{
    MenuRig rig;
    main& app = rig.Start();
    app.siteUrl = "http://127.0.0.1:8080/wordvanemulti/";
    app.gameLangSrc = 1;
    // A sibling's page lies beside the site's own folder, with a subfolder for the native
    // language: ru for 1, pt for 6, none for English, 0. Of the calls with 2, 0 and 6 under
    // Russian just one opens a page.
    app.MenuApp(2);
    app.MenuApp(0);
    app.MenuApp(6);
    app.gameLangSrc = 0;
    app.MenuApp(3);
    app.gameLangSrc = 6;
    app.MenuApp(5);
    EXPECT_EQ(rig.urls.opened,
        (std::vector<std::string> {"http://127.0.0.1:8080/glyphkin/ru/", "http://127.0.0.1:8080/tallymoor/",
            "http://127.0.0.1:8080/fablewick/pt/"}));
}

TEST(MenuContents, SkinChangeShowsTheSettingsMenuInTheNewSkinAtOnce)
{
    MenuRig rig;
    main& app = rig.Start();
    rig.ShowPartList();
    app.MenuOpen(130, 0);
    rig.Settle();
    // The selector offers two skins, so the title takes it from 0 to 1.
    ASSERT_TRUE(rig.ClickRow(130, 1, "Title").accepted());
    EXPECT_EQ(app.gameSkin, 1);
    // Looked up only after the click, so that the panel checked is the one now in the menu.
    auto* panel = rig.Layer(130)->Find("Area/Bg")->GetComponent<platform::Image>();
    EXPECT_EQ(panel->color(), app.screenSkins[1].menuColorBg);
    EXPECT_EQ(rig.RowText(130, 1), rig.Text(11));
}

TEST(MenuAbout, ALinkNoBrowserOpensSaysSoWithTheLink)
{
    MenuRig rig;
    main& app = rig.Start();
    rig.ForcePartList();
    app.MenuOpen(140, 0);
    rig.Settle();
    // The first call opens the link and shows that success stays silent, so the message after the
    // refused call can only come from the failure.
    app.MenuHomePage();
    rig.Settle();
    EXPECT_EQ(app.stateMessage, 0) << "a link that opened needs no word";
    ASSERT_EQ(rig.urls.opened.size(), 1u);

    rig.urls.refuse = true;
    app.MenuHomePage();
    rig.Settle();
    ASSERT_NE(app.stateMessage, 0) << "nothing tells why nothing opened";
    auto* text = app.interfaceMessageObj->Find("Area/Items/Item_0")->GetComponent<platform::Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_NE(text->text().find(app.siteUrl), std::string::npos) << text->text();
    EXPECT_EQ(app.stateMenu, 140) << "the menu stays under the message";
}

} // namespace
} // namespace wordvane
