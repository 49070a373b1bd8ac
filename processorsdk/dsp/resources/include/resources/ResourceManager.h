#pragma once
// Private worker thread plus two lock-free command queues for a module whose
// processing thread must never block, read files, allocate or free large
// blocks.
//
//  - worker queue: commands the owner pushes and the worker runs (loading a
//    file, building a converter);
//  - main queue: commands the worker (or a preparing thread) pushes and the
//    owner runs in ProcessMainQueue (installing the finished object).
//
// Heavy objects are created with AddResource, which keeps one reference in a
// registry. Other threads only ever drop references; the worker deletes a
// resource once the registry holds its last reference, so resource memory is
// always freed on the worker thread.
//
// Threading contract: a worker command builds and prepares detached objects
// only (objects no other thread can reach yet, or a child its owner has
// parked and does not run). Every change to live state - installing an
// object, resetting a running module, its notes and its queues - is a
// command on the main queue, run by the owner at a block boundary.
//
// The worker runs a cycle every sleepMilliseconds: it frees the resources
// only the registry still holds, then runs its queue. The processing thread
// only pushes to a lock-free queue and never signals the worker; Stop cuts
// the pause short.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <semaphore>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <boost/lockfree/spsc_queue.hpp>

#include "resources/StackFunction.h"

namespace Korvane::dsp {

namespace detail {
// Names the calling thread "Resource worker".
void NameResourceWorkerThread() noexcept;
// Logs a command that ended with an exception on a worker thread.
void LogWorkerCommandFailure(const char* what) noexcept;
} // namespace detail

template <std::size_t StorageSize, std::size_t QueueCapacity>
class ResourceManager
{
public:
    using Command = stlutils::stack_function<StorageSize, void, bool>;
    using Queue = boost::lockfree::spsc_queue<Command>;

    class ResourceBase
    {
    public:
        virtual ~ResourceBase() = default;
        // Use count of the held shared pointer; 0 when it holds nothing.
        virtual int32_t UseCount() const = 0;
    };

    template <typename T>
    class Resource final : public ResourceBase
    {
    public:
        explicit Resource(std::shared_ptr<T> p) : ptr(std::move(p)) {}
        int32_t UseCount() const override { return static_cast<int32_t>(ptr.use_count()); }

        std::shared_ptr<T> ptr;
    };

    // Starts the worker thread. Throws std::system_error when the thread
    // cannot be started; nothing keeps running then.
    ResourceManager() : workerQueue(QueueCapacity), mainQueue(QueueCapacity)
    {
        resources.reserve(16);
        worker = std::thread([this] { WorkerLoop(); });
    }

    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // Stops the worker, destroys queued commands without running them, then
    // releases the registry's references.
    ~ResourceManager()
    {
        try
        {
            Stop();
        }
        catch (...)
        {
            // Only reachable when the manager is destroyed by its own worker:
            // the thread cannot join itself, so let it finish on its own.
            if (worker.joinable())
                worker.detach();
        }
        Command dropped;
        while (mainQueue.pop(dropped))
            dropped.reset();
        while (workerQueue.pop(dropped))
            dropped.reset();
        std::lock_guard<std::mutex> lock(mutex);
        resources.clear();
    }

    // Creates a T in a shared allocation and registers it. Any thread.
    template <typename T, typename... Args>
    std::shared_ptr<T> AddResource(Args&&... args)
    {
        auto p = std::make_shared<T>(std::forward<Args>(args)...);
        auto entry = std::make_unique<Resource<T>>(p);
        std::lock_guard<std::mutex> lock(mutex);
        resources.push_back(std::move(entry));
        return p;
    }

    // Queue a command; false (nothing stored) when QueueCapacity commands are
    // already waiting. One producer thread per queue.
    bool PushToWorker(const Command& command) { return workerQueue.push(command); }
    bool PushToMain(const Command& command) { return mainQueue.push(command); }

    // Runs every command of the main queue on the calling thread. Each command
    // is taken out of its slot before it runs, so it may push again.
    void ProcessMainQueue()
    {
        Command command;
        while (mainQueue.pop(command))
        {
            command(false);
            command.reset();
        }
    }

    // Asks the worker to finish and joins it. Throws std::system_error when
    // called on the worker thread itself. A second call has nothing to join.
    void Stop()
    {
        if (!stopRequested.exchange(true))
            stopSignal.release();
        if (worker.joinable())
            worker.join();
    }

    // True once Stop was called: long-running commands can give up early.
    bool IsStopRequested() const noexcept { return stopRequested.load(); }

    // Number of registered resources (takes the registry lock).
    std::size_t ResourceCount() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return resources.size();
    }

    std::thread::id WorkerId() const noexcept { return worker.get_id(); }

    static constexpr std::size_t kStorageSize = StorageSize;
    static constexpr std::size_t kQueueCapacity = QueueCapacity;

private:
    void CollectUnused()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::size_t kept = 0;
        for (std::size_t i = 0; i < resources.size(); ++i)
        {
            if (!resources[i] || resources[i]->UseCount() <= 1)
                resources[i].reset();
            else
                resources[kept++] = std::move(resources[i]);
        }
        resources.resize(kept);
    }

    void WorkerLoop()
    {
        detail::NameResourceWorkerThread();
        if (stopRequested.load())
            return;
        for (;;)
        {
            try
            {
                CollectUnused();
            }
            catch (const std::exception& e)
            {
                detail::LogWorkerCommandFailure(e.what());
            }
            catch (...)
            {
                detail::LogWorkerCommandFailure("unknown exception");
            }

            Command command;
            while (workerQueue.pop(command))
            {
                // A failing command must not end the worker: later requests
                // still have to be served.
                try
                {
                    command(false);
                }
                catch (const std::exception& e)
                {
                    detail::LogWorkerCommandFailure(e.what());
                }
                catch (...)
                {
                    detail::LogWorkerCommandFailure("unknown exception");
                }
                command.reset();
            }

            if (stopRequested.load())
                return;
            static_cast<void>(stopSignal.try_acquire_for(std::chrono::milliseconds(sleepMilliseconds)));
            if (stopRequested.load())
                return;
        }
    }

    std::vector<std::unique_ptr<ResourceBase>> resources;
    mutable std::mutex mutex;
    Queue workerQueue;
    Queue mainQueue;
    std::atomic<bool> stopRequested{false};
    // Pause between worker cycles.
    int64_t sleepMilliseconds = 10;
    // Released once by Stop, so that a stop does not wait out the pause.
    std::binary_semaphore stopSignal{0};
    std::thread worker;
};

} // namespace Korvane::dsp
