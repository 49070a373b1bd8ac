/*
 * Runs a body function on its own thread and keeps its exceptions from leaving that thread,
 * logging start and failure if a callback is given. The thread starts in the constructor, so the
 * body may run before the new object has been stored anywhere. Join must come before destruction,
 * as destroying a joinable std::thread terminates the process.
 */
#include "networktools/thread/PilozenThread.h"

#include <unistd.h>

#include <exception>

#include "basictools/SystemTools.h"
#include "platform/ThreadNames.h"

namespace Korvane::Pilozen::Utils {

namespace {
void RunBody(const std::string& name, const std::string& description, const PilozenThread::LogCallback& log,
             const std::function<void()>& body)
{
    if (log)
    {
        const std::string line = "\U0001F9F5 Thread '" + description + "' started: PID=" +
                                 std::to_string(::getpid()) +
                                 ", TID=" + std::to_string(Platform::CurrentThreadId());
        try
        {
            Korvane::SetCurrentThreadName(name);
        }
        catch (...)
        {
            // an unusable name leaves the thread unnamed
        }
        log(line);
    }
    // An exception leaving the thread function would terminate the process; without a log callback
    // it is dropped silently.
    try
    {
        body();
    }
    catch (const std::exception& e)
    {
        if (log)
            log("\U0001F480 Thread '" + description + "' caught exception: " + e.what());
    }
    catch (...)
    {
        if (log)
            log("\U0001F480 Thread '" + description + "' caught unknown exception");
    }
}
} // namespace

PilozenThread::PilozenThread(std::string name, std::string description, LogCallback logCallback,
                             std::function<void()> body)
    : mName(std::move(name)), mDescription(std::move(description)), mLogCallback(std::move(logCallback))
{
    // The lambda takes copies, so the thread function does not read this object's members.
    mThread = std::thread(
        [name = mName, description = mDescription, log = mLogCallback, body = std::move(body)] {
            RunBody(name, description, log, body);
        });
}

PilozenThread::~PilozenThread()
{
    mMonitor.reset();
}

void PilozenThread::Join()
{
    if (mThread.joinable())
        mThread.join();
}

// Call it on the thread to be monitored, because the id is the caller's; a second call reuses the
// monitor.
void PilozenThread::StartResourceMonitoring(uint32_t periodMs)
{
    if (!mMonitor)
        mMonitor = std::make_unique<ThreadResourceMonitor>(Platform::CurrentThreadId(), mName, mDescription, 100);
    mMonitor->Start(periodMs);
}

} // namespace Korvane::Pilozen::Utils
