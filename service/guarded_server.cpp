#include "guarded_server.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace wordvane::service {

namespace {

using Clock = std::chrono::steady_clock;

// Waits are cut into slices this long, so a stopping server or a shortage of workers is noticed.
constexpr std::chrono::milliseconds kWaitSlice {50};
// An idle connection is ended for a waiting one only after this quiet time, so a request already
// on its way is not cut off.
constexpr std::chrono::milliseconds kQuietBeforeTaking {250};
// How long connections must have waited for a worker before kept-alive ones make room.
constexpr std::chrono::milliseconds kShortAfter {20};

void AddressOf(const sockaddr_storage& address, std::string& ip, int& port)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    ip = text;
}

int Milliseconds(Clock::duration duration)
{
    auto count = std::chrono::ceil<std::chrono::milliseconds>(duration).count();
    return static_cast<int>(std::clamp<decltype(count)>(count, 0, 1 << 30));
}

} // namespace

// The connection's stream: buffered reads, each bounded by the socket timeout and, while a
// request is being read, by the request's deadline; and buffered writes, so that an answer's head
// and body leave in one segment. Each call tries the socket first and waits only when it must.
class GuardedServer::GuardedStream : public httplib::Stream {
public:
    GuardedStream(int sock, std::chrono::milliseconds socketTimeout)
        : sock_(sock)
        , socketTimeout_(socketTimeout)
    {
        sockaddr_storage address {};
        socklen_t length = sizeof address;
        if (::getpeername(sock, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            AddressOf(address, remoteIp_, remotePort_);
        length = sizeof address;
        if (::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            AddressOf(address, localIp_, localPort_);
    }

    void StartRequest(Clock::time_point deadline)
    {
        deadline_ = deadline;
        bounded_ = true;
    }
    void RequestRead() { bounded_ = false; }
    const std::string& RemoteIp() const { return remoteIp_; }
    // Bytes of a next request already read from the socket (a client that pipelines).
    bool HasBuffered() const { return begin_ < end_; }

    bool is_readable() const override { return begin_ < end_ || Wait(POLLIN); }
    bool is_writable() const override { return out_.size() < kFlushAt || Wait(POLLOUT); }

    ssize_t read(char* data, size_t size) override
    {
        if (begin_ == end_) {
            // The peer may wait for what was written (a "100 Continue") before it sends more.
            if (!Flush())
                return -1;
            ssize_t got = Receive();
            if (got <= 0)
                return got;
            begin_ = 0;
            end_ = static_cast<size_t>(got);
        }
        size_t count = std::min(size, end_ - begin_);
        std::memcpy(data, buffer_ + begin_, count);
        begin_ += count;
        return static_cast<ssize_t>(count);
    }

    ssize_t write(const char* data, size_t size) override
    {
        if (out_.empty() && size >= kFlushAt)
            return SendAll(data, size) ? static_cast<ssize_t>(size) : -1;
        out_.append(data, size);
        if (out_.size() >= kFlushAt && !Flush())
            return -1;
        return static_cast<ssize_t>(size);
    }

    // Sends what is written so far; false when the connection failed or timed out.
    bool Flush()
    {
        if (out_.empty())
            return true;
        bool sent = SendAll(out_.data(), out_.size());
        out_.clear();
        return sent;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        ip = remoteIp_;
        port = remotePort_;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        ip = localIp_;
        port = localPort_;
    }
    socket_t socket() const override { return sock_; }

private:
    // Written bytes are sent once this many are waiting, or when the answer is complete.
    static constexpr size_t kFlushAt = 16384;

    ssize_t Receive()
    {
        for (;;) {
            ssize_t got = ::recv(sock_, buffer_, sizeof buffer_, MSG_DONTWAIT);
            if (got >= 0)
                return got;
            if (errno == EINTR)
                continue;
            if ((errno != EAGAIN && errno != EWOULDBLOCK) || !Wait(POLLIN))
                return -1;
        }
    }

    bool SendAll(const char* data, size_t size)
    {
        while (size > 0) {
            ssize_t sent = ::send(sock_, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent > 0) {
                data += sent;
                size -= static_cast<size_t>(sent);
                continue;
            }
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || !Wait(POLLOUT))
                return false;
        }
        return true;
    }

    bool Wait(short events) const
    {
        Clock::time_point until = Clock::now() + socketTimeout_;
        if (bounded_ && (events & POLLIN))
            until = std::min(until, deadline_);
        for (;;) {
            int remaining = Milliseconds(until - Clock::now());
            if (remaining <= 0)
                return false;
            pollfd wait {sock_, events, 0};
            int ready = ::poll(&wait, 1, remaining);
            if (ready > 0)
                return true;
            if (ready < 0 && errno != EINTR)
                return false;
        }
    }

    int sock_;
    std::chrono::milliseconds socketTimeout_;
    Clock::time_point deadline_;
    bool bounded_ = false;
    char buffer_[4096];
    size_t begin_ = 0;
    size_t end_ = 0;
    std::string out_;
    std::string remoteIp_;
    int remotePort_ = 0;
    std::string localIp_;
    int localPort_ = 0;
};

namespace {
thread_local GuardedServer* currentServer = nullptr;
thread_local void* currentStream = nullptr;
} // namespace

// The library's worker pool, counting the connections accepted but not yet given a worker.
class GuardedServer::CountingQueue : public httplib::TaskQueue {
public:
    CountingQueue(size_t workers, std::atomic<size_t>& waiting, std::atomic<int64_t>& shortSince)
        : pool_(workers)
        , waiting_(waiting)
        , shortSince_(shortSince)
    {
    }
    void enqueue(std::function<void()> job) override
    {
        if (waiting_++ == 0)
            shortSince_ = Clock::now().time_since_epoch().count();
        pool_.enqueue([this, job = std::move(job)] {
            --waiting_;
            job();
        });
    }
    void shutdown() override { pool_.shutdown(); }

private:
    httplib::ThreadPool pool_;
    std::atomic<size_t>& waiting_;
    std::atomic<int64_t>& shortSince_;
};

GuardedServer::GuardedServer(ConnectionLimits limits)
    : limits_(limits)
{
    new_task_queue = [this] { return new CountingQueue(limits_.workers, waiting_, shortSince_); };
}

bool GuardedServer::WorkersShort() const
{
    // A connection that waits only a moment (a client reconnecting while all workers are busy for
    // an instant) is no shortage; ending every kept-alive connection for it would make more.
    if (waiting_.load(std::memory_order_relaxed) == 0)
        return false;
    Clock::duration waited = Clock::now().time_since_epoch() - Clock::duration(shortSince_.load());
    return waited >= kShortAfter;
}

void GuardedServer::WidenBacklog()
{
    // Listening again on a listening socket only changes its backlog.
    if (svr_sock_ != INVALID_SOCKET)
        ::listen(svr_sock_, SOMAXCONN);
}

void GuardedServer::RequestRead()
{
    if (currentServer && currentStream)
        static_cast<GuardedStream*>(currentStream)->RequestRead();
}

bool GuardedServer::Admit(const std::string& address)
{
    std::lock_guard lock(mutex_);
    size_t& count = perAddress_[address];
    if (limits_.perAddress > 0 && count >= limits_.perAddress) {
        if (count == 0)
            perAddress_.erase(address);
        return false;
    }
    ++count;
    return true;
}

void GuardedServer::Leave(const std::string& address)
{
    std::lock_guard lock(mutex_);
    auto count = perAddress_.find(address);
    if (count != perAddress_.end() && --count->second == 0)
        perAddress_.erase(count);
}

bool GuardedServer::AwaitRequest(const GuardedStream& stream, bool first) const
{
    if (stream.HasBuffered())
        return true;
    socket_t sock = stream.socket();
    Clock::time_point start = Clock::now();
    Clock::time_point until = start + (first ? limits_.requestRead : limits_.idle);
    for (;;) {
        if (svr_sock_ == INVALID_SOCKET)
            return false;
        Clock::time_point now = Clock::now();
        if (now >= until)
            return false;
        // A kept-alive connection gives its worker to a waiting one once it has been quiet a while.
        if (!first && WorkersShort() && now - start >= kQuietBeforeTaking)
            return false;
        pollfd wait {sock, POLLIN, 0};
        int ready = ::poll(&wait, 1, Milliseconds(std::min<Clock::duration>(until - now, kWaitSlice)));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

bool GuardedServer::process_and_close_socket(socket_t sock)
{
    GuardedStream stream(sock, limits_.socketTimeout);
    const std::string address = stream.RemoteIp();
    bool result = false;
    if (!Admit(address)) {
        static constexpr char kBusy[]
            = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        ssize_t ignored = ::send(sock, kBusy, sizeof kBusy - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        (void)ignored;
    } else {
        currentServer = this;
        currentStream = &stream;
        for (size_t left = keep_alive_max_count_; left > 0; --left) {
            bool first = left == keep_alive_max_count_;
            if (!AwaitRequest(stream, first))
                break;
            stream.StartRequest(Clock::now() + limits_.requestRead);
            // While others wait for a worker, the answer closes the connection.
            bool closeConnection = left == 1 || WorkersShort();
            bool closed = false;
            result = process_request(stream, closeConnection, closed, nullptr);
            if (!stream.Flush())
                result = false;
            if (!result || closed || closeConnection)
                break;
        }
        currentServer = nullptr;
        currentStream = nullptr;
        Leave(address);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return result;
}

} // namespace wordvane::service
