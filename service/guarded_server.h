#pragma once
// The HTTP server with guards against clients that hold connections without using them: a bound
// on the time to send a request's head and body, idle keep-alive connections closed after a short
// while (and ended after their answer while other connections wait for a worker), and a bound on
// the connections one client address may have served at a time. Every open connection occupies
// one worker, so without these a few slow or idle clients could hold every worker.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace wordvane::service {

struct ConnectionLimits {
    size_t workers = 64;
    // From the first byte of a request until its head and body are read.
    std::chrono::milliseconds requestRead {5000};
    // A keep-alive connection with no request is closed after this.
    std::chrono::milliseconds idle {2000};
    // Connections of one address served at a time; 0 is no bound.
    size_t perAddress = 32;
    // Per read or write of a connection.
    std::chrono::milliseconds socketTimeout {5000};
};

class GuardedServer : public httplib::Server {
public:
    explicit GuardedServer(ConnectionLimits limits);

    // Lets the bound socket queue a burst of new connections. The library listens with room for
    // only five not yet accepted; beyond that the kernel drops the next connection's packets and
    // its client waits a second or more before trying again. Call after binding.
    void WidenBacklog();

    // Called by a handler once the request is read: the read bound no longer applies.
    static void RequestRead();
    // Whether accepted connections have been waiting for a worker for a while now.
    bool WorkersShort() const;

private:
    class CountingQueue;
    class GuardedStream;

    bool process_and_close_socket(socket_t sock) override;
    // Waits for the first byte of the next request; false when the connection should end.
    bool AwaitRequest(const GuardedStream& stream, bool first) const;
    bool Admit(const std::string& address);
    void Leave(const std::string& address);

    ConnectionLimits limits_;
    std::atomic<size_t> waiting_ {0};
    // Steady-clock ticks when the waiting began.
    std::atomic<int64_t> shortSince_ {0};
    std::mutex mutex_;
    std::unordered_map<std::string, size_t> perAddress_;
};

} // namespace wordvane::service
