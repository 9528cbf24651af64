// The sync screen's panel on the app's own scene.

#include "core/controller_rig.h"
#include "ui/behaviours/game_progress.h"

#include <gtest/gtest.h>

namespace wordvane {
namespace {

// Starts a fresh rig for each test and gives the tests two ways to look at the screen: Panel()
// finds the download button below the controller's button list, and Remaining() reads how much of
// the bar is still covered. The tests set the sync machine's fields by hand and step it with
// GameSync, so their outcome needs no server.
class SyncPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        rig.Start();
        // Fills every slot up to 169 with an empty text, so index 159, the panel's title, can be
        // assigned directly.
        rig.app().phrasesInterface.assign(170, "");
        rig.app().phrasesInterface[159] = "Synchronising progress";
    }

    // Gives null while the controller has no button list yet, so a test can assert on the panel
    // before it reaches into it.
    platform::Object* Panel() const
    {
        return rig.controller->listButtonsObj ? rig.controller->listButtonsObj->Find("Button_download")
                                              : nullptr;
    }
    // The background lies over the bar and shrinks as items finish: scale 1 means nothing done, 0
    // means all done. Panel() is dereferenced unchecked, so GameSyncInit must have built the panel
    // first.
    float Remaining() const { return Panel()->Find("Progress/Background")->rectTransform().localScale().x; }

    testing::ControllerRig rig;
};

TEST_F(SyncPanel, IsBuiltAndLaidOutFromTheSkin)
{
    main& app = rig.app();
    app.GameSyncInit();
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(app.state, 65);

    const main::screenSkin skin = app.CurrentSkin();
    const main::buttonStyle style = app.ButtonStyleAt(skin.downloadTitleStyle);
    const float u = app.baseUnit;
    ASSERT_GT(u, 0);
    const platform::Vec2 screen = rig.scene.screenSize();

    platform::Object& title = *Panel()->Find("Title");
    const platform::Text& text = *title.GetComponent<platform::Text>();
    EXPECT_EQ(text.text(), "Synchronising progress");
    // The font size is a whole number: the product of unit and style size is cut, not rounded.
    EXPECT_EQ(text.fontSize(), static_cast<int>(u * style.fontSize));
    EXPECT_EQ(text.color(), style.fontColor);
    const float t = text.preferredHeight();
    EXPECT_GT(t, 0);
    EXPECT_FLOAT_EQ(title.rectTransform().anchoredPosition().y, -t);

    const float a = skin.downloadBarSize.x * u;
    const float g = skin.downloadBarSize.y * u;
    // The panel's height is the title, the padding and the bar stacked. With a title of 30,
    // padding of 10 and a bar of 20, e is 60: the bar sits at y -60 and the panel is 60 high.
    const float e = t + style.padding.y * u + g;
    platform::RectTransform& bar = Panel()->Find("Progress/Bar")->rectTransform();
    platform::RectTransform& background = Panel()->Find("Progress/Background")->rectTransform();
    EXPECT_FLOAT_EQ(bar.size().x, a);
    EXPECT_FLOAT_EQ(bar.size().y, g);
    EXPECT_FLOAT_EQ(bar.anchoredPosition().x, -a / 2);
    EXPECT_FLOAT_EQ(bar.anchoredPosition().y, -e);
    EXPECT_FLOAT_EQ(background.anchoredPosition().x, a / 2);
    EXPECT_EQ(Panel()->Find("Progress/Bar")->GetComponent<platform::Image>()->color(), skin.downloadBarColor);
    EXPECT_EQ(Panel()->Find("Progress/Background")->GetComponent<platform::Image>()->color(),
        skin.downloadBarBackground);

    platform::RectTransform& panel = Panel()->rectTransform();
    EXPECT_FLOAT_EQ(panel.size().x, 2 * std::max(a, text.preferredWidth()));
    EXPECT_FLOAT_EQ(panel.size().y, e);
    EXPECT_FLOAT_EQ(panel.anchoredPosition().x, screen.x / 2);
    EXPECT_FLOAT_EQ(panel.anchoredPosition().y, -screen.y / 2);

    // The bar and its background cover the same span, the panel sits in the middle of the screen.
    const platform::Rect barBounds = bar.CanvasBounds();
    const platform::Rect backBounds = background.CanvasBounds();
    EXPECT_NEAR(barBounds.x, backBounds.x, 0.01);
    EXPECT_NEAR(barBounds.width, backBounds.width, 0.01);
    const platform::Rect panelBounds = panel.CanvasBounds();
    // Canvas bounds are measured from the middle of the canvas, so a centred panel has its
    // midpoint at 0 on both axes.
    EXPECT_NEAR(panelBounds.x + panelBounds.width / 2, 0, 0.01);
    EXPECT_NEAR(panelBounds.y + panelBounds.height / 2, 0, 0.01);
    EXPECT_FLOAT_EQ(Remaining(), 1);
}

TEST_F(SyncPanel, BarFillsAsItemsMoveAndEndsFullWithNothingToMove)
{
    main& app = rig.app();
    app.GameSyncInit();
    ASSERT_NE(app.downloadprogressscript, nullptr);

    // Half of two uploads done: the first was accepted, the second has no payload.
    app.syncData.items = {{}, {0, 100}};
    // These four fields stage the moment when the first upload's answer "0" has arrived. The next
    // GameSync counts it, which makes one of two items and leaves 1 - 1/2 = 0.5 of the bar
    // covered.
    app.syncData.state = 9;
    app.syncData.reqNum = 0;
    app.syncData.reqState = 1;
    app.syncData.answerText = "0";
    app.GameSync();
    EXPECT_FLOAT_EQ(Remaining(), 0.5f);
    app.GameSync();
    app.GameSync();
    EXPECT_EQ(app.state, 69);
    EXPECT_EQ(app.syncData.state, -8);

    // A new start must uncover nothing: the half-filled bar of the failed run goes back to scale
    // 1.
    app.GameSyncInit();
    EXPECT_FLOAT_EQ(Remaining(), 1);
    // With both lists empty there is no item count to divide by, yet the bar has to end full.
    app.syncData.items = {{}, {}};
    app.syncData.state = 5;
    for (int frame = 0; frame < 5 && app.state == 65; ++frame) {
        app.GameSync();
    }
    // It worked: the full bar says so for a moment, then loading goes on.
    EXPECT_EQ(app.state, 67);
    EXPECT_FLOAT_EQ(Remaining(), 0);
    platform::Object* title = app.listButtonsObj->Find("Button_download/Title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetComponent<platform::Text>()->text(), app.InterfaceText(196));
    app.GameSync();
    EXPECT_EQ(app.state, 67) << "gone on at once";
    // This rig's frames take no time: the moment is passed by the clock of the lesson.
    app.gameTime = app.syncDoneUntil;
    app.GameSync();
    EXPECT_EQ(app.state, 50);
}

TEST_F(SyncPanel, WithoutCredentialsTheMessageComesAtOnce)
{
    main& app = rig.app();
    app.GameSyncInit();
    // The machine sees the missing login on its first step and reports it in the same frame.
    app.GameSync();
    EXPECT_EQ(app.state, 69);
    EXPECT_EQ(app.syncData.state, -10);
    app.GameSyncErrorOk();
    EXPECT_EQ(app.state, 100);
}

TEST_F(SyncPanel, SideMenuRowStartsASyncEvenRightAfterOne)
{
    main& app = rig.app();
    // Stamps a sync as started just now. A sync asked for by the user must reach state 60 in spite
    // of that stamp.
    app.SavesSave("sync", app.AppTime(), true);
    app.state = 105;
    app.GameSyncUser();
    EXPECT_EQ(app.state, 60);
}

// One row per error code: the expected texts, then where the first button leads. A syncState equal
// to the code means the button leaves the machine as it was; 0 restarts it and 3 goes on with
// adding the app.
struct ErrorCase {
    int code;
    const char* text;
    const char* button;
    const char* button2;
    // State and machine state after the first button.
    int state;
    int syncState;
};

TEST_F(SyncPanel, ErrorMessagesFollowTheirTable)
{
    main& app = rig.app();
    for (int n = 0; n < 170; ++n) {
        // Each phrase names its own index, so a message shows which phrase it was built from:
        // "T106 3" is phrase 106 followed by the code -3 without its sign.
        app.phrasesInterface[static_cast<size_t>(n)] = "T" + std::to_string(n);
    }
    const std::vector<ErrorCase> cases {
        {-1, "T165", "T54", "", 100, -1},
        {-2, "T163", "T54", "", 100, -2},
        {-3, "T106 3", "T54", "", 100, -3},
        {-4, "T106 4", "T54", "", 100, -4},
        {-5, "T106 5", "T54", "", 100, -5},
        {-6, "T106 6", "T54", "", 100, -6},
        {-7, "T106 7", "T54", "", 100, -7},
        {-8, "T106 8", "T54", "", 100, -8},
        {-9, "T106 9", "T54", "", 100, -9},
        {-10, "T160", "T93", "T51", 66, 0},
        {-11, "T161", "T162", "T51", 65, 3},
        {-12, "T164", "T93", "T51", 66, 0},
    };
    for (const ErrorCase& c : cases) {
        // Each row starts from the error screen with its code in place, because the buttons of the
        // row before have changed both values.
        app.state = 69;
        app.syncData.state = c.code;
        const main::SyncErrorMessage message = app.GameSyncErrorMessage(c.code);
        EXPECT_EQ(message.text, c.text) << c.code;
        EXPECT_EQ(message.button, c.button) << c.code;
        EXPECT_EQ(message.button2, c.button2) << c.code;
        // The second callback must exist exactly when the second button has a label.
        EXPECT_EQ(static_cast<bool>(message.fun2), std::string(c.button2).size() > 0) << c.code;
        ASSERT_TRUE(message.fun);
        message.fun();
        EXPECT_EQ(app.state, c.state) << c.code;
        EXPECT_EQ(app.syncData.state, c.syncState) << c.code;
        if (message.fun2) {
            // The first button has left the error screen, so it is restored before the second one
            // is tried. Each second button leads to state 100.
            app.state = 69;
            message.fun2();
            EXPECT_EQ(app.state, 100) << c.code;
        }
    }
}

} // namespace
} // namespace wordvane
