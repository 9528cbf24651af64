// wordvane-service: serves the course and account sync, or manages its accounts.
//
//   wordvane-service --data DIR [--address A] [--port N] [--app-id ID] [--database URL]
//                    [--trusted-proxy ADDRESS] [--account-quota-mib N] [--connections-per-address N]
//   wordvane-service account add|passwd|remove LOGIN --data DIR [--database URL]
//
// The first line on standard output is the URL served; passwords are read from standard input
// (one line) or, on a terminal, from a prompt without echo.

#include "account_store.h"
#include "platform/crypto.h"
#include "service.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

using namespace wordvane;

namespace {

// Returns 2, the exit status also used for a refused login or password; operations that fail, or
// find the account existing or missing, give 1.
int Usage()
{
    std::cerr << "usage: wordvane-service --data DIR [--address ADDRESS] [--port PORT] [--app-id ID]\n"
                 "                        [--database postgresql://...] [--trusted-proxy ADDRESS]\n"
                 "                        [--account-quota-mib N] [--connections-per-address N]\n"
                 "       wordvane-service account add|passwd|remove LOGIN --data DIR [--database URL]\n";
    return 2;
}

// Empty only when nothing could be read; a blank line comes back as an empty string, and a last
// line without a line feed still counts.
std::optional<std::string> ReadLine(std::istream& in)
{
    std::string line;
    if (!std::getline(in, line))
        return std::nullopt;
    // Input with CRLF line ends would otherwise carry the carriage return into the password and so
    // into its hash.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

std::optional<std::string> Prompt(const char* question)
{
    std::cerr << question << std::flush;
    termios saved {};
    // When the terminal settings cannot be read they are left alone, and there is nothing to put
    // back afterwards.
    bool restore = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (restore) {
        termios silent = saved;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    }
    std::optional<std::string> line = ReadLine(std::cin);
    if (restore)
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    // With echo off, the user's Enter does not move the cursor, so the line is ended here.
    std::cerr << "\n";
    return line;
}

// Piped input is read once, without a repeat. On a terminal both entries must match, or the result
// is empty.
std::optional<std::string> ReadPassword()
{
    if (!isatty(STDIN_FILENO))
        return ReadLine(std::cin);
    std::optional<std::string> first = Prompt("Password: ");
    std::optional<std::string> second = first ? Prompt("Repeat password: ") : std::nullopt;
    // second holds a value only if first does, so both can be dereferenced once it has been
    // tested.
    if (!second || *first != *second) {
        std::cerr << "the passwords differ\n";
        return std::nullopt;
    }
    return first;
}

// Accepts 0 to maximum. stoll stops at the first character it cannot use, so "80x" gives 80 with
// used at 2 of 3 characters and is refused. Text without digits or beyond long long makes it
// throw, which also ends as an empty result.
std::optional<long long> ParseNumber(const std::string& text, long long maximum)
{
    try {
        size_t used = 0;
        long long value = std::stoll(text, &used);
        if (used != text.size() || value < 0 || value > maximum)
            return std::nullopt;
        return value;
    } catch (...) {
        return std::nullopt;
    }
}

int Account(const std::string& command, const std::string& login, const std::string& location)
{
    std::string error;
    auto store = service::AccountStore::Open(location, &error);
    if (!store) {
        std::cerr << "cannot open the account store: " << error << "\n";
        return 1;
    }
    using Change = service::AccountStore::Change;
    Change result;
    if (command == "remove") {
        result = store->RemoveAccount(login);
    } else {
        if (!service::AccountStore::IsValidLogin(login)) {
            std::cerr << "a login is 1 to 100 characters without control characters\n";
            return 2;
        }
        std::optional<std::string> password = ReadPassword();
        if (!password || password->empty()) {
            // The error and how to give a password, each on a line of its own: without a terminal
            // no prompt ended the line before them.
            std::cerr << "no password given\n"
                         "usage: wordvane-service account "
                      << command
                      << " LOGIN --data DIR [--database URL], the password on standard input (one line) or,"
                         " on a terminal, at the prompt\n";
            return 2;
        }
        // The app sends the password's MD5 hex as its token, so that is what is hashed and stored.
        std::string token = platform::Md5Hex(*password);
        result = command == "add" ? store->AddAccount(login, token) : store->SetToken(login, token);
    }
    switch (result) {
    case Change::Done:
        return 0;
    case Change::Exists:
        std::cerr << "the account already exists\n";
        return 1;
    case Change::Missing:
        std::cerr << "no such account\n";
        return 1;
    case Change::Invalid:
        std::cerr << "invalid login or password\n";
        return 2;
    case Change::Failed:
        break;
    }
    std::cerr << "the account store could not be changed\n";
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    service::ServiceOptions options;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };
        std::optional<std::string> given;
        if (arg == "--data" && (given = value())) {
            options.dataFolder = *given;
        } else if (arg == "--address" && (given = value())) {
            options.address = *given;
        } else if (arg == "--app-id" && (given = value())) {
            options.applicationId = *given;
        } else if (arg == "--database" && (given = value())) {
            options.database = *given;
        } else if (arg == "--trusted-proxy" && (given = value())) {
            options.trustedProxy = *given;
        } else if (arg == "--port" && (given = value())) {
            std::optional<long long> port = ParseNumber(*given, 65535);
            if (!port)
                return Usage();
            options.port = static_cast<int>(*port);
        } else if (arg == "--account-quota-mib" && (given = value())) {
            std::optional<long long> mib = ParseNumber(*given, 1 << 20);
            if (!mib || *mib == 0)
                return Usage();
            options.accounts.quotaBytes = *mib * 1024 * 1024;
        } else if (arg == "--connections-per-address" && (given = value())) {
            std::optional<long long> count = ParseNumber(*given, 1 << 20);
            if (!count)
                return Usage();
            options.connections.perAddress = static_cast<size_t>(*count);
        } else if (arg.rfind("--", 0) == 0) {
            return Usage();
        } else {
            positional.push_back(arg);
        }
    }
    if (options.dataFolder.empty())
        return Usage();

    if (!positional.empty()) {
        if (positional.size() != 3 || positional[0] != "account"
            || (positional[1] != "add" && positional[1] != "passwd" && positional[1] != "remove"))
            return Usage();
        return Account(positional[1], positional[2],
            options.database.empty() ? options.dataFolder + "/accounts.db" : options.database);
    }

    // Signals are taken by this thread alone, so the server's threads never see them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);
    // Idle and slow connections cost no thread, only a descriptor each: take all the system allows,
    // so a few thousand of them do not stop the next client from being accepted.
    rlimit files {};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    service::Service server(options);
    std::string error;
    if (!server.Start(&error)) {
        std::cerr << "wordvane-service: " << error << "\n";
        return 1;
    }
    std::cout << server.BaseUrl() << std::endl;
    int received = 0;
    sigwait(&stopSignals, &received);
    server.Stop();
    return 0;
}
