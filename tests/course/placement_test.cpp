// The placement test against the full demo course, played in the headless app for every
// native language: no question can be answered by matching text, and no answer list shows the
// same text twice.

#include "journeys/journey_fixture.h"
#include "platform/text_utils.h"

#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <unistd.h>

namespace wordvane::journeys {
namespace {

// The full course, built once for the test programs of a build folder and brought up to date
// (a moment) by later runs; a lock keeps tests running side by side from building it together.
std::string FullCourseFolder(std::string& error)
{
    const fs::path folder = fs::path(WORDVANE_BINARY_DIR) / "test-courses" / "full";
    fs::create_directories(folder);
    // The lock file lies beside the course folder, not in it, so it is not copied along with the
    // course in SetUp.
    const std::string lockPath = (folder.parent_path() / "full.lock").string();
    // Close-on-exec keeps a program started during the build from inheriting the descriptor, which
    // could hold the lock beyond this function. flock then blocks until any other holder lets go.
    int lock = open(lockPath.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (lock < 0 || flock(lock, LOCK_EX) != 0) {
        error = "cannot lock " + lockPath;
        if (lock >= 0)
            close(lock);
        return {};
    }
    course::CourseBuildOptions options;
    options.dataDir = folder.string();
    options.levels = course::kDefaultLevelCount;
    options.runTranslator = false;
    course::CourseBuildResult built = course::BuildCourse(options);
    // Unlocking comes before the result is examined, so a failed build releases the lock too.
    flock(lock, LOCK_UN);
    close(lock);
    if (!built.ok) {
        error = built.error;
        return {};
    }
    return folder.string();
}

// Every test plays on its own copy of the shared course, placed in the service folder before the
// service starts. A fatal failure in SetUp keeps the test body from running.
class PlacementOnTheFullCourse : public JourneyTest {
protected:
    void SetUp() override
    {
        std::string error;
        const std::string course = FullCourseFolder(error);
        ASSERT_FALSE(course.empty()) << "the full course could not be built: " << error;
        root_ = MakeTempFolder("wordvane-placement");
        ASSERT_FALSE(root_.empty());
        fs::create_directories(root_ / "service");
        fs::copy(course, root_ / "service", fs::copy_options::recursive);
        // A fixed seed makes draws from the shared generator repeatable from run to run.
        platform::Random::Shared().Seed(7);
        StartService();
    }

    // Gives the text of a button without its trailing line breaks, which would otherwise make
    // equal labels look different. A missing button gives an empty string, which the check on
    // answers reports as a failure.
    static std::string Label(JourneyApp& a, const std::string& path)
    {
        platform::Object* button = a.Find(path);
        std::string text = button ? JourneyApp::Texts(*button) : std::string();
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }
};

struct Native {
    const char* device;
    int index;
};

class PlacementTest : public PlacementOnTheFullCourse, public ::testing::WithParamInterface<Native> {};

TEST_P(PlacementTest, NoQuestionAnswersItselfAndNoAnswerShowsTwice)
{
    {
        const Native& native = GetParam();
        Launch(std::string("device-") + native.device, native.device);
        ASSERT_TRUE(app_->ok()) << app_->error();
        app_->app().gameLevelsMax.at(kLearned) = course::kDefaultLevelCount;
        FirstStartToPartList(native.index);
        JourneyApp& a = *app_;
        // The information row bears the same name; the test row comes before it when shown.
        const platform::Object* testRow = a.Find(kListContent + "Button_ad");
        ASSERT_NE(testRow, nullptr);
        // Finding the button is not enough, because the information row has the same name; its
        // text must contain the test's own caption.
        ASSERT_NE(JourneyApp::Texts(*testRow).find(a.app().InterfaceText(124)), std::string::npos)
            << "the part list shows no test row";
        ASSERT_EQ(a.Press(kListContent + "Button_ad"), "");
        ExpectAsked();
        ASSERT_EQ(a.app().gameMode, 10);

        int questions = 0;
        int withChoices = 0;
        std::set<int> levels;
        // The bound of 80 ends the loop if the placement test never finishes. It lies above the
        // expected 60, so a test that runs too long shows up as a wrong count.
        while (a.app().state == 135 && questions < 80) {
            const std::string question = Label(a, "Canvas/Game/Buttons/Button_question");
            const int asked = a.app().gameQuestion;
            // Integer division drops the last three digits of the location: 37012 would give level
            // 37.
            levels.insert(a.app().phrasesLoc.at(static_cast<size_t>(asked)) / 1000);
            std::set<std::string> shown;
            for (int id : a.app().gameAnswerList) {
                const std::string label = Label(a, "Canvas/Game/Buttons/Button_answer_" + std::to_string(id));
                EXPECT_FALSE(label.empty()) << "answer " << id;
                // Labels are compared in lower case, so two answers that differ only in capitals
                // count as the same text. The insert reports false for the second of them.
                EXPECT_TRUE(shown.insert(platform::text::ToLowerInvariant(label)).second)
                    << "\"" << label << "\" twice for \"" << question << "\"";
                EXPECT_FALSE(platform::text::EqualsIgnoreCaseInvariant(label, question))
                    << "\"" << question << "\" offers itself as an answer"
                    << (id == asked ? " (the right one)" : "");
            }
            withChoices += a.app().gameAnswerList.size() > 1 ? 1 : 0;
            ++questions;
            // Answering comes last, since the question and answer list read above belong to the
            // current question.
            ASSERT_EQ(a.AnswerRight(), "") << "question " << questions;
        }
        EXPECT_EQ(questions, 60);
        EXPECT_GT(withChoices, 50) << "most questions offer several answers";
        // The sets must be equal, so a question from any other level fails as surely as a level
        // left out. The five levels lie 37 apart.
        EXPECT_EQ(levels, (std::set<int> {37, 74, 111, 148, 185}));
    }
}

// The device code becomes the last part of each test's name, so the codes must differ from one
// another.
INSTANTIATE_TEST_SUITE_P(Natives, PlacementTest,
    ::testing::Values(Native {"ru", 1}, Native {"es", 2}, Native {"fr", 3}, Native {"pt", 6}),
    [](const ::testing::TestParamInfo<Native>& info) { return std::string(info.param.device); });

} // namespace
} // namespace wordvane::journeys
