#pragma once
// A loopback port that nothing listens on: bound by the caller itself and closed again, so tests and
// benchmarks do not depend on which well-known ports the machine leaves free. Header-only, so that
// the benchmarks can use it too.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace wordvane::test {

inline int ClosedLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        throw std::runtime_error("socket failed");
    }
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    // Bound but never listening, then closed: connecting to it is refused.
    const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
        && getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    close(fd);
    if (!ok) {
        throw std::runtime_error("no free loopback port");
    }
    return ntohs(address.sin_port);
}

// "http://127.0.0.1:PORT" on such a port.
inline std::string ClosedLoopbackUrl()
{
    return "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort());
}

} // namespace wordvane::test
