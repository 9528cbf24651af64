// The account commands run without a terminal (a script, a pipe): a missing password is told as an
// error line and a usage line of their own.
#include "support/headless_app.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this; it hands the test's own environment on to the
// child.
extern char** environ;

TEST(AccountCommand, WithoutAPasswordTheErrorAndTheUsageEachHaveALine)
{
    wordvane::test::TempDir dir;
    const std::string program = std::string(WORDVANE_BINARY_DIR) + "/bin/wordvane-service";
    for (const char* command : {"add", "passwd"}) {
        SCOPED_TRACE(command);
        // Has a login but no password, and the data folder is a temporary one.
        std::vector<std::string> args = {program, "account", command, "demo", "--data", dir.path()};
        std::vector<char*> argv;
        for (std::string& arg : args) {
            // The pointers lead into args, which must not grow from here on.
            argv.push_back(arg.data());
        }
        // posix_spawn finds the end of the arguments by this null.
        argv.push_back(nullptr);
        const std::string errors = dir.File(std::string(command) + ".err");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard input is no terminal and ends at once, so the command can neither prompt nor
        // wait.
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        // Errors go to a file for each command, read once the child has ended.
        posix_spawn_file_actions_addopen(
            &actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        // A missing password must end in exit code 2, not in a crash or a success.
        EXPECT_EQ(WEXITSTATUS(status), 2);

        std::ifstream in(errors);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        ASSERT_EQ(lines.size(), 2u) << "what it said: " << testing::PrintToString(lines);
        EXPECT_EQ(lines[0], "no password given");
        // rfind from position 0 tests for a prefix, so options after LOGIN may change freely.
        EXPECT_EQ(lines[1].rfind(std::string("usage: wordvane-service account ") + command + " LOGIN", 0), 0u)
            << lines[1];
    }
}
