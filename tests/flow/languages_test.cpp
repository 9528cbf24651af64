// The first-start language menu of the running app.

#include "flow_rig.h"

namespace wordvane::testing {
namespace {

const std::string kRows = "Canvas/Menu/Menu_120/Area/ItemsArea/Viewport/Content/";

// Takes the first Text on the object or below it. A missing object and one without a Text both
// give "(none)", so a failed comparison prints a readable value and no null is followed.
std::string TextAt(FlowApp& app, const std::string& path)
{
    platform::Object* object = app.scene().Find(path);
    auto* text = object ? object->GetComponentInChildren<platform::Text>() : nullptr;
    return text ? text->text() : std::string("(none)");
}

TEST(FlowLanguages, ChoosingTheNativeLanguageRetitlesTheOpenMenu)
{
    FlowService service;
    FlowApp app(service.base);
    ASSERT_TRUE(app.UntilState(35)) << app.app->state;
    app.Settle();
    ASSERT_EQ(TextAt(app, kRows + "Item_0"), "Mi idioma");
    ASSERT_EQ(TextAt(app, kRows + "Item_1/Title"), "Español");

    // Item_1 is the language row, and its Right button steps from Español to the language with
    // index 3. No confirm step follows: the checks below expect the new texts while menu 120 is
    // still open.
    ASSERT_TRUE(app.Click(kRows + "Item_1/Right"));
    app.Settle(10);
    EXPECT_EQ(app.app->gameLangSrc, 3);
    EXPECT_EQ(app.app->stateMenu, 120);
    EXPECT_EQ(TextAt(app, kRows + "Item_0"), "Ma langue") << "the menu kept the old language's texts";
    EXPECT_NE(TextAt(app, kRows + "Item_5"), "Continuar");

    // The rebuilt menu still works: continuing leads to the part list in French.
    platform::Object* next = app.scene().Find(kRows + "Item_5");
    // "(none)" would also have passed the inequality above, so this is what proves that the row
    // exists.
    ASSERT_NE(next, nullptr);
    ASSERT_TRUE(app.driver->Click(*next).accepted());
    ASSERT_TRUE(app.UntilState(105, 3000)) << app.app->state;
    EXPECT_EQ(app.store->GetInt("0_src", -1), 3);
}

} // namespace
} // namespace wordvane::testing
