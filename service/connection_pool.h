#pragma once
// Database connections kept for reuse, one lent to each concurrent caller and given back when
// its lease ends. Optionally bounded: callers then wait for a connection to come back.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace wordvane::service {

template <typename Connection>
class ConnectionPool {
public:
    // Makes a new connection; null (with error) when it cannot.
    using Open = std::function<std::unique_ptr<Connection>(std::string* error)>;
    // Readies a returned connection for the next caller; false drops it instead.
    using Keep = std::function<bool(Connection&)>;

    // maxOpen 0 opens as many as callers need at once.
    ConnectionPool(size_t maxOpen, Open open, Keep keep)
        : maxOpen_(maxOpen)
        , open_(std::move(open))
        , keep_(std::move(keep))
    {
    }

    struct Returner {
        ConnectionPool* pool;
        void operator()(Connection* connection) const { pool->Return(connection); }
    };
    using Lease = std::unique_ptr<Connection, Returner>;

    // Null when no connection could be opened, or none came back within ten seconds.
    Lease Acquire(std::string* error = nullptr)
    {
        {
            std::unique_lock lock(mutex_);
            bool available = freed_.wait_for(lock, std::chrono::seconds(10),
                [this] { return !idle_.empty() || maxOpen_ == 0 || opened_ < maxOpen_; });
            if (!available) {
                if (error)
                    *error = "no database connection became free";
                return Lease(nullptr, Returner {this});
            }
            if (!idle_.empty()) {
                Connection* connection = idle_.back().release();
                idle_.pop_back();
                return Lease(connection, Returner {this});
            }
            ++opened_;
        }
        std::unique_ptr<Connection> connection = open_(error);
        if (!connection) {
            Forget();
            return Lease(nullptr, Returner {this});
        }
        return Lease(connection.release(), Returner {this});
    }

private:
    void Return(Connection* connection)
    {
        std::unique_ptr<Connection> owned(connection);
        if (!keep_(*owned)) {
            owned.reset();
            Forget();
            return;
        }
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(owned));
        freed_.notify_one();
    }

    void Forget()
    {
        std::lock_guard lock(mutex_);
        --opened_;
        freed_.notify_one();
    }

    size_t maxOpen_;
    Open open_;
    Keep keep_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<Connection>> idle_;
    size_t opened_ = 0;
};

} // namespace wordvane::service
