#pragma once
// A raw loopback client socket, for tests of servers against clients that misbehave: it sends
// exactly the bytes it is given and reports what came back and whether the server closed.

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace wordvane::test {

// Connects from the given source address (any of 127.0.0.0/8).
class RawClient {
public:
    RawClient(int port, const char* source = "127.0.0.1")
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in from {};
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, source, &from.sin_addr);
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        connected_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0
            && ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;
    ~RawClient()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool Connected() const { return connected_; }
    void Close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    bool Send(const std::string& text) { return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size()); }

    // What arrives within the time, until the server closes; closed tells whether it did.
    std::string Receive(std::chrono::milliseconds within, bool* closed = nullptr)
    {
        std::string received;
        auto deadline = std::chrono::steady_clock::now() + within;
        if (closed)
            *closed = false;
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return received;
            pollfd wait {fd_, POLLIN, 0};
            if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char buffer[4096];
            ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got <= 0) {
                if (closed)
                    *closed = true;
                return received;
            }
            received.append(buffer, static_cast<size_t>(got));
            // One whole small answer is enough when the caller waits for no close. Header names
            // are matched in any case, as front doors write them in lower case.
            size_t head = received.find("\r\n\r\n");
            if (!closed && head != std::string::npos) {
                std::string names = received.substr(0, head);
                std::transform(names.begin(), names.end(), names.begin(),
                    [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                size_t field = names.find("\r\ncontent-length:");
                size_t length = field == std::string::npos ? 0 : std::stoul(names.substr(field + 17));
                if (field != std::string::npos && received.size() >= head + 4 + length)
                    return received;
            }
        }
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

} // namespace wordvane::test
