// Out-of-line helpers of the resource worker threads.
#include "resources/ResourceManager.h"

#include "basictools/Log.h"
#include "basictools/SystemTools.h"

namespace Korvane::dsp::detail {

void NameResourceWorkerThread() noexcept
{
    try
    {
        Korvane::SetCurrentThreadName("Resource worker");
    }
    catch (...)
    {
        // An unnamed worker works just as well.
    }
}

void LogWorkerCommandFailure(const char* what) noexcept
{
    try
    {
        KLOG_LOC("audio_engine", kLogError, "Resource worker command failed: ", what ? what : "");
    }
    catch (...)
    {
    }
}

} // namespace Korvane::dsp::detail
