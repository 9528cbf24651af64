#pragma once
// The HTTP server in front of the request handlers. Connections are watched by one epoll set that
// a few loop threads (one per usable core) wait on: a loop thread takes a connection only while it
// has bytes to read, reads what is there without waiting and goes back, and handles a request only
// once all of it (head and body) has arrived: content requests at once, requests that may wait for
// the account database or a password hash on one of the workers. So slow, silent and idle
// kept-alive clients cost no worker, only their bytes, and those are bounded: the head by its size
// and number of lines, the body however it is framed (length or chunks), with no compressed
// bodies, and all buffered requests together by one budget. The handlers are the library's
// routes, run over the request in memory.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <regex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace wordvane::service {

struct ConnectionLimits {
    size_t workers = 64;
    // From the first byte of a request (or from its connection's start) until its head and body
    // are read.
    std::chrono::milliseconds requestRead {5000};
    // A kept-alive connection with no request is closed after this.
    std::chrono::milliseconds idle {2000};
    // Connections of one address open at a time; 0 is no bound.
    size_t perAddress = 32;
    // Per write of an answer to a client that does not read.
    std::chrono::milliseconds socketTimeout {5000};
    // The request line and header lines together, and the number of header lines.
    size_t maxHeadBytes = 16 * 1024;
    size_t maxHeadLines = 100;
    // Request bytes held for all connections together; a request that would pass it is answered
    // busy. Real requests are a few kilobytes, the largest a few hundred.
    size_t bufferBudget = 128 * 1024 * 1024;
};

// Where the bytes buffered so far for one request stand.
struct RequestFrame {
    enum class State { Incomplete, Complete, Refused };
    State state = State::Incomplete;
    // Complete: the request's length; Refused: the status to answer with.
    size_t length = 0;
    int status = 0;
    // Whether the head is complete (so a client waiting for "100 Continue" can be told).
    bool headDone = false;
    bool expectsContinue = false;
};

// Frames one request at the start of bytes. maxBodyBytes bounds the body however it is framed.
RequestFrame FrameRequest(std::string_view bytes, const ConnectionLimits& limits, size_t maxBodyBytes);

class GuardedServer : public httplib::Server {
public:
    explicit GuardedServer(ConnectionLimits limits);
    ~GuardedServer() override;

    // Lets the bound socket queue a burst of new connections. The library listens with room for
    // only five not yet accepted; beyond that the kernel drops the next connection's packets and
    // its client waits a second or more before trying again. Call after binding.
    void WidenBacklog();

    // The request body bound; the library's own bound (set_payload_max_length) stays as well.
    void SetMaxBodyBytes(size_t bytes) { maxBodyBytes_ = bytes; }

    // A POST route the loop threads answer with their own reading of the request and writing of
    // the answer, for the plain requests an app sends (a url-encoded form or none); any other
    // request to it goes through the library's route of the same pattern, which must be
    // registered too. The handler must only read (it may run twice for one request) and answer
    // with a status, a Content-Type and a body or a sized content provider.
    void ContentRoute(const std::string& pattern, Handler handler);

    // Answers the requests in bytes as a connection from clientAddress would be answered, without
    // a socket: every answer's bytes in order, up to the first that closes the connection.
    // Without ownReading every request goes through the library's reading and writing.
    std::string AnswerInMemory(std::string_view bytes, const std::string& clientAddress, bool ownReading = true);

private:
    class Loop;
    struct Connection;
    friend class Loop;

    bool process_and_close_socket(socket_t sock) override;

    // Answers one whole framed request of a content route onto stream; false when the request is
    // not one it takes (nothing is written then). answered is false when writing failed.
    bool AnswerContent(std::string_view request, bool last, httplib::Stream& stream, bool& closed, bool& answered);

    struct OwnRoute {
        std::regex pattern;
        Handler handler;
    };
    std::vector<OwnRoute> ownRoutes_;

    ConnectionLimits limits_;
    size_t maxBodyBytes_ = 1024 * 1024;
    std::atomic<Loop*> loop_ {nullptr};
};

} // namespace wordvane::service
