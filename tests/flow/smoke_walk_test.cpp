// One walk through the app as a user takes it: first start, the lists, a lesson in each of the
// four modes with its results, the back key and turning the screen on the way.

#include "flow_rig.h"

namespace wordvane::testing {
namespace {

const std::string kRows = "Canvas/List/ButtonsArea/Viewport/Content/";

TEST(FlowSmoke, FirstStartThenALessonInEveryMode)
{
    FlowService service;
    FlowApp app(service.base);

    // First start: the language menu waits for its choice; the back key does not skip it.
    ASSERT_TRUE(app.UntilState(35)) << app.app->state;
    app.Settle();
    app.driver->PressBack();
    app.Settle(10);
    EXPECT_EQ(app.app->state, 35);
    EXPECT_EQ(app.app->stateMenu, 120);
    ASSERT_TRUE(app.ClickText("Canvas/Menu", "Continuar"));
    ASSERT_TRUE(app.UntilState(105, 3000)) << app.app->state;
    app.Settle();

    ASSERT_TRUE(app.Click(kRows + "Button_part_0"));
    ASSERT_TRUE(app.UntilState(115));
    app.Settle();
    app.DismissMessage();
    app.driver->Resize(960, 540);
    app.Settle();
    ASSERT_TRUE(app.Click(kRows + "Button_level_0"));
    ASSERT_TRUE(app.UntilState(125));
    app.Settle();
    app.DismissMessage();
    app.driver->Resize(540, 960);
    app.Settle();

    int previousTotal = app.app->levelStates.at(0).total;
    for (int mode : {1, 2, 3, 4}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        ASSERT_TRUE(app.Click(kRows + "Button_mode_" + std::to_string(mode)));
        std::string why;
        ASSERT_TRUE(app.PlayToResults(&why)) << why;
        app.Settle();
        EXPECT_GT(app.app->levelStates.at(0).total, previousTotal) << "right answers raise the level";
        previousTotal = app.app->levelStates.at(0).total;
        // The back key leaves the results alone; their button goes on to the mode list.
        app.driver->PressBack();
        app.Settle(5);
        EXPECT_EQ(app.app->state, 145);
        ASSERT_TRUE(app.ClickText("Canvas/Result", "Continuar"));
        ASSERT_TRUE(app.UntilState(125));
        app.Settle();
        app.DismissMessage();
    }

    // Back through the lists to the part list, which shows the progress.
    app.driver->PressBack();
    ASSERT_TRUE(app.UntilState(115));
    app.Settle();
    app.driver->PressBack();
    ASSERT_TRUE(app.UntilState(105));
    app.Settle();
    EXPECT_EQ(app.store->GetInt("0_iter", 0), app.app->gameIter);
}

} // namespace
} // namespace wordvane::testing
