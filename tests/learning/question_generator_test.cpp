/*
 * Drives question generation through a controller and checks which phrase is asked, in which mode
 * and with which wrong answers. DictionaryGenerate advances gameIter, picks phrase and mode, may
 * draw a reversal, then fills the answer list; DictionaryGeneratePhrase runs one pick alone, with
 * first argument 0 for a question and 1 for a wrong answer. Lesson builds the phrase lists and
 * Asked then overwrites iterations and ratings, so no answers need replaying. ScriptedDraws
 * supplies random values and records the requested ranges, which makes the number and order of
 * draws part of what is tested.
 */
#include "learning/phrase_memory.h"
#include "learning/test_controller.h"
#include "platform/random.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <set>

namespace wordvane {
namespace {

using testing::FloatDraw;
using testing::IntDraw;
using testing::ScriptedDraws;
using testing::TestController;
using Vec2 = platform::Vec2;

// Call it before Asked, since it replaces the records and ratings. One index names the same phrase
// in dictState, phrasesStates and phrasesDest, so a test that swaps phrasesDest supplies one entry
// per phrase. gameIter is left for the test to set.
void Lesson(TestController& c, int phrases, int mode)
{
    c->dictState = learning::NewRecordList(phrases);
    c->phrasesStates.assign(static_cast<size_t>(phrases), Vec2 {0, 0});
    c->phrasesDest.clear();
    for (int i = 0; i < phrases; ++i) {
        c->phrasesDest.push_back("p" + std::to_string(i));
    }
    c->gameMode = mode;
    c->gameLevel = 0;
    c->DictionaryLevelsReset();
}

// Marks phrase i as asked at questionIter with the given pair.
void Asked(TestController& c, int i, int questionIter, Vec2 pair, int answerIter = -1)
{
    c->dictState[i].questionIter = questionIter;
    // A separate answerIter makes a phrase look recently offered as a choice although it was last
    // asked long ago.
    c->dictState[i].answerIter = answerIter < 0 ? questionIter : answerIter;
    c->phrasesStates[static_cast<size_t>(i)] = pair;
}

std::set<int> Choices(const main& m)
{
    return {m.gameAnswerList.begin(), m.gameAnswerList.end()};
}

TEST(QuestionGenerator, NewLevelIntroducesFourPhrasesThenRepeatsTheWeakFirst)
{
    TestController c;
    platform::Random random(2024);
    c->services.random = &random;
    Lesson(c, 30, 1);
    c->primaryIter = c->gameIter = 0;

    // After four questions each phrase rates 0.17, which is weak, so a repeat comes before a fifth
    // new phrase. Phrase 0 is then four questions back; the others are within the last three and
    // barred.
    const int expectedQuestions[] = {0, 1, 2, 3, 0};
    // Wrong answers must have been asked before and, in a lesson this large, not used in the
    // previous question. At question 3, phrase 1 was used at 2 and is barred, so 0 joins. That use
    // bars 0 from question 4, where 1 fits.
    const std::set<int> expectedChoices[] = {{0}, {1}, {2, 0}, {3, 1}, {0, 2}};
    for (int q = 0; q < 5; ++q) {
        c->gameQuestionModeReverse = false;
        ASSERT_TRUE(c->DictionaryGenerate()) << q;
        EXPECT_EQ(c->gameIter, q + 1);
        EXPECT_EQ(c->gameQuestion, expectedQuestions[q]) << q;
        EXPECT_EQ(c->gameQuestionMode, 0) << q;
        EXPECT_EQ(c->dictState[c->gameQuestion].questionIter, q + 1);
        EXPECT_EQ(Choices(*c), expectedChoices[q]) << q;
        c->DictionaryPhraseState(c->gameQuestion, 1);
    }
    EXPECT_EQ(c->phrasesStates[0], (Vec2 {2 * 0.17f, 0.0f}));
}

TEST(QuestionGenerator, DrawsComeInTheirRangesAndOrder)
{
    TestController c;
    Lesson(c, 30, 4);
    c->gameReverseTask = 0; // p = 0: no reversal draw
    // Int ranges exclude their upper bound, so (0, 1) can only yield 0 but still consumes a script
    // entry.
    ScriptedDraws draws({0, 0, /**/ 1, 0, /**/ 2, 1, 1, 0});
    learning::ScopedDrawSource scope(draws);
    for (int q = 0; q < 3; ++q) {
        ASSERT_TRUE(c->DictionaryGenerate());
        c->DictionaryPhraseState(c->gameQuestion, 1);
    }
    EXPECT_EQ(draws.asked,
        (std::vector<testing::Draw> {
            IntDraw(0, 1), IntDraw(0, 1), // pick of phrase 0 (weight 1), permutation of one
            IntDraw(0, 2), IntDraw(0, 1), // pick of phrase 1 (weight 2)
            IntDraw(0, 3), IntDraw(0, 2), // pick of phrase 2, wrong answer 0 (weight 3 - 1)
            IntDraw(0, 2), IntDraw(0, 1), // permutation of two
        }));
    EXPECT_EQ(c->gameQuestion, 2);
    EXPECT_EQ(c->gameAnswerList, (std::vector<int> {0, 2}));
    EXPECT_TRUE(draws.Done());
}

TEST(QuestionGenerator, WrongAnswerSpacingDependsOnTheLessonSize)
{
    for (int phrases : {5, 9, 10, 12}) {
        TestController c;
        Lesson(c, phrases, 1);
        c->gameIter = 10;
        for (int i = 0; i < phrases; ++i) {
            Asked(c, i, 1, {0.5f, 0.0f});
        }
        // Phrase 2 rates lowest but was offered in the previous question.
        Asked(c, 2, 1, {0.0f, 0.0f}, 9);
        int id = -1;
        int mode = -1;
        ASSERT_TRUE(c->DictionaryGeneratePhrase(1, 1, id, mode));
        if (phrases < 10) {
            EXPECT_EQ(id, 2) << phrases;
        } else {
            // The others tie at 0.5 and no script fixes the pick among them, so all that can be
            // checked is that 2 is passed over.
            EXPECT_NE(id, 2) << phrases;
        }
        EXPECT_EQ(mode, 0);
    }
}

TEST(QuestionGenerator, OnlyAskedPhrasesServeAsWrongAnswersInALesson)
{
    TestController c;
    Lesson(c, 12, 4);
    c->gameIter = 10;
    // Starting at -1 shows that a failed call still writes id.
    int id = -1;
    int mode = -1;
    EXPECT_FALSE(c->DictionaryGeneratePhrase(1, 1, id, mode));
    EXPECT_EQ(id, 0);
    // In the test every phrase not used recently can be a wrong answer.
    c->gameMode = 10;
    // The arguments are the same as before: the gameMode member decides this rule, not the mode
    // passed in.
    EXPECT_TRUE(c->DictionaryGeneratePhrase(1, 1, id, mode));
}

TEST(QuestionGenerator, WeakPhraseIsAskedBeforeANewOne)
{
    struct Case {
        float firstRating;
        int expected;
    };
    // 0.17 is weak: asked again. 0.34 is not: with two asked phrases the curve lets phrase 2 in.
    const Case cases[] = {{0.17f, 0}, {0.34f, 2}};
    for (const Case& k : cases) {
        TestController c;
        Lesson(c, 30, 4);
        c->gameIter = 10;
        Asked(c, 0, 1, {k.firstRating, 0});
        // Phrase 1 is not weak in either run, so phrase 0 alone decides the outcome.
        Asked(c, 1, 2, {0.5f, 0});
        ScriptedDraws draws({0});
        learning::ScopedDrawSource scope(draws);
        int id = -1;
        int mode = -1;
        ASSERT_TRUE(c->DictionaryGeneratePhrase(0, 4, id, mode));
        EXPECT_EQ(id, k.expected) << k.firstRating;
    }
}

TEST(QuestionGenerator, NoNewPhraseWhileTheAverageLagsTheCurve)
{
    TestController c;
    Lesson(c, 30, 4);
    c->gameIter = 20;
    // Five asked phrases at 0.3 average below LearnFun(5) = 0.3175: the least rated asked one comes.
    for (int i = 0; i < 5; ++i) {
        Asked(c, i, 10 + i, {i == 3 ? 0.3f : 0.31f, 0});
    }
    // The average is now (2 * 0.3 + 3 * 0.31) / 5 = 0.306. At gameIter 20, iterations 10 to 14 are
    // old enough that no phrase is skipped as recent.
    c->phrasesStates[0] = {0.3f, 0};
    ScriptedDraws draws({0});
    learning::ScopedDrawSource scope(draws);
    int id = -1;
    int mode = -1;
    ASSERT_TRUE(c->DictionaryGeneratePhrase(0, 4, id, mode));
    // Phrases 0 and 3 tie at 0.3; phrase 0 was asked longer ago and leads the weighted pick.
    EXPECT_EQ(draws.asked, (std::vector<testing::Draw> {IntDraw(0, (20 - 10) + (20 - 13))}));
    EXPECT_EQ(id, 0);
}

TEST(QuestionGenerator, EqualCandidatesArePickedByWeightAmongTheThreeOldest)
{
    struct Case {
        double w;
        int expected;
    };
    // Question iters 5, 3, 8, 1, 6 at gameIter 20: the oldest three are 3 (19), 1 (17), 0 (15).
    const Case cases[] = {{0, 3}, {18, 3}, {19, 1}, {35, 1}, {36, 0}, {50, 0}};
    // Draws 0 to 18 belong to phrase 3, 19 to 35 to phrase 1 and 36 to 50 to phrase 0, so the
    // cases probe both ends of each span. Phrases 4 and 2 get no share.
    for (const Case& k : cases) {
        TestController c;
        Lesson(c, 5, 4);
        c->gameIter = 20;
        const int iters[] = {5, 3, 8, 1, 6};
        for (int i = 0; i < 5; ++i) {
            Asked(c, i, iters[i], {0.5f, 0.2f});
        }
        ScriptedDraws draws({k.w});
        learning::ScopedDrawSource scope(draws);
        int id = -1;
        int mode = -1;
        ASSERT_TRUE(c->DictionaryGeneratePhrase(0, 4, id, mode));
        EXPECT_EQ(draws.asked, (std::vector<testing::Draw> {IntDraw(0, 51)}));
        EXPECT_EQ(id, k.expected) << k.w;
    }
}

TEST(QuestionGenerator, LearnModeMixesListeningOnceReadingIsGood)
{
    struct Case {
        Vec2 pair;
        std::vector<double> script;
        int expectedMode;
        bool flipDrawn;
    };
    // Once reading reaches t, g = t + (1 - t) * y is the reading level matching listening rating
    // y: x above g asks by voice, x below g in writing. A draw above 0.5 flips that. Its upper
    // bound falls as the gap grows, making flips rarer: a gap of 0.1 gives 1 - 0.1 / 0.3 * 0.5 =
    // 0.83, a gap of 0.25 gives 0.58.
    const float t = 0.7f;
    const Case cases[] = {
        {{0.8f, 0.0f}, {0.4, 0}, 1, true}, // g = 0.7 lags: asked by voice
        {{0.8f, 0.0f}, {0.6, 0}, 0, true}, // the flip
        {{0.75f, 0.5f}, {0.6, 0}, 1, true}, // g = 0.85 above x: written, flipped to voice
        {{0.6f, 0.9f}, {0}, 0, false}, // reading below 0.7: written, no draw
        {{1.0f, 0.2f}, {0}, 1, false}, // x = 1: no flip draw
        {{0.95f, 0.0f}, {0}, 1, true}, // gap 0.25: the flip draw stays at or below its upper bound
    };
    for (const Case& k : cases) {
        TestController c;
        Lesson(c, 2, 1);
        c->gameIter = 10;
        Asked(c, 0, 1, k.pair);
        // Excluded, so phrase 0 is the sole candidate and at most one flip draw precedes the pick.
        c->dictState[1].state = 1;
        std::vector<double> script = k.script;
        // The upper bound is about 0.58 here, so 0.5 lies within the range; not being above 0.5,
        // it does not flip.
        if (k.pair.x == 0.95f) {
            script = {0.5, 0};
        }
        ScriptedDraws draws(script);
        learning::ScopedDrawSource scope(draws);
        int id = -1;
        int mode = -1;
        ASSERT_TRUE(c->DictionaryGeneratePhrase(0, 1, id, mode));
        EXPECT_EQ(id, 0);
        EXPECT_EQ(mode, k.expectedMode) << k.pair.x << " " << k.pair.y;
        if (k.flipDrawn) {
            const float g = t + (1.0f - t) * k.pair.y;
            ASSERT_FALSE(draws.asked.empty());
            EXPECT_EQ(draws.asked[0], FloatDraw(0.0f, 1.0f - std::fabs(k.pair.x - g) / (1.0f - t) * 0.5f));
        } else {
            EXPECT_EQ(draws.asked, (std::vector<testing::Draw> {IntDraw(0, 9)}));
        }
        EXPECT_TRUE(draws.Done());
    }
}

TEST(QuestionGenerator, TestDrawsUniformlyAmongUnaskedAndNeverSpeaks)
{
    {
        TestController c;
        Lesson(c, 6, 10);
        // A questionIter above primaryIter counts as asked in this test: 51 and 52 do, 30 does
        // not.
        c->primaryIter = 50;
        c->gameIter = 52;
        Asked(c, 1, 51, {0.9f, 0.9f}); // asked in this test
        Asked(c, 4, 52, {0.9f, 0.9f});
        Asked(c, 2, 30, {0.9f, 0.9f}); // asked before the test: still a candidate
        // The zeros serve the wrong answers and the permutation. Spare ones do not matter, as Done
        // is not checked here.
        ScriptedDraws draws({2, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        learning::ScopedDrawSource scope(draws);
        ASSERT_TRUE(c->DictionaryGenerate());
        // Candidates 0, 2, 3, 5: position 2 is phrase 3.
        EXPECT_EQ(draws.asked[0], IntDraw(0, 4));
        EXPECT_EQ(c->gameQuestion, 3);
        EXPECT_EQ(c->gameQuestionMode, 0);
        EXPECT_FALSE(c->gameQuestionModeReverse);
        EXPECT_GE(c->gameAnswerList.size(), 2u);
    }

    // Across a seeded test every question is written and none repeats.
    TestController seeded;
    platform::Random random(99);
    seeded->services.random = &random;
    Lesson(seeded, 60, 10);
    seeded->primaryIter = seeded->gameIter = 500;
    std::set<int> asked;
    for (int q = 0; q < 60; ++q) {
        ASSERT_TRUE(seeded->DictionaryGenerate());
        EXPECT_EQ(seeded->gameQuestionMode, 0);
        EXPECT_TRUE(asked.insert(seeded->gameQuestion).second);
    }
    EXPECT_FALSE(seeded->DictionaryGenerate());
}

TEST(QuestionGenerator, ReversalFollowsTheSetting)
{
    struct Case {
        int mode;
        int reverseTask;
        std::vector<double> script;
        bool reversed;
        bool drawn;
    };
    // A draw equal to the probability still reverses: setting 2 does so at 0.2 but not at 0.21,
    // setting 6 even at 1.0. Setting 0 and listening mode take no draw, leaving just the pick and
    // the permutation.
    const Case cases[] = {
        {4, 2, {0, 0.2, 0}, true, true}, {4, 2, {0, 0.21, 0}, false, true}, {1, 6, {0, 1.0, 0}, true, true},
        {4, 0, {0, 0}, false, false}, {2, 6, {0, 0}, false, false}, // listening: never reversed
    };
    for (const Case& k : cases) {
        TestController c;
        Lesson(c, 3, k.mode);
        c->gameReverseTask = k.reverseTask;
        ScriptedDraws draws(k.script);
        learning::ScopedDrawSource scope(draws);
        ASSERT_TRUE(c->DictionaryGenerate());
        EXPECT_EQ(c->gameQuestionModeReverse, k.reversed) << k.mode << " " << k.reverseTask;
        EXPECT_EQ(draws.asked.size() == 3 && draws.asked[1] == FloatDraw(0, 1), k.drawn);
        EXPECT_TRUE(draws.Done());
    }
}

TEST(QuestionGenerator, NothingEligibleEndsTheLesson)
{
    {
        TestController c;
        Lesson(c, 4, 4);
        for (int i = 0; i < 4; ++i) {
            c->dictState[i].state = 1;
        }
        EXPECT_FALSE(c->DictionaryGenerate());
        EXPECT_EQ(c->gameQuestion, 0);
    }
    {
        // All asked in the last three questions, and the new ones held back by the curve.
        TestController c;
        Lesson(c, 10, 4);
        c->gameIter = 10;
        for (int i = 0; i < 5; ++i) {
            // Generating moves gameIter to 11, so iterations 8 to 10 are one to three questions
            // back. The average of 0.3 is below the curve's 0.3175 for five phrases, which keeps
            // new ones out.
            Asked(c, i, 8 + i % 3, {0.3f, 0});
        }
        EXPECT_FALSE(c->DictionaryGenerate());
    }
    for (int total : {99, 100}) {
        // Learn mode with every eligible phrase fully learned.
        TestController c;
        Lesson(c, 3, 1);
        c->gameIter = 10;
        for (int i = 0; i < 3; ++i) {
            Asked(c, i, 1 + i, {1.0f, 1.0f});
        }
        // Fully learned phrases return once the level's total is 100; at 99 the call fails
        // although all three pairs are at 1.
        c->levelStates[0].total = total;
        platform::Random random(5);
        c->services.random = &random;
        EXPECT_EQ(c->DictionaryGenerate(), total == 100) << total;

        c->gameLevel = 991;
        c->favState.total = total;
        // The call above advanced the counter; both checks have to start from the same iteration.
        c->gameIter = 10;
        EXPECT_EQ(c->DictionaryGenerate(), total == 100) << "favourites " << total;
    }
}

// In writing mode the answer list holds indices into gameAnswerStages, not phrase numbers.
std::vector<std::string> Pieces(const main& m)
{
    std::vector<std::string> pieces;
    for (int index : m.gameAnswerList) {
        pieces.push_back(m.gameAnswerStages[static_cast<size_t>(index)]);
    }
    return pieces;
}

TEST(QuestionGenerator, WritingModeAssemblesLettersWithDistractors)
{
    TestController c;
    Lesson(c, 3, 3);
    // Case is folded and the space dropped, leaving ten letters. Phrases 1 and 2 are excluded from
    // being asked but still lend letters.
    c->phrasesDest = {"Hello World", "x-y'z", "hello"};
    c->dictState[1].state = 1;
    c->dictState[2].state = 1;
    // Pick, extra 2 (+ 3/10 rounds to 0), then phrase 2 (no new letter) and phrase 1.
    ScriptedDraws draws({0, 2, 2, 1});
    learning::ScopedDrawSource scope(draws);
    ASSERT_TRUE(c->DictionaryGenerate());
    EXPECT_EQ(c->gameAnswerStageMax, 10);
    EXPECT_EQ(std::vector<std::string>(c->gameAnswerStages.begin(), c->gameAnswerStages.begin() + 10),
        (std::vector<std::string> {"h", "e", "l", "l", "o", "w", "o", "r", "l", "d"}));
    // Pieces come in alphabetical order, so no permutation is drawn. One phrase may supply several
    // letters: x and y fill both extra places and z is left over.
    EXPECT_EQ(
        Pieces(*c), (std::vector<std::string> {"d", "e", "h", "l", "l", "l", "o", "o", "r", "w", "x", "y"}));
    EXPECT_EQ(draws.asked,
        (std::vector<testing::Draw> {IntDraw(0, 1), IntDraw(1, 3), IntDraw(0, 3), IntDraw(0, 3)}));
    EXPECT_TRUE(draws.Done());
}

TEST(QuestionGenerator, WritingModeDistractorCountAndTries)
{
    struct Case {
        std::string answer;
        double extraDraw;
        size_t expectedExtra;
    };
    // 3 / letters rounds half to even: 3, 2 (1.5), 1 (0.75, 0.6), 0 (0.5).
    const Case cases[] = {{"a", 1, 4}, {"ab", 1, 3}, {"abcd", 2, 3}, {"abcde", 1, 2}, {"abcdef", 1, 1}};
    for (const Case& k : cases) {
        TestController c;
        Lesson(c, 2, 3);
        // None of these ten letters occurs in an answer, so one phrase draw covers even a count of
        // 4.
        c->phrasesDest = {k.answer, "qrstuvwxyz"};
        c->dictState[1].state = 1;
        ScriptedDraws draws({0, k.extraDraw, 1});
        learning::ScopedDrawSource scope(draws);
        ASSERT_TRUE(c->DictionaryGenerate());
        EXPECT_EQ(c->gameAnswerStages.size() - k.answer.size(), k.expectedExtra) << k.answer;
        EXPECT_TRUE(draws.Done());
    }

    // Five tries at most, even when no phrase has a new letter; apostrophes and hyphens stay in the answer.
    TestController c;
    Lesson(c, 1, 3);
    c->phrasesDest = {"don't-go"};
    // Pick, extra count 1 (3 / 8 rounds to 0), then five tries that all land on the answer itself.
    // Without the limit the search for a new letter would not end.
    ScriptedDraws draws({0, 1, 0, 0, 0, 0, 0});
    learning::ScopedDrawSource scope(draws);
    ASSERT_TRUE(c->DictionaryGenerate());
    EXPECT_EQ(c->gameAnswerStageMax, 8);
    EXPECT_EQ(c->gameAnswerStages.size(), 8u);
    EXPECT_EQ(draws.asked.size(), 7u);
    EXPECT_TRUE(draws.Done());
}

} // namespace
} // namespace wordvane
