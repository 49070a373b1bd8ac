#pragma once
// The locks that every plug-in instance of the process shares in the USB
// layer. They exist before the first instance and outlive the last one;
// each is a plain, non-recursive mutex.
#include <atomic>
#include <mutex>

namespace Korvane::USB::ProcessLocks {

// The USB library instance: its creation and release, and each round of
// event handling by the hot-plug thread.
std::mutex& UsbLibrary();
// How many threads wait for the USB library lock. The hot-plug thread lets
// them have it before its next round, so that they wait at most one round:
// a plain mutex retaken at once by its holder can keep a waiter out for ever.
std::atomic<int>& UsbLibraryWaiters();
// Holds the USB library lock, taking it ahead of the hot-plug thread's next
// round.
class UsbLibraryLock
{
public:
    UsbLibraryLock();
    ~UsbLibraryLock();
    UsbLibraryLock(const UsbLibraryLock&) = delete;
    UsbLibraryLock& operator=(const UsbLibraryLock&) = delete;
};
// The queue of hot-plug events the library's callback appends to and the
// hot-plug thread takes from.
std::mutex& HotplugQueue();
// The list of device managers told of hot-plug events: registering,
// unregistering, and the delivery of each event to the listed managers.
std::mutex& DeviceManagerList();

} // namespace Korvane::USB::ProcessLocks
