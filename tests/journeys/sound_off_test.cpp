// Without an audio device a listening lesson says once per run that sound is off.
#include "journeys/journey_fixture.h"

namespace wordvane::journeys {

TEST_F(JourneyTest, WithoutSoundTheFirstListeningQuestionSaysSoOncePerRun)
{
    Launch();
    app_->app().services.soundOff = true;
    FirstStartToPartList();
    JourneyApp& a = *app_;
    const std::string soundOff = a.app().InterfaceText(188);
    ASSERT_FALSE(soundOff.empty());
    ASSERT_NE(soundOff, "-");
    auto saysSoundOff = [&a, &soundOff] { return a.app().stateMessage != 0 && a.MessageText().find(soundOff) != std::string::npos; };

    OpenLesson(0, 0, 2);
    ASSERT_TRUE(a.StepUntil([&] { return saysSoundOff() || a.app().state >= 140; }, 6000))
        << "state " << a.app().state << ", message: " << a.MessageText();
    EXPECT_EQ(a.app().gameQuestionMode, 1) << "said on a question that is not a listening one";
    ASSERT_EQ(a.PressMessageButton(a.app().InterfaceText(54)), "");
    ASSERT_TRUE(a.WaitAsked());

    // The rest of this lesson and the next listening lesson go on without it.
    bool again = false;
    for (int i = 0; i < 3 && a.app().state == 135; ++i) {
        ASSERT_EQ(a.AnswerRight(), "");
        again = again || saysSoundOff();
    }
    ASSERT_TRUE(a.StepUntil([&] { return a.app().state == 135; }, 10));
    // Leaving the lesson with its confirmation.
    a.driver().PressBack();
    a.Step(30);
    ASSERT_EQ(a.PressMessageButton(a.app().InterfaceText(42)), "");
    OpenMode(2);
    EXPECT_TRUE(a.StepUntil(
        [&] {
            again = again || saysSoundOff();
            if (!again && a.app().stateMessage != 0) {
                a.DismissHints(1); // the lesson's own hints
            }
            return again || (a.app().state == 135 && a.app().questionState == 2);
        },
        3000))
        << "the second lesson did not ask (state " << a.app().state << ")";
    EXPECT_FALSE(again) << "said more than once in one run";
}

} // namespace wordvane::journeys
