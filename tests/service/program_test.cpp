// The wordvane-service program itself: account commands and serving until told to stop.

#include "service_fixture.h"

#include <chrono>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs the built program as a child process and judges it from outside, by its exit status, its
// first line of output and its HTTP answers. Spawn starts a child and hands back its pid with the
// two pipe ends the test keeps, and WaitExit reaps it. RunAccountCommand joins the two for a short
// command, while the serving test leaves its child running, takes the port from ReadFirstLine and
// then asks State over HTTP. Account commands and server are separate processes given the same
// data folder, so an account change has to reach the running server through it.
extern char** environ;

using namespace wordvane;
using namespace wordvane::service::testing;

namespace {

const std::string kProgram = std::string(WORDVANE_BINARY_DIR) + "/bin/wordvane-service";

struct Child {
    pid_t pid = -1;
    int input = -1;
    int output = -1;
};

// Starts the program with pipes on its standard input and output; no shell is involved.
Child Spawn(const std::vector<std::string>& args)
{
    int in[2];
    int out[2];
    Child child;
    if (pipe(in) != 0 || pipe(out) != 0)
        return child;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // The child must not inherit the test's ends: holding its own copy of in[1], it would see no
    // end of input after the test closes child.input.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(kProgram.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&child.pid, kProgram.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // With the test's copy of out[1] closed, ReadFirstLine meets end of output as soon as the
    // child is gone instead of waiting for its deadline.
    close(in[0]);
    close(out[1]);
    child.input = in[1];
    child.output = out[0];
    return child;
}

// Waits at most about ten seconds; -1 when the child did not end in time.
int WaitExit(pid_t pid)
{
    for (int round = 0; round < 1000; ++round) {
        int status = 0;
        // WNOHANG gives 0 while the child still runs. A child ended by a signal is reported as 128
        // plus the signal, so an unhandled SIGTERM (15) gives 143, not 0.
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

// Gives the command's exit status, -1 if WaitExit had to kill it, -2 if it did not start and -3 if
// the input was not written whole.
int RunAccountCommand(
    const std::string& command, const std::string& login, const std::string& input, const fs::path& folder)
{
    Child child = Spawn({"account", command, login, "--data", folder.string()});
    if (child.pid < 0)
        return -2;
    if (!input.empty()
        && write(child.input, input.data(), input.size()) != static_cast<ssize_t>(input.size()))
        return -3;
    close(child.input);
    close(child.output);
    return WaitExit(child.pid);
}

// The first line of the child's output, waiting at most about ten seconds.
std::string ReadFirstLine(int fd)
{
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd wait {fd, POLLIN, 0};
        if (poll(&wait, 1, 100) <= 0)
            continue;
        // Reading single bytes leaves anything after the newline in the pipe. End of output
        // returns the unfinished line.
        char c;
        if (read(fd, &c, 1) != 1)
            break;
        if (c == '\n')
            return line;
        line.push_back(c);
    }
    return line;
}

std::string State(httplib::Client& client, const std::string& login, const std::string& password)
{
    auto result = client.Post(
        "/wordvanemulti/user/state", httplib::Params {{"login", login}, {"token", Token(password)}});
    return result ? result->body : "<no answer>";
}

} // namespace

TEST(ServiceProgram, ServesAccountsManagedFromTheCommandLine)
{
    fs::path folder = MakeTempFolder();
    WriteCatalog(folder, 2, 1, {{0, 2, "Hello\n"}});
    ASSERT_EQ(RunAccountCommand("add", "dana", "first secret\n", folder), 0);
    EXPECT_NE(RunAccountCommand("add", "dana", "other\n", folder), 0);
    EXPECT_NE(RunAccountCommand("add", "erin", "", folder), 0);

    Child server = Spawn({"--data", folder.string(), "--port", "0"});
    ASSERT_GT(server.pid, 0);
    std::string url = ReadFirstLine(server.output);
    ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;
    ASSERT_EQ(url.back(), '/');
    int port = std::stoi(url.substr(17));
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);

    auto info = client.Post("/wordvanemulti/info/0", httplib::Params {});
    ASSERT_TRUE(info);
    EXPECT_EQ(info->body, "base|2|0");
    EXPECT_EQ(State(client, "dana", "first secret"), "none");

    // A new password works at once, the old one no longer does; a removed account is gone.
    ASSERT_EQ(RunAccountCommand("passwd", "dana", "second secret\n", folder), 0);
    // The server accepted this password a moment ago, so an earlier successful check must not
    // outlive the change.
    EXPECT_EQ(State(client, "dana", "first secret"), "denied");
    EXPECT_EQ(State(client, "dana", "second secret"), "none");
    ASSERT_EQ(RunAccountCommand("remove", "dana", "", folder), 0);
    EXPECT_EQ(State(client, "dana", "second secret"), "denied");
    EXPECT_NE(RunAccountCommand("remove", "dana", "", folder), 0);

    kill(server.pid, SIGTERM);
    EXPECT_EQ(WaitExit(server.pid), 0);
    // The pipes stay open until the server has ended, so that output written while stopping still
    // has a reader.
    close(server.input);
    close(server.output);
    fs::remove_all(folder);
}

TEST(ServiceProgram, RefusesUnknownOptions)
{
    fs::path folder = MakeTempFolder();
    // In turn: an unknown option, a port that is no number, an unknown account command, and no
    // data folder.
    for (const std::vector<std::string>& args : {std::vector<std::string> {"--bogus"},
             std::vector<std::string> {"--data", folder.string(), "--port", "http"},
             std::vector<std::string> {"account", "rename", "x", "--data", folder.string()},
             std::vector<std::string> {"--port", "0"}}) {
        Child child = Spawn(args);
        ASSERT_GT(child.pid, 0);
        close(child.input);
        close(child.output);
        EXPECT_EQ(WaitExit(child.pid), 2);
    }
    fs::remove_all(folder);
}
