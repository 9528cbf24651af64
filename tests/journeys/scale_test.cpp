// The app against the service as several nodes: scripts/scale-demo.sh starts PostgreSQL, two
// nodes, nginx with the packs and HAProxy in front, on loopback, serving this test's course. One
// device plays a lesson (its pack comes from nginx through the front door) and syncs it up; a
// second device syncs it down after one of the nodes was killed, through the node left. The front
// door also keeps the bound on one client address's open connections.

#include "journeys/journey_fixture.h"
#include "platform/crypto.h"
#include "support/raw_client.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace wordvane::journeys {
namespace {

class ScaleJourney : public JourneyTest {
protected:
    void SetUp() override
    {
        JourneyTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The nodes serve the course; the in-process service is not needed.
        StopService();
        StartFrontDoor();
    }

    void TearDown() override
    {
        app_.reset();
        StopFrontDoor();
        JourneyTest::TearDown();
    }

    void StartFrontDoor()
    {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, out[1]);
        const std::string script = WORDVANE_SOURCE_DIR "/scripts/scale-demo.sh";
        const std::string course = ServiceFolder();
        const std::string binDir = "WORDVANE_BIN_DIR=" WORDVANE_BINARY_DIR "/bin";
        std::vector<std::string> args = {"/bin/bash", script, "--no-app", "--no-build", "--nodes", "2",
            "--course", course};
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        std::vector<std::string> envStrings = {binDir};
        for (char** e = environ; *e; ++e) {
            if (std::string(*e).rfind("WORDVANE_BIN_DIR=", 0) != 0) {
                envStrings.emplace_back(*e);
            }
        }
        std::vector<char*> envp;
        for (std::string& entry : envStrings) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        const int spawned = posix_spawn(&script_, "/bin/bash", &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        ASSERT_EQ(spawned, 0) << "bash could not start";
        output_ = out[0];

        // The script prints the demo account, then the front door once every node answers.
        std::string buffer;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
        while (frontDoor_.empty() && std::chrono::steady_clock::now() < deadline) {
            pollfd waiting {output_, POLLIN, 0};
            if (poll(&waiting, 1, 1000) <= 0) {
                continue;
            }
            char chunk[512];
            const ssize_t got = read(output_, chunk, sizeof chunk);
            if (got <= 0) {
                break;
            }
            buffer.append(chunk, static_cast<size_t>(got));
            size_t end;
            while ((end = buffer.find('\n')) != std::string::npos) {
                const std::string line = buffer.substr(0, end);
                buffer.erase(0, end + 1);
                const std::string passwordHead = "Demo account: login \"demo\", password \"";
                if (line.rfind(passwordHead, 0) == 0) {
                    const size_t close = line.find('"', passwordHead.size());
                    password_ = line.substr(passwordHead.size(), close - passwordHead.size());
                } else if (line.rfind("Node pids: ", 0) == 0) {
                    std::istringstream pids(line.substr(11));
                    for (pid_t pid = 0; pids >> pid;) {
                        nodePids_.push_back(pid);
                    }
                } else if (line.rfind("Front door: ", 0) == 0) {
                    frontDoor_ = line.substr(12);
                }
            }
        }
        ASSERT_FALSE(password_.empty()) << "the script printed no demo account";
        ASSERT_FALSE(frontDoor_.empty()) << "the front door did not come up (see the script's errors above)";
        baseUrl_ = frontDoor_;
    }

    void StopFrontDoor()
    {
        if (script_ > 0) {
            // The script stops and removes everything it started when it ends.
            kill(script_, SIGTERM);
            int status = 0;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (waitpid(script_, &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > deadline) {
                    kill(script_, SIGKILL);
                    waitpid(script_, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            script_ = 0;
        }
        if (output_ >= 0) {
            close(output_);
            output_ = -1;
        }
    }

    void SignIn(const std::string& device) { JourneyTest::SignIn(device, "demo", password_); }

    int FrontPort() const { return std::stoi(frontDoor_.substr(frontDoor_.rfind(':') + 1)); }

    pid_t script_ = 0;
    int output_ = -1;
    std::string password_;
    std::string frontDoor_;
    std::vector<pid_t> nodePids_;
};

TEST_F(ScaleJourney, ALessonSyncsBetweenTwoDevicesThroughTheFrontDoor)
{
    SignIn("phone");
    platform::NrbfPhraseList phoneRecords;
    main::levelState played;
    ASSERT_NO_FATAL_FAILURE(PlayALessonAndUpload("phone", phoneRecords, played));
    app_.reset();

    // One node dies; the front door sends the second device's requests to the one left.
    ASSERT_EQ(nodePids_.size(), 2u);
    ASSERT_EQ(kill(nodePids_[0], SIGKILL), 0);
    SignIn("tablet");
    Launch("tablet");
    FirstStartToPartList();
    SyncThrough();
    const platform::NrbfPhraseList tabletRecords = StoredLevel(*app_, 0);
    ASSERT_EQ(tabletRecords.Count(), phoneRecords.Count()) << "the level's records came down";
    EXPECT_EQ(Answers(tabletRecords), Answers(phoneRecords));
}

// The nodes see only the front door's address; the bound on one client's connections is kept at
// the front door, by the client's own address.
TEST_F(ScaleJourney, TheFrontDoorBoundsTheOpenConnectionsOfOneAddress)
{
    using test::RawClient;
    const std::string info = "POST /wordvanemulti/info/0 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Content-Length: 0\r\n\r\n";
    auto answered = [&](RawClient& client) {
        return client.Send(info) && client.Receive(std::chrono::seconds(5)).rfind("HTTP/1.1 200", 0) == 0;
    };
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < 32; ++i) {
        held.push_back(std::make_unique<RawClient>(FrontPort()));
        ASSERT_TRUE(held.back()->Connected());
        ASSERT_TRUE(answered(*held.back())) << "connection " << i + 1 << " of the allowed 32";
    }
    RawClient over(FrontPort());
    bool closed = false;
    over.Send(info);
    EXPECT_EQ(over.Receive(std::chrono::seconds(5), &closed), "");
    EXPECT_TRUE(closed) << "the 33rd connection of one address is closed unanswered";

    RawClient otherAddress(FrontPort(), "127.0.0.2");
    EXPECT_TRUE(answered(otherAddress)) << "another address has its own bound";

    // The bound is on open connections: one closed makes room for a new one.
    held.pop_back();
    bool room = false;
    for (int attempt = 0; attempt < 20 && !room; ++attempt) {
        RawClient again(FrontPort());
        room = answered(again);
        if (!room) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    EXPECT_TRUE(room);
    EXPECT_TRUE(answered(*held.front())) << "a kept connection still serves";
}

} // namespace
} // namespace wordvane::journeys
