// The control protocol through the real binary: the app runs as a child process against a
// service on loopback that serves a small course built for the test.

#include "control/app_process.h"
#include "control/json_reader.h"
#include "course_builder.h"
#include "service.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <iterator>
#include <memory>

namespace wordvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::AppProcess;
using testing::Json;
using testing::JsonReader;

// Creates a new folder under the system's temporary directory and returns its path, or an empty
// path when that fails. The caller has to check for the empty path and remove the folder itself.
fs::path MakeTempFolder(const char* stem)
{
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable string
    // and afterwards holds the real name.
    std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        return {};
    return pattern;
}

// A file that cannot be opened reads as an empty string: the stream is in a failed state and the
// iterator is at its end from the start. Diagnostics can therefore be built before the app has
// written anything.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The four-iterator form of std::equal compares lengths too, so a mere prefix does not match. The
// casts are needed because std::tolower is undefined for negative char values, which UTF-8 bytes
// become where char is signed.
bool EqualsIgnoringAsciiCase(const std::string& a, const std::string& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Depth-first, in scene order.
void Collect(
    const Json& node, const std::function<bool(const Json&)>& wanted, std::vector<const Json*>& found)
{
    // The pointers collected here point into the tree that was passed in, so that Json must
    // outlive the vector. Children are visited even when their parent is not wanted.
    if (wanted(node))
        found.push_back(&node);
    for (const Json& child : node["children"].items)
        Collect(child, wanted, found);
}

// Building the course is slow work shared by the whole suite, while every test gets its own
// folder, service and app process. Tests therefore start without settings or cached files from one
// another.
class ControlProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        course_ = new fs::path(MakeTempFolder("wordvane-control-course"));
        course::CourseBuildOptions options;
        options.dataDir = course_->string();
        options.levels = 2;
        options.jobs = 2;
        // The empty-path check comes first so that the builder never runs with an empty data
        // folder. The outcome is kept in a flag, which SetUp turns into a readable failure for
        // each test.
        courseBuilt_ = !course_->empty() && course::BuildCourse(options).ok;
    }
    static void TearDownTestSuite()
    {
        // The error_code overload does not throw, so a file that cannot be deleted does not fail
        // the suite. An empty path, left by a failed MakeTempFolder, removes nothing.
        std::error_code ignored;
        fs::remove_all(*course_, ignored);
        delete course_;
        course_ = nullptr;
    }

    // A fatal failure here makes the test framework skip the test body but still run TearDown,
    // which is why TearDown has to cope with members that were never set.
    void SetUp() override
    {
        ASSERT_TRUE(courseBuilt_) << "the test course could not be built";
        folder_ = MakeTempFolder("wordvane-control");
        ASSERT_FALSE(folder_.empty());
        service::ServiceOptions options;
        options.dataFolder = course_->string();
        service_ = std::make_unique<service::Service>(options);
        std::string error;
        ASSERT_TRUE(service_->Start(&error)) << error;
    }

    void TearDown() override
    {
        // The app goes before the service and the folder, because its process downloads from the
        // one and keeps its files in the other.
        app_.reset();
        if (service_)
            service_->Stop();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // Starts the app on an empty data folder, so it behaves as on a first start. The lesson test
    // depends on the language "es" given here, the screenshot test on the "shots" folder, and
    // Diagnostics on the file that takes standard error.
    void Launch()
    {
        app_ = std::make_unique<AppProcess>();
        ASSERT_TRUE(app_->Start(std::string(WORDVANE_BINARY_DIR) + "/bin/wordvane",
            {"--headless", "--control", "--data-dir", (folder_ / "data").string(), "--cache-dir",
                (folder_ / "cache").string(), "--site-url", service_->BaseUrl(), "--lang", "es", "--seed",
                "1", "--screenshot-dir", (folder_ / "shots").string()},
            (folder_ / "stderr.txt").string()));
    }

    std::string Diagnostics() const
    {
        return "\nstandard error of the app:\n" + ReadFile(folder_ / "stderr.txt");
    }

    // One command and its answer, which must be a line of valid JSON in time.
    Json Ask(const std::string& line, std::chrono::milliseconds timeout = 60s)
    {
        // Both failures are recorded with ADD_FAILURE, since the fatal ASSERT macros cannot be
        // used in a function that returns a value. The caller gets a default Json and goes on, so
        // a test that depends on the answer has to check it.
        std::optional<std::string> answer = app_->Command(line, timeout);
        if (!answer) {
            ADD_FAILURE() << "no answer to \"" << line << "\"" << Diagnostics();
            return {};
        }
        std::optional<Json> parsed = JsonReader::Parse(*answer);
        if (!parsed) {
            ADD_FAILURE() << "\"" << line << "\" answered with something that is not JSON: " << *answer;
            return {};
        }
        return *parsed;
    }

    // The app answers after it has reached the state or run out of frames, so the wait is twice
    // that of an ordinary command. A missed state comes back as an answer with an "error" member,
    // which the callers test for.
    Json UntilState(int state, int frames)
    {
        return Ask("until-state " + std::to_string(state) + " " + std::to_string(frames), 120s);
    }

    // Closes the hints and messages the app shows on the way, with their last button.
    void DismissMessages()
    {
        // A message may be followed by another, so the state is asked again after each click. Five
        // rounds bound the loop; a stateMessage of 0 means nothing is shown.
        for (int attempt = 0; attempt < 5 && Ask("inspect")["stateMessage"].Int() != 0; ++attempt) {
            Json box = Ask("tree Canvas/Message");
            std::vector<const Json*> buttons;
            // Nodes carrying "interactable" are the buttons. Because Collect keeps scene order,
            // the back of the vector is the last button of the box.
            Collect(
                box, [](const Json& node) { return node["active"].boolean && node.Has("interactable"); },
                buttons);
            ASSERT_FALSE(buttons.empty()) << "a message is shown without a button";
            Ask("click " + buttons.back()->operator[]("path").string);
            Ask("frames 40");
        }
    }

    // The question once its answer buttons are in place (hints closed on the way).
    Json AwaitQuestion()
    {
        // Waits at most 100 rounds of 10 frames and returns the last inspect answer whatever it
        // holds. The caller must check that its state is 135, as the loop also ends when the
        // controller is in another state.
        Json question;
        for (int wait = 0; wait < 100; ++wait) {
            DismissMessages();
            question = Ask("inspect");
            // Within state 135 a questionState of 0 means the buttons are still on their way, so
            // this is the one combination that keeps waiting.
            if (question["state"].Int() != 135 || question["questionState"].Int() != 0)
                break;
            Ask("frames 10"); // the answer buttons slide in
        }
        return question;
    }

    // The path of an answer button whose phrase reads as the asked one; empty (with a failure)
    // when none does.
    std::string RightAnswer(const Json& question)
    {
        int asked = question["gameQuestion"].Int();
        const std::vector<Json>& phrases = question["phrasesDest"].items;
        // This check also guards the later uses of phrases[asked]. The sign is tested before the
        // cast, which would turn -1 into a huge index.
        if (asked < 0 || static_cast<size_t>(asked) >= phrases.size()) {
            ADD_FAILURE() << "the asked phrase " << asked << " is not among the " << phrases.size()
                          << " phrases";
            return {};
        }
        Json buttons = Ask("tree Canvas/Game/Buttons");
        std::vector<const Json*> answers;
        Collect(
            buttons,
            [](const Json& node) {
                return node["active"].boolean && node["name"].string.rfind("Button_answer_", 0) == 0;
            },
            answers);
        for (const Json* button : answers) {
            // "Button_answer_" has 14 characters, so "Button_answer_7" yields the id 7, an index
            // into phrasesDest.
            int id = std::stoi((*button)["name"].string.substr(14));
            // The text decides, not the id: with phrases 3 and 7 both reading "hello" and 3 asked,
            // a button for 7 is accepted too. Ids outside the phrase list are passed over.
            if (id < 0 || static_cast<size_t>(id) >= phrases.size()
                || !EqualsIgnoringAsciiCase(phrases[id].string, phrases[asked].string))
                continue;
            bool offered = false;
            for (const Json& listed : question["gameAnswerList"].items)
                offered = offered || listed.Int() == id;
            EXPECT_TRUE(offered) << id << " has a button but is not among the offered answers";
            return (*button)["path"].string;
        }
        ADD_FAILURE() << "no answer button carries the asked phrase \"" << phrases[asked].string << "\"";
        return {};
    }

    // The answer names the object that took the click. If something lies over the button, its path
    // comes back instead and the comparison fails. The checks are fatal for this function alone,
    // so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void Click(const std::string& path)
    {
        Json hit = Ask("click " + path);
        ASSERT_FALSE(hit.Has("error")) << path << ": " << hit["error"].string;
        ASSERT_EQ(hit["hit"].string, path) << "the click on " << path << " did not reach it";
    }

    void Quit()
    {
        EXPECT_TRUE(Ask("quit")["bye"].boolean);
        // After the farewell the output must close with nothing more on it. The exit code is
        // checked last, once the output has ended.
        std::optional<std::string> rest = app_->ReadToEnd(30s);
        ASSERT_TRUE(rest) << "the app did not close its output after quit";
        EXPECT_EQ(*rest, "");
        EXPECT_EQ(app_->Wait(30s), std::optional<int>(0)) << Diagnostics();
    }

    // Held by pointer so that the path lives from SetUpTestSuite to TearDownTestSuite rather than
    // until static destruction.
    static fs::path* course_;
    static bool courseBuilt_;
    // Holds all that one test writes: the app's data, cache, pictures and standard error.
    fs::path folder_;
    std::unique_ptr<service::Service> service_;
    std::unique_ptr<AppProcess> app_;
};

fs::path* ControlProgramTest::course_ = nullptr;
bool ControlProgramTest::courseBuilt_ = false;

TEST_F(ControlProgramTest, AnswersEveryLineWithOneLineOfJson)
{
    Launch();
    Json frames = Ask("frames 2");
    EXPECT_TRUE(frames.Has("state") && frames.Has("stateMenu") && frames.Has("stateMessage")
        && frames.Has("gameTime"));

    // A refused command must not end the session: an unknown name and a bad number are each
    // answered with an error, and the frame after them runs normally.
    EXPECT_TRUE(Ask("fly away")["error"].kind == Json::Kind::String);
    EXPECT_TRUE(Ask("frames many").Has("error"));
    EXPECT_FALSE(Ask("frames 1").Has("error"));

    Json tree = Ask("tree");
    EXPECT_EQ(tree["path"].string, "Canvas");
    EXPECT_EQ(tree["w"].number, 540);
    EXPECT_EQ(tree["h"].number, 960);

    Json inspect = Ask("inspect");
    EXPECT_TRUE(inspect.Has("levelStates") && inspect.Has("favState") && inspect.Has("phrasesSrc"));

    std::string picture = (folder_ / "screen.png").string();
    Json shot = Ask("screenshot " + picture);
    EXPECT_EQ(shot["file"].string, picture);
    EXPECT_TRUE(fs::is_regular_file(picture));

    // The canvas has to follow the new size, so the tree is asked again instead of trusting the
    // answer to resize alone.
    EXPECT_EQ(Ask("resize 480 320")["w"].Int(), 480);
    EXPECT_EQ(Ask("tree")["w"].number, 480);
    EXPECT_EQ(Ask("store").kind, Json::Kind::Object);
    Quit();
}

// The screenshot key works in the assembled app, not only where a test attaches the behaviour.
TEST_F(ControlProgramTest, TheScreenshotKeySavesAPictureIntoTheScreenshotFolder)
{
    Launch();
    // Created up front because directory_iterator throws on a missing folder, while an empty one
    // gives a plain count of 0.
    fs::create_directories(folder_ / "shots");
    EXPECT_FALSE(Ask("frames 3").Has("error"));
    EXPECT_FALSE(Ask("key F9").Has("error"));
    EXPECT_FALSE(Ask("frames 2").Has("error"));
    size_t pictures = 0;
    for (const auto& entry : fs::directory_iterator(folder_ / "shots")) {
        pictures += entry.path().extension() == ".png" ? 1 : 0;
    }
    EXPECT_EQ(pictures, 1u);
    Quit();
}

// A long headless run has no window to close: a termination signal must end it.
TEST_F(ControlProgramTest, ATerminationSignalEndsALongHeadlessRun)
{
    // Started without --control, so no command can end it. Even at a million frames a second,
    // 2000000000 frames would take 2000 seconds, far beyond the 20 seconds allowed below; an end
    // within that time comes from the signal.
    app_ = std::make_unique<AppProcess>();
    ASSERT_TRUE(app_->Start(std::string(WORDVANE_BINARY_DIR) + "/bin/wordvane",
        {"--headless", "--frames", "2000000000", "--data-dir", (folder_ / "data").string(), "--cache-dir",
            (folder_ / "cache").string(), "--site-url", service_->BaseUrl()},
        (folder_ / "stderr.txt").string()));
    // The store is opened after the host set up SDL, which is when SDL would take the signal
    // over; a signal sent before that would end the program whatever the host does.
    const fs::path store = folder_ / "data" / "settings.db";
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!fs::exists(store) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    // The loop above also stops at its deadline, so the file is checked once more before the
    // signal is sent.
    ASSERT_TRUE(fs::exists(store)) << Diagnostics();
    ASSERT_TRUE(app_->Signal(SIGTERM));
    EXPECT_TRUE(app_->WaitForEnd(20s)) << Diagnostics();
}

TEST_F(ControlProgramTest, TheEndOfTheInputEndsTheApp)
{
    Launch();
    EXPECT_FALSE(Ask("frames 1").Has("error"));
    // Closing the input without a quit command must lead to the same orderly exit with code 0.
    app_->CloseInput();
    EXPECT_EQ(app_->Wait(30s), std::optional<int>(0)) << Diagnostics();
}

// From the first start through a whole lesson, pressing buttons by name as a user would and
// answering by what the controller reports.
TEST_F(ControlProgramTest, WalksFromTheIntroThroughALesson)
{
    Launch();

    // Intro, then the first-start language menu.
    Json setup = UntilState(35, 3000);
    ASSERT_FALSE(setup.Has("error")) << "the language menu did not open: " << setup["error"].string
                                     << Diagnostics();
    Json first = Ask("inspect");
    EXPECT_EQ(first["stateMenu"].Int(), 120);
    // The device speaks Spanish: the Spanish speaker learns English.
    EXPECT_EQ(first["gameLangSrc"].Int(), 2);
    EXPECT_EQ(first["gameLangDest"].Int(), 0);

    Ask("frames 40"); // the menu slides in
    Json rows = Ask("tree Canvas/Menu/Menu_120/Area/ItemsArea/Viewport/Content");
    std::vector<const Json*> items;
    Collect(
        rows,
        [](const Json& node) { return node["name"].string.rfind("Item_", 0) == 0 && node["active"].boolean; },
        items);
    ASSERT_FALSE(items.empty()) << "the language menu has no rows";
    // The continue button is the menu's last row.
    const Json* last = *std::max_element(items.begin(), items.end(), [](const Json* a, const Json* b) {
        // The numbers are compared, not the names, because as text "Item_9" sorts after "Item_10".
        // The prefix "Item_" has 5 characters, hence substr(5).
        return std::stoi((*a)["name"].string.substr(5)) < std::stoi((*b)["name"].string.substr(5));
    });
    ASSERT_FALSE(Ask("click " + (*last)["path"].string)["hit"].IsNull());

    // Loading, then the part, level and mode lists.
    Json parts = UntilState(105, 6000);
    ASSERT_FALSE(parts.Has("error")) << "the part list did not appear: " << parts["error"].string
                                     << Diagnostics();
    const std::string list = "Canvas/List/ButtonsArea/Viewport/Content/";
    // Each entry pairs a button with the state its click must lead to: from 105 the part button
    // leads to 115, and from there the level button leads to 125, where the mode is chosen.
    const std::pair<const char*, int> steps[] = {{"Button_part_0", 115}, {"Button_level_0", 125}};
    for (const auto& [button, next] : steps) {
        ASSERT_NO_FATAL_FAILURE(DismissMessages());
        Ask("frames 40"); // the list slides in
        ASSERT_NO_FATAL_FAILURE(Click(list + button));
        Json reached = UntilState(next, 600);
        ASSERT_FALSE(reached.Has("error")) << "after " << button << ": " << reached["error"].string;
    }
    ASSERT_NO_FATAL_FAILURE(DismissMessages());
    Ask("frames 40");
    ASSERT_NO_FATAL_FAILURE(Click(list + "Button_mode_1"));

    // The lesson loads its level (downloading the pack from the service) and asks.
    Json lesson = UntilState(135, 6000);
    ASSERT_FALSE(lesson.Has("error")) << "no question was asked: " << lesson["error"].string << Diagnostics();
    Json question = AwaitQuestion();
    ASSERT_EQ(question["state"].Int(), 135);
    EXPECT_EQ(question["gameMode"].Int(), 1);
    EXPECT_EQ(question["gameLevel"].Int(), 0);
    int asked = question["gameQuestion"].Int();
    // A negative index would become a huge value in the cast and fail here as well, so the lookup
    // below stays in range.
    ASSERT_LT(static_cast<size_t>(asked), question["phrasesLoc"].items.size());
    // Locations count in thousands per level: 0 to 999 belong to level 0, while 3004 would give 3.
    EXPECT_EQ(question["phrasesLoc"][asked].Int() / 1000, 0) << "the phrase is not of level 0";
    std::string right = RightAnswer(question);
    ASSERT_FALSE(right.empty());
    ASSERT_NO_FATAL_FAILURE(Click(right));
    Ask("frames 5");
    Json answered = Ask("inspect");
    // Five frames after the click the controller may show the answered question (136) or already
    // the results (145). Either way a right answer moves the progress on by exactly one.
    EXPECT_TRUE(answered["state"].Int() == 136 || answered["state"].Int() == 145) << answered["state"].Int();
    EXPECT_EQ(answered["gameProgress"].Int(), question["gameProgress"].Int() + 1);

    // The first start stored the chosen languages of profile 0.
    Json store = Ask("store");
    EXPECT_EQ(store["0_src"].kind, Json::Kind::Number);
    EXPECT_EQ(store["0_src"].Int(), 2);
    EXPECT_EQ(store["0_dest"].kind, Json::Kind::Number);
    EXPECT_EQ(store["0_dest"].Int(), 0);

    // The rest of the lesson the same way, every answer right; its end stores the level's records.
    int questions = question["gameProgressMax"].Int();
    ASSERT_GT(questions, 0);
    // Counting starts at 1 because one question is already answered. The limit stops a lesson that
    // makes no progress: with 8 questions, at most 23 more rounds are played.
    for (int count = 1; count < 3 * questions; ++count) {
        Json now = Ask("inspect");
        // Waits out the answered question for at most 300 times 10 frames. The answer to "frames"
        // carries the state as well, so no extra inspect is needed.
        for (int wait = 0; wait < 300 && now["state"].Int() == 136; ++wait) {
            now = Ask("frames 10");
        }
        if (now["state"].Int() == 145)
            break;
        Json next = AwaitQuestion();
        ASSERT_EQ(next["state"].Int(), 135) << "question " << count;
        std::string path = RightAnswer(next);
        ASSERT_FALSE(path.empty()) << "question " << count;
        ASSERT_NO_FATAL_FAILURE(Click(path));
    }
    // When the loop ended on state 145 this returns at once; otherwise the results get 600 more
    // frames to appear.
    ASSERT_FALSE(UntilState(145, 600).Has("error")) << "the lesson did not end in the results";
    Json results = Ask("inspect");
    EXPECT_EQ(results["gameProgress"].Int(), results["gameProgressMax"].Int());
    ASSERT_FALSE(results["levelStates"].items.empty());
    EXPECT_GT(results["levelStates"][0]["total"].Int(), 0);
    int iterations = results["gameIter"].Int();
    EXPECT_GE(iterations, questions);
    store = Ask("store");
    EXPECT_EQ(store["0_iter"].kind, Json::Kind::Number);
    // The profile's counter and the level's own counter must both equal the number the controller
    // reported, which shows that the end of the lesson was written to the store.
    EXPECT_EQ(store["0_iter"].Int(), iterations);
    EXPECT_EQ(store["0_0_level_0_iter"].Int(), iterations);
    EXPECT_EQ(store["0_0_level_0"].kind, Json::Kind::String);
    EXPECT_FALSE(store["0_0_level_0"].string.empty()) << "the level's records were not stored";
    Quit();
}

} // namespace
} // namespace wordvane
