// The answers a question offers, on a lesson whose phrases share translations: phrases from
// several levels (a placement test) can translate alike even when every level keeps them apart.

#include "learning/phrase_memory.h"
#include "learning/test_controller.h"
#include "platform/random.h"
#include "platform/text_utils.h"

#include <gtest/gtest.h>
#include <set>

namespace wordvane {
namespace {

using testing::TestController;

void Lesson(TestController& c, const std::vector<std::pair<std::string, std::string>>& phrases, int mode)
{
    c->dictState = learning::NewRecordList(static_cast<int>(phrases.size()));
    c->phrasesStates.assign(phrases.size(), platform::Vec2 {0.5f, 0.5f});
    c->phrasesDest.clear();
    c->phrasesSrc.clear();
    for (const auto& [learned, native] : phrases) {
        c->phrasesDest.push_back(learned);
        c->phrasesSrc.push_back(native);
    }
    c->gameMode = mode;
    c->gameLevel = 0;
    c->DictionaryLevelsReset();
}

TEST(AnswerChoices, NoTwoButtonsReadAlikeAndNoWrongAnswerReadsAsTheQuestion)
{
    // "cape" and "cloak" share their main Russian word; "taxi" is its own translation; "radio"
    // translates as "taxi"'s English text; "boat" is translated only by itself (the fallback).
    const std::vector<std::pair<std::string, std::string>> phrases = {
        {"cape", "накидка|мыс"},
        {"cloak", "Накидка|плащ"},
        {"taxi", "такси"},
        {"radio", "taxi"},
        {"boat", "boat"},
        {"house", "дом"},
        {"tree", "дерево"},
        {"cat", "кошка"},
        {"dog", "собака"},
        {"bird", "птица"},
        {"fish", "рыба"},
        {"milk", "молоко"},
    };
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed" : "written");
        TestController c;
        platform::Random random(5);
        c->services.random = &random;
        Lesson(c, phrases, 10);
        c->primaryIter = c->gameIter = 100;
        int offered = 0;
        for (int q = 0; q < static_cast<int>(phrases.size()); ++q) {
            c->gameQuestionModeReverse = reversed;
            ASSERT_TRUE(c->DictionaryGenerate()) << q;
            const size_t asked = static_cast<size_t>(c->gameQuestion);
            auto shown = [&](size_t i, bool native) {
                return native ? c->FirstAlternative(c->phrasesSrc[i]) : c->phrasesDest[i];
            };
            const std::string question = shown(asked, reversed);
            std::set<std::string> texts;
            for (int id : c->gameAnswerList) {
                const std::string text = platform::text::ToLowerInvariant(shown(static_cast<size_t>(id), !reversed));
                EXPECT_TRUE(texts.insert(text).second) << "\"" << text << "\" twice for " << question;
                if (id != c->gameQuestion) {
                    EXPECT_NE(text, platform::text::ToLowerInvariant(question)) << "a wrong answer reads as " << question;
                }
            }
            offered += static_cast<int>(c->gameAnswerList.size());
            // The right answer is always there, and a question still has five choices.
            EXPECT_NE(std::find(c->gameAnswerList.begin(), c->gameAnswerList.end(), c->gameQuestion),
                c->gameAnswerList.end());
            EXPECT_EQ(c->gameAnswerList.size(), 5u) << question;
        }
        EXPECT_EQ(offered, 5 * static_cast<int>(phrases.size()));
    }
}

TEST(AnswerChoices, APhrasePassedOverKeepsItsRest)
{
    // Two phrases that read alike: the one passed over was not offered and keeps its answerIter.
    TestController c;
    platform::Random random(11);
    c->services.random = &random;
    Lesson(c, {{"cape", "накидка"}, {"cloak", "накидка"}}, 10);
    c->primaryIter = c->gameIter = 40;
    c->dictState[0].answerIter = 7;
    c->dictState[1].answerIter = 7;
    ASSERT_TRUE(c->DictionaryGenerate());
    EXPECT_EQ(c->gameAnswerList.size(), 1u);
    const int other = 1 - c->gameQuestion;
    EXPECT_EQ(c->dictState[other].answerIter, 7);
    EXPECT_EQ(c->dictState[c->gameQuestion].answerIter, c->gameIter);
}

} // namespace
} // namespace wordvane
