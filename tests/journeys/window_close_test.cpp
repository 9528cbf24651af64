// Closing the window: during a lesson the app asks first with the leave-lesson confirmation;
// cancelling goes on with the lesson, confirming quits. The close itself stores nothing.
#include "core/application.h"
#include "journeys/journey_fixture.h"

#include <SDL2/SDL.h>

namespace wordvane::journeys {

namespace {

// Queues the event SDL sends when the window is closed; it takes effect only when the app is
// stepped. A failed assertion here leaves only this helper, and the calling test goes on.
void PushClose()
{
    SDL_Event event {};
    event.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

} // namespace

TEST_F(JourneyTest, ClosingTheWindowDuringALessonAsksFirst)
{
    Launch();
    FirstStartToPartList();
    JourneyApp& a = *app_;
    ConnectWindowClose(a.driver().runtime(), a.app());
    OpenLesson(0, 0, 1);
    ExpectAsked();
    const int state = a.app().state;
    const int question = a.app().gameQuestion;
    // Taken once a question is asked, so that whatever opening the lesson stores is already
    // included and a difference can only come from the close.
    const auto storedBefore = a.store().All();

    PushClose();
    a.Step(30);
    EXPECT_FALSE(a.driver().runtime().quitRequested());
    ASSERT_NE(a.app().stateMessage, 0) << "no confirmation was shown";
    EXPECT_NE(a.MessageText().find(a.app().LessonDialogText(48)), std::string::npos) << a.MessageText();

    // Text 51 is the button that cancels, text 42 further down the one that confirms.
    ASSERT_EQ(a.PressMessageButton(a.app().InterfaceText(51)), "");
    ASSERT_TRUE(a.StepUntil([&a] { return a.app().stateMessage == 0; }, 120)) << a.MessageText();
    EXPECT_FALSE(a.driver().runtime().quitRequested());
    EXPECT_EQ(a.app().state, state) << "cancelling goes on with the lesson";
    EXPECT_EQ(a.app().gameQuestion, question);
    EXPECT_EQ(a.store().All(), storedBefore);

    // The second close must ask again: a cancelled close may neither linger as a quit request nor
    // use up the confirmation.
    PushClose();
    a.Step(30);
    ASSERT_NE(a.app().stateMessage, 0);
    ASSERT_EQ(a.PressMessageButton(a.app().InterfaceText(42)), "");
    EXPECT_TRUE(a.driver().runtime().quitRequested()) << "confirming quits";
    EXPECT_EQ(a.store().All(), storedBefore) << "the close itself stores nothing";
}

TEST_F(JourneyTest, ClosingTheWindowOutsideALessonQuitsAtOnce)
{
    Launch();
    FirstStartToPartList();
    JourneyApp& a = *app_;
    ConnectWindowClose(a.driver().runtime(), a.app());
    const auto storedBefore = a.store().All();
    PushClose();
    // One step is enough here, since no message stands between the close and the quit.
    a.Step();
    EXPECT_TRUE(a.driver().runtime().quitRequested());
    EXPECT_EQ(a.app().stateMessage, 0);
    EXPECT_EQ(a.store().All(), storedBefore);
}

} // namespace wordvane::journeys

namespace wordvane::journeys {

// The close handler is connected although no close is sent, so that a back key wrongly treated as
// a close would show up as a quit request or a message.
TEST_F(JourneyTest, EscapeOnThePartListLeavesTheWindowAlone)
{
    Launch();
    FirstStartToPartList();
    JourneyApp& a = *app_;
    ConnectWindowClose(a.driver().runtime(), a.app());
    ASSERT_EQ(a.app().state, 105);
    a.driver().PressKey(platform::Key::Back);
    a.Step(30);
    EXPECT_EQ(a.app().state, 105);
    EXPECT_EQ(a.app().stateMessage, 0);
    EXPECT_EQ(a.driver().runtime().backgroundRequests(), 0) << "the window was sent to the background";
    EXPECT_FALSE(a.driver().runtime().quitRequested());
}

} // namespace wordvane::journeys
