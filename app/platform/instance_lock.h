#pragma once
// One app per data folder: an flock on a file in the folder, held for the process's life (the
// system drops it with the process, so a crash leaves nothing stale), and a small socket beside it
// through which a second start asks the running app to bring its window forward.

#include <memory>
#include <string>

namespace wordvane::platform {

class InstanceLock {
public:
    enum class Outcome {
        Acquired,
        // Another process holds the folder; it was asked to show its window.
        HeldRaised,
        // Another process holds the folder and could not be asked (an older app, no socket).
        Held,
        // No lock file can be made (an unwritable folder): the app runs unguarded.
        Unavailable,
    };

    // Tries the folder's lock without waiting; on Held the running app is asked to raise itself.
    static std::unique_ptr<InstanceLock> Take(const std::string& dataFolder, Outcome* outcome);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Whether a later start asked for the window since the last call; never blocks.
    bool RaiseRequested();

    static constexpr const char* kLockName = "wordvane.lock";
    static constexpr const char* kSocketName = "wordvane.socket";

private:
    InstanceLock() = default;
    int lockFd_ = -1;
    int listenFd_ = -1;
    std::string socketPath_;
};

} // namespace wordvane::platform
