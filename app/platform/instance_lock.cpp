#include "platform/instance_lock.h"

#include "platform/files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace wordvane::platform {

namespace {

constexpr char kRaiseMessage[] = "raise\n";
// A running app answers within a frame; a first start may still be loading its fonts.
constexpr int kAskTimeoutMs = 5000;

// False when the path does not fit a socket address (a very deep folder): raising is then skipped.
bool SocketAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool AskToRaise(const std::string& socketPath)
{
    sockaddr_un address;
    if (!SocketAddress(socketPath, address)) {
        return false;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    bool sent = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
        && files::WriteAllTo(fd, kRaiseMessage, sizeof kRaiseMessage - 1);
    if (sent) {
        // The running app closes the connection once it took the message: the window is being
        // raised when this start ends.
        ::shutdown(fd, SHUT_WR);
        pollfd p {fd, POLLIN, 0};
        char byte = 0;
        sent = ::poll(&p, 1, kAskTimeoutMs) == 1 && ::read(fd, &byte, 1) == 0;
    }
    ::close(fd);
    return sent;
}

} // namespace

std::unique_ptr<InstanceLock> InstanceLock::Take(const std::string& dataFolder, Outcome* outcome)
{
    const std::string folder = files::WithTrailingSlash(dataFolder);
    std::unique_ptr<InstanceLock> lock(new InstanceLock());
    lock->lockFd_ = ::open((folder + kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock->lockFd_ < 0) {
        *outcome = Outcome::Unavailable;
        return nullptr;
    }
    int taken = 0;
    do {
        taken = ::flock(lock->lockFd_, LOCK_EX | LOCK_NB);
    } while (taken != 0 && errno == EINTR);
    if (taken != 0) {
        *outcome = errno == EWOULDBLOCK && AskToRaise(folder + kSocketName) ? Outcome::HeldRaised
            : errno == EWOULDBLOCK                                          ? Outcome::Held
                                                                            : Outcome::Unavailable;
        return nullptr;
    }
    *outcome = Outcome::Acquired;
    // Holding the lock, any socket file left here is a dead app's.
    sockaddr_un address;
    lock->socketPath_ = folder + kSocketName;
    if (SocketAddress(lock->socketPath_, address)) {
        ::unlink(lock->socketPath_.c_str());
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
            && ::listen(fd, 4) == 0) {
            lock->listenFd_ = fd;
        } else if (fd >= 0) {
            ::close(fd);
        }
    }
    return lock;
}

InstanceLock::~InstanceLock()
{
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        ::unlink(socketPath_.c_str());
    }
    if (lockFd_ >= 0) {
        ::close(lockFd_);
    }
}

bool InstanceLock::RaiseRequested()
{
    if (listenFd_ < 0) {
        return false;
    }
    bool asked = false;
    for (;;) {
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            break;
        }
        // Only this user's processes may ask; the folder is the user's own anyway.
        ucred peer {};
        socklen_t size = sizeof peer;
        bool sameUser
            = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
        // The message is written before the connection is made known, or follows within a moment.
        pollfd p {fd, POLLIN, 0};
        char message[sizeof kRaiseMessage] = {};
        ssize_t got = sameUser && ::poll(&p, 1, 100) == 1 ? ::read(fd, message, sizeof message - 1) : -1;
        if (got == static_cast<ssize_t>(sizeof kRaiseMessage - 1)
            && std::memcmp(message, kRaiseMessage, sizeof kRaiseMessage - 1) == 0) {
            asked = true;
        }
        ::close(fd);
    }
    return asked;
}

} // namespace wordvane::platform
