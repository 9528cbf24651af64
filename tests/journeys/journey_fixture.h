#pragma once
// Whole journeys through the headless app: a small course built once per test program, the
// in-process service serving it on loopback, and the app as RunApp assembles it.

#include "journeys/journey_app.h"
#include "platform/crypto.h"
#include "service.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace wordvane::journeys {

// The stored records of a level of the current profile; empty when there are none.
inline platform::NrbfPhraseList StoredLevel(JourneyApp& a, int level, int learned = kLearned)
{
    auto list = main::StringToObject(a.store().GetString(a.ProfileKey(storage::LevelRecordsName(learned, level))));
    return list ? *list : platform::NrbfPhraseList {};
}

// Per test: a service folder with a copy of the course, the service on a free loopback port, and
// a folder for the apps' data.
class JourneyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SharedCourse& course = SharedCourse::Get();
        ASSERT_TRUE(course.ok) << "the test course could not be built: " << course.error;
        root_ = MakeTempFolder("wordvane-journey");
        ASSERT_FALSE(root_.empty());
        fs::create_directories(root_ / "service");
        fs::copy(course.folder, root_ / "service", fs::copy_options::recursive);
        platform::Random::Shared().Seed(1);
        StartService();
    }

    void TearDown() override
    {
        app_.reset();
        StopService();
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // Starts the service; after a stop it comes back on the same port.
    void StartService()
    {
        service::ServiceOptions options;
        options.dataFolder = (root_ / "service").string();
        options.port = port_;
        service_ = std::make_unique<service::Service>(options);
        std::string error;
        ASSERT_TRUE(service_->Start(&error)) << error;
        if (port_ == 0) {
            port_ = service_->Port();
            baseUrl_ = service_->BaseUrl();
        }
    }

    void StopService()
    {
        if (service_) {
            service_->Stop();
        }
        service_.reset();
    }

    // Starts (or restarts) the app on a data folder of this test.
    JourneyApp& Launch(const std::string& folder = "device", const std::string& language = "fr")
    {
        app_.reset();
        app_ = std::make_unique<JourneyApp>(
            (root_ / folder / "data").string(), (root_ / folder / "cache").string(), baseUrl_, language);
        // The course on the service is small; the app's table of level counts is a tunable.
        if (app_->ok()) {
            app_->app().gameLevelsMax.at(kLearned) = kCourseLevels;
            app_->app().gameLevelsMax.at(kLearnedSpanish) = kCourseLevels;
        }
        return *app_;
    }

    // Store keys set before the app starts, as a user's earlier sessions would have left them.
    void Preset(const std::string& folder, const std::function<void(platform::SettingsStore&)>& write)
    {
        fs::create_directories(root_ / folder / "data");
        auto store = platform::SettingsStore::Open((root_ / folder / "data" / "settings.db").string());
        ASSERT_NE(store, nullptr);
        write(*store);
    }

    // From the first start through the language menu to the part list.
    void FirstStartToPartList(int expectedNative = 3, int expectedLearned = kLearned)
    {
        JourneyApp& a = *app_;
        ASSERT_TRUE(a.ok()) << a.error();
        ASSERT_TRUE(a.StepUntil([&a] { return a.app().state == 35 || a.app().state >= 50; }, 3000))
            << "the intro never ended (state " << a.app().state << ")";
        ASSERT_EQ(a.app().state, 35) << "a first start opens the language menu";
        EXPECT_EQ(a.app().stateMenu, 120);
        EXPECT_EQ(a.app().gameLangSrc, expectedNative) << "the device's language picks the native language";
        EXPECT_EQ(a.app().gameLangDest, expectedLearned);
        platform::Object* rows = a.Find(kLanguageMenuRows);
        ASSERT_TRUE(rows && rows->childCount() > 0) << "the language menu (menu 120) shows no rows";
        a.Step(45);
        // The continue button is the menu's last row.
        platform::Object* last = nullptr;
        int lastIndex = -1;
        for (const auto& child : rows->children()) {
            const std::string& name = child->name();
            if (child->activeSelf() && name.rfind("Item_", 0) == 0 && std::stoi(name.substr(5)) > lastIndex) {
                lastIndex = std::stoi(name.substr(5));
                last = child.get();
            }
        }
        ASSERT_NE(last, nullptr);
        ASSERT_EQ(a.PressObject(*last), "");
        ReachPartList();
    }

    void ReachPartList()
    {
        JourneyApp& a = *app_;
        if (!a.StepUntil([&a] { return a.app().state == 105 || a.app().state == 59 || a.app().state == 69; }, 6000)) {
            FAIL() << "the part list did not show (state " << a.app().state << ")";
        }
        // A device's first sync with an account offers to add the device to it.
        if (a.app().state == 69 && addToAccount_) {
            ASSERT_EQ(a.PressMessageButton(a.app().InterfaceText(162)), "");
            ASSERT_TRUE(a.StepUntil([&a] { return a.app().state == 105 || a.app().state == 69; }, 6000));
        }
        ASSERT_EQ(a.app().state, 105) << "message: " << a.MessageText();
        ASSERT_TRUE(a.DismissHints());
        ASSERT_NE(a.Find(kListContent + "Button_part_0"), nullptr) << "the part list shows no part";
    }

    // Part, level and mode rows, pressed in turn, until the first question is asked.
    void OpenLesson(int part, int level, int mode)
    {
        JourneyApp& a = *app_;
        ASSERT_EQ(a.Press(kListContent + "Button_part_" + std::to_string(part)), "");
        ASSERT_TRUE(a.WaitState(115, 600)) << "state " << a.app().state << " " << a.MessageText();
        ASSERT_TRUE(a.DismissHints());
        ASSERT_EQ(a.Press(kListContent + "Button_level_" + std::to_string(level)), "");
        OpenMode(mode);
    }

    void OpenMode(int mode)
    {
        JourneyApp& a = *app_;
        ASSERT_TRUE(a.WaitState(125, 600)) << "state " << a.app().state << " " << a.MessageText();
        ASSERT_TRUE(a.DismissHints());
        ASSERT_EQ(a.Press(kListContent + "Button_mode_" + std::to_string(mode)), "");
    }

    // After a mode was pressed: the lesson loads (downloading what it needs) and asks.
    void ExpectAsked()
    {
        JourneyApp& a = *app_;
        a.StepUntil([&a] { return a.app().state == 135 || a.app().state == 133; }, 6000);
        ASSERT_EQ(a.app().state, 135) << "message: " << a.MessageText();
        ASSERT_TRUE(a.WaitAsked()) << "state " << a.app().state;
    }

    // The question menu opens with a downward swipe over the question.
    static bool OpenQuestionMenu(JourneyApp& a)
    {
        a.driver().Drag({60, 200}, {60, -150}, 8);
        return a.StepUntil([&a] { return a.app().stateMessage != 0; }, 60);
    }

    // In a running lesson: marks `count` different asked phrases as favourites through the
    // question menu, answering right on the way, into `marked` (their locations).
    void MarkFavourites(size_t count, std::vector<int>& marked)
    {
        JourneyApp& a = *app_;
        const std::string favLabel = a.app().InterfaceText(174);
        for (int guard = 0; marked.size() < count && guard < 20 && a.app().state == 135; ++guard) {
            const int location = a.app().phrasesLoc.at(static_cast<size_t>(a.app().gameQuestion));
            if (std::find(marked.begin(), marked.end(), location) == marked.end()) {
                ASSERT_TRUE(OpenQuestionMenu(a)) << "the question menu did not open";
                ASSERT_EQ(a.PressMessageButton(favLabel), "");
                ASSERT_TRUE(a.StepUntil([&a] { return a.app().stateMessage == 0; }, 120)) << a.MessageText();
                marked.push_back(location);
                ASSERT_TRUE(a.WaitAsked());
            }
            ASSERT_EQ(a.AnswerRight(), "");
        }
        ASSERT_EQ(marked.size(), count);
    }

    // Leaves a running lesson with the back key and its confirmation, for the mode list.
    void LeaveLesson()
    {
        JourneyApp& a = *app_;
        a.driver().PressBack();
        ASSERT_TRUE(a.StepUntil([&a] { return a.app().stateMessage != 0; }, 60));
        ASSERT_EQ(a.PressMessageButton(a.app().InterfaceText(42)), "");
        ASSERT_TRUE(a.WaitState(125, 600)) << "state " << a.app().state;
    }

    // The same, then through the lists back to the part list.
    void LeaveLessonToPartList()
    {
        JourneyApp& a = *app_;
        ASSERT_NO_FATAL_FAILURE(LeaveLesson());
        a.driver().PressBack();
        ASSERT_TRUE(a.WaitState(115, 600));
        a.driver().PressBack();
        ASSERT_TRUE(a.WaitState(105, 600));
        ASSERT_TRUE(a.DismissHints());
    }

    // Waits through the sync screen; a first sync of a device offers to add it to the account.
    void SyncThrough()
    {
        JourneyApp& a = *app_;
        addToAccount_ = true;
        ReachPartList();
        EXPECT_GE(a.store().GetInt(a.ProfileKey(storage::kNameSync), 0), 1) << "a sync ran";
    }

    // The side menu's sync row, opened from the part list's head; it uploads what was played.
    void SyncFromTheMenu()
    {
        JourneyApp& a = *app_;
        platform::Object* head = a.Find("Canvas/List/Head");
        ASSERT_NE(head, nullptr);
        std::vector<platform::Object*> icons = JourneyApp::Buttons(*head);
        ASSERT_FALSE(icons.empty()) << "the part list's head has no menu button";
        ASSERT_EQ(a.Press(JourneyApp::PathOf(*icons.front())), "");
        ASSERT_TRUE(a.StepUntil([&a] { return a.app().stateMenu == 100; }, 120));
        a.Step(45);
        platform::Object* menu = a.Find("Canvas/Menu/Menu_100");
        platform::Object* row = menu ? JourneyApp::ButtonLabelled(*menu, a.app().InterfaceText(158)) : nullptr;
        ASSERT_NE(row, nullptr) << "the side menu has no sync row";
        ASSERT_EQ(a.PressObject(*row), "");
        SyncThrough();
    }

    // On a device whose profile holds an account: the first start with its sync, the first lesson
    // answered through, and a sync from the menu that uploads it. `records` gets the level's
    // stored records and `played` its state on the part list.
    void PlayALessonAndUpload(const std::string& device, platform::NrbfPhraseList& records, main::levelState& played)
    {
        Launch(device);
        addToAccount_ = true;
        FirstStartToPartList();
        SyncThrough();
        OpenLesson(0, 0, 1);
        ExpectAsked();
        ASSERT_EQ(app_->AnswerAll(), "");
        played = app_->app().levelStates.at(0);
        records = StoredLevel(*app_, 0);
        ASSERT_FALSE(records.Empty());
        ASSERT_NO_FATAL_FAILURE(ResultsToPartListAndSync());
    }

    // From a lesson's results back through the lists to the part list, and a sync from the menu,
    // which uploads the lesson.
    void ResultsToPartListAndSync()
    {
        ASSERT_EQ(app_->Press("Canvas/Result/Continue"), "");
        ASSERT_TRUE(app_->WaitState(125, 600));
        app_->driver().PressBack();
        ASSERT_TRUE(app_->WaitState(115, 600));
        app_->driver().PressBack();
        ReachPartList();
        SyncFromTheMenu();
    }

    // The account as the profile menu stores it: the login and the password's digest.
    void SignIn(const std::string& device, const std::string& login, const std::string& password)
    {
        Preset(device, [&](platform::SettingsStore& store) {
            store.SetString(storage::ProfileKey(0, storage::kNameLogin), login);
            store.SetString(storage::ProfileKey(0, storage::kNamePass), platform::Md5Hex(password));
        });
    }

    std::string ServiceFolder() const { return (root_ / "service").string(); }

    bool addToAccount_ = false;
    fs::path root_;
    int port_ = 0;
    std::string baseUrl_;
    std::unique_ptr<service::Service> service_;
    std::unique_ptr<JourneyApp> app_;
};


// How many answers the records of a level hold, learning and listening together.
inline int Answers(const platform::NrbfPhraseList& records)
{
    int answers = 0;
    for (const auto& record : records) {
        answers += record.learn.Count() + record.listen.Count();
    }
    return answers;
}

} // namespace wordvane::journeys
