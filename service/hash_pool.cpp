/*
 * Runs submitted jobs on a fixed set of threads that take them in order from one bounded queue.
 * Submit hands back a future through which the caller gets the job's result, or the exception it
 * threw.
 */
#include "hash_pool.h"

#include <algorithm>
#include <sched.h>

namespace wordvane::service {

namespace {

size_t UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return static_cast<size_t>(std::max(1, CPU_COUNT(&set)));
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace

HashPool::HashPool(size_t threads, size_t queueLimit)
{
    size_t count = threads > 0 ? threads : std::clamp<size_t>(UsableCores(), 1, 8);
    // Eight threads give 32 places and sixteen give 64. Jobs already running have left the queue
    // and do not count.
    queueLimit_ = queueLimit > 0 ? queueLimit : std::max<size_t>(32, 4 * count);
    for (size_t i = 0; i < count; ++i)
        threads_.emplace_back([this] { Work(); });
}

HashPool::~HashPool()
{
    {
        // The flag is set under the lock so no worker can miss it between testing its condition
        // and falling asleep.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    ready_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

std::optional<std::future<bool>> HashPool::Submit(std::function<bool()> job)
{
    std::packaged_task<bool()> task(std::move(job));
    std::future<bool> result = task.get_future();
    {
        std::lock_guard lock(mutex_);
        if (queue_.size() >= queueLimit_)
            return std::nullopt;
        queue_.push_back(std::move(task));
    }
    ready_.notify_one();
    return result;
}

void HashPool::Work()
{
    for (;;) {
        std::packaged_task<bool()> task;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Reached empty only when stopping, so jobs already queued still run before the
            // destructor's joins return.
            if (queue_.empty())
                return;
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        task();
    }
}

} // namespace wordvane::service
