/*
 * Plays lessons through PlayRig, which presses buttons by name and waits for questions, and checks
 * how skipping, revealing and excluding change progress, credit and state. The last test sets up a
 * screen by hand instead, to check that the layout falls back to the full unit when no size fits,
 * and that the stages box is sized by the phrase.
 */
#include "play_rig.h"

namespace wordvane::testing {
namespace {

TEST(AuditPlay, TestNextSkipsTheQuestionWithoutCredit)
{
    PlayRig rig;
    main& app = rig.Start(5);
    ASSERT_TRUE(rig.Play(0, 10));
    const int asked = app.gameQuestion;
    ASSERT_TRUE(rig.Press("Button_next"));
    EXPECT_EQ(app.gameProgress, 1);
    EXPECT_EQ(app.primaryState.total, 0);
    // State 135 keeps asking; the same button in a writing lesson leads to 136 instead.
    EXPECT_EQ(app.state, 135);
    ASSERT_TRUE(rig.WaitAsked());
    EXPECT_NE(app.gameQuestion, asked);
    EXPECT_EQ(app.gameProgress, 1);
}

TEST(AuditPlay, WritingRevealShowsThePhraseAndWaitsForTheVoice)
{
    PlayRig rig;
    main& app = rig.Start(1);
    ASSERT_TRUE(rig.Play(0, 3));
    const int asked = app.gameQuestion;
    const auto before = app.dictState[asked];
    ASSERT_TRUE(rig.Press("Button_next"));
    EXPECT_EQ(app.state, 136);
    EXPECT_EQ(app.questionState, 5);
    EXPECT_EQ(rig.Label("Button_stages"), app.phrasesDest[static_cast<size_t>(asked)]);
    // Progress moves as soon as the answer is revealed, before the voice is done.
    EXPECT_EQ(app.gameProgress, 1);
    ASSERT_TRUE(rig.WaitAsked());
    EXPECT_EQ(app.dictState[asked].learn.Count(), before.learn.Count());
    EXPECT_EQ(app.dictState[asked].listen.Count(), before.listen.Count());
}

TEST(AuditPlay, ExcludingTheLastQuestionEndsTheLesson)
{
    PlayRig rig;
    main& app = rig.Start(1);
    ASSERT_TRUE(rig.Play(0, 1));
    // With one question left, the exclusion has nothing to shorten the lesson to: gameProgressMax
    // stays 1 and the state moves on to 140.
    app.gameProgressMax = 1;
    app.PlayActionExclude();
    EXPECT_EQ(app.gameProgressMax, 1);
    EXPECT_EQ(app.state, 140);
}

TEST(AuditPlay, ThreeOpenPhrasesStillMakeAnEightQuestionLesson)
{
    PlayRig rig;
    main& app = rig.Start(1);
    // Excluding from phrase 3 on leaves 0 to 2, so eight questions have to repeat phrases.
    rig.ExcludeFrom(0, 3);
    app.gameLessonSize = 0;
    ASSERT_TRUE(rig.Play(0, 1));
    EXPECT_EQ(app.gameProgressMax, 8);
    int answered = 0;
    // The cap of 20 ends the loop if the lesson does not, and the checks below then fail.
    while (app.state == 135 && answered < 20) {
        ASSERT_TRUE(rig.AnswerRight());
        ++answered;
    }
    EXPECT_EQ(app.state, 145);
    EXPECT_LE(answered, 8);
}

} // namespace
} // namespace wordvane::testing

namespace wordvane::testing {
namespace {

TEST(AuditPlayLayout, NothingFittingKeepsTheFullUnitAndTheStagesBoxIsMeasuredWithThePhrase)
{
    PlayRig rig;
    rig.Begin();
    main& app = *rig.app;
    app.gameMode = 3;
    app.state = 135;
    app.InterfaceSwitch();
    app.ScreenInit();
    app.PlayHeadCreate();
    app.PlayHeadShow(false);
    app.gameQuestion = 0;
    app.phrasesDest = {"a rather long phrase to be typed on a tiny screen|other"};
    // Taken before the layout runs, so that the checks below compare with the unit it started
    // from.
    const float realUnit = app.baseUnit;
    const main::screenSkin skin = app.CurrentSkin();
    app.ButtonNextCreate();
    for (int k = 0; k < 30; ++k) {
        app.ButtonCreate("w", skin.gameButtonAnswerStyle, 2, k);
    }
    app.ButtonCreate("the question", skin.gameButtonQuestionStyle, 1, 0);
    platform::Object* stages = app.ButtonCreate("", skin.gameButtonStagesStyle, 4, 0);
    ASSERT_NE(stages, nullptr);
    auto* typed = stages->Child("Text")->GetComponent<platform::Text>();
    typed->SetText("a ra");
    app.ButtonNextShow(false);
    // A header reaching down to the next button leaves no room at any size.
    app.screenAreas[0].y = app.screenAreas[2].y;
    app.ButtonQuestionAnswerStagesShow(false);
    EXPECT_EQ(app.baseUnitAdaptive, realUnit) << "nothing fitted: the full size overflows";
    EXPECT_EQ(app.baseUnit, realUnit);
    EXPECT_EQ(typed->text(), "a ra") << "the typed text comes back after measuring";

    // The box is as tall as the whole first alternative makes it, whatever has been typed.
    const float height = stages->rectTransform().size().y;
    typed->SetText("");
    app.ButtonQuestionAnswerStagesShow(false);
    EXPECT_FLOAT_EQ(stages->rectTransform().size().y, height);
    EXPECT_FLOAT_EQ(app.screenAreas[5].w, height);
}

} // namespace
} // namespace wordvane::testing
