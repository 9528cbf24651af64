#pragma once
// Runs the real `wordvane` binary as a child process with pipes on its standard input and
// output, so a test talks to it line by line as any script would. Every read has a deadline.

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace wordvane::testing {

class AppProcess {
public:
    AppProcess() = default;
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;
    ~AppProcess()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        CloseInput();
        if (output_ >= 0)
            close(output_);
    }

    // Starts the program with these arguments (no shell); its standard error goes to errorFile.
    bool Start(const std::string& program, std::vector<std::string> arguments, const std::string& errorFile)
    {
        // A child that died must not kill the test through a write on a closed pipe.
        std::signal(SIGPIPE, SIG_IGN);
        int toChild[2];
        int fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0)
            return false;
        if (pipe2(fromChild, O_CLOEXEC) != 0) {
            close(toChild[0]);
            close(toChild[1]);
            return false;
        }
        arguments.insert(arguments.begin(), program);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(
            &actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        close(fromChild[1]);
        input_ = toChild[1];
        output_ = fromChild[0];
        if (spawned != 0) {
            pid_ = -1;
            return false;
        }
        return true;
    }

    // Sends one command line and waits for one answer line; none when the deadline passes or the
    // program ended first.
    std::optional<std::string> Command(const std::string& line, std::chrono::milliseconds timeout)
    {
        if (!Send(line + "\n"))
            return std::nullopt;
        return ReadLine(timeout);
    }

    bool Send(const std::string& text)
    {
        size_t sent = 0;
        while (sent < text.size()) {
            ssize_t written = write(input_, text.data() + sent, text.size() - sent);
            if (written <= 0)
                return false;
            sent += static_cast<size_t>(written);
        }
        return true;
    }

    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout)
    {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            size_t end = buffer_.find('\n');
            if (end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            if (ReadMore(deadline) <= 0)
                return std::nullopt;
        }
    }

    // Everything the program still writes until it closes its output; none past the deadline.
    std::optional<std::string> ReadToEnd(std::chrono::milliseconds timeout)
    {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            ssize_t got = ReadMore(deadline);
            if (got < 0)
                return std::nullopt;
            if (got == 0) {
                std::string rest = buffer_;
                buffer_.clear();
                return rest;
            }
        }
    }

    void CloseInput()
    {
        if (input_ >= 0) {
            close(input_);
            input_ = -1;
        }
    }

    // The exit status once the program ended; none (and the program killed) past the deadline or
    // when it ended by a signal.
    // Sends a signal to the running program.
    bool Signal(int signal) const { return pid_ > 0 && kill(pid_, signal) == 0; }
    // The running program's process id; 0 or less once it ended.
    pid_t pid() const { return pid_; }

    // Waits for the end of the program, however it ends; false when the deadline passed first
    // (it is killed then).
    bool WaitForEnd(std::chrono::milliseconds timeout)
    {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
            usleep(10000);
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return false;
    }

    std::optional<int> Wait(std::chrono::milliseconds timeout)
    {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            int status = 0;
            pid_t done = waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                pid_ = -1;
                if (!WIFEXITED(status))
                    return std::nullopt;
                return WEXITSTATUS(status);
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
                pid_ = -1;
                return std::nullopt;
            }
            usleep(10000);
        }
    }

private:
    // Waits for output until the deadline and keeps what arrives: the byte count, 0 once the
    // program closed its output, -1 past the deadline or on a read error.
    ssize_t ReadMore(std::chrono::steady_clock::time_point deadline)
    {
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return -1;
            pollfd ready {output_, POLLIN, 0};
            int polled = poll(&ready, 1, static_cast<int>(left.count()));
            if (polled < 0 && errno == EINTR)
                continue;
            if (polled <= 0)
                return -1;
            char chunk[65536];
            ssize_t got = read(output_, chunk, sizeof chunk);
            if (got > 0)
                buffer_.append(chunk, static_cast<size_t>(got));
            return got < 0 ? -1 : got;
        }
    }

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string buffer_;
};

} // namespace wordvane::testing
