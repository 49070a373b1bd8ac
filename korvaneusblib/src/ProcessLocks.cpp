#include "korvaneusblib/ProcessLocks.h"

namespace Korvane::USB::ProcessLocks {

// Never destroyed: the hot-plug thread and the library's release may still
// take them while the process ends.
std::mutex& UsbLibrary()
{
    static auto* const mutex = new std::mutex();
    return *mutex;
}

std::atomic<int>& UsbLibraryWaiters()
{
    static auto* const waiters = new std::atomic<int>(0);
    return *waiters;
}

UsbLibraryLock::UsbLibraryLock()
{
    UsbLibraryWaiters().fetch_add(1);
    UsbLibrary().lock();
    UsbLibraryWaiters().fetch_sub(1);
}

UsbLibraryLock::~UsbLibraryLock() { UsbLibrary().unlock(); }

std::mutex& HotplugQueue()
{
    static auto* const mutex = new std::mutex();
    return *mutex;
}

std::mutex& DeviceManagerList()
{
    static auto* const mutex = new std::mutex();
    return *mutex;
}

namespace {
// Built while the module loads, before any instance can take them.
[[maybe_unused]] const bool kLocksBuilt = (UsbLibrary(), UsbLibraryWaiters(), HotplugQueue(), DeviceManagerList(), true);
} // namespace

} // namespace Korvane::USB::ProcessLocks
