#pragma once
// Tells the host that parameter values changed (restartComponent with
// kParamValuesChanged) from a thread of its own. The controller's message
// thread never calls the host for it: a host may hold a lock of its own
// through setState and take the same lock in its restartComponent (Ardour
// does), so a restart issued from the message thread would wait for the
// host while the host waits in setState for the message thread to apply its
// state. Requests made before the thread ran are one restart.
#include <atomic>
#include <functional>

#include "basictools/WorkerThread.h"

namespace Korvane::WrapperLib {

class HostValuesAnnouncer final : private WorkerThread
{
public:
    // `restart` runs on the announcer's thread, once per pass that found a
    // request.
    explicit HostValuesAnnouncer(std::function<void()> restart);
    ~HostValuesAnnouncer() override;
    HostValuesAnnouncer(const HostValuesAnnouncer&) = delete;
    HostValuesAnnouncer& operator=(const HostValuesAnnouncer&) = delete;

    // From any thread but the audio thread (it wakes a thread).
    void Announce();
    // Ends the thread; a request not yet made is dropped.
    void Close();

private:
    void Execute() override;

    std::function<void()> mRestart;
    std::atomic<bool> mDue{false};
    std::atomic<bool> mClosed{false};
};

} // namespace Korvane::WrapperLib
