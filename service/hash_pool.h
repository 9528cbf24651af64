#pragma once
// A few threads for the slow password hash, with a bounded queue. Each hash claims tens of
// megabytes, so the thread count bounds the memory; the queue bound keeps a flood of logins from
// tying up every request worker while they wait their turn.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace wordvane::service {

class HashPool {
public:
    // threads 0 picks about one per core this process may run on, at most eight; queueLimit 0 is
    // four waiting per thread, at least 32 (half the request workers).
    HashPool(size_t threads, size_t queueLimit);
    ~HashPool();
    HashPool(const HashPool&) = delete;
    HashPool& operator=(const HashPool&) = delete;

    // Null when the queue is full; the caller answers "busy" instead of waiting.
    std::optional<std::future<bool>> Submit(std::function<bool()> job);

    size_t Threads() const { return threads_.size(); }

private:
    void Work();

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::packaged_task<bool()>> queue_;
    size_t queueLimit_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace wordvane::service
