// Journeys about what lasts: progress moved between two devices through the account, and an app
// killed in the middle of a lesson.

#include "account_store.h"
#include "journeys/journey_fixture.h"
#include "platform/crypto.h"
#include "service.h"

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace wordvane::journeys {
namespace {

class AccountJourney : public JourneyTest {
protected:
    void AddAccount()
    {
        std::string error;
        auto accounts = service::AccountStore::Open(ServiceFolder() + "/accounts.db", &error);
        ASSERT_NE(accounts, nullptr) << error;
        ASSERT_EQ(accounts->AddAccount(kLogin, platform::Md5Hex(kPassword)), service::AccountStore::Change::Done);
    }

    void SignIn(const std::string& device) { JourneyTest::SignIn(device, kLogin, kPassword); }

    static constexpr const char* kLogin = "journey@example.org";
    static constexpr const char* kPassword = "correct horse";
};

TEST_F(AccountJourney, ProgressMovesBetweenTwoDataFoldersThroughTheAccount)
{
    AddAccount();
    SignIn("phone");
    platform::NrbfPhraseList phoneRecords;
    main::levelState played;
    ASSERT_NO_FATAL_FAILURE(PlayALessonAndUpload("phone", phoneRecords, played));
    app_.reset();

    SignIn("tablet");
    Launch("tablet");
    FirstStartToPartList();
    SyncThrough();
    JourneyApp& b = *app_;
    const platform::NrbfPhraseList tabletRecords = StoredLevel(b, 0);
    ASSERT_EQ(tabletRecords.Count(), phoneRecords.Count()) << "the level's records came down";
    EXPECT_EQ(Answers(tabletRecords), Answers(phoneRecords));
    for (int i = 0; i < phoneRecords.Count(); ++i) {
        EXPECT_EQ(tabletRecords[i].questionIter, phoneRecords[i].questionIter) << i;
        EXPECT_EQ(tabletRecords[i].answerIter, phoneRecords[i].answerIter) << i;
    }
    EXPECT_EQ(b.app().levelStates.at(0).total, played.total) << "the part list shows the synced progress";
}

// The child plays one lesson, half of a second, then kills itself; the parent checks the store.
TEST_F(JourneyTest, AnAppKilledInTheMiddleOfALessonKeepsItsStoreIntactAndConsistent)
{
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    // Only one thread may run at the fork: the service's threads could hold the allocator's lock,
    // which the child would then wait for for ever. The child serves the course itself.
    StopService();
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(channel[0]);
        // No gtest in the child: each failed step exits with its own code.
        auto step = [](bool ok, int code) {
            if (!ok) {
                _exit(code);
            }
        };
        service::ServiceOptions options;
        options.dataFolder = ServiceFolder();
        service::Service own(options);
        step(own.Start(nullptr), 9);
        baseUrl_ = own.BaseUrl();
        JourneyApp& a = Launch();
        step(a.ok(), 10);
        FirstStartToPartList();
        step(!HasFatalFailure() && !IsSkipped() && a.app().state == 105, 11);
        OpenLesson(0, 0, 1);
        ExpectAsked();
        step(!HasFatalFailure() && !IsSkipped(), 12);
        step(a.AnswerAll().empty(), 13);
        const int total = a.app().levelStates.at(0).total;
        step(a.Press("Canvas/Result/Continue").empty(), 14);
        step(a.WaitState(125, 600), 15);
        OpenMode(1);
        ExpectAsked();
        step(!HasFatalFailure(), 16);
        for (int i = 0; i < 5; ++i) {
            step(a.AnswerRight().empty(), 17);
        }
        char line[64];
        int length = std::snprintf(line, sizeof line, "%d %d\n", total, a.app().primaryIter);
        step(write(channel[1], line, static_cast<size_t>(length)) == length, 18);
        raise(SIGKILL);
        _exit(19);
    }
    close(channel[1]);
    StartService();
    char line[64] = {};
    ssize_t got = read(channel[0], line, sizeof line - 1);
    close(channel[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFEXITED(status)) {
        FAIL() << "the child stopped before the kill at step " << WEXITSTATUS(status);
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    int total = -1;
    int lessonStartIter = -1;
    ASSERT_GT(got, 0);
    ASSERT_EQ(std::sscanf(line, "%d %d", &total, &lessonStartIter), 2);

    JourneyApp& a = Launch();
    ASSERT_TRUE(a.ok()) << a.error();
    // The store opened as it was (a damaged file would have been moved aside and started afresh).
    EXPECT_EQ(a.store().GetInt(a.ProfileKey(storage::kNameSrc), -1), 3);
    const platform::NrbfPhraseList records = StoredLevel(a, 0);
    ASSERT_FALSE(records.Empty()) << "the finished lesson's records survive";
    const int iter = a.store().GetInt(a.ProfileKey(storage::kNameIter), -1);
    EXPECT_GE(iter, lessonStartIter) << "the counter stored by the finished lesson survives";
    for (const auto& record : records) {
        EXPECT_LE(record.questionIter, iter) << "a record is newer than the stored counter";
        EXPECT_LE(record.answerIter, iter);
    }
    EXPECT_EQ(Answers(records), a.app().gameLessonSizeArray.at(1)) << "only the finished lesson's answers are stored";

    ASSERT_TRUE(a.StepUntil([&a] { return a.app().state == 105; }, 6000)) << "state " << a.app().state;
    EXPECT_EQ(a.app().levelStates.at(0).total, total) << "the summary reads back as the finished lesson left it";
    ASSERT_TRUE(a.DismissHints());
    OpenLesson(0, 0, 1);
    ExpectAsked();
    EXPECT_GT(a.app().gameIter, iter) << "the restarted lesson counts on from the stored counter";
    ASSERT_EQ(a.AnswerAll(), "");
}

} // namespace
} // namespace wordvane::journeys
