#pragma once
// The queue of slow hardware commands of one plug-in instance: callers queue
// named commands with a priority (larger runs earlier) and one worker thread
// "CommandQueue" runs them one after the other. The worker exists only while
// commands wait; it ends when it finds the queue empty and the next Add
// starts a new one.
//
// Destruction waits for the running command (its own time-outs bound it) and
// drops the commands still waiting, unrun.
//
// The three signals carry the name of the current (or last) command and the
// number of waiting commands. Their slots run on the sending thread with the
// queue's locks held: a slot must not call back into the queue.
#include <boost/signals2/signal.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <queue>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cobwire/Result.h"

namespace Korvane::Quirvel::Hardware {

// The result's text (Result::ToString); a code missing from the protocol's
// table of codes gives "code N" instead of an error.
std::string ResultText(const Cobwire::Result& result);

// Raised when a remote command of the unit reports a failure.
struct CommandFailedError : public std::runtime_error
{
    CommandFailedError(std::string stdErr, const Cobwire::Result& result);

    Cobwire::Result mResult;
    std::string mStdErr;
};

class IStorageHost;

class CommandQueue
{
public:
    using Command = std::function<void(CommandQueue&)>;
    using Signal = boost::signals2::signal<void(std::string_view name, uint64_t count)>;

    struct Item
    {
        Command command;
        std::string name;
        int32_t priority = 0;
    };

    // The owner is the product controller (none in tests of the queue alone).
    explicit CommandQueue(IStorageHost* controller = nullptr);
    ~CommandQueue();
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    // Queues a command and makes sure a worker runs. Callable from any thread,
    // also from inside a running command. Dropped when the queue is stopping.
    void Add(std::string_view name, Command command, int32_t priority);
    // True when the caller is the worker (commands asked for from inside a
    // running command then run at once).
    bool IsOnWorkerThread() const;

    Signal QueueChanged;
    Signal CommandStarted;
    Signal CommandFinished;

private:
    struct Less
    {
        bool operator()(const Item& a, const Item& b) const { return a.priority < b.priority; }
    };

    void LaunchThread();
    std::optional<Item> Pop();
    void RunThread();
    void WorkerEntry();

    IStorageHost* mController = nullptr; // not owned
    std::mutex mStateMutex;
    std::string mCurrentCommand;
    std::atomic<bool> mStopped{false};
    std::mutex mItemsMutex;
    std::priority_queue<Item, std::vector<Item>, Less> mItems;
    // Guards mThread and mWorkerRunning; never held while a command runs.
    mutable std::mutex mThreadMutex;
    std::optional<std::thread> mThread;
    bool mWorkerRunning = false;
    std::thread::id mWorkerId;
};

} // namespace Korvane::Quirvel::Hardware
