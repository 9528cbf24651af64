#pragma once
// A private X server (Xvfb) with a window manager, started by the test that needs a real window and
// stopped when it is done. Xvfb picks a free display number itself (-displayfd).

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace wordvane::desktop_test {

inline bool ProgramExists(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0) {
            return true;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return false;
}

class XvfbDisplay {
public:
    // A screen of width x height; `windowManager` also starts openbox (maximising needs one). A user
    // still holding the display after `watchdogSeconds` has hung: the process ends.
    XvfbDisplay(int width, int height, bool windowManager = true, int watchdogSeconds = 60)
        : watchdogSeconds_(watchdogSeconds)
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            error_ = "no pipe";
            return;
        }
        std::string fd = std::to_string(fds[1]);
        std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        std::vector<std::string> args
            = {"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The write end must survive into Xvfb; everything it says goes nowhere.
        posix_spawn_file_actions_adddup2(&actions, fds[1], fds[1]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        server_ = Spawn("Xvfb", args, &actions);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string number = ReadNumber(fds[0], std::chrono::seconds(10));
        close(fds[0]);
        if (server_ <= 0 || number.empty()) {
            error_ = "Xvfb did not start";
            return;
        }
        name_ = ":" + number;
        setenv("DISPLAY", name_.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        if (windowManager && ProgramExists("openbox")) {
            posix_spawn_file_actions_t quiet;
            posix_spawn_file_actions_init(&quiet);
            posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
            manager_ = Spawn("openbox", {"openbox", "--sm-disable"}, &quiet);
            posix_spawn_file_actions_destroy(&quiet);
            managed_ = manager_ > 0 && WaitForWindowManager(std::chrono::seconds(10));
        }
        StartWatchdog();
    }
    ~XvfbDisplay()
    {
        {
            std::lock_guard<std::mutex> lock(watchdogMutex_);
            done_ = true;
        }
        watchdogWake_.notify_all();
        if (watchdog_.joinable()) {
            watchdog_.join();
        }
        for (pid_t pid : {manager_, server_}) {
            if (pid > 0) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
        }
    }
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& name() const { return name_; }
    // A window manager runs and has announced itself on the root window.
    bool managed() const { return managed_; }
    pid_t serverPid() const { return server_; }

private:
    // SDL waits without a time limit for the X server and the window manager to show a window; a
    // lost answer must end the test rather than hang the test run.
    void StartWatchdog()
    {
        watchdog_ = std::thread([this] {
            std::unique_lock<std::mutex> lock(watchdogMutex_);
            if (!watchdogWake_.wait_for(lock, std::chrono::seconds(watchdogSeconds_), [this] { return done_; })) {
                std::fprintf(stderr, "the test hung on the X server %s; ending it\n", name_.c_str());
                for (pid_t pid : {manager_, server_}) {
                    if (pid > 0) {
                        kill(pid, SIGKILL);
                    }
                }
                _exit(3);
            }
        });
    }

    static pid_t Spawn(const std::string& program, std::vector<std::string> args, posix_spawn_file_actions_t* actions)
    {
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawnp(&pid, program.c_str(), actions, nullptr, argv.data(), environ) != 0) {
            return -1;
        }
        return pid;
    }

    static std::string ReadNumber(int fd, std::chrono::milliseconds timeout)
    {
        std::string text;
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (text.find('\n') == std::string::npos) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return {};
            }
            pollfd p {fd, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) {
                return {};
            }
            char buffer[32];
            ssize_t got = read(fd, buffer, sizeof buffer);
            if (got <= 0) {
                return {};
            }
            text.append(buffer, static_cast<size_t>(got));
        }
        text.erase(text.find('\n'));
        return text;
    }

    // openbox sets _NET_SUPPORTING_WM_CHECK on the root window once it owns the screen, and the
    // work area and its theme's name only when it has finished setting the screen up.
    static bool WaitForWindowManager(std::chrono::milliseconds timeout)
    {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            std::FILE* out
                = popen("xprop -root _NET_SUPPORTING_WM_CHECK _NET_WORKAREA _OB_THEME 2>/dev/null", "r");
            std::string text;
            if (out) {
                char buffer[256];
                while (std::fgets(buffer, sizeof buffer, out)) {
                    text += buffer;
                }
                pclose(out);
            }
            if (text.find("window id") != std::string::npos
                && text.find("_NET_WORKAREA(") != std::string::npos
                && text.find("_OB_THEME(") != std::string::npos) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    int watchdogSeconds_;
    std::thread watchdog_;
    std::mutex watchdogMutex_;
    std::condition_variable watchdogWake_;
    bool done_ = false;
    pid_t server_ = -1;
    pid_t manager_ = -1;
    bool managed_ = false;
    std::string name_;
    std::string error_;
};

} // namespace wordvane::desktop_test
