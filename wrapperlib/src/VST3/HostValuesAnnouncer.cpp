/*
 * Merges announcements made before the worker runs into one restart call on that thread.
 */
#include "wrapperlib/VST3/HostValuesAnnouncer.h"

#include <utility>

namespace Korvane::WrapperLib {

HostValuesAnnouncer::HostValuesAnnouncer(std::function<void()> restart)
    : WorkerThread("HostValues"), mRestart(std::move(restart))
{
    Start();
}

HostValuesAnnouncer::~HostValuesAnnouncer()
{
    Close();
}

void HostValuesAnnouncer::Announce()
{
    if (mClosed.load())
        return;
    mDue.store(true);
    Wake();
}

void HostValuesAnnouncer::Close()
{
    mClosed.store(true);
    Stop();
}

void HostValuesAnnouncer::Execute()
{
    // The exchange clears the request before the call, so one made during the restart stays due.
    if (!mClosed.load() && mDue.exchange(false) && mRestart)
        mRestart();
}

} // namespace Korvane::WrapperLib
