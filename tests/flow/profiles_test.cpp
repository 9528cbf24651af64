// Profiles made and deleted through the menus of the running app.

#include "flow_rig.h"

namespace wordvane::testing {
namespace {

const std::string kProfiles = "Canvas/Menu/Menu_110/Area/ItemsArea/Viewport/Content/";

std::string SelectorText(FlowApp& app)
{
    platform::Object* title = app.scene().Find(kProfiles + "Item_0/Title/Text");
    auto* text = title ? title->GetComponent<platform::Text>() : nullptr;
    return text ? text->text() : std::string("(none)");
}

// Leaves the first-start language menu for the part list.
void ContinueToPartList(FlowApp& app)
{
    ASSERT_TRUE(app.ClickText("Canvas/Menu", "Continuar"));
    ASSERT_TRUE(app.UntilState(105, 3000)) << app.app->state;
    app.Settle();
}

// The profiles menu, opened from the part list's main menu.
void OpenProfilesMenu(FlowApp& app)
{
    ASSERT_TRUE(app.Click("Canvas/List/Head/ButtonTitleIcon"));
    app.Settle();
    ASSERT_TRUE(app.ClickText("Canvas/Menu", "Perfiles"));
    app.Settle();
}

TEST(FlowProfiles, DeletingAProfileRebuildsTheOpenProfilesMenu)
{
    FlowService service;
    FlowApp app(service.base);
    ASSERT_TRUE(app.UntilState(35)) << app.app->state;
    app.Settle();
    ASSERT_NO_FATAL_FAILURE(ContinueToPartList(app));

    // A second profile named "Ana", made from the profiles menu; it starts with its languages.
    ASSERT_NO_FATAL_FAILURE(OpenProfilesMenu(app));
    ASSERT_TRUE(app.Click(kProfiles + "Item_3"));
    app.Settle();
    const std::string form = "Canvas/Menu/Menu_111/Area/ItemsArea/Viewport/Content/";
    app.driver->Click(form + "Item_0");
    app.Step(2);
    app.driver->Type("Ana");
    ASSERT_TRUE(app.Click(form + "Item_3"));
    ASSERT_TRUE(app.UntilState(35, 600)) << app.app->state;
    app.Settle();
    ASSERT_NO_FATAL_FAILURE(ContinueToPartList(app));

    // Back on the first profile, which is then deleted.
    ASSERT_NO_FATAL_FAILURE(OpenProfilesMenu(app));
    EXPECT_EQ(SelectorText(app), "Ana");
    ASSERT_TRUE(app.Click(kProfiles + "Item_0/Left"));
    app.Settle(10);
    ASSERT_EQ(app.app->gameUser, 0);
    ASSERT_EQ(SelectorText(app), "Perfil 1");
    ASSERT_TRUE(app.ClickText("Canvas/Menu", "Eliminar"));
    app.Settle(20);
    ASSERT_TRUE(app.DismissMessage("Eliminar"));

    EXPECT_EQ(app.app->gameUser, 1);
    EXPECT_EQ(app.app->stateMenu, 110);
    EXPECT_EQ(SelectorText(app), "Ana") << "the menu still shows the deleted profile";
    // The last profile cannot be deleted: its row no longer takes a press.
    platform::Object* remove = app.ButtonWithText("Canvas/Menu/Menu_110", "Eliminar");
    ASSERT_NE(remove, nullptr);
    app.driver->Click(*remove);
    app.Settle(20);
    EXPECT_EQ(app.app->stateMessage, 0);
    EXPECT_EQ(app.store->GetString("uids"), "1");
}

} // namespace
} // namespace wordvane::testing
