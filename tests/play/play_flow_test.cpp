/*
 * Plays whole lessons through PlayRig and checks the app's state fields, the labels and buttons on
 * screen, and the records in the store against each other. A lesson is chosen by level and mode
 * and then runs question by question, with state 135 while asking, 136 while an answered question
 * finishes, 145 at the result and 133 when loading failed or nothing is left to ask. Settings kept
 * in the store are written before Begin. Loops that wait for a certain kind of question carry a
 * guard, since it is not fixed when one comes.
 */
#include "play_rig.h"
#include "support/closed_port.h"

namespace wordvane::testing {
namespace {

using History = platform::DotNetList<uint8_t>;

// The list is picked by gameQuestionMode at the moment of the call: 1 reads listen, anything else
// learn. The reference points into dictState, so it must not outlive the loaded records.
const History& AskedHistory(const main& app, int phrase)
{
    const auto& record = app.dictState[phrase];
    return app.gameQuestionMode == 1 ? record.listen : record.learn;
}

bool MessageHasRow(const main& app, const std::string& text)
{
    return std::any_of(app.messageItems.begin(), app.messageItems.end(),
        [&](const main::menuItem& row) { return row.text == text; });
}

// Sums both histories of each record, so a lesson of 8 answered questions adds 8, however they
// were split between learn and listen.
int Answered(const platform::NrbfPhraseList& records)
{
    int answered = 0;
    for (const auto& record : records) {
        answered += record.learn.Count() + record.listen.Count();
    }
    return answered;
}

TEST(PlayFlow, LearnLessonAnsweredRightIsStoredWithItsSummaryAndUnlocksTheNextLevel)
{
    PlayRig rig;
    rig.Course(2);
    rig.Begin();
    rig.app->gameLessonSize = 0;
    ASSERT_EQ(rig.app->levelStates[1].state, 0);
    ASSERT_TRUE(rig.Play(0, 1)) << "state " << rig.app->state;
    EXPECT_EQ(rig.app->gameProgressMax, 8);
    const int startIter = rig.app->primaryIter;
    for (int q = 0; q < 8; ++q) {
        ASSERT_TRUE(rig.AnswerRight()) << "question " << q << " state " << rig.app->state;
    }
    ASSERT_EQ(rig.app->state, 145);
    EXPECT_EQ(rig.app->resultText + rig.app->resultVoice, 8);

    // Every question was generated, so the counter moved by at least the lesson's length.
    EXPECT_GE(rig.app->gameIter, startIter + 8);
    EXPECT_EQ(rig.store->GetInt(storage::ProfileKey(0, storage::kNameIter), -1), rig.app->gameIter);
    const platform::NrbfPhraseList stored = rig.StoredLevel(0);
    EXPECT_EQ(Answered(stored), 8);
    // A right answer is stored as 1 and a wrong one as 0, so after a faultless lesson no history
    // may hold anything but 1.
    for (const auto& record : stored) {
        for (const History* history : {&record.learn, &record.listen}) {
            for (int i = 0; i < history->Count(); ++i) {
                EXPECT_EQ((*history)[i], 1);
            }
        }
    }

    // The summary the lesson left is the one the store gives when the app loads it again.
    const main::levelState afterLesson = rig.app->levelStates[0];
    EXPECT_GT(afterLesson.total, 0);
    rig.Overview();
    EXPECT_EQ(rig.app->levelStates[0].total, afterLesson.total);
    // Level 1 opens exactly when level 0 has a total of at least 20. Comparing the two conditions
    // covers both outcomes: a total of 19 requires the level to stay closed and its records key to
    // be absent.
    EXPECT_EQ(afterLesson.total >= 20, rig.app->levelStates[1].state == 1) << "total " << afterLesson.total;
    EXPECT_EQ(afterLesson.total >= 20,
        rig.store->HasKey(storage::ProfileKey(0, storage::LevelRecordsName(kLearned, 1))));
}

TEST(PlayFlow, WrongAnswerFirstRecordsBothPhrasesWrongAndCreditsNothing)
{
    PlayRig rig;
    rig.Course(1);
    rig.Begin();
    ASSERT_TRUE(rig.Play(0, 1));
    // New phrases are introduced with a single answer; wait for a question with a choice.
    int wrong = rig.WrongAnswerId();
    // WrongAnswerId is negative while the question offers no wrong button. The guard stops after
    // 14 right answers, and the assertion below reports it.
    for (int guard = 0; wrong < 0 && guard < 14; ++guard) {
        ASSERT_TRUE(rig.AnswerRight());
        wrong = rig.WrongAnswerId();
    }
    ASSERT_GE(wrong, 0) << "no question offered a wrong answer";
    main& app = *rig.app;
    // Counts before the mistake. One wrong press has to add a 0 to two histories, that of the
    // asked phrase and that of the phrase on the pressed button.
    const int asked = app.gameQuestion;
    const int credited = app.resultText + app.resultVoice;
    const int askedBefore = AskedHistory(app, asked).Count();
    const int wrongBefore = AskedHistory(app, wrong).Count();

    ASSERT_TRUE(rig.Press("Button_answer_" + std::to_string(wrong)));
    EXPECT_EQ(app.gameAnswerAttempt, 1);
    EXPECT_EQ(app.state, 135) << "a wrong answer keeps the question open";
    ASSERT_TRUE(
        rig.StepUntil([&] { return rig.Button("Button_answer_" + std::to_string(wrong)) == nullptr; }, 40))
        << "the wrong button removes itself after its feedback";
    // Answering right after a mistake closes the question but adds neither credit nor a second
    // record.
    ASSERT_TRUE(rig.AnswerRight());

    EXPECT_EQ(app.resultText + app.resultVoice, credited);
    const History& askedHistory = AskedHistory(app, asked);
    ASSERT_EQ(askedHistory.Count(), askedBefore + 1) << "recorded once, as wrong";
    EXPECT_EQ(askedHistory[askedHistory.Count() - 1], 0);
    const History& wrongHistory = AskedHistory(app, wrong);
    ASSERT_EQ(wrongHistory.Count(), wrongBefore + 1);
    EXPECT_EQ(wrongHistory[wrongHistory.Count() - 1], 0);
}

TEST(PlayFlow, WritingQuestionTypedLetterByLetterWithWrongLetters)
{
    PlayRig rig;
    rig.Course(1);
    rig.Begin();
    ASSERT_TRUE(rig.Play(0, 3));
    main& app = *rig.app;
    const int asked = app.gameQuestion;
    const std::string phrase = app.phrasesDest[static_cast<size_t>(asked)];
    const int historyBefore = AskedHistory(app, asked).Count();
    EXPECT_EQ(rig.Label("Button_question"), "native 0." + std::to_string(asked % 1000));

    // Looks for a button in state 0 whose label equals, or with false differs from, the text
    // expected at the current stage, and returns its name or an empty string. Labels are compared
    // instead of indices, so a letter that occurs twice may be taken from either of its buttons.
    auto findLetter = [&](bool matching) -> std::string {
        const std::string& expected = app.gameAnswerStages[static_cast<size_t>(app.gameAnswerStage)];
        for (size_t k = 0; k < app.gameAnswerStages.size(); ++k) {
            const std::string name = "Button_answer_" + std::to_string(k);
            platform::Object* button = rig.Button(name);
            if (button && button->GetComponent<GameButton>()->state == 0
                && (rig.Label(name) == expected) == matching) {
                return name;
            }
        }
        return {};
    };

    const std::string wrongLetter = findLetter(false);
    ASSERT_FALSE(wrongLetter.empty());
    ASSERT_TRUE(rig.Press(wrongLetter));
    EXPECT_EQ(app.gameAnswerAttempt, 1);
    rig.driver.Step(20);
    EXPECT_NE(rig.Button(wrongLetter), nullptr) << "a wrong letter stays to be tried again";
    EXPECT_EQ(rig.Label("Button_stages"), "");
    // A second wrong try: only the first of a question is recorded.
    const std::string secondWrong = findLetter(false);
    // This can be the same button as before, because a wrong letter stays and may return to state
    // 0.
    ASSERT_FALSE(secondWrong.empty());
    ASSERT_TRUE(rig.Press(secondWrong));
    EXPECT_EQ(app.gameAnswerAttempt, 2);
    rig.driver.Step(20);
    EXPECT_EQ(AskedHistory(app, asked).Count(), historyBefore + 1);

    while (app.state == 135) {
        const int stage = app.gameAnswerStage;
        const std::string letter = findLetter(true);
        ASSERT_FALSE(letter.empty()) << "stage " << stage;
        ASSERT_TRUE(rig.Press(letter));
        // Each right letter must move the stage on by exactly one. The last letter changes the
        // state to 136 instead, so the check is limited to 135.
        if (app.state == 135) {
            EXPECT_EQ(app.gameAnswerStage, stage + 1);
            const std::string shown = rig.Label("Button_stages");
            // Compares only as many characters as are shown: with a phrase abc, a label ab gives 0
            // and passes, a label ac does not.
            EXPECT_EQ(phrase.compare(0, shown.size(), shown), 0) << shown << " is not a prefix of " << phrase;
        }
    }
    EXPECT_EQ(app.state, 136);
    EXPECT_EQ(rig.Label("Button_stages"), phrase);
    // All letters were right in the end, yet the early mistake leaves no credit and a single
    // record of 0.
    EXPECT_EQ(app.resultText, 0);
    const History& history = AskedHistory(app, asked);
    ASSERT_EQ(history.Count(), historyBefore + 1);
    EXPECT_EQ(history[history.Count() - 1], 0);
    ASSERT_TRUE(rig.WaitAsked());
    EXPECT_EQ(app.gameProgress, 1);
}

TEST(PlayFlow, RevealShowsTheAnswerAndRecordsNothing)
{
    PlayRig rig;
    rig.Course(1);
    rig.Begin();
    ASSERT_TRUE(rig.Play(0, 1));
    main& app = *rig.app;
    const int asked = app.gameQuestion;
    const auto before = app.dictState[asked];
    ASSERT_TRUE(rig.Press("Button_next"));
    EXPECT_EQ(rig.Button("Button_next"), nullptr);
    EXPECT_NE(rig.Button("Button_answer_" + std::to_string(asked)), nullptr) << "the right answer is shown";
    ASSERT_TRUE(rig.StepUntil([&] { return app.gameProgress == 1 && app.questionState == 2; }));
    const auto& after = app.dictState[asked];
    EXPECT_EQ(after.learn.Count(), before.learn.Count());
    EXPECT_EQ(after.listen.Count(), before.listen.Count());
    EXPECT_EQ(app.resultText + app.resultVoice, 0);
}

TEST(PlayFlow, ExcludingBeforeAnsweringShortensTheLessonAndStoresTheExclusion)
{
    PlayRig rig;
    rig.Course(1);
    rig.Begin();
    ASSERT_TRUE(rig.Play(0, 1));
    main& app = *rig.app;
    ASSERT_TRUE(rig.AnswerRight());
    const int asked = app.gameQuestion;
    const int progress = app.gameProgress;
    const int length = app.gameProgressMax;
    const int amount = app.levelAmount[0];
    app.PlayActionExclude();
    EXPECT_EQ(app.gameProgress, progress);
    EXPECT_EQ(app.gameProgressMax, length - 1);
    EXPECT_EQ(app.levelAmount[0], amount - 1);
    // Read back from the store in mid-lesson: the exclusion is saved at once, unlike answers,
    // which a broken-off lesson leaves unsaved.
    EXPECT_EQ(rig.StoredLevel(0)[asked].state, 1);
    EXPECT_EQ(app.state, 135);
    ASSERT_TRUE(rig.WaitAsked());
    EXPECT_NE(app.gameQuestion, asked);
}

TEST(PlayFlow, PlacementTestOpensTheLevelsItsScoreReaches)
{
    // For 45 right answers 5 x 45 / 60 is 3.75, rounded down to 3, so levels 1 and 2 open and
    // level 3 stays locked. For 48 it is exactly 4, and levels 1 to 3 open.
    struct Case {
        int right;
        // 5 levels x right / 60, rounded down: levels 1 to reached - 1 were locked and open now.
        int reached;
        // The score as a share of the 60 questions: 45 / 60 is 75 and 48 / 60 is 80.
        const char* percent;
    };
    // 45 falls mid-step; 48 lands exactly on the fourth.
    for (const Case& c : {Case {45, 3, "75"}, Case {48, 4, "80"}}) {
        SCOPED_TRACE(c.right);
        PlayRig rig;
        main& app = rig.Start(5);
        app.gameAnimation = 0;
        ASSERT_EQ(app.levelStates[1].state, 0);
        ASSERT_TRUE(rig.Play(0, 10));
        EXPECT_EQ(app.gameProgressMax, 60);
        const int iter = app.primaryIter;
        int right = 0;
        while (app.state == 135) {
            const int progress = app.gameProgress;
            // The first c.right questions are answered right and the rest wrong. Where no wrong
            // button is offered, Button_next passes the question without credit, so the score
            // stays exact.
            if (right < c.right) {
                ASSERT_TRUE(rig.Press("Button_answer_" + std::to_string(app.gameQuestion)));
                ++right;
            } else {
                const int wrong = rig.WrongAnswerId();
                ASSERT_TRUE(rig.Press(wrong >= 0 ? "Button_answer_" + std::to_string(wrong) : "Button_next"));
            }
            ASSERT_EQ(app.gameProgress, progress + 1) << "every answer ends a test question";
            // The question stays asked while the answer's colours show.
            ASSERT_TRUE(rig.StepUntil([&] { return app.questionState != 2 || app.state != 135; }));
            ASSERT_TRUE(rig.WaitAsked());
        }
        ASSERT_TRUE(rig.StepUntil([&] { return app.state == 145; }));
        EXPECT_EQ(app.primaryState.total, c.right);
        EXPECT_EQ(app.gameIter, iter) << "a test leaves the question counter alone";
        EXPECT_EQ(app.primaryState.state, c.reached - 1);
        for (int level = 1; level < c.reached; ++level) {
            EXPECT_EQ(app.levelStates[static_cast<size_t>(level)].state, 1);
            const std::string key = storage::ProfileKey(0, storage::LevelRecordsName(kLearned, level));
            EXPECT_TRUE(rig.store->HasKey(key));
            EXPECT_EQ(rig.store->GetString(key, "x"), "");
            // The default of -1 differs from the expected 0, so an absent key cannot pass.
            EXPECT_EQ(
                rig.store->GetInt(storage::ProfileKey(0, storage::LevelIterName(kLearned, level)), -1), 0);
        }
        const size_t locked = static_cast<size_t>(c.reached);
        EXPECT_EQ(app.levelStates[locked].state, 0);
        EXPECT_FALSE(
            rig.store->HasKey(storage::ProfileKey(0, storage::LevelRecordsName(kLearned, c.reached))));

        // The results count up to the score.
        platform::Object* digits = rig.driver.scene().Find("Canvas/Result/Total/Digits");
        ASSERT_NE(digits, nullptr);
        rig.driver.Step(5);
        EXPECT_EQ(digits->GetComponent<platform::Text>()->text(), c.percent);
    }
}

TEST(PlayFlow, ReplayAndBreakRestoreTheQuestionCounter)
{
    PlayRig rig;
    main& app = rig.Start(1);
    ASSERT_TRUE(rig.Play(0, 1));
    // primaryIter keeps the counter from the start of the lesson. Both replaying and breaking off
    // must bring gameIter back to it, although answered questions have moved it on.
    const int iter = app.primaryIter;
    ASSERT_TRUE(rig.AnswerRight());
    ASSERT_TRUE(rig.AnswerRight());
    ASSERT_GT(app.gameIter, iter);
    app.GameReplayOk();
    EXPECT_EQ(app.gameIter, iter);
    EXPECT_EQ(app.state, 130);
    ASSERT_TRUE(rig.StepUntil([&] { return app.state == 135 && app.questionState == 2; }));
    EXPECT_EQ(app.gameProgress, 0);
    ASSERT_TRUE(rig.AnswerRight());
    app.GameBreakOk();
    EXPECT_EQ(app.gameIter, iter);
    EXPECT_EQ(app.state, 120);
    // Nothing of the abandoned lessons reached the store.
    EXPECT_EQ(Answered(rig.StoredLevel(0)), 0);
}

TEST(PlayFlow, LevelWithEveryPhraseExcludedHasNothingToAsk)
{
    PlayRig rig;
    main& app = rig.Start(1);
    rig.ExcludeFrom(0, 0);
    // Choose is followed by its own wait for state 133, because no question will be asked here.
    rig.Choose(0, 1);
    ASSERT_TRUE(rig.StepUntil([&] { return app.state == 133; }));
    EXPECT_EQ(app.gameProgressMax, 0);
}

} // namespace
} // namespace wordvane::testing

namespace wordvane::testing {
namespace {

TEST(PlayFlow, MessageBoxFreezesTheWaitBeforeTheQuestionStarts)
{
    PlayRig rig;
    main& app = rig.Start(1);
    // Without animations the buttons arrive while the screen is built, so the question is ready
    // between two frames.
    app.gameAnimation = 0;
    rig.Choose(0, 1);
    ASSERT_TRUE(rig.StepUntil([&] { return app.state == 135 && app.questionState == 1; }));
    // A message box opened just as the question became ready.
    app.stateMessage = 1;
    const float readyAt = app.questionStateTime;
    rig.driver.Step(20);
    EXPECT_EQ(app.questionState, 1);
    // The time stamp moves along with the frozen frames, 20 x 0.05 = 1 second here, so the elapsed
    // part of the wait is the same once the message closes.
    EXPECT_NEAR(app.questionStateTime - readyAt, 20 * 0.05f, 1e-3f);
    app.stateMessage = 0;
    ASSERT_TRUE(rig.StepUntil([&] { return app.questionState == 2; }, 3));
    // The voice's half second is frozen the same way.
    const float askedAt = app.questionStateTime;
    // A swipeState of 2 holds the clock as the message box did: 4 x 0.05 = 0.2 seconds.
    app.swipeState = 2;
    rig.driver.Step(4);
    EXPECT_NEAR(app.questionStateTime - askedAt, 4 * 0.05f, 1e-3f);
    app.swipeState = 0;
}

TEST(PlayFlow, FavouritesLessonSavesIntoTheirLevels)
{
    PlayRig rig;
    main& app = rig.Start(1);
    // Phrases 0 to 3 belong to level 0, while the lesson runs under 991, the number of the
    // favourites. The answers must still end up in the records of level 0.
    for (int i = 0; i < 4; ++i) {
        app.FavUpdateList(i, 1);
    }
    app.gameLessonSize = 0;
    ASSERT_TRUE(rig.Play(991, 1)) << "state " << app.state;
    EXPECT_TRUE(app.helpMess) << "a favourites lesson offers no hints";
    while (app.state == 135) {
        ASSERT_TRUE(rig.AnswerRight());
    }
    ASSERT_EQ(app.state, 145);
    EXPECT_GT(Answered(rig.StoredLevel(0)), 0);
    rig.driver.Step(20);
    auto click = rig.driver.Click("Canvas/Result/Continue");
    ASSERT_TRUE(click.accepted()) << click.found << " taken by " << click.takenBy << " state " << app.state;
    EXPECT_EQ(app.state, 125) << "back to the favourites' mode list";
}

TEST(PlayFlow, FavouritesWithNothingLeftToAskStopWithoutTouchingLevelLists)
{
    PlayRig rig;
    main& app = rig.Start(1);
    app.FavUpdateList(2, 1);
    // The one favourite was excluded elsewhere (another device, through sync).
    app.gameLevel = 0;
    // Loads level 0 into dictState, marks phrase 2 as excluded and writes the list back. The
    // favourites list itself is not touched, so the lesson still loads one phrase.
    app.DictionaryLoadLevelState(0, kLearned);
    app.dictState[2].state = 1;
    app.DictionarySaveLevel(0);
    rig.Choose(991, 1);
    ASSERT_TRUE(rig.StepUntil([&] { return app.state == 133 || app.state == 135; }));
    EXPECT_EQ(app.state, 133);
    EXPECT_EQ(app.phrasesDest.size(), 1u) << "the lesson was loaded and found nothing to ask";
    EXPECT_EQ(app.levelAmount.size(), 1u);
    // Restoring works on one level's records; the favourites only get the way out.
    EXPECT_TRUE(MessageHasRow(app, app.InterfaceText(69)));
    EXPECT_TRUE(MessageHasRow(app, app.InterfaceText(54)));
    EXPECT_FALSE(MessageHasRow(app, app.InterfaceText(70)));
}

} // namespace
} // namespace wordvane::testing

namespace wordvane::testing {
namespace {

TEST(PlayFlow, SameForeignTextIsRightWhicheverButtonAndRepeatedPressesAreIgnored)
{
    PlayRig rig;
    rig.Course(1);
    rig.Begin();
    ASSERT_TRUE(rig.Play(0, 1));
    main& app = *rig.app;
    // Three buttons are needed: the right one, one to press wrongly and a third to turn into a
    // twin.
    for (int guard = 0; app.gameAnswerList.size() < 3 && guard < 14; ++guard) {
        ASSERT_TRUE(rig.AnswerRight());
    }
    ASSERT_GE(app.gameAnswerList.size(), 3u) << "no question offered two distractors";
    const int other = rig.WrongAnswerId();
    ASSERT_GE(other, 0);
    const std::string name = "Button_answer_" + std::to_string(other);

    // A wrong button in its feedback takes no second answer.
    ASSERT_TRUE(rig.Press(name));
    EXPECT_EQ(app.gameAnswerAttempt, 1);
    // Called directly while the button still shows its feedback; the attempt count has to stay at
    // 1.
    app.PlayActionAnswer(other);
    EXPECT_EQ(app.gameAnswerAttempt, 1);

    // Another phrase spelled like the asked one, in other letter case, is right too.
    ASSERT_TRUE(rig.StepUntil([&] { return rig.WrongAnswerId() != other; }, 40));
    const int twin = rig.WrongAnswerId();
    // The wait also ends when no wrong button is left, as a negative result differs from other, so
    // the sign is checked here.
    ASSERT_GE(twin, 0);
    std::string upper = app.phrasesDest[static_cast<size_t>(app.gameQuestion)];
    // toupper needs an unsigned char value, since a negative char is outside its range.
    std::transform(
        upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    // The twin keeps its own phrase number and takes over only the text, so the answer has to be
    // judged by text, ignoring letter case.
    app.phrasesDest[static_cast<size_t>(twin)] = upper;
    const int progress = app.gameProgress;
    ASSERT_TRUE(rig.Press("Button_answer_" + std::to_string(twin)));
    EXPECT_EQ(app.state, 136);
    EXPECT_EQ(app.gameProgress, progress + 1);
}

} // namespace
} // namespace wordvane::testing

namespace wordvane::testing {
namespace {

TEST(PlayFlow, FirstLessonShowsOneHintAndStartsTheQuestionWhenItCloses)
{
    PlayRig rig;
    // Stored before Begin so that the app starts with no hint seen.
    rig.store->SetInt(storage::ProfileKey(0, storage::kNameHelp), 0);
    rig.Course(1);
    rig.Begin();
    main& app = *rig.app;
    rig.Choose(0, 1);
    ASSERT_TRUE(rig.StepUntil([&] { return app.stateMessage != 0; }));
    EXPECT_EQ(app.state, 135);
    EXPECT_EQ(app.questionState, 1) << "the question waits for the hint";
    EXPECT_TRUE(app.helpMess);
    // Hints are kept as bits, hint 1 being 1 << 1 = 2.
    EXPECT_EQ(app.gameHelp & 2, 2) << "hint 1 is remembered as seen";
    rig.driver.Step(10);
    EXPECT_EQ(app.questionState, 1);
    app.MessageOff();
    ASSERT_TRUE(rig.StepUntil([&] { return app.questionState == 2; }, 5));
    ASSERT_TRUE(rig.AnswerRight());
    EXPECT_EQ(app.stateMessage, 0) << "one hint per lesson";
}

} // namespace
} // namespace wordvane::testing

namespace wordvane::testing {
namespace {

TEST(PlayFlow, LoadingFailuresStopWithTheirMessageAndALeaveButton)
{
    // arrange runs on a started app, before the level is chosen, and breaks at most one part of
    // the loading. message is a function because its text comes from the running app.
    struct Case {
        const char* what;
        std::function<void(PlayRig&)> arrange;
        int level;
        int mode;
        std::function<std::string(main&)> message;
    };
    // A timeout of -1 has run out from the start. For the translation, the stored copy is deleted
    // and the address points to a closed port, so the fetch is refused. Favourites need no
    // preparation, as none have been set.
    const std::vector<Case> cases {
        {"damaged pack",
            [](PlayRig& rig) {
                ASSERT_TRUE(platform::files::Write(
                    platform::PackFilePath(rig.folders.dataPath, 0), std::vector<uint8_t>(64, 7)));
            },
            0, 1, [](main& app) { return app.InterfaceText(114); }},
        {"voices too slow", [](PlayRig& rig) { rig.app->levelLoadingTimeout = -1; }, 0, 1,
            [](main& app) { return app.InterfaceText(106) + " 13[timeout]"; }},
        {"translation refused",
            [](PlayRig& rig) {
                rig.store->DeleteKey(storage::TranslationKey(0, kNative));
                rig.app->dictionaryUrl = test::ClosedLoopbackUrl() + "/dictionary/";
            },
            0, 1, [](main& app) { return "[1] " + app.InterfaceText(127); }},
        {"no favourites", [](PlayRig&) {}, 991, 1, [](main& app) { return app.InterfaceText(69); }},
    };
    for (const Case& c : cases) {
        PlayRig rig;
        main& app = rig.Start(1);
        c.arrange(rig);
        rig.Choose(c.level, c.mode);
        // State 135 also ends the wait, so a lesson that starts by mistake is reported at once by
        // the check below.
        ASSERT_TRUE(rig.StepUntil([&] { return app.state == 133 || app.state == 135; }, 400)) << c.what;
        EXPECT_EQ(app.state, 133) << c.what;
        EXPECT_EQ(app.stateMessage, 1) << c.what;
        EXPECT_TRUE(MessageHasRow(app, c.message(app))) << c.what;
        EXPECT_TRUE(MessageHasRow(app, app.InterfaceText(54))) << c.what;
        EXPECT_FALSE(MessageHasRow(app, app.InterfaceText(70))) << c.what;
        if (std::string(c.what) == "damaged pack") {
            EXPECT_FALSE(rig.store->HasKey(storage::LevelPackMarkerKey(0))) << "fetched again next time";
        }
    }
}

TEST(PlayFlow, NothingLeftToAskOffersToBringExcludedPhrasesBack)
{
    PlayRig rig;
    main& app = rig.Start(1);
    rig.ExcludeFrom(0, 0);
    rig.Choose(0, 1);
    ASSERT_TRUE(rig.StepUntil([&] { return app.state == 133; }));
    EXPECT_TRUE(MessageHasRow(app, app.InterfaceText(69)));
    // This row, absent for the favourites and for failed loading, is offered because the excluded
    // phrases belong to a single level.
    EXPECT_TRUE(MessageHasRow(app, app.InterfaceText(70)));
    EXPECT_TRUE(MessageHasRow(app, app.InterfaceText(54)));
}

} // namespace
} // namespace wordvane::testing

namespace wordvane::testing {
namespace {

TEST(PlayFlow, ReversedQuestionAsksTheNativeTextAndWaitsForTheVoiceAfterTheRightAnswer)
{
    PlayRig rig;
    rig.store->SetInt(storage::ProfileKey(0, storage::kNameReverse), 6);
    rig.Course(1);
    rig.Begin();
    main& app = *rig.app;
    ASSERT_TRUE(rig.Play(0, 4));
    // A question need not be reversed, so right answers are given until one is, at most 14.
    for (int guard = 0; !app.gameQuestionModeReverse && guard < 14; ++guard) {
        ASSERT_TRUE(rig.AnswerRight());
    }
    ASSERT_TRUE(app.gameQuestionModeReverse) << "no reversed question came";
    const size_t asked = static_cast<size_t>(app.gameQuestion);
    // The prompt is only the first alternative of the native text, while the answer button carries
    // the whole foreign phrase.
    EXPECT_EQ(rig.Label("Button_question"), main::FirstAlternative(app.phrasesSrc[asked]));
    EXPECT_EQ(rig.Label("Button_answer_" + std::to_string(asked)), app.phrasesDest[asked]);
    const int progress = app.gameProgress;
    ASSERT_TRUE(rig.Press("Button_answer_" + std::to_string(asked)));
    // State 136 begins at once, then questionState 5 marks the wait for the voice, and only after
    // that is the next question asked.
    EXPECT_EQ(app.state, 136);
    ASSERT_TRUE(rig.StepUntil([&] { return app.questionState == 5; }, 60)) << "the voice is waited for";
    EXPECT_NE(rig.Button("Button_answer_" + std::to_string(asked)), nullptr) << "the button stays meanwhile";
    ASSERT_TRUE(rig.WaitAsked());
    EXPECT_EQ(app.gameProgress, progress + 1);
}

} // namespace
} // namespace wordvane::testing
