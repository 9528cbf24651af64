// The Spanish course: an English speaker's first start, a reading lesson of its first level, and
// a profile that learns both courses moving to a second data folder through the account.

#include "account_store.h"
#include "journeys/journey_fixture.h"
#include "platform/crypto.h"
#include "platform/pack_format.h"
#include "platform/text_utils.h"

#include <set>

namespace wordvane::journeys {
namespace {

// Every text shown under the object, depth first.
void ShownTexts(const platform::Object& object, std::vector<std::string>& texts)
{
    if (!object.activeInHierarchy()) {
        return;
    }
    if (const auto* text = object.GetComponent<platform::Text>(); text && !text->text().empty()) {
        texts.push_back(text->text());
    }
    for (const auto& child : object.children()) {
        ShownTexts(*child, texts);
    }
}

std::string ButtonLabel(JourneyApp& a, const std::string& path)
{
    platform::Object* label = a.Find(path + "/Text");
    const auto* text = label ? label->GetComponent<platform::Text>() : nullptr;
    return text ? text->text() : std::string();
}

TEST_F(JourneyTest, AnEnglishSpeakerLearnsSpanishInEnglish)
{
    // Questions as written, never reversed, so the question is always the Spanish phrase.
    Preset("device", [](platform::SettingsStore& store) {
        store.SetInt(storage::ProfileKey(0, storage::kNameReverse), 0);
    });
    Launch("device", "en");
    FirstStartToPartList(platform::kEnglishLanguage, kLearnedSpanish);
    JourneyApp& a = *app_;
    EXPECT_EQ(a.store().GetInt(a.ProfileKey(storage::kNameSrc), -1), platform::kEnglishLanguage);
    EXPECT_EQ(a.store().GetInt(a.ProfileKey(storage::kNameDest), -1), kLearnedSpanish);
    EXPECT_EQ(a.app().gameActiveLevels, kCourseLevels);

    // The part list of the Spanish course, in English.
    std::vector<std::string> head;
    ShownTexts(*a.Find("Canvas/List/Head"), head);
    EXPECT_NE(std::find(head.begin(), head.end(), "Spanish"), head.end()) << "the title names the course";
    std::vector<std::string> rows;
    ShownTexts(*a.Find(kListContent + "Button_part_0"), rows);
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Part 1"), rows.end());

    // A reading lesson of level 1: Spanish questions, English answers.
    OpenLesson(0, 0, 4);
    ExpectAsked();
    const std::set<std::string> spanish(a.app().phrasesDest.begin(), a.app().phrasesDest.end());
    const std::set<std::string> english(a.app().phrasesSrc.begin(), a.app().phrasesSrc.end());
    EXPECT_TRUE(spanish.count("hola")) << "the level's phrases are the Spanish course's";
    EXPECT_TRUE(english.count("hello")) << "their translations are English";
    const int pack = platform::PackId(0, kLearnedSpanish);
    EXPECT_TRUE(fs::is_regular_file(platform::PackFilePath(a.folders().dataPath, pack)));
    EXPECT_TRUE(a.store().HasKey(storage::TranslationKey(storage::LevelPackId(0, kLearnedSpanish), 0)))
        << "the English translations are cached under the Spanish pack";
    for (int asked = 0; asked < 3 && a.app().state == 135; ++asked) {
        const size_t q = static_cast<size_t>(a.app().gameQuestion);
        EXPECT_EQ(ButtonLabel(a, "Canvas/Game/Buttons/Button_question"), a.app().phrasesDest.at(q));
        bool offered = false;
        for (int id : a.app().gameAnswerList) {
            const std::string label
                = ButtonLabel(a, "Canvas/Game/Buttons/Button_answer_" + std::to_string(id));
            EXPECT_EQ(label,
                a.app()
                    .phrasesSrc.at(static_cast<size_t>(id))
                    .substr(0, a.app().phrasesSrc.at(static_cast<size_t>(id)).find('|')));
            offered = offered || id == a.app().gameQuestion;
        }
        EXPECT_TRUE(offered);
        ASSERT_EQ(a.AnswerRight(), "");
    }
    ASSERT_EQ(a.AnswerAll(), "");

    // The records are the Spanish course's; the English course has none.
    const platform::NrbfPhraseList records = StoredLevel(a, 0, kLearnedSpanish);
    EXPECT_EQ(Answers(records), a.app().gameProgressMax);
    EXPECT_FALSE(a.store().HasKey(a.ProfileKey(storage::LevelRecordsName(kLearned, 0))));
    EXPECT_GT(a.store().GetInt(a.ProfileKey(storage::LevelIterName(kLearnedSpanish, 0)), 0), 0);
}

// The shown piece of the writing mode that carries the letter; empty when none does.
std::string PiecePath(JourneyApp& a, const std::string& letter)
{
    for (const auto& child : a.Find("Canvas/Game/Buttons")->children()) {
        const std::string path = JourneyApp::PathOf(*child);
        if (child->activeSelf() && child->name().rfind("Button_answer_", 0) == 0
            && ButtonLabel(a, path) == letter) {
            return path;
        }
    }
    return {};
}

// An English keyboard has no "ñ" or "á": the bare letter takes the piece with the marked one.
TEST_F(JourneyTest, AnEnglishKeyboardWritesSpanishWithBareLetters)
{
    Launch("device", "en");
    FirstStartToPartList(platform::kEnglishLanguage, kLearnedSpanish);
    JourneyApp& a = *app_;
    OpenLesson(0, 0, 3);
    ExpectAsked();
    int marked = 0;
    for (int guard = 0; guard < 40 && a.app().state == 135; ++guard) {
        const int question = a.app().gameQuestion;
        const int progress = a.app().gameProgress;
        const std::string answer = a.app().phrasesDest.at(static_cast<size_t>(question));
        for (const std::string& letter : platform::text::Characters(answer)) {
            if (letter == " " || a.app().gameQuestion != question || a.app().state != 135) {
                continue;
            }
            const std::string bare = platform::text::WithoutMarks(letter);
            // A piece showing the bare letter itself is what the bare letter picks; the marked
            // one is then taken by the pointer.
            const std::string bareShown = bare != letter ? PiecePath(a, bare) : std::string();
            if (!bareShown.empty()) {
                ASSERT_TRUE(a.driver().Click(PiecePath(a, letter)).accepted());
            } else {
                marked += bare != letter ? 1 : 0;
                a.driver().Type(bare);
            }
            a.Step(2);
        }
        ASSERT_TRUE(a.StepUntil(
            [&a, progress] { return a.app().gameProgress > progress || a.app().state >= 140; }, 600))
            << "typing \"" << answer << "\" did not answer it";
        ASSERT_TRUE(a.WaitAsked());
    }
    ASSERT_TRUE(a.WaitState(145, 600)) << "state " << a.app().state;
    EXPECT_GT(marked, 0) << "no phrase of the lesson had a marked letter";
    EXPECT_EQ(a.app().resultText, a.app().gameProgressMax) << "every phrase was written right";
}

class BothCoursesJourney : public JourneyTest {
protected:
    void SetUp() override
    {
        JourneyTest::SetUp();
        std::string error;
        auto accounts = service::AccountStore::Open(ServiceFolder() + "/accounts.db", &error);
        ASSERT_NE(accounts, nullptr) << error;
        ASSERT_EQ(
            accounts->AddAccount(kLogin, platform::Md5Hex(kPassword)), service::AccountStore::Change::Done);
    }

    void SignIn(const std::string& device) { JourneyTest::SignIn(device, kLogin, kPassword); }

    static constexpr const char* kLogin = "both@example.org";
    static constexpr const char* kPassword = "dos cursos";
};

TEST_F(BothCoursesJourney, AProfileLearningBothCoursesKeepsBothOnASecondDevice)
{
    SignIn("phone");
    platform::NrbfPhraseList englishRecords;
    main::levelState englishPlayed;
    ASSERT_NO_FATAL_FAILURE(PlayALessonAndUpload("phone", englishRecords, englishPlayed));
    app_.reset();

    // The same profile turns to the Spanish course, plays its first level and uploads it.
    Preset("phone", [](platform::SettingsStore& store) {
        store.SetInt(storage::ProfileKey(0, storage::kNameDest), kLearnedSpanish);
    });
    Launch("phone");
    ReachPartList();
    ASSERT_EQ(app_->app().gameLangDest, kLearnedSpanish);
    OpenLesson(0, 0, 1);
    ExpectAsked();
    ASSERT_EQ(app_->AnswerAll(), "");
    const platform::NrbfPhraseList spanishRecords = StoredLevel(*app_, 0, kLearnedSpanish);
    ASSERT_FALSE(spanishRecords.Empty());
    ASSERT_NO_FATAL_FAILURE(ResultsToPartListAndSync());
    EXPECT_EQ(StoredLevel(*app_, 0, kLearned).Count(), englishRecords.Count()) << "the English course stays";
    app_.reset();

    // A second data folder signed in to the account gets both courses' levels.
    SignIn("tablet");
    Launch("tablet");
    FirstStartToPartList();
    SyncThrough();
    JourneyApp& b = *app_;
    for (const auto& [learned, phone] :
        {std::pair {kLearned, englishRecords}, std::pair {kLearnedSpanish, spanishRecords}}) {
        SCOPED_TRACE("course " + std::to_string(learned));
        const platform::NrbfPhraseList tablet = StoredLevel(b, 0, learned);
        ASSERT_EQ(tablet.Count(), phone.Count());
        EXPECT_EQ(Answers(tablet), Answers(phone));
        for (int i = 0; i < phone.Count(); ++i) {
            EXPECT_EQ(tablet[i].questionIter, phone[i].questionIter) << i;
            EXPECT_EQ(tablet[i].answerIter, phone[i].answerIter) << i;
        }
    }
    EXPECT_EQ(b.app().levelStates.at(0).total, englishPlayed.total);
}

} // namespace
} // namespace wordvane::journeys
