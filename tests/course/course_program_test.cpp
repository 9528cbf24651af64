// The wordvane-course program as the run command and the end-to-end tests call it.

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Runs the built program as a child process and judges it by its exit status and the files it
// leaves behind. The fixture gives each test a fresh temporary data folder and removes it
// afterwards. One test builds a small course and looks for its catalogue and packs; the other
// passes faulty arguments and expects status 2 with no catalogue written. The environment declared
// here is handed on to the child unchanged.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs the program with fixed arguments (no shell) and returns its exit status, or -1.
int RunCourseProgram(std::vector<std::string> arguments)
{
    std::string program = std::string(WORDVANE_BINARY_DIR) + "/bin/wordvane-course";
    arguments.insert(arguments.begin(), program);
    // The pointers refer to the strings in arguments, so that vector must not change until the
    // child is spawned.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawn returns an error number directly, so any nonzero value means that no child was
    // started and there is nothing to wait for.
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    // A child ended by a signal has no exit status; it yields -1, which cannot be confused with
    // the 0 to 255 of a normal exit.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

class CourseProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so afterwards pattern holds the real folder
        // name.
        std::string pattern = (fs::temp_directory_path() / "wordvane-course-cli-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dataDir_ = pattern;
    }
    void TearDown() override
    {
        std::error_code error;
        fs::remove_all(dataDir_, error);
    }
    fs::path dataDir_;
};

TEST_F(CourseProgramTest, BuildsTheRequestedLevelsIntoTheDataFolder)
{
    ASSERT_EQ(
        RunCourseProgram({"--data", dataDir_.string(), "--levels", "1", "--spanish-levels", "1", "--jobs", "1"}), 0);
    // One level was asked for in either course, so 000 and 002 must exist while 100 and 102 must
    // not.
    EXPECT_TRUE(fs::is_regular_file(dataDir_ / "catalog.db"));
    EXPECT_TRUE(fs::is_regular_file(dataDir_ / "packs" / "000.dat"));
    EXPECT_FALSE(fs::exists(dataDir_ / "packs" / "100.dat"));
    EXPECT_TRUE(fs::is_regular_file(dataDir_ / "packs" / "002.dat")) << "the Spanish course is built beside";
    EXPECT_FALSE(fs::exists(dataDir_ / "packs" / "102.dat"));
}

TEST_F(CourseProgramTest, RefusesBadArguments)
{
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>> {
             {},
             {"--levels", "2"},
             {"--data", dataDir_.string(), "--levels", "0"},
             {"--data", dataDir_.string(), "--levels", "two"},
             {"--data", dataDir_.string(), "--spanish-levels", "-1"},
             {"--data", dataDir_.string(), "--spanish-levels", "some"},
             {"--data", dataDir_.string(), "--jobs"},
             {"--data", dataDir_.string(), "--colour", "red"},
         }) {
        EXPECT_EQ(RunCourseProgram(arguments), 2) << testing::PrintToString(arguments);
    }
    EXPECT_FALSE(fs::exists(dataDir_ / "catalog.db"));
}

} // namespace
