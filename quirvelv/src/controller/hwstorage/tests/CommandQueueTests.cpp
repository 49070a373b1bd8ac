// The command queue: priority order, the worker's life, failures of
// commands, the notifications and destruction with commands still waiting.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "StorageTestSupport.h"
#include "hwstorage/CommandQueue.h"
#include "testsupport/Gate.h"
#include "testsupport/WaitFor.h"

using namespace Korvane::Quirvel::Hardware;
using namespace Korvane::Quirvel::Hardware::Testing;
using Korvane::TestSupport::Gate;
using Korvane::TestSupport::WaitFor;

namespace {

// Records what ran, in order, under a lock.
struct Record
{
    std::mutex mutex;
    std::vector<std::string> names;
    std::vector<std::thread::id> threads;

    // The returned command keeps a pointer to this record, so the record must outlive the queue.
    // The tests declare it before the queue, which is therefore destroyed first.
    CommandQueue::Command Note(const std::string& name)
    {
        return [this, name](CommandQueue&) {
            std::lock_guard<std::mutex> lock(mutex);
            names.push_back(name);
            threads.push_back(std::this_thread::get_id());
        };
    }
    std::vector<std::string> Names()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return names;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return names.size();
    }
};

} // namespace

// The gate holds the worker inside "long" while four commands pile up, so their order is decided
// by priority and not by arrival. Both zero commands record the same name, so their order among
// themselves is left open.
TEST(CommandQueue, WaitingCommandsRunByPriorityLargestFirst)
{
    Record record;
    Gate gate;
    CommandQueue queue;
    queue.Add("long", [&](CommandQueue&) { gate.Wait(); }, 0);
    // Waits until the worker is inside the command; otherwise "hundred" could still be chosen
    // ahead of "long".
    ASSERT_TRUE(gate.WaitEntered());
    queue.Add("zero a", record.Note("zero"), 0);
    queue.Add("hundred", record.Note("hundred"), 100);
    queue.Add("minus hundred", record.Note("minus hundred"), -100);
    queue.Add("zero b", record.Note("zero"), 0);
    gate.Open();
    ASSERT_TRUE(WaitFor([&] { return record.Count() == 4; }));
    EXPECT_EQ(record.Names(), (std::vector<std::string>{"hundred", "zero", "zero", "minus hundred"}));
}

// The falling priorities 10, 3, 2, 1, 0 fix the order, so "after" runs behind the three failures.
TEST(CommandQueue, FailingCommandsAreLoggedAndTheNextOneStillRuns)
{
    StorageLogCapture log;
    Record record;
    Gate gate;
    std::atomic<int> finished{0};
    CommandQueue queue;
    queue.CommandFinished.connect([&](std::string_view, uint64_t) { ++finished; });
    queue.Add("hold", [&](CommandQueue&) { gate.Wait(); }, 10);
    ASSERT_TRUE(gate.WaitEntered());
    queue.Add("unit refuses",
              [](CommandQueue&) {
                  throw CommandFailedError("disk full", Korvane::Cobwire::Result(-32, "no room"));
              },
              3);
    // Not derived from std::exception, so there is no text to log and the entry reads "unknown
    // error".
    queue.Add("throws a number", [](CommandQueue&) { throw 42; }, 2);
    queue.Add("empty", CommandQueue::Command(), 1);
    queue.Add("after", record.Note("after"), 0);
    gate.Open();
    // Five finishes are one for the gate command, three for the failures and one for "after": a
    // command that throws is still reported as finished.
    ASSERT_TRUE(WaitFor([&] { return finished.load() == 5; }));
    EXPECT_EQ(record.Names(), (std::vector<std::string>{"after"}));
    // The logged text is built from the result alone; the standard error "disk full" is not part
    // of it.
    const std::string refused =
        "Command queue exception caught: Hardware command failed: " +
        Korvane::Cobwire::Result(-32, "no room").ToString();
    EXPECT_TRUE(log.Contains(refused)) << log.All();
    EXPECT_TRUE(log.Contains("Command queue exception caught: unknown error")) << log.All();
    EXPECT_EQ(log.Count("Command queue exception caught: "), 3) << log.All();
}

// Checked on a copy, since an exception may be copied on its way to a handler. The message holds
// the result's text, and the standard error is available only as a member.
TEST(CommandQueue, FailedErrorKeepsResultAndStandardError)
{
    const Korvane::Cobwire::Result result(Korvane::Cobwire::Result::kProcessExecutionError, "status 5");
    const CommandFailedError error("no such folder", result);
    const CommandFailedError copy = error;
    EXPECT_EQ(std::string(copy.what()), "Hardware command failed: " + result.ToString());
    EXPECT_EQ(copy.mResult.GetCode(), result.GetCode());
    EXPECT_EQ(copy.mResult.GetMessage(), "status 5");
    EXPECT_EQ(copy.mStdErr, "no such folder");
}

TEST(CommandQueue, CommandQueuedFromInsideRunsAfterItInPriorityOrder)
{
    Record record;
    Gate gate;
    CommandQueue queue;
    queue.Add("first",
              [&](CommandQueue& q) {
                  gate.Wait();
                  // Queued before "first" is recorded, yet expected after it: Add called from
                  // inside a command must not run the new one in place. Priority 50 then puts it
                  // ahead of "low", which was queued earlier with -10.
                  q.Add("follow-up", record.Note("follow-up"), 50);
                  record.Note("first")(q);
              },
              0);
    ASSERT_TRUE(gate.WaitEntered());
    queue.Add("low", record.Note("low"), -10);
    gate.Open();
    ASSERT_TRUE(WaitFor([&] { return record.Count() == 3; }));
    EXPECT_EQ(record.Names(), (std::vector<std::string>{"first", "follow-up", "low"}));
}

TEST(CommandQueue, AddDuringTheLastCommandIsTakenBySameWorker)
{
    Record record;
    Gate gate;
    CommandQueue queue;
    queue.Add("last", [&](CommandQueue& q) {
        gate.Wait();
        record.Note("last")(q);
    }, 0);
    // "last" is still running when "late" is added, so the worker has not ended and must pick up
    // the new command itself.
    ASSERT_TRUE(gate.WaitEntered());
    queue.Add("late", record.Note("late"), 0);
    gate.Open();
    ASSERT_TRUE(WaitFor([&] { return record.Count() == 2; }));
    // threads is read directly, without an accessor that locks, so the lock is taken here.
    std::lock_guard<std::mutex> lock(record.mutex);
    EXPECT_EQ(record.threads[0], record.threads[1]);
}

// Each round waits for its command before adding the next, so the queue runs empty in between.
// Whether or not the worker has ended by then, the next Add must get its command run.
TEST(CommandQueue, WorkerEndsWhenIdleAndANewOneStartsOnDemand)
{
    Record record;
    CommandQueue queue;
    for (int round = 0; round < 3; ++round)
    {
        queue.Add("round", record.Note("round"), 0);
        ASSERT_TRUE(WaitFor([&] { return record.Count() == static_cast<size_t>(round + 1); }));
    }
    EXPECT_EQ(record.Count(), 3u);
}

TEST(CommandQueue, IsOnWorkerThreadOnlyInsideCommands)
{
    CommandQueue queue;
    // -1 means the probe has not run yet, which the wait needs to tell apart from the answer 0.
    std::atomic<int> inside{-1};
    EXPECT_FALSE(queue.IsOnWorkerThread());
    queue.Add("probe", [&](CommandQueue& q) { inside = q.IsOnWorkerThread() ? 1 : 0; }, 0);
    ASSERT_TRUE(WaitFor([&] { return inside.load() != -1; }));
    EXPECT_EQ(inside.load(), 1);
    EXPECT_FALSE(queue.IsOnWorkerThread());
}

TEST(CommandQueue, NotificationsCarryCurrentNameAndWaitingCount)
{
    struct Seen
    {
        std::string signal;
        std::string name;
        uint64_t count;
    };
    // Notifications come from the worker as well as from the thread calling Add, so the list needs
    // its own lock.
    std::mutex mutex;
    std::vector<Seen> seen;
    Gate gate;
    CommandQueue queue;
    auto recordAs = [&](const char* signal) {
        // signal is captured by value because it is a parameter of the outer lambda and is gone
        // when the handler runs.
        return [&, signal](std::string_view name, uint64_t count) {
            std::lock_guard<std::mutex> lock(mutex);
            seen.push_back({signal, std::string(name), count});
        };
    };
    queue.QueueChanged.connect(recordAs("changed"));
    queue.CommandStarted.connect(recordAs("started"));
    queue.CommandFinished.connect(recordAs("finished"));
    queue.Add("Hardware content scan", [&](CommandQueue&) { gate.Wait(); }, 0);
    ASSERT_TRUE(gate.WaitEntered());
    queue.Add("Compute storage stats", [](CommandQueue&) {}, 0);
    gate.Open();
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> lock(mutex);
        // Two commands with three notifications each make six.
        return seen.size() == 6;
    }));
    std::lock_guard<std::mutex> lock(mutex);
    // The first QueueChanged may come before or after the worker started the
    // command: before, it carries an empty name.
    const bool changedFirst = seen[0].signal == "changed";
    const Seen& firstChanged = changedFirst ? seen[0] : seen[1];
    EXPECT_EQ(firstChanged.name, changedFirst ? "" : "Hardware content scan");
    std::vector<std::string> rest;
    // Starts at 2 because the order of the first two is open; from there on the gate fixes it. The
    // count sent with "started" still includes the command being started, hence 1, and it drops to
    // 0 by the time that command finishes.
    for (size_t i = 2; i < seen.size(); ++i)
        rest.push_back(seen[i].signal + " " + seen[i].name + " " + std::to_string(seen[i].count));
    EXPECT_EQ(rest, (std::vector<std::string>{"changed Hardware content scan 1",
                                              "finished Hardware content scan 1",
                                              "started Compute storage stats 1",
                                              "finished Compute storage stats 0"}));
}

TEST(CommandQueue, DestroyingWaitsForRunningCommandAndDropsWaitingOnes)
{
    StorageLogCapture log;
    Record record;
    Gate gate;
    std::vector<std::string> started;
    std::mutex startedMutex;
    std::atomic<bool> runningDone{false};
    // Held by pointer so that the test can choose the moment of destruction with reset().
    auto queue = std::make_unique<CommandQueue>();
    queue->CommandStarted.connect([&](std::string_view name, uint64_t) {
        std::lock_guard<std::mutex> lock(startedMutex);
        started.emplace_back(name);
    });
    queue->Add("running",
               [&](CommandQueue& q) {
                   gate.Wait();
                   // Keeps queueing follow-ups until the destructor has begun:
                   // none of them may run.
                   ASSERT_TRUE(WaitFor([&] {
                       q.Add("follow-up", record.Note("follow-up"), 100);
                       return log.Contains("Command queue is stopped");
                   }));
                   // Reached only if the wait succeeded: a failing ASSERT_TRUE returns from this
                   // lambda, the flag stays false and the check after reset() fails as well.
                   runningDone = true;
               },
               0);
    ASSERT_TRUE(gate.WaitEntered());
    queue->Add("waiting 1", record.Note("waiting 1"), 0);
    queue->Add("waiting 2", record.Note("waiting 2"), -100);
    // Must precede reset(), which waits for the running command and would otherwise wait for a
    // gate that nobody opens. The command itself stays busy until the queue reports that it is
    // stopped, so the waiting ones get no chance to start.
    gate.Open();
    queue.reset();
    EXPECT_TRUE(runningDone.load());
    EXPECT_EQ(record.Count(), 0u);
    // Neither the waiting commands nor the follow-ups of priority 100 were started. The list is
    // read without its lock because the queue no longer exists.
    EXPECT_EQ(started, (std::vector<std::string>{"running"}));
}
