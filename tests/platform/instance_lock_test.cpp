/*
 * Takes a per-folder lock twice in one process and checks what each taker is told. Take returns
 * null both when another holds the folder and when no lock can be made, so the outcome tells the
 * two apart.
 */
#include "platform/instance_lock.h"
#include "support/headless_app.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using wordvane::platform::InstanceLock;
using Outcome = InstanceLock::Outcome;

TEST(InstanceLock, ASecondTakerIsRefusedAndAsksTheFirstToRaiseItself)
{
    wordvane::test::TempDir dir;
    Outcome outcome = Outcome::Unavailable;
    std::unique_ptr<InstanceLock> first = InstanceLock::Take(dir.path(), &outcome);
    ASSERT_TRUE(first);
    ASSERT_EQ(outcome, Outcome::Acquired);
    EXPECT_FALSE(first->RaiseRequested()) << "nobody asked yet";

    // The first one's frame loop, until the request arrives (or the test gives up).
    std::atomic<bool> raised {false};
    // The holder has to poll while the second Take runs on the test's own thread, so the polling
    // gets a thread of its own.
    std::thread frames([&] {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!raised && std::chrono::steady_clock::now() < deadline) {
            raised = first->RaiseRequested();
            std::this_thread::yield();
        }
    });
    Outcome second = Outcome::Acquired;
    // The added slash spells the same folder differently and must meet the same lock.
    EXPECT_FALSE(InstanceLock::Take(dir.path() + "/", &second));
    // Joined before first is reset, since the thread calls through it.
    frames.join();
    EXPECT_EQ(second, Outcome::HeldRaised);
    EXPECT_TRUE(raised);

    // Gone with its holder: the next start takes the folder.
    first.reset();
    Outcome again = Outcome::Unavailable;
    EXPECT_TRUE(InstanceLock::Take(dir.path(), &again));
    EXPECT_EQ(again, Outcome::Acquired);
}

TEST(InstanceLock, AFolderThatCannotHoldTheLockRunsUnguarded)
{
    wordvane::test::TempDir dir;
    Outcome outcome = Outcome::Acquired;
    EXPECT_FALSE(InstanceLock::Take(dir.File("missing/folder"), &outcome));
    EXPECT_EQ(outcome, Outcome::Unavailable);
}
