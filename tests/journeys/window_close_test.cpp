// Closing the window (its close button or Ctrl+Q): during a lesson the app asks first whether to
// leave the lesson and quit; cancelling goes on with the lesson, confirming quits. The close itself
// stores nothing.
#include "core/application.h"
#include "journeys/journey_fixture.h"

#include <SDL2/SDL.h>

namespace wordvane::journeys {

namespace {

// The two ways a user can close the window. One is the system's quit event, the other a key press
// that the app has to recognise as a request to quit.
enum class Close { Button, ControlQ };

// Queues the event without handling it, so a test has to step the app before it looks at the
// result. SDL_PushEvent returns 1 only when the event was really queued; 0 means that a filter
// dropped it. A failed assertion leaves this helper alone, not the calling test.
void PushClose(Close how = Close::Button)
{
    SDL_Event event {};
    if (how == Close::Button) {
        event.type = SDL_QUIT;
    } else {
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = SDLK_q;
        event.key.keysym.mod = KMOD_LCTRL;
    }
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

} // namespace

TEST_F(JourneyTest, ClosingTheWindowDuringALessonAsksFirst)
{
    for (Close how : {Close::Button, Close::ControlQ}) {
        SCOPED_TRACE(how == Close::Button ? "close button" : "Ctrl+Q");
        Launch(how == Close::Button ? "device" : "device-q");
        FirstStartToPartList();
        JourneyApp& a = *app_;
        ConnectWindowClose(a.driver().runtime(), a.app());
        OpenLesson(0, 0, 1);
        ExpectAsked();
        // These snapshots are taken once the question is on screen and before the close, so the
        // comparisons after cancelling show whether the same question goes on and whether the
        // store was written.
        const int state = a.app().state;
        const int question = a.app().gameQuestion;
        const auto storedBefore = a.store().All();

        PushClose(how);
        a.Step(30);
        EXPECT_FALSE(a.driver().runtime().quitRequested());
        ASSERT_NE(a.app().stateMessage, 0) << "no confirmation was shown";
        EXPECT_NE(a.MessageText().find(a.app().LessonDialogText(192)), std::string::npos) << a.MessageText();

        ASSERT_EQ(a.PressMessageButton(a.app().InterfaceText(51)), "");
        // The box takes some steps to disappear. The lesson's state is compared only after
        // stateMessage is back at 0.
        ASSERT_TRUE(a.StepUntil([&a] { return a.app().stateMessage == 0; }, 120)) << a.MessageText();
        EXPECT_FALSE(a.driver().runtime().quitRequested());
        EXPECT_EQ(a.app().state, state) << "cancelling goes on with the lesson";
        EXPECT_EQ(a.app().gameQuestion, question);
        EXPECT_EQ(a.store().All(), storedBefore);

        // A second close in the same lesson has to ask again: an earlier cancel must not count as
        // an answer to a later question.
        PushClose(how);
        a.Step(30);
        ASSERT_NE(a.app().stateMessage, 0);
        ASSERT_EQ(a.PressMessageButton(a.app().InterfaceText(193)), "");
        EXPECT_TRUE(a.driver().runtime().quitRequested()) << "confirming quits";
        EXPECT_EQ(a.store().All(), storedBefore) << "the close itself stores nothing";
    }
}

TEST_F(JourneyTest, ClosingTheWindowOutsideALessonQuitsAtOnce)
{
    Launch();
    FirstStartToPartList();
    JourneyApp& a = *app_;
    ConnectWindowClose(a.driver().runtime(), a.app());
    const auto storedBefore = a.store().All();
    PushClose();
    // One step is enough here, as no message stands between the event and the quit request.
    a.Step();
    EXPECT_TRUE(a.driver().runtime().quitRequested());
    EXPECT_EQ(a.app().stateMessage, 0);
    EXPECT_EQ(a.store().All(), storedBefore);
}

} // namespace wordvane::journeys

namespace wordvane::journeys {

TEST_F(JourneyTest, EscapeOnThePartListLeavesTheWindowAlone)
{
    Launch();
    FirstStartToPartList();
    JourneyApp& a = *app_;
    ConnectWindowClose(a.driver().runtime(), a.app());
    ASSERT_EQ(a.app().state, 105);
    // The part list is the state in which Back could otherwise leave the app, so all three
    // outcomes are excluded: a message, the background and quitting.
    a.driver().PressKey(platform::Key::Back);
    a.Step(30);
    EXPECT_EQ(a.app().state, 105);
    EXPECT_EQ(a.app().stateMessage, 0);
    EXPECT_EQ(a.driver().runtime().backgroundRequests(), 0) << "the window was sent to the background";
    EXPECT_FALSE(a.driver().runtime().quitRequested());
}

} // namespace wordvane::journeys
