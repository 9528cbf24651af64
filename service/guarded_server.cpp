#include "guarded_server.h"

// --- Framing: where one request ends, or why it is refused
// --- The in-memory stream the library's request processing reads and writes
// --- Content requests read and answered without the library
// --- The loop: connections, their deadlines and the workers

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <sched.h>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace wordvane::service {

namespace {

using Clock = std::chrono::steady_clock;

// A chunk-size line with its extensions; real ones are a few bytes.
constexpr size_t kMaxChunkLine = 1024;
// A chunked body may carry at most this much framing beside its data, so tiny chunks cannot make
// a bounded body cost many times its size to hold and scan.
constexpr size_t kChunkOverhead = 64 * 1024;

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
    });
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The line at from (without its line end), and where the next one starts; npos when incomplete.
size_t NextLine(std::string_view bytes, size_t from, std::string_view& line)
{
    size_t end = bytes.find('\n', from);
    if (end == std::string_view::npos)
        return end;
    line = bytes.substr(from, end - from);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return end + 1;
}

RequestFrame Refused(int status, bool headDone = false)
{
    RequestFrame frame;
    frame.state = RequestFrame::State::Refused;
    frame.status = status;
    frame.headDone = headDone;
    return frame;
}

RequestFrame Complete(size_t length, const RequestFrame& head)
{
    RequestFrame frame = head;
    frame.state = RequestFrame::State::Complete;
    frame.length = length;
    return frame;
}

// The chunked body from at: complete, refused or not all here yet.
RequestFrame FrameChunks(std::string_view bytes, size_t at, const RequestFrame& head, const ConnectionLimits& limits,
    size_t maxBodyBytes)
{
    const size_t bodyStart = at;
    size_t data = 0;
    auto tooLong = [&](size_t end) { return end - bodyStart > maxBodyBytes + kChunkOverhead; };
    for (;;) {
        std::string_view line;
        size_t next = NextLine(bytes, at, line);
        if (next == std::string_view::npos)
            return bytes.size() - at > kMaxChunkLine ? Refused(400, true) : (tooLong(bytes.size()) ? Refused(413, true) : head);
        if (line.size() > kMaxChunkLine)
            return Refused(400, true);
        std::string_view digits = line.substr(0, line.find(';'));
        digits = Trim(digits);
        if (digits.empty() || digits.size() > 8)
            return digits.size() > 8 ? Refused(413, true) : Refused(400, true);
        size_t size = 0;
        for (char c : digits) {
            int value = c >= '0' && c <= '9' ? c - '0'
                : c >= 'a' && c <= 'f'       ? c - 'a' + 10
                : c >= 'A' && c <= 'F'       ? c - 'A' + 10
                                             : -1;
            if (value < 0)
                return Refused(400, true);
            size = size * 16 + static_cast<size_t>(value);
        }
        at = next;
        if (size == 0) {
            // Trailer lines up to an empty one.
            for (size_t lines = 0;; ++lines) {
                next = NextLine(bytes, at, line);
                if (next == std::string_view::npos)
                    return bytes.size() - at > limits.maxHeadBytes ? Refused(431, true) : head;
                if (line.empty())
                    return Complete(next, head);
                if (lines >= limits.maxHeadLines || next - at > limits.maxHeadBytes)
                    return Refused(431, true);
                at = next;
            }
        }
        data += size;
        if (data > maxBodyBytes)
            return Refused(413, true);
        if (bytes.size() < at + size + 2)
            return tooLong(bytes.size()) ? Refused(413, true) : head;
        if (bytes.substr(at + size, 2) != "\r\n")
            return Refused(400, true);
        at += size + 2;
        if (tooLong(at))
            return Refused(413, true);
    }
}

} // namespace

// --- Framing: where one request ends, or why it is refused

RequestFrame FrameRequest(std::string_view bytes, const ConnectionLimits& limits, size_t maxBodyBytes)
{
    // Pass 1: the head, bounded in bytes and lines.
    size_t at = 0;
    size_t lines = 0;
    std::string_view line;
    std::vector<std::string_view> fields;
    for (;;) {
        size_t next = NextLine(bytes, at, line);
        if (next == std::string_view::npos)
            return bytes.size() > limits.maxHeadBytes ? Refused(431) : RequestFrame {};
        if (next > limits.maxHeadBytes)
            return Refused(431);
        if (line.empty()) {
            if (at == 0)
                return Refused(400);
            at = next;
            break;
        }
        if (lines++ > 0)
            fields.push_back(line);
        if (lines > limits.maxHeadLines + 1)
            return Refused(431);
        at = next;
    }

    // Pass 2: the fields that decide how the body is framed and whether it is taken at all.
    RequestFrame head;
    head.headDone = true;
    bool chunked = false;
    bool hasLength = false;
    size_t length = 0;
    for (std::string_view field : fields) {
        // Folded lines are obsolete and would hide a field from one reader but not another.
        if (field.front() == ' ' || field.front() == '\t')
            return Refused(400, true);
        size_t colon = field.find(':');
        if (colon == std::string_view::npos || colon == 0)
            return Refused(400, true);
        std::string_view name = field.substr(0, colon);
        std::string_view value = Trim(field.substr(colon + 1));
        if (EqualsIgnoringCase(name, "Content-Length")) {
            if (value.empty() || value.size() > 15
                || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return Refused(400, true);
            size_t given = 0;
            for (char c : value)
                given = given * 10 + static_cast<size_t>(c - '0');
            if (hasLength && given != length)
                return Refused(400, true);
            hasLength = true;
            length = given;
        } else if (EqualsIgnoringCase(name, "Transfer-Encoding")) {
            // Chunks alone: any other coding is a compression the service does not take.
            if (chunked || !EqualsIgnoringCase(value, "chunked"))
                return Refused(501, true);
            chunked = true;
        } else if (EqualsIgnoringCase(name, "Content-Encoding")) {
            // No app compresses what it sends, and inflating would let a small body grow past
            // every bound.
            if (!value.empty() && !EqualsIgnoringCase(value, "identity"))
                return Refused(415, true);
        } else if (EqualsIgnoringCase(name, "Expect")) {
            head.expectsContinue = EqualsIgnoringCase(value, "100-continue");
        }
    }
    // Both framings at once is how requests are smuggled past a front door.
    if (chunked && hasLength)
        return Refused(400, true);

    // Pass 3: the body.
    if (chunked)
        return FrameChunks(bytes, at, head, limits, maxBodyBytes);
    if (length > maxBodyBytes)
        return Refused(413, true);
    if (bytes.size() - at < length)
        return head;
    return Complete(at + length, head);
}

namespace {

const char* Reason(int status)
{
    switch (status) {
    case 400:
        return "Bad Request";
    case 408:
        return "Request Timeout";
    case 413:
        return "Payload Too Large";
    case 415:
        return "Unsupported Media Type";
    case 431:
        return "Request Header Fields Too Large";
    case 501:
        return "Not Implemented";
    default:
        return "Service Unavailable";
    }
}

const char* RefusalText(int status)
{
    switch (status) {
    case 400:
        return "malformed request\n";
    case 408:
        return "request not received in time\n";
    case 413:
        return "request body too large\n";
    case 415:
        return "encoded request bodies are not accepted\n";
    case 431:
        return "request head too large\n";
    case 501:
        return "transfer coding not supported\n";
    default:
        return "service unavailable\n";
    }
}

std::string Refusal(int status)
{
    std::string text = RefusalText(status);
    return "HTTP/1.1 " + std::to_string(status) + " " + Reason(status)
        + "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(text.size())
        + "\r\nConnection: close\r\n\r\n" + text;
}

constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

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

// Rounds up, so 0.3 ms left becomes a 1 ms poll instead of a zero that would read as expired. A
// time already past becomes 0, and the upper clamp keeps the value within poll's int.
int Milliseconds(Clock::duration duration)
{
    auto count = std::chrono::ceil<std::chrono::milliseconds>(duration).count();
    return static_cast<int>(std::clamp<decltype(count)>(count, 0, 1 << 30));
}

// Sends everything on a non-blocking socket, waiting at most timeout for each stall.
bool SendAll(int fd, const char* data, size_t size, std::chrono::milliseconds timeout)
{
    while (size > 0) {
        ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent > 0) {
            data += sent;
            size -= static_cast<size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            return false;
        pollfd wait {fd, POLLOUT, 0};
        int ready = ::poll(&wait, 1, Milliseconds(timeout));
        if (ready <= 0 && !(ready < 0 && errno == EINTR))
            return false;
    }
    return true;
}

} // namespace

// --- The in-memory stream the library's request processing reads and writes

namespace {

// Reads one whole request from memory; writes go to the connection's socket (fd -1: to a string),
// gathered so that an answer's head and body leave together.
class MemoryStream : public httplib::Stream {
public:
    MemoryStream(std::string_view request, int fd, std::string* sink, std::chrono::milliseconds timeout,
        bool continueAnswered, const std::string& remoteIp, int remotePort, const std::string& localIp,
        int localPort)
        : request_(request)
        , fd_(fd)
        , sink_(sink)
        , timeout_(timeout)
        , skipContinue_(continueAnswered)
        , remoteIp_(remoteIp)
        , remotePort_(remotePort)
        , localIp_(localIp)
        , localPort_(localPort)
    {
    }

    bool is_readable() const override { return at_ < request_.size(); }
    bool is_writable() const override { return !failed_; }

    ssize_t read(char* data, size_t size) override
    {
        size_t count = std::min(size, request_.size() - at_);
        std::memcpy(data, request_.data() + at_, count);
        at_ += count;
        return static_cast<ssize_t>(count);
    }

    ssize_t write(const char* data, size_t size) override
    {
        // The interim answer was given when the head arrived; the body is already here.
        if (skipContinue_ && std::string_view(data, size) == kContinue) {
            skipContinue_ = false;
            return static_cast<ssize_t>(size);
        }
        out_.append(data, size);
        if (out_.size() >= kFlushAt && !blocked_ && !Flush())
            return -1;
        return static_cast<ssize_t>(size);
    }

    bool Flush()
    {
        if (failed_)
            return false;
        if (sink_) {
            sink_->append(out_);
        } else if (!waits_) {
            return SendWithoutWaiting();
        } else if (!out_.empty() && !SendAll(fd_, out_.data(), out_.size(), timeout_)) {
            failed_ = true;
        }
        out_.clear();
        return !failed_;
    }

    // A loop thread never waits for a client to read: what the socket does not take now is kept
    // for a worker to send.
    void NeverWait() { waits_ = false; }
    bool Blocked() const { return blocked_; }
    std::string TakeUnsent() { return std::move(out_); }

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
    socket_t socket() const override { return fd_; }

private:
    bool SendWithoutWaiting()
    {
        size_t sent = 0;
        while (!blocked_ && sent < out_.size()) {
            ssize_t now = ::send(fd_, out_.data() + sent, out_.size() - sent, MSG_NOSIGNAL);
            if (now > 0)
                sent += static_cast<size_t>(now);
            else if (now < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                blocked_ = true;
            else if (!(now < 0 && errno == EINTR))
                failed_ = true;
            if (failed_)
                return false;
        }
        out_.erase(0, sent);
        return true;
    }

    static constexpr size_t kFlushAt = 64 * 1024;

    std::string_view request_;
    size_t at_ = 0;
    int fd_;
    std::string* sink_;
    std::chrono::milliseconds timeout_;
    bool skipContinue_;
    bool failed_ = false;
    bool waits_ = true;
    bool blocked_ = false;
    std::string out_;
    const std::string& remoteIp_;
    int remotePort_;
    const std::string& localIp_;
    int localPort_;
};

} // namespace

// --- Content requests read and answered without the library

namespace {

bool IsTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || std::string_view("!#$&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Paths that read the same before and after percent-decoding and carry no query.
bool IsPlainPathChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-'
        || c == '_' || c == '.';
}

struct ContentHead {
    std::string_view path;
    std::string_view contentType;
    size_t bodyAt = 0;
    bool close = false;
};

// The head of a whole framed request in the one plain form this reader takes: a POST over
// HTTP/1.1 with CRLF lines, a plain path, and none of the fields that would change how the
// library reads it or answers (codings, ranges, expectations, escapes). False for anything else,
// which the library then reads itself.
bool ReadContentHead(std::string_view request, ContentHead& head)
{
    size_t end = request.find("\r\n");
    if (end == std::string_view::npos || request.compare(0, 6, "POST /") != 0)
        return false;
    std::string_view line = request.substr(0, end);
    size_t space = line.find(' ', 5);
    if (space == std::string_view::npos || line.substr(space) != " HTTP/1.1")
        return false;
    head.path = line.substr(5, space - 5);
    if (head.path.size() > 1024 || !std::all_of(head.path.begin(), head.path.end(), IsPlainPathChar))
        return false;
    bool hasConnection = false;
    bool hasType = false;
    size_t at = end + 2;
    for (size_t fields = 0;; ++fields) {
        end = request.find("\r\n", at);
        if (end == std::string_view::npos || fields > 64)
            return false;
        if (end == at) {
            head.bodyAt = at + 2;
            return true;
        }
        std::string_view field = request.substr(at, end - at);
        at = end + 2;
        size_t colon = field.find(':');
        if (colon == std::string_view::npos || colon == 0 || field.size() > 4096)
            return false;
        std::string_view name = field.substr(0, colon);
        if (!std::all_of(name.begin(), name.end(), IsTokenChar))
            return false;
        std::string_view value = field.substr(colon + 1);
        while (!value.empty() && value.front() == ' ')
            value.remove_prefix(1);
        while (!value.empty() && value.back() == ' ')
            value.remove_suffix(1);
        if (value.empty() || !std::all_of(value.begin(), value.end(), [](char c) {
                return static_cast<unsigned char>(c) >= 0x20 && c != 0x7f && c != '%';
            }))
            return false;
        if (EqualsIgnoringCase(name, "Content-Length"))
            continue;
        if (EqualsIgnoringCase(name, "Connection")) {
            if (hasConnection)
                return false;
            hasConnection = true;
            head.close = value == "close";
        } else if (EqualsIgnoringCase(name, "Content-Type")) {
            if (hasType || value.rfind("multipart/", 0) == 0)
                return false;
            hasType = true;
            head.contentType = value;
        } else if (EqualsIgnoringCase(name, "Transfer-Encoding") || EqualsIgnoringCase(name, "Content-Encoding")
            || EqualsIgnoringCase(name, "Range") || EqualsIgnoringCase(name, "Accept-Encoding")
            || EqualsIgnoringCase(name, "Expect")) {
            return false;
        }
    }
}

const char* StatusText(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    default:
        return nullptr;
    }
}

void AppendNumber(std::string& out, size_t value)
{
    char digits[24];
    char* end = digits + sizeof digits;
    char* at = end;
    do {
        *--at = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    out.append(at, end);
}

} // namespace

void GuardedServer::ContentRoute(const std::string& pattern, Handler handler)
{
    ownRoutes_.push_back({std::regex(pattern), std::move(handler)});
}

bool GuardedServer::AnswerContent(
    std::string_view bytes, bool last, httplib::Stream& stream, bool& closed, bool& answered)
{
    ContentHead head;
    if (ownRoutes_.empty() || !ReadContentHead(bytes, head))
        return false;
    httplib::Request request;
    request.path.assign(head.path);
    const OwnRoute* route = nullptr;
    for (const OwnRoute& candidate : ownRoutes_) {
        if (std::regex_match(request.path, request.matches, candidate.pattern)) {
            route = &candidate;
            break;
        }
    }
    if (!route)
        return false;
    request.method = "POST";
    request.version = "HTTP/1.1";
    request.body.assign(bytes.substr(head.bodyAt));
    if (head.contentType.rfind("application/x-www-form-urlencoded", 0) == 0)
        httplib::detail::parse_query_text(request.body, request.params);
    httplib::Response response;
    try {
        route->handler(request, response);
    } catch (...) {
        return false;
    }
    const char* statusText = StatusText(response.status);
    if (!statusText || response.headers.size() != 1 || response.headers.begin()->first != "Content-Type"
        || response.is_chunked_content_provider_ || (response.content_provider_ && !response.body.empty()))
        return false;
    const size_t length = response.content_provider_ ? response.content_length_ : response.body.size();
    const bool close = last || head.close;

    // The library's answer, field for field: its fields sort by name.
    std::string out;
    out.reserve(160 + response.body.size());
    out += "HTTP/1.1 ";
    AppendNumber(out, static_cast<size_t>(response.status));
    out += ' ';
    out += statusText;
    out += close ? "\r\nConnection: close\r\nContent-Length: " : "\r\nContent-Length: ";
    AppendNumber(out, length);
    out += "\r\nContent-Type: ";
    out += response.headers.begin()->second;
    if (!close) {
        out += "\r\nKeep-Alive: timeout=";
        AppendNumber(out, static_cast<size_t>(keep_alive_timeout_sec_));
        out += ", max=";
        AppendNumber(out, keep_alive_max_count_);
    }
    out += "\r\n\r\n";
    out += response.body;
    closed = close;
    answered = stream.write(out.data(), out.size()) == static_cast<ssize_t>(out.size());
    if (answered && response.content_provider_) {
        size_t offset = 0;
        httplib::DataSink sink;
        sink.write = [&](const char* data, size_t size) {
            if (stream.write(data, size) != static_cast<ssize_t>(size))
                return false;
            offset += size;
            return true;
        };
        sink.is_writable = [&stream] { return stream.is_writable(); };
        sink.done = [] {};
        while (answered && offset < length) {
            size_t before = offset;
            answered = response.content_provider_(offset, length - offset, sink) && offset > before;
        }
        response.content_provider_success_ = answered;
    }
    return true;
}

// --- The loop: connections, their deadlines and the workers

struct GuardedServer::Connection {
    int fd = -1;
    std::string remoteIp;
    int remotePort = 0;
    std::string localIp;
    int localPort = 0;
    // Bytes read and not yet answered.
    std::string in;
    // What of in's memory is counted against the shared budget.
    size_t charged = 0;
    size_t answered = 0;
    // Counted towards its address's bound; one over the bound is answered busy.
    bool counted = false;
    bool continueSent = false;
    bool requestStarted = false;
    // Answered and closing: what still arrives is dropped until the client closes or time is up.
    bool draining = false;
    // The loop thread's epoll set it belongs to; out of it while a worker has it.
    int epoll = -1;
    bool onWorker = false;
    // An answer the client has not taken yet, for a worker to send; then closed if closeAfterSend.
    std::string unsent;
    bool closeAfterSend = false;
    // Steady-clock ticks; 0 is none, kExpired once the sweeper has ended it.
    std::atomic<int64_t> deadline {0};
    static constexpr int64_t kExpired = -1;
};

class GuardedServer::Loop : public httplib::TaskQueue {
public:
    explicit Loop(GuardedServer& server)
        : server_(server)
        , limits_(server.limits_)
    {
        wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        // A set per loop thread, so that only one thread ever sees a connection's events and none
        // need re-arming after each request.
        for (size_t i = 0; i < LoopThreads(); ++i) {
            int epoll = ::epoll_create1(EPOLL_CLOEXEC);
            epoll_event event {};
            event.events = EPOLLIN;
            event.data.ptr = nullptr;
            ::epoll_ctl(epoll, EPOLL_CTL_ADD, wake_, &event);
            epolls_.push_back(epoll);
        }
        for (int epoll : epolls_)
            pollers_.emplace_back([this, epoll] { Poll(epoll); });
        for (size_t i = 0; i < std::max<size_t>(1, limits_.workers); ++i)
            workers_.emplace_back([this] { Work(); });
        sweeper_ = std::thread([this] { Sweep(); });
    }

    ~Loop() override
    {
        shutdown();
        ::close(wake_);
        for (int epoll : epolls_)
            ::close(epoll);
    }

    // The library hands each accepted socket over through here; taking it is quick, so it runs on
    // the accepting thread.
    void enqueue(std::function<void()> job) override { job(); }

    void shutdown() override
    {
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                return;
            stopping_ = true;
        }
        stopped_.notify_all();
        uint64_t one = 1;
        ssize_t ignored = ::write(wake_, &one, sizeof one);
        (void)ignored;
        for (std::thread& poller : pollers_)
            poller.join();
        queued_.notify_all();
        for (std::thread& worker : workers_)
            worker.join();
        // Queued connections are still open ones, closed below.
        queue_.clear();
        sweeper_.join();
        for (Connection* connection : open_) {
            ::close(connection->fd);
            delete connection;
        }
        open_.clear();
        perAddress_.clear();
        server_.loop_ = nullptr;
    }

    void Add(int fd)
    {
        int flags = ::fcntl(fd, F_GETFL);
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
        int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        sockaddr_storage address {};
        socklen_t length = sizeof address;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            AddressOf(address, connection->remoteIp, connection->remotePort);
        length = sizeof address;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            AddressOf(address, connection->localIp, connection->localPort);
        connection->deadline = Ticks(Clock::now() + limits_.requestRead);
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                ::close(fd);
                return;
            }
            size_t& count = perAddress_[connection->remoteIp];
            // One over the bound is still read up to its head, so that it hears why it is refused
            // instead of meeting a reset.
            if (limits_.perAddress == 0 || count < limits_.perAddress) {
                ++count;
                connection->counted = true;
            } else if (count == 0) {
                perAddress_.erase(connection->remoteIp);
            }
            open_.insert(connection.get());
        }
        connection->epoll = epolls_[nextLoop_.fetch_add(1, std::memory_order_relaxed) % epolls_.size()];
        Connection* added = connection.release();
        if (!Attach(added))
            Close(added);
    }

private:
    static int64_t Ticks(Clock::time_point at) { return std::max<int64_t>(1, at.time_since_epoch().count()); }

    // Edge-triggered: the owning loop thread reads until the socket has nothing more, and hears
    // of it again when new bytes arrive (or the sweeper shuts its reading side).
    static bool Attach(Connection* connection)
    {
        epoll_event event {};
        event.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
        event.data.ptr = connection;
        return ::epoll_ctl(connection->epoll, EPOLL_CTL_ADD, connection->fd, &event) == 0;
    }

    // False when the sweeper has already ended the connection.
    static bool SetDeadline(Connection* connection, int64_t ticks)
    {
        int64_t old = connection->deadline.load();
        while (old != Connection::kExpired && !connection->deadline.compare_exchange_weak(old, ticks)) {
        }
        return old != Connection::kExpired;
    }

    // One thread per usable core waits on the set, reads and frames, and answers the requests that
    // never wait (content from memory and files); the rest go to the workers.
    static size_t LoopThreads()
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        size_t cores = sched_getaffinity(0, sizeof set, &set) == 0 ? static_cast<size_t>(CPU_COUNT(&set)) : 2;
        return std::clamp<size_t>(cores, 1, 8);
    }

    // Requests that may wait for the account database or a password hash, and pack downloads,
    // whose answers are too large to hold for a client that does not read them.
    static bool MayWait(std::string_view request)
    {
        std::string_view line = request.substr(0, request.find('\n'));
        return line.find(" /wordvanemulti/user/") != std::string_view::npos
            || line.find(" /wordvanemulti/base/") != std::string_view::npos
            || line.find(" /health") != std::string_view::npos;
    }

    void Work()
    {
        for (;;) {
            std::pair<Connection*, bool> job;
            {
                std::unique_lock lock(mutex_);
                queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (queue_.empty())
                    return;
                job = queue_.front();
                queue_.pop_front();
            }
            Connection* connection = job.first;
            if (!connection->unsent.empty()) {
                const bool sent = SendAll(connection->fd, connection->unsent.data(), connection->unsent.size(),
                    limits_.socketTimeout);
                std::string().swap(connection->unsent);
                if (!sent) {
                    Close(connection);
                    continue;
                }
                if (connection->closeAfterSend) {
                    Drain(connection);
                    continue;
                }
            }
            Process(connection, job.second, true);
        }
    }

    void Poll(int epoll)
    {
        // What a loop thread handles never waits, so it takes several ready connections at once.
        epoll_event events[32];
        for (;;) {
            int ready = ::epoll_wait(epoll, events, 32, -1);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return;
            for (int i = 0; i < ready; ++i) {
                if (events[i].data.ptr == nullptr)
                    return;
            }
            for (int i = 0; i < ready; ++i)
                Handle(static_cast<Connection*>(events[i].data.ptr));
        }
    }

    // Ends connections past their deadline: their worker-to-be sees them readable and finds out.
    void Sweep()
    {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            stopped_.wait_for(lock, kSweepEvery);
            const int64_t now = Clock::now().time_since_epoch().count();
            for (Connection* connection : open_) {
                int64_t deadline = connection->deadline.load();
                if (deadline > 0 && deadline <= now
                    && connection->deadline.compare_exchange_strong(deadline, Connection::kExpired))
                    ::shutdown(connection->fd, SHUT_RD);
            }
        }
    }

    void Charge(Connection* connection)
    {
        // Each connection holds a head's worth for free, so a spent budget still lets small
        // requests through.
        size_t charge = connection->in.capacity() > limits_.maxHeadBytes ? connection->in.capacity() : 0;
        if (charge >= connection->charged)
            buffered_ += charge - connection->charged;
        else
            buffered_ -= connection->charged - charge;
        connection->charged = charge;
    }

    void Handle(Connection* connection)
    {
        thread_local std::vector<char> scratch(64 * 1024);
        for (;;) {
            const bool expired = connection->deadline.load() == Connection::kExpired;
            bool ended = false;
            ssize_t got;
            do {
                got = ::recv(connection->fd, scratch.data(), scratch.size(), 0);
            } while (got < 0 && errno == EINTR);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
                ended = true;
            // A read that did not fill the buffer took all there was: more bytes raise a new edge.
            const bool drained = got < static_cast<ssize_t>(scratch.size());
            if (connection->draining) {
                if (ended || expired)
                    return (void)Close(connection);
                if (drained)
                    return;
                continue;
            }
            if (expired) {
                // A client that has not had its answer hears why it gets none.
                if (!connection->in.empty() || connection->answered == 0)
                    return (void)Refuse(connection, 408);
                return (void)Close(connection);
            }
            if (got > 0) {
                connection->in.append(scratch.data(), static_cast<size_t>(got));
                Charge(connection);
                if (buffered_.load() > limits_.bufferBudget)
                    return (void)Refuse(connection, 503);
            }
            if (!Process(connection, ended, false) || drained)
                return;
        }
    }

    // The steps below return true while the connection stays with this loop thread waiting for
    // bytes, false once it is closed or handed over.
    bool Process(Connection* connection, bool ended, bool onWorker)
    {
        for (;;) {
            if (connection->in.empty()) {
                if (ended)
                    return Close(connection);
                return Rearm(connection);
            }
            if (!connection->requestStarted) {
                connection->requestStarted = true;
                if (!SetDeadline(connection, Ticks(Clock::now() + limits_.requestRead)))
                    return Refuse(connection, 408);
            }
            RequestFrame frame = FrameRequest(connection->in, limits_, server_.maxBodyBytes_);
            if (frame.state == RequestFrame::State::Refused)
                return Refuse(connection, frame.status);
            if (!connection->counted && frame.headDone)
                return Refuse(connection, 503);
            if (frame.state == RequestFrame::State::Incomplete) {
                // A client gone in the middle of its request is owed nothing.
                if (ended)
                    return Close(connection);
                if (frame.headDone && frame.expectsContinue && !connection->continueSent) {
                    connection->continueSent = true;
                    if (!SendAll(connection->fd, kContinue.data(), kContinue.size(), limits_.socketTimeout))
                        return Close(connection);
                }
                return Rearm(connection);
            }
            // The request is whole: no read deadline while it waits or is served.
            const bool onTime = SetDeadline(connection, 0);
            if (!onWorker && MayWait(connection->in))
                return HandOver(connection, ended || !onTime);
            const bool last = ended || !onTime || connection->answered + 1 >= server_.keep_alive_max_count_;
            bool closed = false;
            MemoryStream stream(std::string_view(connection->in).substr(0, frame.length), connection->fd, nullptr,
                limits_.socketTimeout, frame.expectsContinue, connection->remoteIp, connection->remotePort,
                connection->localIp, connection->localPort);
            if (!onWorker)
                stream.NeverWait();
            const std::string_view request = std::string_view(connection->in).substr(0, frame.length);
            bool answered = false;
            if (!server_.AnswerContent(request, last, stream, closed, answered))
                answered = server_.process_request(stream, last, closed, nullptr);
            answered = stream.Flush() && answered;
            ++connection->answered;
            connection->in.erase(0, frame.length);
            if (connection->in.capacity() > limits_.maxHeadBytes && connection->in.size() < limits_.maxHeadBytes)
                connection->in.shrink_to_fit();
            Charge(connection);
            connection->continueSent = false;
            connection->requestStarted = false;
            if (!answered)
                return Close(connection);
            if (stream.Blocked()) {
                connection->unsent = stream.TakeUnsent();
                connection->closeAfterSend = last || closed;
                if (!connection->closeAfterSend && !SetDeadline(connection, Ticks(Clock::now() + limits_.idle)))
                    return Close(connection);
                return HandOver(connection, ended || !onTime);
            }
            if (last || closed)
                return Drain(connection);
            if (!SetDeadline(connection, Ticks(Clock::now() + limits_.idle)))
                return Close(connection);
        }
    }

    // Out of the set while a worker has it, so no loop thread touches it meanwhile.
    bool HandOver(Connection* connection, bool ended)
    {
        if (::epoll_ctl(connection->epoll, EPOLL_CTL_DEL, connection->fd, nullptr) != 0)
            return Close(connection);
        connection->onWorker = true;
        {
            std::lock_guard lock(mutex_);
            queue_.emplace_back(connection, ended);
        }
        queued_.notify_one();
        return false;
    }

    // Answers with a status and closes.
    bool Refuse(Connection* connection, int status)
    {
        std::string answer = Refusal(status);
        if (!SendAll(connection->fd, answer.data(), answer.size(), limits_.socketTimeout))
            return Close(connection);
        return Drain(connection);
    }

    // Closes the sending side and drops what still arrives for a short while, so the client reads
    // the answer instead of a reset caused by bytes it sent that were never read.
    bool Drain(Connection* connection)
    {
        ::shutdown(connection->fd, SHUT_WR);
        connection->draining = true;
        std::string().swap(connection->in);
        Charge(connection);
        int64_t deadline = connection->deadline.load();
        if (deadline == Connection::kExpired
            || !connection->deadline.compare_exchange_strong(deadline, Ticks(Clock::now() + kLinger)))
            return Close(connection);
        return Rearm(connection);
    }

    // Waits for the connection's next bytes: a worker hands it back to its loop thread's set
    // (which reports at once what arrived meanwhile).
    bool Rearm(Connection* connection)
    {
        if (!connection->onWorker)
            return true;
        connection->onWorker = false;
        if (!Attach(connection))
            Close(connection);
        return false;
    }

    bool Close(Connection* connection)
    {
        {
            std::lock_guard lock(mutex_);
            open_.erase(connection);
            if (connection->counted) {
                auto count = perAddress_.find(connection->remoteIp);
                if (count != perAddress_.end() && --count->second == 0)
                    perAddress_.erase(count);
            }
        }
        std::string().swap(connection->in);
        Charge(connection);
        ::close(connection->fd);
        delete connection;
        return false;
    }

    static constexpr std::chrono::milliseconds kSweepEvery {20};
    static constexpr std::chrono::milliseconds kLinger {1000};

    GuardedServer& server_;
    const ConnectionLimits limits_;
    std::vector<int> epolls_;
    std::atomic<size_t> nextLoop_ {0};
    int wake_ = -1;
    std::vector<std::thread> pollers_;
    std::vector<std::thread> workers_;
    std::condition_variable queued_;
    std::deque<std::pair<Connection*, bool>> queue_;
    std::thread sweeper_;
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::unordered_set<Connection*> open_;
    std::unordered_map<std::string, size_t> perAddress_;
    std::atomic<size_t> buffered_ {0};
};

GuardedServer::GuardedServer(ConnectionLimits limits)
    : limits_(limits)
{
    new_task_queue = [this] {
        auto* loop = new Loop(*this);
        loop_ = loop;
        return loop;
    };
}

GuardedServer::~GuardedServer() = default;

void GuardedServer::WidenBacklog()
{
    // Listening again on a listening socket only changes its backlog.
    if (svr_sock_ != INVALID_SOCKET)
        ::listen(svr_sock_, SOMAXCONN);
}

bool GuardedServer::process_and_close_socket(socket_t sock)
{
    Loop* loop = loop_.load();
    if (!loop) {
        ::close(sock);
        return false;
    }
    loop->Add(sock);
    return true;
}

std::string GuardedServer::AnswerInMemory(std::string_view bytes, const std::string& clientAddress, bool ownReading)
{
    std::string answers;
    const std::string local = "127.0.0.1";
    while (!bytes.empty()) {
        RequestFrame frame = FrameRequest(bytes, limits_, maxBodyBytes_);
        if (frame.state == RequestFrame::State::Refused) {
            answers += Refusal(frame.status);
            break;
        }
        if (frame.state == RequestFrame::State::Incomplete)
            break;
        bool closed = false;
        MemoryStream stream(bytes.substr(0, frame.length), -1, &answers, limits_.socketTimeout, frame.expectsContinue,
            clientAddress, 40000, local, 80);
        bool answered = false;
        if (!ownReading || !AnswerContent(bytes.substr(0, frame.length), false, stream, closed, answered))
            answered = process_request(stream, false, closed, nullptr);
        stream.Flush();
        bytes.remove_prefix(frame.length);
        if (!answered || closed)
            break;
    }
    return answers;
}

} // namespace wordvane::service
