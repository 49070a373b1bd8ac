#include "hwstorage/CommandQueue.h"

#include "basictools/Log.h"
#include "basictools/SystemTools.h"

namespace Korvane::Quirvel::Hardware {

std::string ResultText(const Cobwire::Result& result)
{
    try
    {
        return result.ToString();
    }
    catch (const std::out_of_range&)
    {
        return "code " + std::to_string(result.GetCode());
    }
}

CommandFailedError::CommandFailedError(std::string stdErr, const Cobwire::Result& result)
    : std::runtime_error("Hardware command failed: " + ResultText(result)), mResult(result), mStdErr(std::move(stdErr))
{
}

CommandQueue::CommandQueue(IStorageHost* controller) : mController(controller) {}

CommandQueue::~CommandQueue()
{
    mStopped.exchange(true);
    std::optional<std::thread> worker;
    {
        std::lock_guard<std::mutex> lock(mThreadMutex);
        worker.swap(mThread);
    }
    // The running command, if any, ends by its own time-outs; the worker's
    // next Pop sees mStopped and the waiting commands are dropped unrun.
    if (worker && worker->joinable())
        worker->join();
    QueueChanged.disconnect_all_slots();
    CommandStarted.disconnect_all_slots();
    CommandFinished.disconnect_all_slots();
}

void CommandQueue::Add(std::string_view name, Command command, int32_t priority)
{
    KLOG_LOC("comm", kLogDebug, "Add command with priority ", priority);
    if (mStopped.load())
    {
        KLOG("comm", kLogDebug, "Command queue is stopped");
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mItemsMutex);
        mItems.push(Item{std::move(command), std::string(name), priority});
        KLOG("comm", kLogDebug, "Item count: ", mItems.size(), ", task added: ", name);
    }
    LaunchThread();
    std::lock_guard<std::mutex> state(mStateMutex);
    std::lock_guard<std::mutex> items(mItemsMutex);
    QueueChanged(mCurrentCommand, static_cast<uint64_t>(mItems.size()));
}

bool CommandQueue::IsOnWorkerThread() const
{
    std::lock_guard<std::mutex> lock(mThreadMutex);
    return mWorkerRunning && mWorkerId == std::this_thread::get_id();
}

void CommandQueue::LaunchThread()
{
    std::lock_guard<std::mutex> lock(mThreadMutex);
    if (mWorkerRunning || mStopped.load())
        return;
    // A worker that found the queue empty has left its loop and only returns:
    // joining it is short.
    if (mThread && mThread->joinable())
        mThread->join();
    mThread.reset();
    KLOG("comm", kLogDebug, "Launch thread");
    // std::system_error (resource unavailable) reaches the caller; the item
    // stays queued for the next Add.
    mThread.emplace([this] { WorkerEntry(); });
    mWorkerId = mThread->get_id();
    mWorkerRunning = true;
}

std::optional<CommandQueue::Item> CommandQueue::Pop()
{
    if (mStopped.load())
        return std::nullopt;
    std::lock_guard<std::mutex> lock(mItemsMutex);
    if (mItems.empty())
        return std::nullopt;
    Item item = mItems.top();
    mItems.pop();
    KLOG("comm", kLogDebug, "Remaining items: ", mItems.size());
    return item;
}

void CommandQueue::WorkerEntry()
{
    SetCurrentThreadName("CommandQueue");
    RunThread();
}

void CommandQueue::RunThread()
{
    for (;;)
    {
        std::optional<Item> item = Pop();
        if (!item)
        {
            // Decide under the thread lock whether this worker ends: an item
            // queued after the empty Pop saw a running worker and started
            // none, so it is taken here.
            std::lock_guard<std::mutex> lock(mThreadMutex);
            {
                std::lock_guard<std::mutex> items(mItemsMutex);
                if (!mStopped.load() && !mItems.empty())
                    continue;
            }
            mWorkerRunning = false;
            return;
        }
        {
            std::lock_guard<std::mutex> state(mStateMutex);
            mCurrentCommand = item->name;
            std::lock_guard<std::mutex> items(mItemsMutex);
            CommandStarted(item->name, static_cast<uint64_t>(mItems.size()) + 1);
        }
        try
        {
            item->command(*this);
        }
        catch (const std::exception& e)
        {
            KLOG("comm", kLogError, "Command queue exception caught: ", e.what());
        }
        catch (...)
        {
            KLOG("comm", kLogError, "Command queue exception caught: unknown error");
        }
        // The command and what it holds are released before the next one.
        item.reset();
        std::lock_guard<std::mutex> state(mStateMutex);
        std::lock_guard<std::mutex> items(mItemsMutex);
        CommandFinished(mCurrentCommand, static_cast<uint64_t>(mItems.size()));
    }
}

} // namespace Korvane::Quirvel::Hardware
