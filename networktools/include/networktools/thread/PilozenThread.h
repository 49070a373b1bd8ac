#pragma once
// An owned worker thread with a machine name (the system's thread name) and
// a description (used in log lines). With a log callback it names itself and
// reports its start and the exception that ended it; an exception never
// leaves the thread. It can carry a resource monitor of itself.
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "networktools/thread/ThreadResourceMonitor.h"

namespace Korvane::Pilozen::Utils {

class PilozenThread
{
public:
    using LogCallback = std::function<void(const std::string&)>;

    // Starts the thread at once; throws std::system_error when it cannot.
    PilozenThread(std::string name, std::string description, LogCallback logCallback, std::function<void()> body);
    // The thread must have been joined.
    virtual ~PilozenThread();
    PilozenThread(const PilozenThread&) = delete;
    PilozenThread& operator=(const PilozenThread&) = delete;

    void Join();
    bool Joinable() const { return mThread.joinable(); }
    // On the thread itself: creates (once) and starts its monitor.
    void StartResourceMonitoring(uint32_t periodMs);
    ThreadResourceMonitor* GetMonitor() const { return mMonitor.get(); }
    const std::string& GetName() const { return mName; }
    const std::string& GetDescription() const { return mDescription; }

private:
    std::thread mThread;
    std::string mName;
    std::string mDescription;
    LogCallback mLogCallback;
    std::unique_ptr<ThreadResourceMonitor> mMonitor;
};

} // namespace Korvane::Pilozen::Utils
