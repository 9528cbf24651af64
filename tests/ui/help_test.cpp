/*
 * Tests the one-time hints. Help(id, 1) only asks whether a hint is still due, while Help(id, 0)
 * shows it in the message box and sets bit id in a mask that the settings store keeps for each
 * profile. The tests follow that mask through repeated calls, a restart, a profile switch and ids
 * without a text.
 */
#include "platform/settings_store.h"
#include "support/headless_app.h"
#include "ui/menu_rig.h"

#include <gtest/gtest.h>
#include <memory>

namespace wordvane {
namespace {

using testing::MenuRig;

std::string MessageText(main& app)
{
    platform::Object* row = app.interfaceMessageObj->Find("Area/Items/Item_0");
    return row ? row->GetComponent<platform::Text>()->text() : "<none>";
}

TEST(Help, EachHintShowsOnceWithItsText)
{
    const std::vector<std::pair<int, int>> hints {{0, 62}, {1, 137}, {2, 57}, {3, 172}};
    for (auto [id, text] : hints) {
        // A new rig for each hint starts from an empty mask, so the stored value is one bit alone:
        // hint 2 gives 1 << 2 = 4.
        MenuRig rig;
        main& app = rig.Start();
        rig.ShowPartList();
        EXPECT_TRUE(app.Help(id, 1)) << id;
        EXPECT_EQ(app.stateMessage, 0) << "checking shows nothing";
        EXPECT_EQ(app.gameHelp, 0) << "checking marks nothing";

        EXPECT_TRUE(app.Help(id, 0)) << id;
        EXPECT_EQ(app.stateMessage, 1);
        EXPECT_EQ(MessageText(app), rig.Text(text));
        EXPECT_EQ(rig.store->GetInt("0_help", 0), 1 << id);
        app.MessageOff();

        EXPECT_FALSE(app.Help(id, 0)) << id;
        EXPECT_FALSE(app.Help(id, 1)) << id;
        EXPECT_EQ(app.stateMessage, 0);
    }
}

TEST(Help, TheMaskSurvivesARestartAndBelongsToItsProfile)
{
    test::TempDir folder;
    const std::string path = folder.File("settings.db");
    {
        // The scope ends the first app and its store handle before the same file is opened again,
        // so the mask has to come from disk.
        std::shared_ptr<platform::SettingsStore> store(platform::SettingsStore::Open(path));
        MenuRig rig(540, 960, store);
        main& app = rig.Start();
        rig.ShowPartList();
        ASSERT_TRUE(app.Help(1, 0));
    }
    std::shared_ptr<platform::SettingsStore> store(platform::SettingsStore::Open(path));
    MenuRig rig(540, 960, store);
    main& app = rig.Start();
    EXPECT_FALSE(app.Help(1, 1));
    EXPECT_TRUE(app.Help(0, 1));

    // Another profile has seen nothing yet.
    app.gameUser = 1;
    app.SavesLoadAll();
    EXPECT_TRUE(app.Help(1, 1));
}

TEST(Help, AnUnknownHintMarksItsBitAndShowsNothing)
{
    MenuRig rig;
    main& app = rig.Start();
    rig.ShowPartList();
    EXPECT_FALSE(app.Help(9, 0));
    EXPECT_EQ(app.stateMessage, 0);
    EXPECT_EQ(rig.store->GetInt("0_help", 0), 1 << 9);
    // Ids share bits modulo 32.
    EXPECT_FALSE(app.Help(41, 1));
    // Id 41 above falls on bit 9, already set, so it counts as shown. Bit 31 is the sign bit of
    // the stored int, hence the unsigned comparison.
    EXPECT_FALSE(app.Help(31, 0));
    EXPECT_EQ(static_cast<uint32_t>(rig.store->GetInt("0_help", 0)), (1u << 9) | (1u << 31));
}

TEST(Help, TheSettingsHintOpensTheSettingsMenu)
{
    MenuRig rig;
    main& app = rig.Start();
    rig.ShowPartList();
    ASSERT_TRUE(app.Help(2, 0));
    rig.driver.Step();
    platform::Object* settings = app.interfaceMessageObj->Find("Area/Items/Item_1");
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(rig.driver.Click(*settings).accepted());
    EXPECT_EQ(app.stateMessage, 0);
    EXPECT_EQ(app.stateMenu, 130);
    // Negative x is left of the resting place at 0, which the panel reaches once settled.
    EXPECT_LT(rig.PanelX(130), 0) << "the settings menu slides in";
    rig.Settle();
    EXPECT_NEAR(rig.PanelX(130), 0, 0.01f);
    EXPECT_FALSE(app.Help(2, 0));
    EXPECT_EQ(app.stateMessage, 0);
}

} // namespace
} // namespace wordvane
