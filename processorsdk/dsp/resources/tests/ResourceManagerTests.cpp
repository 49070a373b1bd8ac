/*
 * Exercises ResourceManager with a real worker thread behind it. Worker commands report back by
 * setting an atomic flag last, and the test thread polls that flag with WaitFor before it reads
 * any plain variable they wrote. Main-queue commands run on the test thread, which calls
 * ProcessMainQueue itself in the place of the owner. Use counts and recorded thread ids then show
 * who released a resource or capture, and where.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "resources/ResourceManager.h"
#include "testsupport/WaitFor.h"

using Korvane::dsp::ResourceManager;

namespace {

using Korvane::TestSupport::WaitFor;

// Records on which thread it was destroyed.
struct Tracked
{
    explicit Tracked(std::atomic<bool>* gone, std::thread::id* where) : gone(gone), where(where) {}
    ~Tracked()
    {
        *where = std::this_thread::get_id();
        // Stored after the thread id is written, so a thread that sees true here can read the id
        // without a lock.
        gone->store(true);
    }
    std::atomic<bool>* gone;
    std::thread::id* where;
};

// Fills the main queue, whose one consumer is this thread, so nothing drains it during the loop.
// With capacity 10, ten pushes succeed and the eleventh is refused; had it been stored, runs would
// end at 110 instead of 10.
template <typename Manager>
void CheckQueueCapacity()
{
    Manager manager;
    constexpr int capacity = static_cast<int>(Manager::kQueueCapacity);
    int runs = 0;
    for (int i = 0; i < capacity; ++i)
        EXPECT_TRUE(manager.PushToMain([&runs] { ++runs; })) << i;
    EXPECT_FALSE(manager.PushToMain([&runs] { runs += 100; }));
    manager.ProcessMainQueue();
    EXPECT_EQ(runs, capacity);
    // Draining gave the slots back, so a refused push is not a lasting state.
    EXPECT_TRUE(manager.PushToMain([&runs] { ++runs; }));
    manager.ProcessMainQueue();
    EXPECT_EQ(runs, capacity + 1);
}

TEST(ResourceManager, QueueHoldsExactlyItsCapacity)
{
    CheckQueueCapacity<ResourceManager<64, 10>>();
    CheckQueueCapacity<ResourceManager<48, 5>>();
}

TEST(ResourceManager, WorkerRunsCommandsOnItsNamedThread)
{
    ResourceManager<64, 10> manager;
    std::atomic<bool> done{false};
    std::thread::id ranOn;
    std::string name;
    ASSERT_TRUE(manager.PushToWorker([&] {
        // The name has 15 characters, which with the terminator just meets the 16-byte limit for
        // Linux thread names.
        char buffer[32] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        name = buffer;
        ranOn = std::this_thread::get_id();
        done.store(true);
    }));
    ASSERT_TRUE(WaitFor([&] { return done.load(); }));
    EXPECT_EQ(ranOn, manager.WorkerId());
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_EQ(name, "Resource worker");
}

TEST(ResourceManager, DroppedResourceIsDeletedOnTheWorker)
{
    ResourceManager<64, 10> manager;
    std::atomic<bool> gone{false};
    std::thread::id where;
    manager.AddResource<Tracked>(&gone, &where); // returned pointer dropped at once
    // The registry now holds the sole reference, so the next CollectUnused finds a use count of 1
    // and deletes the object.
    ASSERT_TRUE(WaitFor([&] { return gone.load(); }));
    EXPECT_EQ(where, manager.WorkerId());
    EXPECT_TRUE(WaitFor([&] { return manager.ResourceCount() == 0; }));
}

TEST(ResourceManager, HeldResourceSurvivesUntilTheLastOutsideReferenceGoes)
{
    ResourceManager<64, 10> manager;
    std::atomic<bool> gone{false};
    std::thread::id where;
    auto held = manager.AddResource<Tracked>(&gone, &where);

    // Install through the main queue, as a loader does.
    std::shared_ptr<Tracked> installed;
    // The command's own capture keeps the use count above 1 after held is reset; without it the
    // worker could collect the object before it is installed.
    ASSERT_TRUE(manager.PushToMain([held, &installed] { installed = held; }));
    held.reset();
    manager.ProcessMainQueue();
    ASSERT_TRUE(installed);

    // Several worker cycles pass while the owner still holds it.
    std::atomic<int> cycles{0};
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(manager.PushToWorker([&cycles] { ++cycles; }));
        ASSERT_TRUE(WaitFor([&] { return cycles.load() == i + 1; }));
    }
    // The registry and installed each hold a reference, and a count of 2 is more than
    // CollectUnused will free.
    EXPECT_FALSE(gone.load());
    EXPECT_EQ(manager.ResourceCount(), 1u);

    installed.reset(); // the owner only drops its reference
    ASSERT_TRUE(WaitFor([&] { return gone.load(); }));
    EXPECT_EQ(where, manager.WorkerId());
}

TEST(ResourceManager, DestructionRunsNoQueuedCommandAndReleasesCaptures)
{
    auto payload = std::make_shared<int>(1);
    std::atomic<int> runs{0};
    {
        ResourceManager<64, 10> manager;
        // Joining first makes the counts below exact: a live worker could pop and run commands
        // between the pushes.
        manager.Stop(); // the worker can no longer take its queue
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_TRUE(manager.PushToWorker([payload, &runs] { ++runs; }));
            EXPECT_TRUE(manager.PushToMain([payload, &runs] { ++runs; }));
        }
        // One local pointer plus three captures in each of the two queues: 1 + 3 + 3 = 7.
        EXPECT_EQ(payload.use_count(), 7);
    }
    EXPECT_EQ(runs.load(), 0);
    EXPECT_EQ(payload.use_count(), 1);
}

TEST(ResourceManager, StopTwiceIsHarmlessAndStopOnTheWorkerFails)
{
    ResourceManager<48, 5> manager;
    std::atomic<bool> done{false};
    std::errc failure{};
    bool threw = false;
    ASSERT_TRUE(manager.PushToWorker([&] {
        try
        {
            // Stop raises the stop flag before it tries to join, so although the join throws here,
            // the worker still leaves its loop after this command.
            manager.Stop();
        }
        catch (const std::system_error& e)
        {
            threw = true;
            failure = static_cast<std::errc>(e.code().value());
        }
        done.store(true);
    }));
    ASSERT_TRUE(WaitFor([&] { return done.load(); }));
    EXPECT_TRUE(threw);
    EXPECT_EQ(failure, std::errc::resource_deadlock_would_occur);
    manager.Stop(); // joins the worker, which saw the stop request
    manager.Stop(); // nothing left to join
    EXPECT_TRUE(manager.IsStopRequested());
}

TEST(ResourceManager, ThrowingCommandDoesNotEndTheWorker)
{
    ResourceManager<64, 10> manager;
    std::atomic<bool> done{false};
    // The first two exceptions derive from std::exception; the thrown int reaches the worker's
    // catch-all handler instead.
    ASSERT_TRUE(manager.PushToWorker([] { throw std::runtime_error("load failed"); }));
    ASSERT_TRUE(manager.PushToWorker([] { throw std::bad_alloc(); }));
    ASSERT_TRUE(manager.PushToWorker([] { throw 42; }));
    ASSERT_TRUE(manager.PushToWorker([&done] { done.store(true); }));
    ASSERT_TRUE(WaitFor([&] { return done.load(); }));

    // and it keeps serving later cycles
    done.store(false);
    // The flag must be cleared before this push, or the clear could overwrite the worker's true
    // and the wait would fail.
    ASSERT_TRUE(manager.PushToWorker([&done] { done.store(true); }));
    EXPECT_TRUE(WaitFor([&] { return done.load(); }));
}

TEST(ResourceManager, CommandsRunInPushOrderAndMayQueueFurtherWork)
{
    ResourceManager<64, 10> manager;
    std::string order;
    std::atomic<bool> installed{false};
    // Worker produces, pushes the install back to the main queue.
    ASSERT_TRUE(manager.PushToWorker([&] { order += 'a'; }));
    ASSERT_TRUE(manager.PushToWorker([&] {
        order += 'b';
        auto data = manager.AddResource<int>(5);
        manager.PushToMain([data, &installed] { installed.store(*data == 5); });
    }));
    // The predicate has to pump the main queue itself, since the install command runs nowhere
    // else.
    ASSERT_TRUE(WaitFor([&] {
        manager.ProcessMainQueue();
        return installed.load();
    }));
    // Both letters were appended before the worker pushed the install command, so having run that
    // command makes the string readable here.
    EXPECT_EQ(order, "ab");
}

} // namespace
